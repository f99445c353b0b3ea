// Values files: what get-all and "Save values..." write, read back, refused when spoilt,
// and compared with the table.
#include "editor/param_table.h"
#include "editor/value_snapshot.h"
#include "editor/values_document.h"
#include "tests/editor/editor_test_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// Parameter description lines in the table's own format: the first names the columns, the two rows
// numbered "#" are headings, and #20000 lies above 16383, so a written values file holds only
// 1000, 1001, 1002 and 1512. The name of #1002 has a comma and doubled quotes, so quoting is
// exercised on the way out and back in.
const QStringList kParams{
    "Number,Name,Value,\"Storage Key\",Max,\"Edit Type\",\"Help Text\",\"Free Text\"",
    "#,\"Head A\",,\"Upper DB\",,,,",
    "1000,\"Track one\",50,eep_1,100,Track,,",
    "1001,Plain,7,,,,,",
    "1002,\"Comma, \"\"quoted\"\" name\",0,init_1,,Button,,",
    "#,\"Head B\",,\"Lower DB\",,,,",
    "1512,\"Extra\",3,,,,,",
    "20000,\"Beyond 14 bits\",1,,,,,",
};

// Each test gets a freshly loaded table and its own temporary folder, so edits and files never
// carry over from one test to the next.
class ValueSnapshotTest : public ::testing::Test {
protected:
  // An ASSERT here stops the test before its body runs if the description lines fail to load.
  void SetUp() override { ASSERT_TRUE(loadTable(table, kParams)); }
  // Returns the text of the value cell, which is what the user sees, rather than the stored
  // number.
  QString shown(int param) const { return table.cell(ParamTable::ColValue, table.rowOfParam(param)); }
  ParamTable table;
  QTemporaryDir dir;
};

}  // namespace

TEST_F(ValueSnapshotTest, TheTableWritesAFileThatReadsBackRowForRow) {
  // Changing #1002 from its loaded 0 to 255 shows that the file takes the table's current value,
  // not the value it was loaded with.
  table.setRowValue(table.rowOfParam(1002), 255);
  QByteArray csv;
  QString error;
  // Builds the file's bytes in memory; on failure the message is put in error and printed.
  ASSERT_TRUE(valueSnapshotCsv(table, csv, error)) << error.toStdString();
  // Headers and a number the module cannot have stay out; the odd name is quoted.
  EXPECT_EQ(csv,
            "number,name,value\n1000,\"Track one\",50\n1001,Plain,7\n1002,\"Comma, \"\"quoted\"\" name\",255\n1512,Extra,3\n");

  const ValueSnapshot back = parseValueSnapshot(csv);
  ASSERT_TRUE(back.ok()) << back.error.toStdString();
  // Four rows remain, because the headings and #20000 were never written.
  ASSERT_EQ(back.rows.size(), 4);
  EXPECT_EQ(back.rows[2].name, "Comma, \"quoted\" name");
  EXPECT_EQ(back.rows[2].value, 255);
  EXPECT_EQ(back.rows[3].line, 5);
  // Reading back what was just written must agree with the table on every row.
  EXPECT_TRUE(compareWithSnapshot(table, back).differences.isEmpty());
}

TEST_F(ValueSnapshotTest, CompareGivesExactlyTheRowsThatDiffer) {
  const QString path = dir.filePath("values.csv");
  QString error;
  // The file is written before the edits below, so it keeps 7 for #1001 and 3 for #1512.
  ASSERT_TRUE(writeValueSnapshot(table, path, error)) << error.toStdString();
  table.setRowValue(table.rowOfParam(1001), 8);
  table.setRowValue(table.rowOfParam(1512), 0);

  const ValueSnapshot file = readValueSnapshot(path);
  ASSERT_TRUE(file.ok()) << file.error.toStdString();
  const SnapshotComparison c = compareWithSnapshot(table, file);
  ASSERT_TRUE(c.ok());
  // Differences come in table order and pair the table's shown text ("8") with the file's number
  // (7).
  ASSERT_EQ(c.differences.size(), 2);
  EXPECT_EQ(c.differences[0].number, 1001);
  EXPECT_EQ(c.differences[0].row, table.rowOfParam(1001));
  EXPECT_EQ(c.differences[0].tableValue, "8");
  EXPECT_EQ(c.differences[0].fileValue, 7);
  EXPECT_EQ(c.differences[1].number, 1512);
  EXPECT_EQ(c.differences[1].fileValue, 3);

  // A file may hold part of the table; a number the table lacks cannot be compared.
  EXPECT_EQ(compareWithSnapshot(table, parseValueSnapshot("1001,Plain,7\n")).differences.size(), 1);
  const SnapshotComparison unknown =
      compareWithSnapshot(table, parseValueSnapshot("number,name,value\n1001,Plain,8\n1777,X,1\n"));
  EXPECT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error, "line 3: #1777 is not in the parameter table");
  EXPECT_TRUE(unknown.differences.isEmpty());
}

