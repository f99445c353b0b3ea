#include "cli/diff_command.h"

#include "cli/cli_commands.h"
#include "cli/editor_commands.h"
#include "editor/param_editor.h"
#include "editor/value_snapshot.h"

#include <cstdio>

using namespace zarvox;

namespace {

int trouble(const QString& reason) {
  cliFail(reason);
  return kExitDiffTrouble;
}

}  // namespace

int runDiff(const QStringList& args, const QString&) {
  // The file first: a bad one needs no read of the module.
  const ValueSnapshot snapshot = readValuesArgument(args[0]);
  if (!snapshot.ok()) return trouble(snapshot.error);
  ParamEditor editor;
  if (!loadParamEditor(editor)) return kExitDiffTrouble;
  // Values that did not arrive would compare as the description's defaults.
  const ValueReadCount count = editor.exchange.ReceiveAllValues();
  if (!count.complete())
    return trouble(
        QStringLiteral("%1 of %2 values did not arrive, nothing compared (see --log)").arg(count.missing()).arg(count.asked));
  const SnapshotComparison comparison = compareWithSnapshot(editor.table, snapshot);
  if (!comparison.ok()) return trouble(valuesArgumentName(args[0]) + QStringLiteral(": ") + comparison.error);
  for (const ValueDifference& d : comparison.differences)
    std::printf("#%d: module %s, file %d\n", d.number, d.tableValue.toLocal8Bit().constData(), d.fileValue);
  std::fflush(stdout);
  return comparison.differences.isEmpty() ? kExitOk : kExitFailure;
}
