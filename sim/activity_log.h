#pragma once

#include <QString>

namespace zarvox::sim {

// Messages to stderr. Activity only shows with --verbose; warnings always do,
// since they mean the module did not behave as asked (lost state, aborted block).
class ActivityLog {
public:
  explicit ActivityLog(bool verbose) : verbose_(verbose) {}
  bool verbose() const { return verbose_; }
  void activity(const QString& message) const;
  void warning(const QString& message) const;

private:
  bool verbose_;
};

// Printable form of bytes for the log: text as is, other bytes as <hex>.
QString describeBytes(const char* data, std::size_t size);

}  // namespace zarvox::sim
