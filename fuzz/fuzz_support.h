#pragma once

#include "link/base/log.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

namespace zarvox::fuzz {

// Lines are dropped: a held log would grow over millions of inputs.
class NullLogView : public LogView {
public:
  void appendLogLine(const QString&) override {}
  void clearLogLines() override {}
};

// The program's setting: a QCoreApplication on this thread, which is the user-interface thread.
inline void ensureApp() {
  static int argc = 1;
  static char name[] = "zarvox5-fuzz";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  static NullLogView view;
  static const bool attached = [] {
    AttachLogView(&view);
    return true;
  }();
  (void)app;
  (void)attached;
}

// Reads the input from the front, giving zeros once it is used up.
class InputReader {
public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t word() { return uint16_t(byte() | byte() << 8); }
  const uint8_t* rest() const { return data_ + at_; }
  size_t restSize() const { return size_ - at_; }

private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace zarvox::fuzz
