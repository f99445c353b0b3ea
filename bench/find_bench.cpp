// The find field above the parameter grid: the time from a typed character to the grid
// repainted with the rows it leaves, per keystroke, over words typed and erased again, with
// the shipped table of some 520 parameters in a shown main window; wall time and the CPU
// time of the user-interface thread. One frame (16.7 ms at 60 Hz) is the mark: a keystroke
// that takes longer drops a frame.
#include "editor/ui/find_bar.h"
#include "editor/ui/main_window.h"
#include "editor/ui/param_grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace zarvox;

namespace {

constexpr double kFrameMs = 1000.0 / 60;

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall and CPU time of the user-interface thread for one keystroke; the CPU time is what the
// keystroke costs on a machine that other programs leave alone.
struct Cost {
  double wall = 0, cpu = 0;
};

// One key pressed in the find field, its events handled and the grid painted.
Cost keystroke(MainWindow& window, int key, const QString& text) {
  QElapsedTimer clock;
  clock.start();
  const double cpu = threadCpuMs();
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(window.findBar->findField, &press);
  QApplication::sendEvent(window.findBar->findField, &release);
  QApplication::processEvents();
  window.paramGrid->viewport()->repaint();
  window.findBar->repaint();
  return {double(clock.nsecsElapsed()) / 1e6, threadCpuMs() - cpu};
}

struct Figures {
  double median, p95, max;
};

Figures figuresOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[v.size() * 95 / 100], v.back()};
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  MainWindowHost host;
  host.editorFilesFolder = QStringLiteral(ZARVOX_EDITOR_FILES_DIR) + u'/';
  MainWindow window(host);
  if (!window.editorFilesLoaded()) {
    std::fprintf(stderr, "find_bench: the description files did not load\n");
    return 1;
  }
  window.show();
  QApplication::processEvents();
  window.findBar->findField->setFocus();
  const int rows = window.paramEditor().table.rows() - 1;

  // A word that narrows to a few rows, one that leaves many, a parameter number.
  const QStringList words{QStringLiteral("reverb level"), QStringLiteral("upper"), QStringLiteral("#1300")};
  constexpr int kRounds = 20;
  std::printf("find_bench: %d rows, %d rounds of typing and erasing each word\n", rows, kRounds);
  std::vector<double> allWall, allCpu;
  for (const QString& word : words) {
    std::vector<double> wall, cpu;
    const auto add = [&](Cost c) {
      wall.push_back(c.wall);
      cpu.push_back(c.cpu);
    };
    for (int round = 0; round < kRounds; ++round) {
      for (QChar c : word) add(keystroke(window, c.toUpper().unicode(), QString(c)));
      for (qsizetype i = 0; i < word.size(); ++i) add(keystroke(window, Qt::Key_Backspace, QString()));
    }
    if (!window.findBar->findField->text().isEmpty()) {
      std::fprintf(stderr, "find_bench: the field kept \"%s\"\n", qPrintable(window.findBar->findField->text()));
      return 1;
    }
    const Figures w = figuresOf(wall), c = figuresOf(cpu);
    std::printf("  \"%s\": wall median %.2f ms, max %.2f ms; CPU median %.2f ms, max %.2f ms\n", qPrintable(word), w.median,
                w.max, c.median, c.max);
    allWall.insert(allWall.end(), wall.begin(), wall.end());
    allCpu.insert(allCpu.end(), cpu.begin(), cpu.end());
  }
  for (const auto& [what, series] : {std::pair{"wall", &allWall}, std::pair{"CPU", &allCpu}}) {
    const Figures f = figuresOf(*series);
    std::printf(
        "find_bench: %zu keystrokes, %s: median %.2f ms (%.2f of a frame), 95th percentile %.2f ms (%.2f), max %.2f ms (%.2f)\n",
        series->size(), what, f.median, f.median / kFrameMs, f.p95, f.p95 / kFrameMs, f.max, f.max / kFrameMs);
  }
  return 0;
}
