// Hours of use: the desktop program's windows, made as the program makes them, connect
// to a simulator through their own device dialog and run a configuration script ROUNDS
// times through the script runner and the buttons it presses by caption. After the first
// round and every EVERY rounds it prints what the process holds (scripts/soak.sh).
//
//   soak_run SCRIPT ROUNDS serial PATH [EVERY]     the cable at PATH (listed through ZARVOX_SERIAL_PORTS)
//   soak_run SCRIPT ROUNDS midi PORT [EVERY]       the MIDI ports whose names end with PORT
//
// Output lines: "round R rss_kb N fds N threads N timers N log_lines N failed N panel_lines N
// heap_kb N heap_free_kb N"; at the end "pixmap_cache limit_kb N held_kb N shown_windows N drawn_kb N
// all_windows_drawn_kb N". SOAK_PIXMAP_CACHE_KB sets another cache limit, SOAK_RUN_TRIM=1 gives
// the C heap's free memory back before each report.
#include "app/editor_window.h"
#include "app/program_start.h"
#include "app/update_panel_start.h"
#include "link/base/link_state.h"
#include "link/ui/deviceselect.h"
#include "maintenance/maintenance.h"
#include "maintenance/script_runner.h"
#include "shell/ui/help_viewer.h"
#include "shell/ui/log_window.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QListView>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <functional>
#include <memory>

using namespace zarvox;

namespace {

struct Plan {
  QString script;
  int rounds = 0;
  bool midi = false;
  QString device;  // the cable's path or the MIDI ports' name
  int every = 100;
};

qint64 residentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// The C heap: what is allocated, and what is free but still held by the process.
struct HeapUse {
  long long inUseKb;
  long long freeKb;
};
HeapUse heapUse() {
  const struct mallinfo2 info = mallinfo2();
  return {static_cast<long long>(info.uordblks / 1024), static_cast<long long>(info.fordblks / 1024)};
}

qsizetype entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

// Every object on this thread that a timer event reached, kept while it lives: a timer
// without a parent in the widget tree (a window's member, a single shot) shows here once it fired.
class TimerWatch : public QObject {
public:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() == QEvent::Timer && !seen_.contains(target)) seen_.insert(target, target);
    return false;
  }
  QList<QObject*> alive() {
    QList<QObject*> objects;
    for (auto it = seen_.begin(); it != seen_.end();) {
      if (it.value().isNull()) {
        it = seen_.erase(it);
      } else {
        objects.append(it.value().data());
        ++it;
      }
    }
    return objects;
  }

private:
  QHash<QObject*, QPointer<QObject>> seen_;
};

// Timers registered on this thread for the application object, every widget and each
// object below them, and every object a timer event reached so far.
qsizetype activeTimers(TimerWatch& watch) {
  auto* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher) return -1;
  QSet<QObject*> objects{qApp};
  for (QObject* o : qApp->findChildren<QObject*>()) objects.insert(o);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    objects.insert(w);
    for (QObject* o : w->findChildren<QObject*>()) objects.insert(o);
  }
  for (QObject* o : watch.alive()) objects.insert(o);
  qsizetype timers = 0;
  const bool list = qEnvironmentVariableIsSet("SOAK_RUN_LIST_TIMERS");
  for (QObject* o : objects) {
    const auto registered = dispatcher->registeredTimers(o);
    timers += registered.size();
    if (list)
      for (const auto& t : registered)
        std::fprintf(stderr, "  timer %s \"%s\" %lld ms\n", o->metaObject()->className(), qPrintable(o->objectName()),
                     static_cast<long long>(t.interval));
  }
  return timers;
}

