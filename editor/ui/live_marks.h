#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

namespace zarvox {

class ParamGrid;

// The rows whose value the module sent on its own, each marked from its arrival until the
// mark has faded out. One timer repaints the marked value cells while any mark shows, so
// a burst of values costs a hash entry each, not a repaint each.
class LiveMarks : public QObject {
  Q_OBJECT
public:
  static constexpr int kFadeMs = 2000;
  static constexpr int kTickMs = 40;

  explicit LiveMarks(ParamGrid& grid, QObject* parent = nullptr);

  // Starts the row's mark afresh.
  void mark(int row);
  // How strongly the row is marked: 1 at arrival, falling to 0 when the fade ends.
  double strength(int row) const;
  bool anyShown() const { return !marks_.isEmpty(); }

signals:
  // At most once a tick: the row the module changed last, when it changed since.
  void latestChanged(int row);

private:
  void tick();
  void repaintRow(int row);

  ParamGrid& grid_;
  QElapsedTimer clock_;
  QTimer timer_;
  QHash<int, qint64> marks_;  // row -> when marked, on clock_
  int latest_ = -1;
};

}  // namespace zarvox