TEST_F(ValueSnapshotTest, ACellWithoutANumberIsNotWrittenAsOne) {
  // The value cell now holds text that is not a number.
  table.setCell(ParamTable::ColValue, table.rowOfParam(1001), QStringLiteral("abc"));
  // The file already holds "kept\n", so the check further down proves that a refused write leaves
  // an existing file untouched.
  const QString path = writeFile(dir, "values.csv", "kept\n");
  QString error;
  EXPECT_FALSE(writeValueSnapshot(table, path, error));
  // The message names the parameter and quotes the offending cell text.
  EXPECT_EQ(error, "#1001 shows \"abc\", not a value from 0 to 16383");
  QFile kept(path);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "kept\n");
}

TEST_F(ValueSnapshotTest, AFileThatCannotBeWrittenSaysWhy) {
  QString error;
  // The parent folders do not exist, so the file cannot be created.
  EXPECT_FALSE(writeValueSnapshot(table, dir.filePath("no/such/folder/values.csv"), error));
  // Only the start of the message is fixed; the text after the path may vary.
  EXPECT_TRUE(error.startsWith("cannot write " + dir.filePath("no/such/folder/values.csv"))) << error.toStdString();
}

TEST(ValueSnapshotRead, BadFilesAreRefusedNamingTheLine) {
  const struct {
    const char* what;
    QByteArray bytes;
    QString error;
  } cases[] = {
      {"empty", "", "the file is empty"},
      {"heading only", "number,name,value\r\n", "no value lines"},
      {"blank lines only", "\n\r\n  \n", "no value lines"},
      {"binary", QByteArray("number,name,value\n1000,A,1\n\x00\x01\xFF\xFE", 32),
       "line 3: not text (binary bytes or a broken character)"},
      {"broken utf-8", "1000,\"\xC3\",1\n", "line 1: not text (binary bytes or a broken character)"},
      {"NUL outside quotes", QByteArray("1000,A\x00,1\n", 10), "line 1: not text (binary bytes or a broken character)"},
      {"quote never closed", "1000,A,1\n1001,\"B,2\n1002,C,3\n", "line 2: a quoted field is not closed"},
      {"text after a closing quote", "1000,\"A\"x,1\n", "line 1: text after the closing quote of a field"},
      {"missing column", "number,name,value\n1000,A\n", "line 2: expected the 3 columns number,name,value, found 2"},
      {"one column", "1000\n", "line 1: expected the 3 columns number,name,value, found 1"},
      {"extra column", "1000,A,1,2\n", "line 1: expected the 3 columns number,name,value, found 4"},
      {"error after a quoted line end", "1000,\"two\nlines\",1\n1001,B\n",
       "line 3: expected the 3 columns number,name,value, found 2"},
      {"number too large", "16384,A,1\n", "line 1: \"16384\" is not a parameter number from 0 to 16383"},
      {"negative number", "-1,A,1\n", "line 1: \"-1\" is not a parameter number from 0 to 16383"},
      {"value too large", "1000,A,16384\n", "line 1: \"16384\" is not a value from 0 to 16383"},
      {"negative value", "1000,A,-5\n", "line 1: \"-5\" is not a value from 0 to 16383"},
      {"huge value", "1000,A,99999999999999999999\n", "line 1: \"99999999999999999999\" is not a value from 0 to 16383"},
      {"hex value", "1000,A,$10\n", "line 1: \"$10\" is not a value from 0 to 16383"},
      {"empty value", "1000,A,\n", "line 1: \"\" is not a value from 0 to 16383"},
      {"heading again", "number,name,value\n1000,A,1\nnumber,name,value\n",
       "line 3: \"number\" is not a parameter number from 0 to 16383"},
      {"duplicate row", "number,name,value\n1000,A,1\n1001,B,2\n1000,A,3\n", "line 4: #1000 again (first on line 2)"},
      {"too large", QByteArray(kMaxSnapshotBytes + 1, '1'),
       QStringLiteral("%1 bytes is too large for a values file").arg(kMaxSnapshotBytes + 1)},
  };
  for (const auto& c : cases) {
    // Each input goes straight to the parser, without a file.
    const ValueSnapshot s = parseValueSnapshot(c.bytes);
    EXPECT_FALSE(s.ok()) << c.what;
    EXPECT_EQ(s.error, c.error) << c.what;
    EXPECT_TRUE(s.rows.isEmpty() || !s.ok()) << c.what;
  }
}