// Answers the device dialog once it shows: the cable at `plan.device`, or the MIDI ports
// of that name (every other line unchecked). Gives up after 10 s so a run never hangs on it.
void answerDeviceDialog(ShellWindows& shell, const Plan& plan) {
  auto* poll = new QTimer(qApp);
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, qApp, [&shell, plan, poll, tries] {
    Tdeviceselectbox* dialog = shell.deviceSelect;
    if (++*tries > 1000) {
      poll->deleteLater();
      if (dialog) dialog->reject();
      return;
    }
    if (!dialog || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    if (dialog->CheckBoxUseFTDI->isChecked() != !plan.midi) dialog->CheckBoxUseFTDI->click();
    if (plan.midi) {
      for (QListView* list : {dialog->midiInputList, dialog->midiOutputList})
        for (int line = 0; line < list->model()->rowCount(); ++line) {
          const QModelIndex index = list->model()->index(line, 0);
          list->model()->setData(index, index.data().toString().endsWith(plan.device) ? Qt::Checked : Qt::Unchecked,
                                 Qt::CheckStateRole);
        }
    } else {
      for (int row = 0; row < dialog->cableTable->rowCount(); ++row)
        if (dialog->cableTable->item(row, 1)->text() == plan.device) dialog->cableTable->selectRow(row);
    }
    dialog->OKButton->click();
  });
  poll->start(10);
}

// The rounds, one per turn of the program's event loop, as a person pressing "Execute INI"
// again and again gives them: what a round leaves to the loop (deferred deletions, posted
// events) is done before the next one starts.
class Soak {
public:
  Soak(ShellWindows& shell, Maintenance& maintenance, const Plan& plan, TimerWatch& watch)
      : shell_(shell), plan_(plan), watch_(watch), runner_(maintenance, shell.namedActions) {}

  // Connects, then runs the rounds; `done` gets the exit code.
  void start(std::function<void(int)> done) {
    done_ = std::move(done);
    answerDeviceDialog(shell_, plan_);
    shell_.connectAndLoad();
    if (!linkState().Connected) {
      std::fprintf(stderr, "soak_run: the connect failed\n");
      return done_(2);
    }
    report(0);
    QTimer::singleShot(0, qApp, [this] { next(); });
  }

private:
  void next() {
    ++round_;
    const ScriptRunResult result = runner_.RunScriptFile(plan_.script);
    if (!result.ok()) {
      ++failed_;
      std::fprintf(stderr, "soak_run: round %d: %s\n", round_,
                   qPrintable(result.failedCommand.isEmpty() ? result.problems.join(QStringLiteral("; "))
                                                             : QStringLiteral("stopped at ") + result.failedCommand));
      // The log's last lines say why.
      if (shell_.logWindow) {
        const QStringList lines = shell_.logWindow->text().split(u'\n');
        for (const QString& line : lines.mid(std::max<qsizetype>(0, lines.size() - 12)))
          std::fprintf(stderr, "  | %s\n", qPrintable(line));
      }
      if (!result.started) return done_(1);
    }
    if (round_ == 1 || round_ % plan_.every == 0 || round_ == plan_.rounds) report(round_);
    if (round_ < plan_.rounds) {
      QTimer::singleShot(0, qApp, [this] { next(); });
      return;
    }
    reportPixmapCache();
    // For a heap profiler: end here, so that all the run still holds counts as not freed.
    if (qEnvironmentVariableIsSet("SOAK_RUN_EXIT_HOLDING")) std::_Exit(failed_ == 0 ? 0 : 1);
    done_(failed_ == 0 ? 0 : 1);
  }

  // The panel's message field: the lines the script runner writes there.
  int panelLines() const {
    int lines = 0;
    if (shell_.updatePanel)
      for (const QPlainTextEdit* field : shell_.updatePanel->findChildren<QPlainTextEdit*>()) lines += field->blockCount();
    return lines;
  }

