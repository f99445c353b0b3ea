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

// Each slot builds its own temporary folders or settings file. Only
// theUserFolderIsMadeAtTheFirstSaveInIt changes shared state: it edits the global folders() and
// puts the saved copy back at its end.
class ShellCoreTest : public QObject {
  Q_OBJECT

private slots:
  // Test mode makes QStandardPaths return test locations instead of the real ones, so the
  // documents folder and settings used here stay apart from the user's own.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void layoutBesideAProgramInABuildTree() {
    QTemporaryDir build;
    // An empty CMakeCache.txt in the folder that holds the program is what this case needs for a
    // build-tree layout; only its presence is used, not its contents.
    QFile cache(build.filePath("CMakeCache.txt"));
    QVERIFY(cache.open(QIODevice::WriteOnly));
    cache.close();
    QVERIFY(QDir(build.path()).mkpath("cli"));
    const QString program = build.filePath("cli");
    const QString base = program + u'/';
    const Folders f = computeFolders(program, build.filePath("never"));  // no separator given: one is added
    // Every folder here sits inside the program folder, and each ends in a separator except the
    // DreamDFU path, which names a file.
    QCOMPARE(f.ProgramFolder, base);
    QCOMPARE(f.UpdatesFolder, base + "updates/");
    QCOMPARE(f.ScriptsFolder, base + "scripts/");
    QCOMPARE(f.EditorFilesFolder, base + "editor_files/");
    QCOMPARE(f.UserFolder, base + "user/");
    QCOMPARE(f.DreamDfuPath, base + "DreamDFU");
    QVERIFY2(QDir(program).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty(),
             "the check for writing leaves nothing behind");
    // In a build tree the user path passed in is not used for any folder and is not created.
    QVERIFY(!QFileInfo::exists(build.filePath("never")));
  }

  // Installed (bin beside share, no build tree), writable or not: the user's files live in
  // the user folder, which is only named at start, never made.
  void userFilesInTheUserFolderAnywhereElse_data() {
    // Both rows expect the same folders, so whether the program folder can be written does not
    // change the installed layout.
    QTest::addColumn<bool>("writable");
    QTest::newRow("program folder writable") << true;
    QTest::newRow("program folder read-only") << false;
  }
  void userFilesInTheUserFolderAnywhereElse() {
    QFETCH(bool, writable);
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath("bin"));
    QVERIFY(QDir(prefix.path()).mkpath("share/zarvox5"));
    const QString bin = prefix.filePath("bin");
    // Only read and execute bits are left for owner and group, so nothing can be written into bin
    // during the computeFolders call.
    if (!writable) QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    const QString user = prefix.filePath("home/Documents/Zarvox5");
    const Folders f = computeFolders(bin, user);
    // Write permission comes back right after the call, before any compare can end the slot early,
    // so the temporary folder can still be removed.
    QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(f.ProgramFolder, bin + u'/');
    // Editor files come from share/zarvox5 beside bin, while updates, scripts and DreamDFU move
    // into the user folder.
    QCOMPARE(f.EditorFilesFolder, prefix.filePath("share/zarvox5") + u'/');
    QCOMPARE(f.UserFolder, user + u'/');
    QCOMPARE(f.UpdatesFolder, user + "/updates/");
    QCOMPARE(f.ScriptsFolder, user + "/scripts/");
    QCOMPARE(f.DreamDfuPath, user + "/DreamDFU");
    QVERIFY2(!QFileInfo::exists(prefix.filePath("home")), "nothing is made at start");
    QVERIFY(QDir(bin).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  }

  void theUserFolderIsMadeAtTheFirstSaveInIt() {
    // folders() returns a reference to shared state, so the test changes it in place and restores
    // the copy at its end.
    const Folders saved = folders();
    QTemporaryDir dir;
    folders().UserFolder = dir.filePath("Zarvox5/");
    // Neither call may create anything. One path lies elsewhere; the other only starts with the
    // same text as the user folder. The match is on the whole folder, not on a text prefix.
    makeUserFolderFor(dir.filePath("elsewhere/"));
    makeUserFolderFor(dir.filePath("Zarvox5-other/"));
    QVERIFY(!QFileInfo::exists(dir.filePath("elsewhere")));
    QVERIFY(!QFileInfo::exists(dir.filePath("Zarvox5-other")));
    // Only a path equal to the user folder makes it, and it is made as a directory.
    makeUserFolderFor(dir.filePath("Zarvox5/"));
    QVERIFY(QFileInfo(dir.filePath("Zarvox5")).isDir());
    folders() = saved;
  }

  void theDefaultUserFolderIsInTheDocuments() {
    // Like every folder in Folders, the default ends in a separator.
    QCOMPARE(defaultUserFolder(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Zarvox5/");
  }

  void readsIntegers_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<std::optional<int>>("expected");
    // Each row is a whole INI file. The expected value is empty when the key is missing or its
    // text is not one whole int after trimming blanks.
    QTest::newRow("number") << QByteArray("[General]\nLogFormTop=480\n") << std::optional<int>(480);
    QTest::newRow("negative, on a screen to the left")
        << QByteArray("[General]\nLogFormTop=-1200\n") << std::optional<int>(-1200);
    QTest::newRow("blanks around") << QByteArray("[General]\nLogFormTop=  77 \n") << std::optional<int>(77);
    QTest::newRow("absent") << QByteArray("[General]\nLogFormLeft=5\n") << std::optional<int>();
    QTest::newRow("text") << QByteArray("[General]\nLogFormTop=abc\n") << std::optional<int>();
    QTest::newRow("number with text after it") << QByteArray("[General]\nLogFormTop=12px\n") << std::optional<int>();
    QTest::newRow("empty") << QByteArray("[General]\nLogFormTop=\n") << std::optional<int>();
    QTest::newRow("list") << QByteArray("[General]\nLogFormTop=1, 2\n") << std::optional<int>();
    // 99999999999 is beyond the int range, whose maximum is 2147483647, so it reads as absent
    // rather than as a wrapped number.
    QTest::newRow("too big") << QByteArray("[General]\nLogFormTop=99999999999\n") << std::optional<int>();
    // The length 14 is given because the literal starts with a zero byte, which would otherwise
    // end the array at once.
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
      // The block ends the first store before the file is checked, so the second store reads what
      // reached the file.
      auto settings = openSettingsStore();
      settings->setValue("MainFormTop", -20);
      // The comma in the value checks that it comes back as one string and not as a list.
      settings->setValue("FinalizeDreamDfuPath", "/opt/dsp, new/DreamDFU");
    }
    QVERIFY(QFileInfo::exists(store.filePath()));
    auto settings = openSettingsStore();
    QCOMPARE(readIntSetting(*settings, "MainFormTop"), std::optional<int>(-20));
    QCOMPARE(readTextSetting(*settings, "FinalizeDreamDfuPath"), std::optional<QString>("/opt/dsp, new/DreamDFU"));
    // A key never written reads as an empty optional, not as an empty string.
    QCOMPARE(readTextSetting(*settings, "FinalizeUserName"), std::optional<QString>());
  }

  void readsHelpTexts_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString accented = QStringLiteral("R\u00e9glage\nZweite Zeile");
    // Only the last line end is dropped; the blank third line stays, and every CR LF becomes a
    // single newline.
    QTest::newRow("CR LF lines") << QByteArray("one\r\ntwo\r\n\r\nfour\r\n") << "one\ntwo\n\nfour";
    QTest::newRow("no line end at the end") << QByteArray("one\ntwo") << "one\ntwo";
    // An empty file gives an empty string, unlike a missing file, which gives no value at all.
    QTest::newRow("empty file") << QByteArray() << "";
    // The byte-order mark is removed from the text it starts.
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xef\xbb\xbfR\xc3\xa9glage\r\nZweite Zeile\r\n") << accented;
    QTest::newRow("UTF-8 without a mark") << QByteArray("R\xc3\xa9glage\nZweite Zeile\n") << accented;
    // This row is made by encoding, with WriteBom putting the UTF-16 LE mark in front, instead of
    // being written out as bytes.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("UTF-16 LE with its mark") << QByteArray(utf16(QStringLiteral("R\u00e9glage\r\nZweite Zeile\r\n"))) << accented;
    // These bytes have no mark and are not valid UTF-8; the expected text is what Windows-1252
    // gives, where 0xE9 is é.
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

// QTEST_GUILESS_MAIN starts only a QCoreApplication, which is enough because no slot here makes a
// widget.
QTEST_GUILESS_MAIN(ShellCoreTest)
#include "shell_core_test.moc"
