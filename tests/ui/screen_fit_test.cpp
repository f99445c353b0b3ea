// What the windows show on a given screen: the main window's first place, the pick lists'
// height and the update panel's message lines on first start. CTest runs it on a laptop-sized and on a desktop-sized virtual
// screen.
#include "editor/ui/cell_editors.h"
#include "editor/ui/main_window.h"
#include "maintenance/maintenance.h"
#include "maintenance/ui/message_field.h"
#include "maintenance/ui/update_panel.h"
#include "tests/shell/temp_settings.h"
#include "tests/ui/main_window_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// Builds a pick-list file body of exactly count lines: "-1,None" first, then count-1 numbered
// entries. numbered("Pot", 3) gives "-1,None", "0,\"Pot 0\"" and "1,\"Pot 1\""; the one number
// fills both %1 places before the prefix fills %2.
QStringList numbered(const QString& prefix, int count) {
  QStringList lines{"-1,None"};
  for (int i = 0; i < count - 1; ++i) lines << QString("%1,\"%2 %1\"").arg(i).arg(prefix);
  return lines;
}

// Every line carries the same parameter number, so all count items belong to one parameter:
// dropDownItems(1000, 2) gives "1000,\"Item 0\"" and "1000,\"Item 1\"".
QStringList dropDownItems(int param, int count) {
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << QString("%1,\"Item %2\"").arg(param).arg(i);
  return lines;
}

// A parameter table with a header line, one "#" heading row and the parameters 1000 to 1002, which
// the pick-list rows below select by number; each of the three names a different edit type.
const QStringList kParams{
    "Number,Name,Value,\"Storage Key\",Max,\"Edit Type\",\"Help Text\",\"Free Text\"",
    "#,\"Head A\",,\"Upper DB\",,,,",
    "1000,Choice,1,eep_1,,DropDown,,",
    "1001,\"Button assign\",3,eep_2,,DropDownBtn,,",
    "1002,\"Analog assign\",3,eep_3,,DropDownADC,,",
};

// Rows of the popup's list that show whole.
int wholeRowsShown(QComboBox* list) {
  QAbstractItemView* view = list->view();
  const QRect shown = view->viewport()->rect();
  int rows = 0;
  // QRect::contains with a rectangle needs the whole row inside the viewport, so a row cut off at
  // the top or bottom edge adds nothing; the bool adds as 0 or 1.
  for (int i = 0; i < list->count(); ++i) rows += shown.contains(view->visualRect(view->model()->index(i, 0)));
  return rows;
}

// Lines of the message field that show whole.
int wholeLinesShown(MessageField* field) {
  const int height = field->viewport()->height();
  int lines = 0;
  for (QTextBlock block = field->document()->firstBlock(); block.isValid(); block = block.next()) {
    // The cursor rectangle at a block's start is that block's first line. The test line.bottom() <
    // height holds for the last whole line because a QRect's bottom is top + height - 1. Only each
    // block's first line is measured.
    const QRect line = field->cursorRect(QTextCursor(block));
    lines += line.top() >= 0 && line.bottom() < height;
  }
  return lines;
}

}  // namespace

class ScreenFitTest : public QObject {
  Q_OBJECT

private slots:
  void mainWindowOpensWhollyOnTheScreen() {
    RecordedHost recorded;  // no place stored yet: the first start
    MainWindow window(recorded.host(shippedEditorFiles()));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // availableGeometry leaves out panels and task bars, so the window must fit in what is left.
    const QRect free = window.screen()->availableGeometry();
    // Room for the design place and size with a window manager's title bar.
    const QRect design(MainWindow::kDesignPlace, MainWindow::kDesignSize + QSize(0, 60));
    // A screen large enough for the design keeps the design place and size exactly; only smaller
    // screens reach the checks below.
    if (free.contains(design)) {
      QCOMPARE(window.pos(), MainWindow::kDesignPlace);
      QCOMPARE(window.size(), MainWindow::kDesignSize);
      return;
    }
    // On a smaller screen the frame, title bar included, must lie inside the free area; the
    // failure message gives the window's place and size against the screen's.
    QVERIFY2(free.contains(window.frameGeometry()), qPrintable(QString("window %1,%2 %3x%4 on %5x%6")
                                                                   .arg(window.x())
                                                                   .arg(window.y())
                                                                   .arg(window.width())
                                                                   .arg(window.height())
                                                                   .arg(free.width())
                                                                   .arg(free.height())));
    // The window was made shorter than the design, but not below 1000 by 700.
    QVERIFY(window.height() < MainWindow::kDesignSize.height());
    QVERIFY(window.width() >= 1000 && window.height() >= 700);
    // The bottom row of the window, the Help button among the top ones, are on the screen.
    const QRect help(window.helpButton->mapToGlobal(QPoint(0, 0)), window.helpButton->size());
    QVERIFY(free.contains(help));
    QVERIFY(free.contains(window.mapToGlobal(QPoint(window.width() - 1, window.height() - 1))));
  }