  void report(int round) {
    // Tells memory the C heap holds free from memory in use: the allocator gives back what it can first.
    if (qEnvironmentVariableIsSet("SOAK_RUN_TRIM")) malloc_trim(0);
    const HeapUse heap = heapUse();
    std::printf(
        "round %d rss_kb %lld fds %lld threads %lld timers %lld log_lines %d failed %d panel_lines %d heap_kb %lld heap_free_kb "
        "%lld\n",
        round, residentKb(), qlonglong(entriesOf(QStringLiteral("/proc/self/fd"))),
        qlonglong(entriesOf(QStringLiteral("/proc/self/task"))), qlonglong(activeTimers(watch_)),
        shell_.logWindow ? shell_.logWindow->logText->blockCount() : -1, failed_, panelLines(), heap.inUseKb, heap.freeKb);
    std::fflush(stdout);
  }

  // Qt's cache of drawn pixmaps at the end: its limit, what it holds (the heap it gives back
  // when emptied), what the windows on screen take of it when drawn once into the empty cache,
  // and what all the program's windows take (the hidden ones drawn as they would show).
  void reportPixmapCache() {
    const auto heapBytes = [] {
      const struct mallinfo2 info = mallinfo2();
      return static_cast<long long>(info.uordblks + info.hblkhd);
    };
    const long long full = heapBytes();
    QPixmapCache::clear();
    const long long empty = heapBytes();
    int shown = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible()) {
        ++shown;
        window->grab();
      }
    const long long visible = heapBytes();
    for (QWidget* window : {static_cast<QWidget*>(shell_.logWindow), static_cast<QWidget*>(shell_.deviceSelect),
                            static_cast<QWidget*>(shell_.helpViewer), shell_.updatePanel})
      if (window && !window->isVisible()) window->grab();
    std::printf("pixmap_cache limit_kb %d held_kb %lld shown_windows %d drawn_kb %lld all_windows_drawn_kb %lld\n",
                QPixmapCache::cacheLimit(), (full - empty) / 1024, shown, (visible - empty) / 1024, (heapBytes() - empty) / 1024);
    std::fflush(stdout);
  }

  ShellWindows& shell_;
  const Plan plan_;
  TimerWatch& watch_;
  ScriptRunner runner_;
  std::function<void(int)> done_;
  int round_ = 0;
  int failed_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() < 5 || (args[3] != QLatin1String("serial") && args[3] != QLatin1String("midi"))) {
    std::fprintf(stderr, "usage: soak_run SCRIPT ROUNDS serial|midi PATH|PORT [EVERY]\n");
    return 2;
  }
  Plan plan;
  plan.script = QFileInfo(args[1]).absoluteFilePath();
  plan.rounds = args[2].toInt();
  plan.midi = args[3] == QLatin1String("midi");
  plan.device = args[4];
  if (args.size() > 5) plan.every = std::max(1, args[5].toInt());

  nameApplication();
  Maintenance maintenance;
  ShellWindows* shown = nullptr;
  TimerWatch watch;
  app.installEventFilter(&watch);
  int result = 0;
  const ProgramParts parts{[&](ShellWindows& shell) {
                             shown = &shell;
                             return createEditorWindow(shell, maintenance);
                           },
                           [&](ShellWindows& shell) { return createUpdatePanel(shell, maintenance); }};
  std::unique_ptr<Soak> soak;
  // Starts once the program's event loop is up; closing the windows then ends it.
  QTimer::singleShot(0, &app, [&] {
    // Another limit for Qt's cache of drawn pixmaps than the program's own (set by runProgram,
    // so given here, once the program runs): its share of the growth against anything else.
    if (const int cacheKb = qEnvironmentVariableIntValue("SOAK_PIXMAP_CACHE_KB"); cacheKb > 0)
      QPixmapCache::setCacheLimit(cacheKb);
    soak = std::make_unique<Soak>(*shown, maintenance, plan, watch);
    soak->start([&result](int code) {
      result = code;
      for (QWidget* w : QApplication::topLevelWidgets()) w->close();
      QApplication::quit();
    });
  });
  const int code = runProgram(app, parts);
  return result != 0 ? result : code;
}
