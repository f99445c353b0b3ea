// The windows on a user's desktop: a large font clips no caption, a dark theme leaves every
// text readable, and the windows carry the program's own icon.
#include "app/program_start.h"
#include "editor/ui/jump_panel.h"
#include "editor/ui/main_window.h"
#include "editor/ui/param_grid.h"
#include "link/ui/deviceselect.h"
#include "maintenance/maintenance.h"
#include "maintenance/ui/update_panel.h"
#include "tests/shell/temp_settings.h"
#include "tests/support/desktop_look.h"
#include "tests/ui/main_window_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTableView>
#include <QWindow>
#include <QtTest>
#include <memory>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// The widest line of a caption at the widget's font.
int advanceOf(const QWidget* w, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split(u'\n')) widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
  return widest;
}

QString nameOf(const QWidget* w, const QString& text) {
  return QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), text);
}

// Every caption of a shown window against the room it was given: labels, buttons, tick
// boxes, group titles, table headings, the jump panel's upright title and the grid's rows.
QStringList clippedCaptions(QWidget& window) {
  QStringList clipped;
  const auto check = [&](const QWidget* w, const QString& text, QSize room) {
    const QSize need(advanceOf(w, text), w->fontMetrics().height());
    if (room.width() < need.width() || room.height() < need.height())
      clipped << QStringLiteral("%1: %2x%3 shown, %4x%5 needed")
                     .arg(nameOf(w, text))
                     .arg(room.width())
                     .arg(room.height())
                     .arg(need.width())
                     .arg(need.height());
  };
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText) continue;
      check(label, label->text(), label->contentsRect().size());
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
      QStyleOptionButton option;
      option.initFrom(box);
      option.text = box->text();
      check(box, box->text(), box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).size());
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
      if (button->text().isEmpty()) continue;
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      if (button->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
      if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
      check(button, button->text(), button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).size());
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      if (!group->title().isEmpty()) check(group, group->title(), QSize(group->width() - 16, group->height()));
    } else if (auto* header = qobject_cast<QHeaderView*>(w); header && header->orientation() == Qt::Horizontal) {
      const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
      for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const QString text = header->model()->headerData(c, Qt::Horizontal).toString();
        check(header, text, QSize(header->sectionSize(c) - margins, header->height()));
      }
    } else if (auto* upright = qobject_cast<VerticalLabel*>(w)) {
      check(upright, upright->text(), QSize(upright->height(), upright->width()));
      // The text where it is drawn (centred on its area) against what the scroll area around
      // the label shows of it, not against the label's whole height.
      const QRect area = upright->textArea();
      const int advance = upright->fontMetrics().horizontalAdvance(upright->text());
      const QRect text(0, area.center().y() - advance / 2, upright->width(), advance);
      const QRect shown = upright->visibleRegion().boundingRect();
      if (!shown.contains(text))
        clipped << QStringLiteral("\"%1\": drawn at y %2 to %3, shown %4 to %5")
                       .arg(upright->text())
                       .arg(text.top())
                       .arg(text.bottom())
                       .arg(shown.top())
                       .arg(shown.bottom());
    }
    if (auto* table = qobject_cast<QTableView*>(w)) {
      // Cell text is drawn 1 pixel below the cell's top.
      for (int row = 0; row < table->model()->rowCount(); ++row)
        if (!table->isRowHidden(row) && table->rowHeight(row) - 1 < table->fontMetrics().height())
          clipped << QStringLiteral("%1 row %2: %3 high").arg(nameOf(table, QString())).arg(row).arg(table->rowHeight(row));
    }
  }
  return clipped;
}

// The windows as the program makes them, each with what it needs around it.
struct Windows {
  TempSettings settings;
  RecordedHost host;
  Maintenance maintenance;
  std::unique_ptr<MainWindow> main;
  std::unique_ptr<Tdeviceselectbox> dialog;
  std::unique_ptr<UpdatePanel> panel;

  QWidget& make(const QString& which) {
    if (which == "main window") {
      main = std::make_unique<MainWindow>(host.host(shippedEditorFiles()));
      return *main;
    }
    if (which == "device dialog") {
      dialog = std::make_unique<Tdeviceselectbox>();
      dialog->setFtdiRows({{"Device 0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", "USB Serial"}}, 0);
      return *dialog;
    }
    // An upload waits for activation: the red line about "Activate" shows too.
    maintenance.FirmwarePending = true;
    panel = std::make_unique<UpdatePanel>(maintenance);
    panel->updateControlStates();
    return *panel;
  }
};

}  // namespace

class DesktopLookTest : public QObject {
  Q_OBJECT

private slots:
  void captionsFitAtALargeFont_data() {
    QTest::addColumn<QString>("window");
    for (const char* window : {"main window", "device dialog", "update panel"}) QTest::newRow(window) << QString(window);
  }
  void captionsFitAtALargeFont() {
    QFETCH(QString, window);
    DesktopLook look(QApplication::palette(), 14);
    Windows windows;
    QWidget& shown = windows.make(window);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    const QStringList clipped = clippedCaptions(shown);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
  }

  // The panel's red captions and the device dialog's grey, colours with a meaning, keep
  // their colour and read on a dark theme.
  void fixedColoursReadOnADarkTheme() {
    DesktopLook look(darkFusionPalette());
    Windows windows;
    UpdatePanel& panel = static_cast<UpdatePanel&>(windows.make("update panel"));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    int red = 0;
    for (QLabel* label : panel.findChildren<QLabel*>()) {
      if (!label->isVisible() || label->palette().color(QPalette::WindowText) != QColor(Qt::red)) continue;
      ++red;
      const QImage image = label->grab().toImage();
      const double ratio = textContrast(image, image.rect());
      QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(label->text()).arg(ratio)));
    }
    QCOMPARE(red, 3);
    // The red "Activate" caption of the button, as it shows once the button can be pressed;
    // inside its frame, so that only the caption and its ground count.
    QPushButton* activate = nullptr;
    for (QPushButton* b : panel.findChildren<QPushButton*>())
      if (b->text() == QLatin1String("Activate")) activate = b;
    QVERIFY(activate);
    activate->setEnabled(true);
    const QImage image = activate->grab().toImage();
    const double ratio = textContrast(image, activate->rect().adjusted(4, 4, -4, -4));
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("Activate: %1").arg(ratio)));
  }

  // The window system shows our drawing (a brown drawbar on the dark case), not a generic icon.
  void windowsCarryTheProgramIcon() {
    setProgramIcon();
    Windows windows;
    QWidget& main = windows.make("main window");
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    const QIcon icon = main.windowHandle()->icon();
    QVERIFY(!icon.isNull());
    const QImage image = icon.pixmap(QSize(64, 64), 1.0).toImage();
    QCOMPARE(image.size(), QSize(64, 64));
    const QColor drawbar = image.pixelColor(15, 40);
    QVERIFY2(std::abs(drawbar.red() - 0x8b) < 8 && std::abs(drawbar.green() - 0x5a) < 8 && std::abs(drawbar.blue() - 0x2b) < 8,
             qPrintable(drawbar.name()));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);  // the case's rounded corner
  }
};

QTEST_MAIN(DesktopLookTest)
#include "desktop_look_test.moc"
