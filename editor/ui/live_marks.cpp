#include "editor/ui/live_marks.h"

#include "editor/ui/param_grid.h"

#include <iterator>
#include <utility>

namespace zarvox {

LiveMarks::LiveMarks(ParamGrid& grid, QObject* parent) : QObject(parent), grid_(grid) {
  clock_.start();
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, &LiveMarks::tick);
}

void LiveMarks::mark(int row) {
  marks_.insert(row, clock_.elapsed());
  latest_ = row;
  if (!timer_.isActive()) {
    timer_.start();
    // The first mark of a quiet grid shows at once rather than a tick later.
    repaintRow(row);
  }
}

double LiveMarks::strength(int row) const {
  const auto at = marks_.constFind(row);
  if (at == marks_.constEnd()) return 0.0;
  const qint64 age = clock_.elapsed() - *at;
  return age >= kFadeMs ? 0.0 : 1.0 - double(age) / kFadeMs;
}

void LiveMarks::tick() {
  if (latest_ >= 0) emit latestChanged(std::exchange(latest_, -1));
  const qint64 now = clock_.elapsed();
  for (auto it = marks_.begin(); it != marks_.end();) {
    repaintRow(it.key());
    // A faded mark is painted once more, without its colour, and then forgotten.
    it = now - it.value() >= kFadeMs ? marks_.erase(it) : std::next(it);
  }
  if (marks_.isEmpty()) timer_.stop();
}

void LiveMarks::repaintRow(int row) {
  const QRect cell = grid_.visualRect(grid_.model()->index(row, ParamGrid::kValueColumn));
  if (cell.isValid()) grid_.viewport()->update(cell);
}

}  // namespace zarvox
