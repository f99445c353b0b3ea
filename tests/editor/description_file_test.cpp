// Reading description files: fields, lines, encodings and files that are no description.
#include "editor/description_file.h"
#include "editor/field_splitter.h"
#include "editor/param_table.h"
#include "tests/editor/editor_test_support.h"
#include "tests/link/link_fixture.h"

#include <QDir>

using namespace zarvox;
using namespace zarvox::test;

TEST(FieldSplitterTest, SplitsByTheFiveRules) {
  struct Case {
    QString line;
    QStringList fields;
  };
  // The cases show the rules. Commas, whitespace and control characters separate fields, and
  // spaces around a field are dropped. A quoted field keeps commas and turns a doubled quote into
  // one quote, and a field ends at its closing quote. An unclosed quote runs to the end of the
  // line. Empty fields between commas or after a final comma are kept. A blank line gives no
  // fields.
  const Case cases[] = {
      {"Upper DB", {"Upper", "DB"}},
      {"\"Upper DB\",x", {"Upper DB", "x"}},
      {"\"a, b\"", {"a, b"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"ab\"cd", {"ab", "cd"}},
      {"\"ab\" , cd", {"ab", "cd"}},
      {"\"open to the end", {"open to the end"}},
      {"\t 1000 ,\tname", {"1000", "name"}},
      {"a,,b", {"a", "", "b"}},
      {",a", {"", "a"}},
      {"a,", {"a", ""}},
      {"a,  ", {"a", ""}},
      {"a   ", {"a"}},
      {"a\x01\x1f"
       "b",
       {"a", "b"}},
      {"\"\",x", {"", "x"}},
      {"", {}},
      {" \t ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    EXPECT_EQ(splitFields(c.line), c.fields);
  }
  // The second argument caps the number of fields returned, e.g. 2 on "a,b,c,d" gives a and b.
  EXPECT_EQ(splitFields("a,b,c,d", 2), (QStringList{"a", "b"}));
  EXPECT_EQ(splitFields("a,", 1), (QStringList{"a"}));
}

TEST(DescriptionTextTest, EncodingsAndLineEnds) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QStringList lines;
  };
  const QString cafe = QStringLiteral("caf\u00e9 \u20ac");
  // Without a byte order mark, the bytes are read as UTF-8 only when every byte sequence is valid.
  // A single invalid or cut byte makes the whole text Windows-1252, so every line is decoded that
  // way, the first line included.
  const Case cases[] = {
      {"Windows-1252", "caf\xe9 \x80", {cafe}},
      {"UTF-8 without a mark", cafe.toUtf8(), {cafe}},
      {"UTF-8 cut at the end is Windows-1252", "caf\xc3", {"caf\u00c3"}},
      {"one byte that is no UTF-8 makes it Windows-1252",
       cafe.toUtf8() + "\r\n\xe9",
       {"caf\u00c3\u00a9 \u00e2\u201a\u00ac", "\u00e9"}},
      {"UTF-8 mark", "\xEF\xBB\xBF" + cafe.toUtf8(), {cafe}},
      {"UTF-16 LE mark", QByteArray("\xFF\xFE", 2) + QByteArray("a\0,\0b\0\r\0\n\0c\0", 12), {"a,b", "c"}},
      {"UTF-16 BE mark", QByteArray("\xFE\xFF", 2) + QByteArray("\0a\0\n\0\xe9", 6), {"a", "\u00e9"}},
      {"CR LF, lone CR, lone LF", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"empty lines count", "a\r\n\r\nb\n", {"a", "", "b"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"no bytes, no line", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // CR LF, a lone CR and a lone LF each end one line, and LF followed by CR ends two lines. A
    // final line end adds no empty line.
    EXPECT_EQ(splitDescriptionLines(decodeDescriptionText(c.bytes)), c.lines);
  }
}

TEST(DescriptionFileTest, FilesThatAreNoDescriptionAreRefusedByName) {
  QTemporaryDir dir;
  QDir(dir.path()).mkdir("folder.zarvox");
  QByteArray manyLines;
  for (int i = 0; i <= kMaxDescriptionLines; ++i) manyLines += "1\n";
  struct Case {
    const char* name;
    QString path;
    QString message;
  };
  const Case cases[] = {
      {"missing", dir.filePath("none.zarvox"), dir.filePath("none.zarvox") + ": file not found"},
      {"a folder", dir.filePath("folder.zarvox"), dir.filePath("folder.zarvox") + ": cannot be read (a folder)"},
      {"binary",
       writeFile(dir, "bin.zarvox",
                 QByteArray("1000,a\r\n\x7f"
                            "ELF\x02\x01\x00\x00",
                            16)),
       dir.filePath("bin.zarvox") + " line 2: not a text file (NUL character)"},
      {"too big", writeFile(dir, "big.zarvox", QByteArray(kMaxDescriptionFileBytes + 1, 'x')),
       dir.filePath("big.zarvox") + ": larger than 4194304 bytes, not an editor description file"},
      {"too many lines", writeFile(dir, "lines.zarvox", manyLines),
       dir.filePath("lines.zarvox") + " line 65537: more than 65536 lines, not an editor description file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case, so each case must log exactly one ERROR line, naming the
    // path.
    LogCapture log;
    EXPECT_FALSE(readDescriptionFile(c.path).has_value());
    EXPECT_EQ(log.lines, QStringList{"### ERROR: " + c.message});
  }
}

TEST(DescriptionFileTest, OverlongLineIsCutWithAWarningAndTheRestLoads) {
  QTemporaryDir dir;
  const QString path =
      writeFile(dir, "long.zarvox", "Nr,Name\r\n1000," + QByteArray(kMaxDescriptionLineLength + 10, 'n') + "\r\n1001,b\r\n");
  LogCapture log;
  ParamTable table;
  ASSERT_TRUE(table.LoadParamTable(path));
  EXPECT_EQ(log.lines, QStringList{"### WARNING: " + path + " line 2: longer than 65536 characters, the rest is ignored"});
  // The cut keeps the first kMaxDescriptionLineLength characters of the line, so the name keeps
  // that count minus the five characters of "1000,".
  EXPECT_EQ(table.cell(ParamTable::ColName, 1).size(), kMaxDescriptionLineLength - 5);
  // The line after the cut one still loads: #1001 is on row 2, after header row 0 and row 1.
  EXPECT_EQ(table.rowOfParam(1001), 2);
}
