// The shell's core: the folder layout, reading settings, reading help texts.
#include "shell/folders.h"
#include "shell/help_text.h"
#include "shell/settings_store.h"
#include "tests/shell/temp_settings.h"

#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace zarvox;

class ShellCoreTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void layoutBesideAWritableProgram() {
    QTemporaryDir program;
    const QString base = program.path() + u'/';
    const Folders f = computeFolders(program.path());  // no separator given: one is added
    QCOMPARE(f.ProgramFolder, base);
    QCOMPARE(f.UpdatesFolder, base + "updates/");
    QCOMPARE(f.ScriptsFolder, base + "scripts/");
    QCOMPARE(f.EditorFilesFolder, base + "editor_files/");
    QCOMPARE(f.UserFolder, base + "user/");
    QCOMPARE(f.DreamDfuPath, base + "DreamDFU");
    QVERIFY2(QDir(program.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty(),
             "the check for writing leaves nothing behind");
  }

  void userFolderInTheDocumentsWhenTheProgramFolderIsReadOnly() {
    QTemporaryDir program;
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    QString folder = program.path();
    // The superuser writes into read-only folders; nobody creates files in /proc.
    if (QTemporaryFile probe(folder + "/probe-XXXXXX"); probe.open()) folder = QStringLiteral("/proc");
    const Folders f = computeFolders(folder);
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Zarvox5/";
    QCOMPARE(f.UserFolder, documents);
    QVERIFY(QFileInfo(documents).isDir());
    QCOMPARE(f.ProgramFolder, folder + u'/');
    QCOMPARE(f.UpdatesFolder, folder + "/updates/");
  }

  void readsIntegers_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<std::optional<int>>("expected");
    QTest::newRow("number") << QByteArray("[General]\nLogFormTop=480\n") << std::optional<int>(480);
    QTest::newRow("negative, on a screen to the left") << QByteArray("[General]\nLogFormTop=-1200\n") << std::optional<int>(-1200);
    QTest::newRow("blanks around") << QByteArray("[General]\nLogFormTop=  77 \n") << std::optional<int>(77);
    QTest::newRow("absent") << QByteArray("[General]\nLogFormLeft=5\n") << std::optional<int>();
    QTest::newRow("text") << QByteArray("[General]\nLogFormTop=abc\n") << std::optional<int>();
    QTest::newRow("number with text after it") << QByteArray("[General]\nLogFormTop=12px\n") << std::optional<int>();
    QTest::newRow("empty") << QByteArray("[General]\nLogFormTop=\n") << std::optional<int>();
    QTest::newRow("list") << QByteArray("[General]\nLogFormTop=1, 2\n") << std::optional<int>();
    QTest::newRow("too big") << QByteArray("[General]\nLogFormTop=99999999999\n") << std::optional<int>();
    QTest::newRow("binary junk") << QByteArray("\x00\xff[[=\x01\nLogFormTop\xfe", 14) << std::optional<int>();
  }
  void readsIntegers() {
    QFETCH(QByteArray, file);
    QFETCH(std::optional<int>, expected);
    test::TempSettings store;
    store.writeFile(file);
    QCOMPARE(readIntSetting(*openSettingsStore(), "LogFormTop"), expected);
  }

  void readsWhatWasWritten() {
    test::TempSettings store;
    {
      auto settings = openSettingsStore();
      settings->setValue("MainFormTop", -20);
      settings->setValue("FinalizeDreamDfuPath", "/opt/dsp, new/DreamDFU");
    }
    QVERIFY(QFileInfo::exists(store.filePath()));
    auto settings = openSettingsStore();
    QCOMPARE(readIntSetting(*settings, "MainFormTop"), std::optional<int>(-20));
    QCOMPARE(readTextSetting(*settings, "FinalizeDreamDfuPath"), std::optional<QString>("/opt/dsp, new/DreamDFU"));
    QCOMPARE(readTextSetting(*settings, "FinalizeUserName"), std::optional<QString>());
  }

  void readsHelpTexts_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString accented = QStringLiteral("R\u00e9glage\nZweite Zeile");
    QTest::newRow("CR LF lines") << QByteArray("one\r\ntwo\r\n\r\nfour\r\n") << "one\ntwo\n\nfour";
    QTest::newRow("no line end at the end") << QByteArray("one\ntwo") << "one\ntwo";
    QTest::newRow("empty file") << QByteArray() << "";
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xef\xbb\xbfR\xc3\xa9glage\r\nZweite Zeile\r\n") << accented;
    QTest::newRow("UTF-8 without a mark") << QByteArray("R\xc3\xa9glage\nZweite Zeile\n") << accented;
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("UTF-16 LE with its mark") << QByteArray(utf16(QStringLiteral("R\u00e9glage\r\nZweite Zeile\r\n"))) << accented;
    QTest::newRow("Windows-1252 from Windows") << QByteArray("R\xe9glage\r\nZweite Zeile\r\n") << accented;
  }
  void readsHelpTexts() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QFile file(dir.filePath("help.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QCOMPARE(readHelpText(file.fileName()), std::optional<QString>(text));
  }

  void noHelpTextWithoutAFile() {
    QTemporaryDir dir;
    QCOMPARE(readHelpText(dir.filePath("missing.txt")), std::optional<QString>());
    QCOMPARE(readHelpText(dir.path()), std::optional<QString>());  // a folder is no file
  }
};

QTEST_GUILESS_MAIN(ShellCoreTest)
#include "shell_core_test.moc"
