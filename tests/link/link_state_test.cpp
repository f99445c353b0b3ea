// Reply parsers, the log and the value hook.
#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/base/ui_dispatch.h"
#include "link/reply_parse.h"
#include "tests/link/link_fixture.h"

#include <QCoreApplication>
#include <thread>

using namespace zarvox;
using zarvox::test::LogCapture;

TEST(ParseLeadingInt, CutsAtTheFirstSeparatorAndReadsTheFront) {
  // Each pair is an input and the expected result. Spaces, CR and LF before the number are
  // skipped, and the number ends at the first space, '=' or '?'. The front may be signed, or hex
  // written as "$FF" or "0x10". The result is -1 when the front is empty, is not whole digits
  // ("12abc", "5.52"), or is too big for an int: 2147483647 passes, 99999999999 does not.
  const std::vector<std::pair<QString, int>> cases = {
      {" 165", 165}, {"1000=5", 1000},    {"12?", 12},         {"64 x", 64}, {"", -1},
      {"abc", -1},   {"\r\n42", 42},      {"-7", -7},          {"$FF", 255}, {"0x10 rest", 16},
      {"12abc", -1}, {"5.52 Zarvox", -1}, {"99999999999", -1}, {"=5", -1},   {"2147483647", 2147483647},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseLeadingInt(text), expected) << text.toStdString();
}

TEST(ParseLeadingFloat, ReadsTheFirstWordAsADecimalNumber) {
  // Only the first word counts, after any leading spaces. A comma decimal, a unit glued on
  // ("50.0C") and "inf" give -1, while exponent form is accepted: "1e3" gives 1000.
  const std::vector<std::pair<QString, double>> cases = {
      {"5.52 beta", 5.52}, {"5,52", -1},  {"  5.52 Zarvox.5", 5.52},
      {"50.12", 50.12},    {"50.0C", -1}, {"", -1},
      {"abc", -1},         {"7", 7},      {"inf", -1},
      {"1e3", 1000},
  };
  for (const auto& [text, expected] : cases) EXPECT_DOUBLE_EQ(ParseLeadingFloat(text), expected) << text.toStdString();
}

TEST(Log, LinesAreHeldUntilAViewExistsAndEmptyTextGivesAnEmptyLine) {
  { LogCapture earlier; }  // takes whatever earlier tests left held
  // No view is attached yet, so this line and the empty one below are held.
  LogLine("# before the window");
  LogLine("");
  LogCapture view;
  // The view created afterwards receives the held lines in the order written, and the empty text
  // arrives as an empty line.
  EXPECT_EQ(view.lines, QStringList({"# before the window", ""}));
  LogLine("### ERROR: after");
  EXPECT_EQ(view.lines.last(), "### ERROR: after");
}

TEST(Log, HeldLinesAreCappedToTheNewestWithACountOfTheDropped) {
  { LogCapture earlier; }
  struct Case {
    int written;
    QString first;  // what the view shows first
    qsizetype shown;
  };
  const Case cases[] = {
      {5000, "line 0", 5000},
      {5001, "# 1 older log lines were dropped while no log was shown", 5001},
      {20000, "# 15000 older log lines were dropped while no log was shown", 5001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    for (int i = 0; i < c.written; ++i) LogLine(QStringLiteral("line %1").arg(i));
    // Each view takes the held lines as it attaches, so each case starts with nothing held.
    LogCapture view;
    ASSERT_EQ(view.lines.size(), c.shown);
    EXPECT_EQ(view.lines.first(), c.first);
    EXPECT_EQ(view.lines.last(), QStringLiteral("line %1").arg(c.written - 1));
    EXPECT_EQ(view.lines.at(c.shown - 5000), QStringLiteral("line %1").arg(c.written - 5000));
  }
  // The count starts again for the next time no view is attached.
  LogLine("alone");
  LogCapture view;
  // No notice here: the dropped count went back to zero once the last view took the held lines.
  EXPECT_EQ(view.lines, QStringList{"alone"});
}

TEST(Log, ClearLogEmptiesTheLogAndTheReplyTexts) {
  LogCapture view;
  LogLine("# something");
  linkState().LastSerialReply = "OK";
  linkState().setSysExReplyText("5.52 Zarvox");
  // One call empties the attached view and both reply texts, whether they were set directly or
  // through the setter.
  ClearLog();
  EXPECT_TRUE(view.lines.isEmpty());
  EXPECT_TRUE(linkState().LastSerialReply.isEmpty());
  EXPECT_TRUE(linkState().sysExReplyText().isEmpty());
}

// Lines and values written from other threads reach the user-interface thread in the
// order they were written, interleaved with the ones written there.
TEST(Log, LinesAndValuesFromOtherThreadsKeepTheirOrder) {
  LogCapture view;
  QStringList seen;
  // Values go into the same list as the mirrored log lines, so their order relative to each other
  // can be checked.
  SetParamReceivedHandler([&](int32_t p, int32_t v) { seen.append(QString("v%1=%2").arg(p).arg(v)); });
  // A second view next to `view`: it appends every line to `seen` and ignores clears.
  struct Mirror : LogView {
    QStringList* out;
    void appendLogLine(const QString& l) override { out->append(l); }
    void clearLogLines() override {}
  } mirror;
  mirror.out = &seen;
  AttachLogView(&mirror);

  std::thread worker([] {
    for (int i = 0; i < 500; ++i) {
      LogLine(QString("line %1").arg(i));
      OnParamReceived(1000 + i, i % 128);
    }
  });
  worker.join();
  // This is written on this thread after the join, and it is expected last. So the worker's 1000
  // entries must have reached the views and the handler before it.
  LogLine("last");
  DetachLogView(&mirror);
  // The handler captures `seen` by reference, so it is cleared before `seen` goes out of scope.
  SetParamReceivedHandler({});

  // 500 lines plus 500 values plus "last". Each line is followed by its own value, at even and odd
  // indices.
  ASSERT_EQ(seen.size(), 1001);
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(seen[2 * i], QString("line %1").arg(i));
    EXPECT_EQ(seen[2 * i + 1], QString("v%1=%2").arg(1000 + i).arg(i % 128));
  }
  EXPECT_EQ(seen.last(), "last");
}