TEST(ValueSnapshotRead, GoodVariantsAreTaken) {
  // CR LF line ends, no heading, blank lines, a tab after a comma, an empty quoted name.
  const ValueSnapshot s = parseValueSnapshot("1000,\"\",0\r\n\r\n1001,B,\t16383\r\n0,Zero,5");
  ASSERT_TRUE(s.ok()) << s.error.toStdString();
  ASSERT_EQ(s.rows.size(), 3);
  // The empty quoted name reads as an empty string, not as a missing column.
  EXPECT_EQ(s.rows[0].name, "");
  EXPECT_EQ(s.rows[1].value, 16383);
  EXPECT_EQ(s.rows[1].line, 3);
  // Parameter 0 is a valid number, and the last line needs no line end.
  EXPECT_EQ(s.rows[2].number, 0);

  // What other writers make: a byte-order mark, blanks and quotes in unquoted names, a
  // quoted line end, lone CR line ends.
  const ValueSnapshot t = parseValueSnapshot(
      "\xEF\xBB\xBFnumber,name,value\r\n1000,Track one,5\r1001,\"two\r\nlines\",6\r\n1002,say \"hi\",7\n1003,x,8");
  ASSERT_TRUE(t.ok()) << t.error.toStdString();
  ASSERT_EQ(t.rows.size(), 4);
  // Blanks in an unquoted name are kept as they are.
  EXPECT_EQ(t.rows[0].name, "Track one");
  // A quoted line end is kept byte for byte, CR included.
  EXPECT_EQ(t.rows[1].name, "two\r\nlines");
  // Quotes inside an unquoted field are plain text.
  EXPECT_EQ(t.rows[2].name, "say \"hi\"");
  EXPECT_EQ(t.rows[2].line, 5);
  EXPECT_EQ(t.rows[3].value, 8);
}

// Our file through Python's csv module, which rewrites it in its own dialect (CR LF, quotes
// only where needed), and back: every row as it was. Names hold what a description file
// may: blanks, commas, quotes, a tab, a line end, control characters, other scripts.
TEST(ValueSnapshotRead, AFileRewrittenByPythonsCsvModuleReadsBackTheSame) {
  // The test is skipped, not failed, when python3 cannot be found on the path.
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
  ParamTable table;
  // Once placed inside quotes in a description line, the doubled quotes of the second name load as
  // single ones.
  const QStringList names = {"Track one",       "Comma, \"\"quoted\"\"", " leading blank", "tab\there",
                             "bell\x07and\x7F", "Zugriegel 8\u2032",     "plain",          "trailing,"};
  QStringList lines{"Number,Name,Value,Key,Max,Type,Help,Free"};
  // Row i gets number 1000 + i and value i * 1000, so the eight rows run from #1000 = 0 to #1007 =
  // 7000, all within Max 16383.
  for (int i = 0; i < names.size(); ++i)
    lines << QStringLiteral("%1,\"%2\",%3,,16383,,,").arg(1000 + i).arg(names[i]).arg(i * 1000);
  ASSERT_TRUE(loadTable(table, lines));
  QByteArray ours;
  QString error;
  ASSERT_TRUE(valueSnapshotCsv(table, ours, error)) << error.toStdString();

  QProcess p;
  // The script reads every row with newline='' so that quoted line ends survive, writes the rows
  // back with the default csv.writer, then adds one row of its own: number 1999 - 990 = 1009, a
  // name holding a line end, a comma and quotes, and value 1.
  p.start(python, {"-c",
                   "import csv, sys, io\n"
                   "rows = list(csv.reader(io.TextIOWrapper(sys.stdin.buffer, encoding='utf-8', newline='')))\n"
                   "out = io.TextIOWrapper(sys.stdout.buffer, encoding='utf-8', newline='')\n"
                   "w = csv.writer(out)\n"
                   "w.writerows(rows)\n"
                   "w.writerow([1999 - 990, 'new\\nline, \"and\" comma', 1])\n"
                   "out.flush()\n"});
  p.write(ours);
  p.closeWriteChannel();
  // Waits up to 30 seconds, so a hang fails the test instead of blocking it.
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QByteArray theirs = p.readAllStandardOutput();
  EXPECT_NE(theirs, ours);  // the dialect differs: CR LF, fewer quotes
  // Python leaves "Track one" unquoted and ends the line before it with CR LF.
  EXPECT_TRUE(theirs.contains("\r\n1000,Track one,0\r\n")) << theirs.toStdString();

  const ValueSnapshot mine = parseValueSnapshot(ours);
  const ValueSnapshot back = parseValueSnapshot(theirs);
  ASSERT_TRUE(mine.ok()) << mine.error.toStdString();
  ASSERT_TRUE(back.ok()) << back.error.toStdString();
  // Expects the eight rows plus the one the script added.
  ASSERT_EQ(back.rows.size(), names.size() + 1);
  for (int i = 0; i < names.size(); ++i) {
    // Names are compared with our own parse of our file, not with names[], because loading the
    // table already turned the doubled quotes into single ones.
    EXPECT_EQ(back.rows[i].name, mine.rows[i].name) << i;
    EXPECT_EQ(back.rows[i].number, 1000 + i);
    EXPECT_EQ(back.rows[i].value, i * 1000);
  }
  // 1999 - 990 gives 1009.
  EXPECT_EQ(back.rows.last().number, 1009);
  EXPECT_EQ(back.rows.last().name, "new\nline, \"and\" comma");
}

