// The device selection dialog: what it shows, preselects and answers.
#include "link/midi/midi_port_checks.h"
#include "link/midi_port_management.h"
#include "link/ui/deviceselect.h"
#include "shell/last_link_settings.h"
#include "tests/shell/temp_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QPaintEngine>
#include <QListView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <functional>

using namespace zarvox;

namespace {

// A paint device that keeps the strings painted on it and where: what a reader of the
// widget sees as text, without reading pixels back into letters.
class TextRecorder : public QPaintDevice {
public:
  struct Drawn {
    QPointF at;
    QString text;
  };
  // The DPI is copied from the widget being rendered, so `metric()` reports the same logical DPI
  // and fonts measure as they do on screen.
  TextRecorder(QSize size, const QWidget& like) : size_(size), dpi_(like.logicalDpiX()), engine_(this) {}
  // Strings are appended in paint order by `Engine::drawTextItem` and are never cleared, so one
  // recorder serves one render.
  QList<Drawn> drawn;
  // The base class declares this const yet must hand out an engine that records, which is why
  // `engine_` is mutable.
  QPaintEngine* paintEngine() const override { return &engine_; }

protected:
  // Millimetre sizes come from pixels as px * 25.4 / dpi, written in integers as px*254/(10*dpi).
  // For example, 960 px at 96 dpi gives 960*254/960 = 254 mm; the division truncates.
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return size_.width() * 254 / (10 * dpi_);
      case PdmHeightMM: return size_.height() * 254 / (10 * dpi_);
      case PdmNumColors: return INT_MAX;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return dpi_;
      case PdmDevicePixelRatio: return 1;
      // The scaled ratio is the scale factor itself, which matches the plain ratio of 1 reported
      // above.
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    }
    // Any other metric reports 0.
    return 0;
  }

private:
  // The engine ignores every drawing call except text, and records text through the transform the
  // painter last set.
  class Engine : public QPaintEngine {
  public:
    // Claiming every feature makes QPainter pass calls to this engine as they are, instead of
    // emulating a missing feature through other calls.
    explicit Engine(TextRecorder* recorder) : QPaintEngine(AllFeatures), recorder_(recorder) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Only the transform is tracked, because text positions arrive in painter coordinates and must
    // be mapped into device coordinates to be compared with a cell rectangle.
    void updateState(const QPaintEngineState& state) override {
      if (state.state() & DirtyTransform) transform_ = state.transform();
    }
    // Shapes and images are not text; the base class would route them into each other.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    // The point is the start of the text item as the painter gives it, mapped into device
    // coordinates.
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
      recorder_->drawn.append({transform_.map(at), item.text()});
    }
    Type type() const override { return User; }

  private:
    // The engine is a member of the recorder it points to, so this pointer lives exactly as long
    // as the engine.
    TextRecorder* recorder_;
    QTransform transform_;
  };
  QSize size_;
  int dpi_;
  mutable Engine engine_;
};

// The strings painted inside one cell of a table, as the user reads them.
QStringList textsInCell(QTableWidget& table, int row, int column) {
  // The viewport is rendered into a recorder of its own size, so recorded points and
  // `visualItemRect` share viewport coordinates. A string counts for the cell when its start lies
  // inside it, even if it runs past the right edge.
  TextRecorder recorder(table.viewport()->size(), table);
  table.viewport()->render(&recorder);
  const QRect cell = table.visualItemRect(table.item(row, column));
  QStringList texts;
  for (const auto& d : recorder.drawn)
    if (cell.contains(d.at.toPoint())) texts.append(d.text);
  return texts;
}

}  // namespace

