#pragma once

#include "link/base/log.h"

#include <cstdio>

// Prints the program's log lines to stderr as they are written.
class StderrLog : public zarvox::LogView {
public:
  void appendLogLine(const QString& line) override {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
  }
  void clearLogLines() override {}
};
