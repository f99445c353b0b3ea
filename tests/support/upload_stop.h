#pragma once

#include <QRegularExpression>
#include <QStringList>

namespace zarvox::test {

// The blocks named by the one "# Upload stopped at block #N; blocks #a to #b were stored."
// line of a log; `found` is false when there is no such line or more than one.
struct UploadStop {
  bool found = false;
  int at = 0, first = 0, last = 0;
};

inline UploadStop uploadStopIn(const QStringList& lines) {
  static const QRegularExpression where("^# Upload stopped at block #(\\d+); blocks #(\\d+) to #(\\d+) were stored\\.$");
  const QStringList stops = lines.filter(where);
  if (stops.size() != 1) return {};
  const auto match = where.match(stops.at(0));
  return {true, match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
}

}  // namespace zarvox::test
