// Loading the four editor files from a folder: all or nothing.
#include "editor/editor_files.h"
#include "editor/param_editor.h"
#include "link/base/link_state.h"
#include "tests/editor/editor_test_support.h"
#include "tests/link/link_fixture.h"

#include <QDir>

using namespace zarvox;
using namespace zarvox::test;

namespace {

// Writes all four editor files into the folder. The default description has a header row, a "#"
// group line and two parameters, giving a table of four rows with #1000 on row 2 and #1001 on row
// 3.
void writeAll(const QTemporaryDir& dir,
              const QByteArray& descriptionFile = crlfText({"Nr,Name", "#,Group", "1000,a,3", "1001,b"})) {
  writeFile(dir, kEditArrDescFile, descriptionFile);
  writeFile(dir, kAnalogAssignFile, crlfText({"-1,None", "3,\"Pot 3\""}));
  writeFile(dir, kButtonAssignFile, crlfText({"-1,None", "5,\"Button 5\""}));
  writeFile(dir, kDropDownsFile, crlfText({"1000,Off", "1000,On"}));
}

}  // namespace

TEST(EditorFilesTest, LoadsAllFourSelectsRowOneAndTakesReceivedValues) {
  QTemporaryDir dir;
  writeAll(dir);
  ParamEditor editor;
  ASSERT_TRUE(LoadEditorFiles(dir.path(), editor));
  EXPECT_EQ(editor.table.rows(), 4);
  EXPECT_EQ(editor.assigns.StringGridAnalogAssign.listEntries(), (QStringList{"-", "3  Pot 3"}));
  EXPECT_EQ(editor.assigns.StringGridButtonAssign.listEntries(), (QStringList{"-", "5  Button 5"}));
  EXPECT_EQ(editor.dropDowns.itemsFor(1000), (QStringList{"Off", "On"}));
  // After loading, row 1 is selected. Row 1 holds the "#" line, so no group is selected.
  EXPECT_EQ(editor.selection.SelectedRow(), 1);
  EXPECT_TRUE(editor.selection.noGroupSelected());  // row 1 is the "#" line

  // A value received after loading lands in this editor's table: #1001 is on row 3.
  OnParamReceived(1001, 9);
  EXPECT_EQ(editor.table.cell(ParamTable::ColValue, 3), "9");
}

TEST(EditorFilesTest, AMissingFileLoadsNothing) {
  // Each file is removed in turn from a complete set, and any one missing file makes the whole
  // load fail.
  for (const QString& gone : editorFileNames()) {
    SCOPED_TRACE(gone.toStdString());
    QTemporaryDir dir;
    writeAll(dir);
    QFile::remove(dir.filePath(gone));
    LogCapture log;
    ParamEditor editor;
    EXPECT_FALSE(LoadEditorFiles(dir.path(), editor));
    EXPECT_EQ(missingEditorFiles(dir.path()), QStringList{gone});
    // Two ERROR lines: the missing path, then the general message. The editor keeps no rows and no
    // drop-down lines.
    EXPECT_EQ(log.lines, (QStringList{"### ERROR: " + QDir(dir.path()).filePath(gone) + ": file not found",
                                      "### ERROR: " + kEditorFilesMissingMessage}));
    EXPECT_EQ(editor.table.rows(), 0);
    EXPECT_TRUE(editor.dropDowns.DropDownLines().isEmpty());
  }
  QTemporaryDir empty;
  // An empty folder misses all of the files, in the order editorFileNames gives.
  EXPECT_EQ(missingEditorFiles(empty.path()), editorFileNames());
}

TEST(EditorFilesTest, AFileThatCannotBeReadLeavesTheEarlierLoadInPlace) {
  QTemporaryDir dir;
  writeAll(dir);
  ParamEditor editor;
  ASSERT_TRUE(LoadEditorFiles(dir.path(), editor));

  struct Case {
    const char* name;
    QString file;
    QByteArray bytes;
  };
  // Three ways a single file fails: NUL bytes in the drop-downs, binary bytes in an assign table,
  // and a description with only its header row.
  const Case cases[] = {
      {"garbage drop-downs", kDropDownsFile, QByteArray("1000,x\n\0\0\x01", 10)},
      {"garbage assigns", kAnalogAssignFile,
       QByteArray("\x7f"
                  "ELF\0",
                  5)},
      {"description without rows", kEditArrDescFile, crlfText({"Nr,Name"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir other;
    // The other folder's description would bring #2000. After each failed load, #2000 is absent
    // and #1000 is still on row 2, so nothing from the failed set replaces the earlier load.
    writeAll(other, crlfText({"Nr,Name", "2000,new"}));
    writeFile(other, c.file, c.bytes);
    LogCapture log;
    EXPECT_FALSE(LoadEditorFiles(other.path(), editor));
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("### ERROR: " + QDir(other.path()).filePath(c.file)));
    EXPECT_EQ(editor.table.rowOfParam(2000), -1);
    EXPECT_EQ(editor.table.rowOfParam(1000), 2);
    EXPECT_EQ(editor.dropDowns.itemsFor(1000), (QStringList{"Off", "On"}));
    EXPECT_EQ(editor.assigns.StringGridAnalogAssign.listEntries().size(), 2);
  }
}

// The earlier editor is destroyed after both loads. A value received afterwards must still reach
// the later editor, 11 for #1001 on row 3.
TEST(EditorFilesTest, AnEditorThatGoesLeavesALaterEditorOnTheHook) {
  QTemporaryDir dir;
  writeAll(dir);
  auto earlier = std::make_unique<ParamEditor>();
  ASSERT_TRUE(LoadEditorFiles(dir.path(), *earlier));
  ParamEditor later;
  ASSERT_TRUE(LoadEditorFiles(dir.path(), later));
  earlier.reset();
  OnParamReceived(1001, 11);
  EXPECT_EQ(later.table.cell(ParamTable::ColValue, 3), "11");
}
