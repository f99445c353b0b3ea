/*
 * Implements diff. With two arguments it compares two values files without the module. With one,
 * it reads every value from the module into a freshly loaded ParamEditor and compares them with
 * the file. checkDiff and diffNeedsLink decide before any connect whether the arguments are usable
 * and whether the module is needed. Every problem goes through trouble, so the "differ" exit code
 * stays only for real differences.
 */
#include "cli/diff_command.h"

#include "cli/cli_commands.h"
#include "cli/editor_commands.h"
#include "editor/param_editor.h"
#include "editor/value_snapshot.h"

#include <cstdio>
#include <map>
#include <set>

using namespace zarvox;

namespace {

// cliFail prints the reason; its return value is dropped, so trouble exits with kExitDiffTrouble
// rather than kExitFailure.
int trouble(const QString& reason) {
  cliFail(reason);
  return kExitDiffTrouble;
}

// A "-" marks a number the file lacks, so a number held by only one file prints as, for example,
// "A 5, B -".
QString valueText(const std::map<int, int>& values, int number) {
  const auto it = values.find(number);
  return it == values.end() ? QStringLiteral("-") : QString::number(it->second);
}

// Both files in the order of their numbers; a number only one file holds differs too.
int diffFiles(const QString& a, const QString& b) {
  std::map<int, int> values[2];
  const QString files[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    const ValueSnapshot snapshot = readValuesArgument(files[i]);
    if (!snapshot.ok()) return trouble(snapshot.error);
    // When a number appears twice in one file, its last value wins.
    for (const SnapshotRow& row : snapshot.rows) values[i][row.number] = row.value;
  }
  // The union of both files' numbers, in ascending order because std::set keeps them sorted.
  std::set<int> numbers;
  for (const auto& side : values)
    for (const auto& [number, value] : side) numbers.insert(number);
  int differing = 0;
  for (int number : numbers) {
    const QString inA = valueText(values[0], number);
    const QString inB = valueText(values[1], number);
    // Values are compared as text; identical values, including a number absent from both, are
    // skipped.
    if (inA == inB) continue;
    ++differing;
    std::printf("#%d: A %s, B %s\n", number, inA.toLatin1().constData(), inB.toLatin1().constData());
  }
  std::fflush(stdout);
  return differing == 0 ? kExitOk : kExitFailure;
}

}  // namespace

// Only the one-argument form compares against the module.
bool diffNeedsLink(const QStringList& args) { return args.size() == 1; }

QString checkDiff(const QStringList& args) {
  // Standard input can be read only once, so this is caught before any reading starts.
  if (args.size() == 2 && isStdio(args[0]) && isStdio(args[1]))
    return QStringLiteral("only one of A and B can be standard input");
  return {};
}

int runDiff(const QStringList& args, const QString&) {
  if (args.size() == 2) return diffFiles(args[0], args[1]);
  // The file first: a bad one needs no read of the module.
  const ValueSnapshot snapshot = readValuesArgument(args[0]);
  if (!snapshot.ok()) return trouble(snapshot.error);
  ParamEditor editor;
  // loadParamEditor has already printed the reason.
  if (!loadParamEditor(editor)) return kExitDiffTrouble;
  // Values that did not arrive would compare as the description's defaults.
  const ValueReadCount count = editor.exchange.ReceiveAllValues();
  if (!count.complete())
    return trouble(
        QStringLiteral("%1 of %2 values did not arrive, nothing compared (see --log)").arg(count.missing()).arg(count.asked));
  const SnapshotComparison comparison = compareWithSnapshot(editor.table, snapshot);
  // A comparison error is prefixed with the file's full path or "standard input".
  if (!comparison.ok()) return trouble(valuesArgumentName(args[0]) + QStringLiteral(": ") + comparison.error);
  for (const ValueDifference& d : comparison.differences)
    std::printf("#%d: module %s, file %d\n", d.number, d.tableValue.toLocal8Bit().constData(), d.fileValue);
  std::fflush(stdout);
  // Differences are printed with the module's value as table text and the file's value as a
  // number.
  return comparison.differences.isEmpty() ? kExitOk : kExitFailure;
}
