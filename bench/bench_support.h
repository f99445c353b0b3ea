#pragma once

#include "link/base/log.h"
#include "link/command_layer.h"

#include <QString>
#include <cstdio>

#include <sys/resource.h>

// CPU seconds this process has used, user and system.
inline double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Answers the device question with the last serial row, or with the preselected MIDI ports.
class BenchChooser : public zarvox::DeviceChooser {
public:
  explicit BenchChooser(bool serial) : serial_(serial) {}
  zarvox::DeviceChoice chooseDevice(const QList<QStringList>& rows, int) override {
    return {true, serial_, serial_ ? int(rows.size()) - 1 : -1};
  }

private:
  bool serial_;
};

// Counts the log lines that tell of a retry or a time-out, so a slow run can be told from a faulty one.
class RetryCount : public zarvox::LogView {
public:
  RetryCount() { zarvox::AttachLogView(this); }
  ~RetryCount() override { zarvox::DetachLogView(this); }
  void appendLogLine(const QString& line) override {
    if (!line.startsWith(QLatin1String("# INFO:")) && !line.contains(QLatin1String("Timeout"))) return;
    ++retries;
    std::fprintf(stderr, "  %s\n", line.toLocal8Bit().constData());
  }
  void clearLogLines() override {}
  int retries = 0;
};

// One timed run: whether it succeeded, its wall and CPU seconds, the retries it logged.
struct TimedRun {
  bool ok = false;
  double wall = 0, cpu = 0;
  int retries = 0;
};