// Several cases set the global MIDI port checks before they build a dialog, and then read the
// dialog's lists, which reflect them.
class DeviceSelectTest : public QObject {
  Q_OBJECT

private slots:
  // Each row gives port names and the index `PreselectModulePort` should return, with -1 when
  // none. The third row shows the match is case-sensitive; the last shows an empty list gives -1.
  void preselectsTheLastModulePort_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("checked");
    QTest::newRow("two module ports") << QStringList{"Zarvox MIDI 1", "Zarvox MIDI 2"} << 1;
    QTest::newRow("module port first") << QStringList{"Zarvox MIDI 1", "Synth"} << 0;
    QTest::newRow("letter case counts") << QStringList{"zarvox midi"} << -1;
    QTest::newRow("no ports") << QStringList{} << -1;
  }
  // The return value and the dialog's check marks must agree: the preselected line is checked and
  // every other line is unchecked.
  void preselectsTheLastModulePort() {
    QFETCH(QStringList, names);
    QFETCH(int, checked);
    midiInputChecks().setNames(names);
    QCOMPARE(PreselectModulePort(midiInputChecks()), checked);
    Tdeviceselectbox dialog;
    auto* model = dialog.midiInputList->model();
    for (int line = 0; line < names.size(); ++line)
      QCOMPARE(model->index(line, 0).data(Qt::CheckStateRole).toInt(), line == checked ? Qt::Checked : Qt::Unchecked);
  }

  void checkingALineInTheListChecksThePort() {
    midiOutputChecks().setNames({"A", "B"});
    Tdeviceselectbox dialog;
    dialog.midiOutputList->model()->setData(dialog.midiOutputList->model()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    QVERIFY(midiOutputChecks().isChecked(1));
    QVERIFY(!midiOutputChecks().isChecked(0));
  }

  // Before any click, the tick is clear, the cable table is disabled with grey (0x80,0x80,0x80)
  // text, and both MIDI lists are enabled; the click reverses all of this.
  void modeLookFollowsTheCheckBox() {
    Tdeviceselectbox dialog;
    dialog.setFtdiRows({{"Device 0", "A1", "Cable"}}, 0);
    QVERIFY(!dialog.CheckBoxUseFTDI->isChecked());
    QVERIFY(!dialog.cableTable->isEnabled());
    QVERIFY(dialog.midiInputList->isEnabled() && dialog.midiOutputList->isEnabled());
    QCOMPARE(dialog.cableTable->palette().color(QPalette::Text), QColor(0x80, 0x80, 0x80));

    dialog.show();
    // The dialog is shown first so the check box has geometry and takes mouse events. The point at
    // x=8 on the vertical middle aims at the box at the left edge.
    QTest::mouseClick(dialog.CheckBoxUseFTDI, Qt::LeftButton, {}, QPoint(8, dialog.CheckBoxUseFTDI->height() / 2));
    QVERIFY(dialog.CheckBoxUseFTDI->isChecked());
    QVERIFY(dialog.cableTable->isEnabled());
    QVERIFY(!dialog.midiInputList->isEnabled() && !dialog.midiOutputList->isEnabled());
    QCOMPARE(dialog.cableTable->palette().color(QPalette::Text), dialog.palette().color(QPalette::WindowText));
  }

  // `setFtdiRows` offers row 0; once the dialog is shown, the selection has moved to the last row,
  // row 2, whose cable column reads C3.
  void activationSelectsTheLastCableRow() {
    Tdeviceselectbox dialog;
    dialog.setFtdiRows({{"Device 0", "A1", "One"}, {"Device 1", "B2", "Two"}, {"Device 2", "C3", "Three"}}, 0);
    QCOMPARE(dialog.selectedFtdiRow(), 0);
    dialog.show();
    QCOMPARE(dialog.selectedFtdiRow(), 2);
    QCOMPARE(dialog.cableTable->item(2, 1)->text(), QString("C3"));
  }

  // Each row gives a cable path and whether it fits its cell unchanged. The second long path is 60
  // 'x' plus "END", 63 characters with no separator to break at.
  void cablePathsKeepBothEndsOnOneLine_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fits");
    QTest::newRow("long by-id path") << "/dev/serial/by-id/usb-Cable_Works_USB_UART_A50285BI-if00-port0" << false;
    QTest::newRow("long path without a break") << QString(60, u'x') + "END" << false;
    QTest::newRow("short device") << "/dev/ttyUSB0" << true;
  }
  // Ticking the box enables the table. The path must then be painted as one string no wider than
  // the cell, either whole or cut in the middle.
  void cablePathsKeepBothEndsOnOneLine() {
    QFETCH(QString, path);
    QFETCH(bool, fits);
    Tdeviceselectbox dialog;
    dialog.setFtdiRows({{"Device 0", path, "USB Serial"}}, 0);
    dialog.show();
    // Waiting for exposure lets the table lay out its column widths before the render measures
    // them.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.CheckBoxUseFTDI->click();

    const QStringList shown = textsInCell(*dialog.cableTable, 0, 1);
    QCOMPARE(shown.size(), 1);  // one line, not a wrapped path
    const QString text = shown.first();
    const QRect cell = dialog.cableTable->visualItemRect(dialog.cableTable->item(0, 1));
    QVERIFY2(dialog.cableTable->fontMetrics().horizontalAdvance(text) <= cell.width(), qPrintable(text));
    if (fits) {
      QCOMPARE(text, path);
    } else {
      // U+2026 is the horizontal ellipsis; eliding in the middle keeps the start and the end of
      // the path.
      const qsizetype dots = text.indexOf(QChar(0x2026));
      // `dots > 0` means some of the start survives, and `dots < size-1` means some of the end
      // survives.
      QVERIFY2(dots > 0 && dots < text.size() - 1, qPrintable(text));
      // The text before the ellipsis must be a prefix of the path, and the text after it must be a
      // suffix.
      QVERIFY2(path.startsWith(text.left(dots)) && path.endsWith(text.mid(dots + 1)), qPrintable(text));
    }
    // The other cells of the row keep their own text.
    QCOMPARE(textsInCell(*dialog.cableTable, 0, 0), QStringList{"Device 0"});

    // A tooltip help event at the cell's centre, sent to the viewport, must show the whole path.
    // `QTRY` lets the tooltip appear after events run, and hiding it afterwards keeps it away from
    // later cases.
    const QPoint centre = cell.center();
    QHelpEvent help(QEvent::ToolTip, centre, dialog.cableTable->viewport()->mapToGlobal(centre));
    QApplication::sendEvent(dialog.cableTable->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), path);
    QToolTip::hideText();
  }

  // A connect's question, answered by `act` while the dialog shows; an answer that never
  // comes ends as Cancel instead of hanging the test.
  static DeviceChoice ask(Tdeviceselectbox& dialog, const QStringList& cables, const QStringList& ports,
                          const std::function<void()>& act) {
    // Each cable becomes a row {"Device i", cable, "USB Serial"}; row 0 is offered, or -1 when
    // there are no cables.
    QList<QStringList> rows;
    for (int i = 0; i < cables.size(); ++i) rows.append({QStringLiteral("Device %1").arg(i), cables[i], "USB Serial"});
    // What the connect sequence does before it asks: both lists filled, the module's ports checked.
    for (MidiPortChecks* checks : {&midiInputChecks(), &midiOutputChecks()}) {
      checks->setNames(ports);
      PreselectModulePort(*checks);
    }
    // Both timers are parented to the dialog, so they die with it. They fire only once
    // `chooseDevice` is waiting in an event loop, so `act` runs while the dialog is up.
    QTimer::singleShot(0, &dialog, act);
    QTimer::singleShot(5000, &dialog, &QDialog::reject);
    return dialog.chooseDevice(rows, cables.isEmpty() ? -1 : 0);
  }
  // This returns the texts of lines whose check state is Checked, in list order.
  static QStringList checkedLines(QListView* list) {
    QStringList names;
    for (int line = 0; line < list->model()->rowCount(); ++line) {
      const QModelIndex index = list->model()->index(line, 0);
      if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) names.append(index.data().toString());
    }
    return names;
  }

  // Each row drives two runs over one settings store: the first answers the dialog, and the second
  // records what the dialog then offers.
  void remembersTheLastLinkBetweenRuns_data() {
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QStringList>("cables");
    QTest::addColumn<bool>("tick");     // the user's choice at the first question
    QTest::addColumn<int>("cableRow");  // -1: left as offered
    QTest::addColumn<QString>("port");  // checked alone in both lists; empty: left as offered
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("cablesNextRun");
    QTest::addColumn<bool>("tickShown");
    QTest::addColumn<int>("rowShown");
    QTest::addColumn<QStringList>("portsShown");
    const QStringList ports{"Synth", "Zarvox MIDI"};
    const QStringList cables{"A1", "B2", "C3"};
    // With the tick on, cable row 0 and OK, the next run offers the tick, row 0, and the
    // preselected module port.
    QTest::newRow("a cable") << ports << cables << true << 0 << "" << true << cables << true << 0 << QStringList{"Zarvox MIDI"};
    // A MIDI answer with Synth alone and OK makes the next run offer Synth rather than the
    // module's port, with the tick clear and the last row (2) selected.
    QTest::newRow("other ports than the module's")
        << ports << cables << false << -1 << "Synth" << true << cables << false << 2 << QStringList{"Synth"};
    // B2 is kept, but the next run lists only A1 and C3, so row 1, the last of two rows, is
    // offered with the tick still set.
    QTest::newRow("the cable is gone") << ports << cables << true << 1 << "" << true << QStringList{"A1", "C3"} << true << 1
                                       << QStringList{"Zarvox MIDI"};
    // A Cancel keeps nothing, so the next run shows the defaults: tick clear, last row 2, and the
    // module port preselected.
    QTest::newRow("cancelled: nothing kept")
        << ports << cables << true << 0 << "Synth" << false << cables << false << 2 << QStringList{"Zarvox MIDI"};
    // With no MIDI ports, the tick starts set; even after a Cancel, the next run offers it with
    // the only row, row 0.
    QTest::newRow("no MIDI port, a cable") << QStringList{} << QStringList{"A1"} << true << -1 << "" << false << QStringList{"A1"}
                                           << true << 0 << QStringList{};
  }
  void remembersTheLastLinkBetweenRuns() {
    QFETCH(QStringList, ports);
    QFETCH(QStringList, cables);
    QFETCH(bool, tick);
    QFETCH(int, cableRow);
    QFETCH(QString, port);
    QFETCH(bool, ok);
    QFETCH(QStringList, cablesNextRun);
    QFETCH(bool, tickShown);
    QFETCH(int, rowShown);
    QFETCH(QStringList, portsShown);
    // The temporary settings outlive both blocks, so the second `LastLinkSettings` reads what the
    // first run saved.
    test::TempSettings settings;
    {
      // The scope destroys the first store and dialog before the second run begins.
      LastLinkSettings store;
      Tdeviceselectbox dialog;
      dialog.setLastLinkStore(&store);
      const DeviceChoice first = ask(dialog, cables, ports, [&] {
        // The box is clicked only when its state differs from the wanted tick, so an answer left
        // as offered is not toggled.
        if (dialog.CheckBoxUseFTDI->isChecked() != tick)
          QTest::mouseClick(dialog.CheckBoxUseFTDI, Qt::LeftButton, {}, QPoint(8, 10));
        if (cableRow >= 0) {
          // A click at the centre of the cable column's cell selects that row.
          const QRect cell = dialog.cableTable->visualItemRect(dialog.cableTable->item(cableRow, 1));
          QTest::mouseClick(dialog.cableTable->viewport(), Qt::LeftButton, {}, cell.center());
        }
        // Each line in both lists is set checked exactly when its text equals `port`, and every
        // other line is set unchecked.
        if (!port.isEmpty())
          for (QListView* list : {dialog.midiInputList, dialog.midiOutputList})
            for (int line = 0; line < list->model()->rowCount(); ++line) {
              const QModelIndex index = list->model()->index(line, 0);
              list->model()->setData(index, index.data() == port ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            }
        QTest::mouseClick(ok ? dialog.OKButton : dialog.CancelButton, Qt::LeftButton);
      });
      QCOMPARE(first.ok, ok);
    }
    // The next run: a new dialog over the same settings.
    LastLinkSettings store;
    Tdeviceselectbox dialog;
    dialog.setLastLinkStore(&store);
    bool shownTick = false;
    // -2 differs from every row value `selectedFtdiRow` can give, including -1, so a callback that
    // never ran shows up as a mismatch.
    int shownRow = -2;
    QStringList shownInputs, shownOutputs;
    ask(dialog, cablesNextRun, ports, [&] {
      shownTick = dialog.CheckBoxUseFTDI->isChecked();
      shownRow = dialog.selectedFtdiRow();
      shownInputs = checkedLines(dialog.midiInputList);
      shownOutputs = checkedLines(dialog.midiOutputList);
      dialog.CancelButton->click();
    });
    QCOMPARE(shownTick, tickShown);
    QCOMPARE(shownRow, rowShown);
    QCOMPARE(shownInputs, portsShown);
    QCOMPARE(shownOutputs, portsShown);
    // After the Cancel, the table's enabled state still matches the tick the dialog offered.
    QCOMPARE(dialog.cableTable->isEnabled(), tickShown);  // the mode look follows the offered tick
  }

  // Within one run the tick stays as the user left it, also after a Cancel; the kept
  // link sets it only at the dialog's first question.
  void theTickKeptSetsOnlyTheFirstQuestion() {
    // This in-memory store starts with the tick set and cable B2, and each save replaces the whole
    // link.
    struct Kept : LastLinkStore {
      LastLink link{true, "B2", {}, {}};
      std::optional<LastLink> loadLastLink() const override { return link; }
      void saveLastLink(const LastLink& l) override { link = l; }
    } kept;
    const QStringList ports{"Synth"};
    const QStringList cables{"A1", "B2", "C3"};
    Tdeviceselectbox dialog;
    dialog.setLastLinkStore(&kept);
    bool tickShown = false;
    // The first question shows the kept tick; the user clears it and cancels, so the store must be
    // unchanged.
    ask(dialog, cables, ports, [&] {
      tickShown = dialog.CheckBoxUseFTDI->isChecked();
      dialog.CheckBoxUseFTDI->click();
      dialog.CancelButton->click();
    });
    QVERIFY(tickShown);
    QVERIFY(kept.link.useFtdi);  // a Cancel keeps nothing
    int rowShown = -1;
    // On the same dialog the second question keeps the cleared tick, yet it still offers B2 at row
    // 1.
    ask(dialog, cables, ports, [&] {
      tickShown = dialog.CheckBoxUseFTDI->isChecked();
      rowShown = dialog.selectedFtdiRow();
      dialog.CancelButton->click();
    });
    QVERIFY(!tickShown);
    QCOMPARE(rowShown, 1);  // the kept cable is still offered
  }

  // Tab walks the controls in reading order and leaves the cable table after one stop;
  // Shift+Tab walks back the same way. Disabled controls are skipped.
  void tabWalksEveryControlOnceInReadingOrder_data() {
    // In cable mode the MIDI lists are disabled and drop out of the round; in MIDI mode the cable
    // table does.
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QStringList>("order");  // from the first stop, then back to it
    QTest::newRow("MIDI") << false << QStringList{"inputs", "outputs", "Cancel", "OK", "tick"};
    QTest::newRow("cable") << true << QStringList{"Cancel", "OK", "tick", "cables"};
  }
  void tabWalksEveryControlOnceInReadingOrder() {
    QFETCH(bool, tick);
    QFETCH(QStringList, order);
    midiInputChecks().setNames({"Synth"});
    midiOutputChecks().setNames({"Synth"});
    Tdeviceselectbox dialog;
    dialog.setFtdiRows({{"Device 0", "A1", "One"}, {"Device 1", "B2", "Two"}, {"Device 2", "C3", "Three"}}, 0);
    dialog.show();
    // The dialog must be the active window, or the Tab key events would not move focus.
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    if (tick) dialog.CheckBoxUseFTDI->click();
    // The names make mismatches readable; "?" and "elsewhere" mark focus on a widget outside this
    // map.
    const QMap<QWidget*, QString> names{{dialog.midiInputList, "inputs"}, {dialog.midiOutputList, "outputs"},
                                        {dialog.CancelButton, "Cancel"},  {dialog.OKButton, "OK"},
                                        {dialog.CheckBoxUseFTDI, "tick"}, {dialog.cableTable, "cables"}};
    QWidget* first = names.key(order.first());
    first->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), first);

    // The walk records the starting widget, then presses Tab `order.size()` times, so a full round
    // ends back on the first stop.
    const auto walk = [&](Qt::KeyboardModifiers modifiers) {
      QStringList seen{names.value(QApplication::focusWidget(), "?")};
      for (int step = 0; step < order.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        seen.append(names.value(QApplication::focusWidget(), "elsewhere"));
      }
      return seen;
    };
    QCOMPARE(walk(Qt::NoModifier), order + QStringList{order.first()});
    // Everything except the first stop is reversed. MIDI gives inputs, tick, OK, Cancel, outputs,
    // and then back to inputs.
    QStringList back = order;
    std::reverse(back.begin() + 1, back.end());
    QCOMPARE(walk(Qt::ShiftModifier), back + QStringList{order.first()});
    // The shown dialog had moved the selection to the last row (2); Up inside the focused table
    // moves it to row 1.
    if (tick) {
      // Inside the table the arrow keys choose the cable.
      QCOMPARE(dialog.selectedFtdiRow(), 2);
      dialog.cableTable->setFocus(Qt::TabFocusReason);
      QTest::keyClick(dialog.cableTable, Qt::Key_Up);
      QCOMPARE(dialog.selectedFtdiRow(), 1);
    }
  }

  void answers_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK button") << "ok" << true;
    QTest::newRow("Cancel button") << "cancel" << false;
    QTest::newRow("double click on a cable") << "double" << true;
  }
  // There is only one cable row, so `ftdiRow` is 0 in every case, even for Cancel. Only the
  // double-click path sets the tick, so only it reports `useFtdi`.
  void answers() {
    QFETCH(QString, action);
    QFETCH(bool, ok);
    // With MIDI ports listed the tick starts clear (without any it would start set).
    midiInputChecks().setNames({"Synth"});
    midiOutputChecks().setNames({"Synth"});
    Tdeviceselectbox dialog;
    QTimer::singleShot(0, &dialog, [&] {
      if (action == "ok") QTest::mouseClick(dialog.OKButton, Qt::LeftButton);
      if (action == "cancel") QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
      if (action == "double") {
        dialog.CheckBoxUseFTDI->click();
        const QPoint cell = dialog.cableTable->visualItemRect(dialog.cableTable->item(0, 0)).center();
        // A single click selects the row before the double click answers on it.
        QTest::mouseClick(dialog.cableTable->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(dialog.cableTable->viewport(), Qt::LeftButton, {}, cell);
      }
    });
    // An answer that never comes ends as Cancel instead of hanging the test.
    QTimer::singleShot(5000, &dialog, &QDialog::reject);
    // This blocks until the timer's action, or the 5-second reject, ends the dialog.
    const DeviceChoice choice = dialog.chooseDevice({{"Device 0", "A1", "Cable"}}, 0);
    QCOMPARE(choice.ok, ok);
    QCOMPARE(choice.ftdiRow, 0);
    QCOMPARE(choice.useFtdi, action == "double");
  }
};

QTEST_MAIN(DeviceSelectTest)
#include "deviceselect_test.moc"