TEST(ValueSnapshotRead, FilesThatCannotBeReadNameThePath) {
  QTemporaryDir dir;
  const QString missing = dir.filePath("missing.csv");
  // The system's text after the path may vary, so only the prefix is checked.
  EXPECT_TRUE(readValueSnapshot(missing).error.startsWith(missing + ": ")) << readValueSnapshot(missing).error.toStdString();
  // A folder is refused with its own message.
  EXPECT_EQ(readValueSnapshot(dir.path()).error, dir.path() + ": a folder, not a values file");
  const QString bad = writeFile(dir, "bad.csv", "1000,A\n");
  // Parse errors keep the parser's message after the path.
  EXPECT_EQ(readValueSnapshot(bad).error, bad + ": line 1: expected the 3 columns number,name,value, found 2");
}

// A values file edited without a module: opened into the table, edited, saved.
TEST_F(ValueSnapshotTest, ADocumentShowsTheFilesValuesAndSavesTheEdits) {
  ValuesDocument doc;
  const QString path = writeFile(dir, "a.csv", "number,name,value\n1001,Plain,9\n1000,\"Track one\",60\n");
  QString error;
  // Opening applies the file's values to the table rows they name.
  ASSERT_TRUE(doc.open(path, table, error)) << error.toStdString();
  EXPECT_EQ(shown(1000), "60");
  EXPECT_EQ(table.rowItem(table.rowOfParam(1000)).value, 60);
  EXPECT_EQ(shown(1001), "9");
  EXPECT_EQ(shown(1512), "3");  // left out by the file
  // Values opened from a file are not marked as coming from the module.
  EXPECT_FALSE(table.valueFromModule(table.rowOfParam(1000)));
  EXPECT_TRUE(doc.shown());
  // A freshly opened document counts as unmodified.
  EXPECT_FALSE(doc.modified());
  EXPECT_EQ(doc.fileName(), "a.csv");

  // noteValue records an edit for the file and marks the document modified.
  doc.noteValue(1001, "Plain", 3);
  doc.noteValue(1512, "Extra", 1);  // joins the file
  EXPECT_TRUE(doc.modified());
  const QString saved = dir.filePath("b.csv");
  // Saving to another path moves the document there and clears the modified state.
  ASSERT_TRUE(doc.save(saved, error)) << error.toStdString();
  EXPECT_FALSE(doc.modified());
  EXPECT_EQ(doc.path(), saved);
  const ValueSnapshot back = readValueSnapshot(saved);
  ASSERT_TRUE(back.ok()) << back.error.toStdString();
  ASSERT_EQ(back.rows.size(), 3);
  // The file's own order is kept, #1001 before #1000, and #1512, which is new to the file, comes
  // last.
  EXPECT_EQ(back.rows[0].number, 1001);
  EXPECT_EQ(back.rows[0].value, 3);
  EXPECT_EQ(back.rows[1].value, 60);
  EXPECT_EQ(back.rows[2].number, 1512);
  EXPECT_EQ(back.rows[2].value, 1);

  // A save that cannot be written keeps the unsaved state.
  doc.noteValue(1000, "Track one", 61);
  EXPECT_FALSE(doc.save(dir.filePath("no/such/folder/c.csv"), error));
  EXPECT_TRUE(doc.modified());
}

TEST_F(ValueSnapshotTest, ADocumentWithAParameterTheTableHasNotChangesNothing) {
  ValuesDocument doc;
  const QString path = writeFile(dir, "bad.csv", "1000,A,1\n1999,Nothing,3\n");
  QString error;
  EXPECT_FALSE(doc.open(path, table, error));
  EXPECT_EQ(error, path + ": line 2: #1999 is not in the parameter table");
  // #1000 still shows 50, so nothing from the file is applied when any of its lines is refused.
  EXPECT_EQ(shown(1000), "50");
  EXPECT_FALSE(doc.isOpen());
  // A missing file leaves the document closed as well.
  EXPECT_FALSE(doc.open(dir.filePath("missing.csv"), table, error));
  EXPECT_FALSE(doc.isOpen());
}
