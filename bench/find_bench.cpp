// The find field above the parameter grid: the time from a typed character to the grid
// repainted with the rows it leaves, per keystroke, over words typed and erased again, with
// the shipped table of some 520 rows in a shown main window. One frame (16.7 ms at 60 Hz)
// is the mark: a keystroke that takes longer drops a frame.
#include "editor/ui/find_bar.h"
#include "editor/ui/main_window.h"
#include "editor/ui/param_grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zarvox;

namespace {

constexpr double kFrameMs = 1000.0 / 60;

// One key pressed in the find field, its events handled and the grid painted.
double keystrokeMs(MainWindow& window, int key, const QString& text) {
  QElapsedTimer clock;
  clock.start();
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(window.findBar->findField, &press);
  QApplication::sendEvent(window.findBar->findField, &release);
  QApplication::processEvents();
  window.paramGrid->viewport()->repaint();
  window.findBar->repaint();
  return double(clock.nsecsElapsed()) / 1e6;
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
  std::vector<double> all;
  for (const QString& word : words) {
    std::vector<double> typed, erased;
    for (int round = 0; round < kRounds; ++round) {
      for (QChar c : word) typed.push_back(keystrokeMs(window, c.toUpper().unicode(), QString(c)));
      for (qsizetype i = 0; i < word.size(); ++i) erased.push_back(keystrokeMs(window, Qt::Key_Backspace, QString()));
    }
    if (!window.findBar->findField->text().isEmpty()) {
      std::fprintf(stderr, "find_bench: the field kept \"%s\"\n", qPrintable(window.findBar->findField->text()));
      return 1;
    }
    for (auto* series : {&typed, &erased}) {
      std::sort(series->begin(), series->end());
      all.insert(all.end(), series->begin(), series->end());
    }
    const auto median = [](const std::vector<double>& v) { return v[v.size() / 2]; };
    std::printf("  \"%s\": typing median %.2f ms, max %.2f ms; erasing median %.2f ms, max %.2f ms\n", qPrintable(word),
                median(typed), typed.back(), median(erased), erased.back());
  }
  std::sort(all.begin(), all.end());
  const double median = all[all.size() / 2], p95 = all[all.size() * 95 / 100], worst = all.back();
  std::printf(
      "find_bench: %zu keystrokes: median %.2f ms (%.2f of a frame), 95th percentile %.2f ms (%.2f), max %.2f ms (%.2f)\n",
      all.size(), median, median / kFrameMs, p95, p95 / kFrameMs, worst, worst / kFrameMs);
  return 0;
}
