/*
 * Two plain scans used by script runs: the condition operator of a command and the line count of a
 * text file.
 */
#include "maintenance/script_text.h"

#include <QFile>

namespace zarvox {

ScriptCondition ParseScriptCondition(const QString& command) {
  if (!command.contains(QLatin1String("IF"))) return {};
  const struct {
    QChar op;
    int kind;
  } operators[] = {{u'=', 1}, {u'>', 2}, {u'<', 3}};
  for (const auto& o : operators)
    if (const qsizetype at = command.indexOf(o.op); at >= 0) return {o.kind, int(at) + 1};
  return {};
}

int CountTextLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  int lines = 0;
  bool open = false;  // bytes read since the last line end
  char buffer[65536];
  for (qint64 n; (n = file.read(buffer, sizeof buffer)) > 0;) {
    for (qint64 i = 0; i < n; ++i) {
      if (buffer[i] == '\n') {
        ++lines;
        open = false;
      } else {
        open = true;
      }
    }
  }
  return lines + (open ? 1 : 0);
}

}  // namespace zarvox