  void pickListsOpenWithTheirLineCount_data() {
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("lines");
    // Each row gives the parameter to select, the object name of the pick list its editor shows,
    // and how many lines the opened list should show.
    QTest::newRow("drop-down, 40 items") << 1000 << "dropDownList" << 32;
    QTest::newRow("button assign, 38 entries") << 1001 << "buttonAssignList" << 16;
    QTest::newRow("analog assign, 38 entries") << 1002 << "analogAssignList" << 16;
  }
  void pickListsOpenWithTheirLineCount() {
    QFETCH(int, param);
    QFETCH(QString, list);
    QFETCH(int, lines);
    EditorFolder folder(kParams, numbered("Pot", 38), numbered("Switch", 38), dropDownItems(1000, 40));
    RecordedHost recorded;
    MainWindow window(recorded.host(folder.path()));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.selectRow(window.paramEditor().table.rowOfParam(param)));
    auto* combo = window.findChild<QComboBox*>(list);
    QVERIFY(combo && combo->isVisible());
    // More entries than lines, so the popup must scroll; with fewer, the row count would pass for
    // any popup height.
    QVERIFY(combo->count() > lines);

    combo->showPopup();
    // The view's top-level window is the popup frame that gets placed on the screen.
    QWidget* popup = combo->view()->window();
    QTRY_VERIFY(popup->isVisible());
    const QRect free = combo->screen()->availableGeometry();
    QVERIFY(free.contains(popup->frameGeometry()));
    const int rowHeight = combo->view()->sizeHintForRow(0);
    // Two rows of headroom are asked for: with a row height of 20 and 32 lines, 680 pixels of free
    // height are needed for the exact count. Below that the popup may show fewer rows.
    if (lines * rowHeight + 2 * rowHeight <= free.height()) {
      QCOMPARE(wholeRowsShown(combo), lines);
      QVERIFY(popup->height() < (lines + 2) * rowHeight);
    } else {
      QVERIFY(wholeRowsShown(combo) <= lines);
    }
    combo->hidePopup();
  }

  void panelOpensWithTwelveMessageLinesThenAtItsStoredHeight() {
    TempSettings store;
    Maintenance m;
    {
      UpdatePanel panel(m, nullptr);
      panel.show();
      QVERIFY(QTest::qWaitForWindowExposed(&panel));
      // Twenty lines; the field's first-start height is then checked by counting how many of them
      // show whole.
      for (int i = 1; i <= 20; ++i) panel.messageField->addLine(QString("Line %1").arg(i));
      // Scrolled to the top and events processed, so the cursor rectangles are measured from the
      // first line after layout.
      panel.messageField->verticalScrollBar()->setValue(0);
      QCoreApplication::processEvents();
      QVERIFY2(wholeLinesShown(panel.messageField) >= UpdatePanel::kFirstStartMessageLines,
               qPrintable(QString::number(wholeLinesShown(panel.messageField))));
      QVERIFY(panel.height() > UpdatePanel::kDesignSize.height());
      QCOMPARE(panel.minimumHeight(), UpdatePanel::kDesignSize.height());
      QVERIFY(panel.screen()->availableGeometry().contains(panel.frameGeometry()));
      // The height set here is what the destroyed panel stores; the second panel below must open
      // at it instead of growing for the message lines again.
      panel.resize(panel.width(), UpdatePanel::kDesignSize.height() + 10);
    }
    UpdatePanel again(m, nullptr);
    QCOMPARE(again.height(), UpdatePanel::kDesignSize.height() + 10);
  }
};

QTEST_MAIN(ScreenFitTest)
#include "screen_fit_test.moc"
