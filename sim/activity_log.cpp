/*
 * Writes simulator messages to stderr, each on one line behind a fixed program prefix. Activity
 * lines appear only when verbose_ is set; warnings always appear.
 */
#include "activity_log.h"

#include <cstdio>

namespace zarvox::sim {

namespace {
void emitLine(const char* prefix, const QString& message) {
  // One fprintf per line keeps lines from the two threads whole.
  std::fprintf(stderr, "zarvox5-sim: %s%s\n", prefix, message.toLocal8Bit().constData());
}
}  // namespace

void ActivityLog::activity(const QString& message) const {
  if (verbose_) emitLine("", message);
}

void ActivityLog::warning(const QString& message) const { emitLine("warning: ", message); }

QString describeBytes(const char* data, std::size_t size) {
  QString out;
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    // Printable ASCII passes through; any other byte becomes two lowercase hex digits, so a line
    // feed shows as <0a>.
    if (byte >= 32 && byte < 127)
      out += QChar(byte);
    else
      out += QStringLiteral("<%1>").arg(byte, 2, 16, QChar('0'));
  }
  return out;
}

}  // namespace zarvox::sim
