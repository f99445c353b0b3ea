// A values file edited without a module: opened into the table, edited, saved, refused
// when it names a parameter the table has not.
#include "editor/param_table.h"
#include "editor/values_document.h"
#include "tests/editor/editor_test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// Three parameters sit under one heading; #1002 loads as 0, so a file that leaves it out shows it
// at 0.
const QStringList kParams{
    "Number,Name,Value,\"Storage Key\",Max,\"Edit Type\",\"Help Text\",\"Free Text\"",
    "#,\"Head A\",,\"Upper DB\",,,,",
    "1000,\"Track one\",50,eep_1,100,Track,,",
    "1001,Plain,7,,,,,",
    "1002,Third,0,,,,,",
};

// The table, the folder and the document are made anew for each test.
class ValuesDocumentTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(loadTable(table, kParams)); }
  // Returns the text in the value cell of param's row, as the user sees it.
  QString value(int param) const { return table.cell(ParamTable::ColValue, table.rowOfParam(param)); }
  ParamTable table;
  QTemporaryDir dir;
  ValuesDocument doc;
};

}  // namespace

TEST_F(ValuesDocumentTest, OpenShowsTheFilesValuesAndSaveWritesTheEdits) {
  const QString path = writeFile(dir, "a.csv", "number,name,value\n1001,Plain,9\n1000,\"Track one\",60\n");
  QString error;
  // Opening writes the file's values into the table rows they name.
  ASSERT_TRUE(doc.open(path, table, error)) << error.toStdString();
  EXPECT_EQ(value(1000), "60");
  EXPECT_EQ(table.rowItem(table.rowOfParam(1000)).value, 60);
  EXPECT_EQ(value(1001), "9");
  EXPECT_EQ(value(1002), "0");  // left out by the file
  // These values came from a file, so none of them counts as read from the module.
  EXPECT_FALSE(table.valueFromModule(table.rowOfParam(1000)));
  EXPECT_TRUE(doc.shown());
  EXPECT_FALSE(doc.modified());
  EXPECT_EQ(doc.fileName(), "a.csv");

  doc.noteValue(1001, "Plain", 3);
  doc.noteValue(1002, "Third", 1);  // joins the file
  EXPECT_TRUE(doc.modified());
  const QString saved = dir.filePath("b.csv");
  ASSERT_TRUE(doc.save(saved, error)) << error.toStdString();
  EXPECT_FALSE(doc.modified());
  EXPECT_EQ(doc.path(), saved);
  const ValueSnapshot back = readValueSnapshot(saved);
  ASSERT_TRUE(back.ok()) << back.error.toStdString();
  ASSERT_EQ(back.rows.size(), 3);
  // Saving keeps the file's order, #1001 before #1000, and appends #1002, which the file did not
  // hold.
  EXPECT_EQ(back.rows[0].number, 1001);
  EXPECT_EQ(back.rows[0].value, 3);
  EXPECT_EQ(back.rows[1].value, 60);
  EXPECT_EQ(back.rows[2].number, 1002);
  EXPECT_EQ(back.rows[2].value, 1);

  // A save that cannot be written keeps the unsaved state.
  doc.noteValue(1000, "Track one", 61);
  EXPECT_FALSE(doc.save(dir.filePath("no/such/folder/c.csv"), error));
  EXPECT_TRUE(doc.modified());
}

TEST_F(ValuesDocumentTest, AFileWithAParameterTheTableHasNotChangesNothing) {
  const QString path = writeFile(dir, "bad.csv", "1000,A,1\n1999,Nothing,3\n");
  QString error;
  EXPECT_FALSE(doc.open(path, table, error));
  EXPECT_EQ(error, path + ": line 2: #1999 is not in the parameter table");
  EXPECT_EQ(value(1000), "50");
  EXPECT_FALSE(doc.isOpen());
  // A missing file likewise leaves the document closed.
  EXPECT_FALSE(doc.open(dir.filePath("missing.csv"), table, error));
  EXPECT_FALSE(doc.isOpen());
}
