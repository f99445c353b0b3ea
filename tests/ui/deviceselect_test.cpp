// The device selection dialog: what it shows, preselects and answers.
#include "link/midi/midi_port_checks.h"
#include "link/midi_port_management.h"
#include "link/ui/deviceselect.h"

#include <QCheckBox>
#include <QListView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace zarvox;

class DeviceSelectTest : public QObject {
  Q_OBJECT

private slots:
  void preselectsTheLastModulePort_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("checked");
    QTest::newRow("two module ports") << QStringList{"Zarvox MIDI 1", "Zarvox MIDI 2"} << 1;
    QTest::newRow("module port first") << QStringList{"Zarvox MIDI 1", "Synth"} << 0;
    QTest::newRow("letter case counts") << QStringList{"zarvox midi"} << -1;
    QTest::newRow("no ports") << QStringList{} << -1;
  }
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
    dialog.midiOutputList->model()->setData(dialog.midiOutputList->model()->index(1, 0), Qt::Checked,
                                               Qt::CheckStateRole);
    QVERIFY(midiOutputChecks().isChecked(1));
    QVERIFY(!midiOutputChecks().isChecked(0));
  }

  void modeLookFollowsTheCheckBox() {
    Tdeviceselectbox dialog;
    dialog.setFtdiRows({{"Device 0", "A1", "Cable"}}, 0);
    QVERIFY(!dialog.CheckBoxUseFTDI->isChecked());
    QVERIFY(!dialog.cableTable->isEnabled());
    QVERIFY(dialog.midiInputList->isEnabled() && dialog.midiOutputList->isEnabled());
    QCOMPARE(dialog.cableTable->palette().color(QPalette::Text), QColor(0x80, 0x80, 0x80));

    dialog.show();
    QTest::mouseClick(dialog.CheckBoxUseFTDI, Qt::LeftButton, {}, QPoint(8, dialog.CheckBoxUseFTDI->height() / 2));
    QVERIFY(dialog.CheckBoxUseFTDI->isChecked());
    QVERIFY(dialog.cableTable->isEnabled());
    QVERIFY(!dialog.midiInputList->isEnabled() && !dialog.midiOutputList->isEnabled());
    QCOMPARE(dialog.cableTable->palette().color(QPalette::Text), dialog.palette().color(QPalette::WindowText));
  }

  void activationSelectsTheLastCableRow() {
    Tdeviceselectbox dialog;
    dialog.setFtdiRows({{"Device 0", "A1", "One"}, {"Device 1", "B2", "Two"}, {"Device 2", "C3", "Three"}}, 0);
    QCOMPARE(dialog.selectedFtdiRow(), 0);
    dialog.show();
    QCOMPARE(dialog.selectedFtdiRow(), 2);
    QCOMPARE(dialog.cableTable->item(2, 1)->text(), QString("C3"));
  }

  void answers_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK button") << "ok" << true;
    QTest::newRow("Cancel button") << "cancel" << false;
    QTest::newRow("double click on a cable") << "double" << true;
  }
  void answers() {
    QFETCH(QString, action);
    QFETCH(bool, ok);
    Tdeviceselectbox dialog;
    QTimer::singleShot(0, &dialog, [&] {
      if (action == "ok") QTest::mouseClick(dialog.OKButton, Qt::LeftButton);
      if (action == "cancel") QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
      if (action == "double") {
        dialog.CheckBoxUseFTDI->click();
        const QPoint cell = dialog.cableTable->visualItemRect(dialog.cableTable->item(0, 0)).center();
        QTest::mouseClick(dialog.cableTable->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(dialog.cableTable->viewport(), Qt::LeftButton, {}, cell);
      }
    });
    // An answer that never comes ends as Cancel instead of hanging the test.
    QTimer::singleShot(5000, &dialog, &QDialog::reject);
    const DeviceChoice choice = dialog.chooseDevice({{"Device 0", "A1", "Cable"}}, 0);
    QCOMPARE(choice.ok, ok);
    QCOMPARE(choice.ftdiRow, 0);
    QCOMPARE(choice.useFtdi, action == "double");
  }
};

QTEST_MAIN(DeviceSelectTest)
#include "deviceselect_test.moc"
