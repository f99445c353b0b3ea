/*
 * Drives a terminal device through its file descriptor in raw, non-blocking mode, with poll
 * waiting for readiness. Every timed read goes through readSome, which appends at most maxBytes
 * per call until a steady-clock deadline. read, readUntil and readFor differ only in how many
 * bytes they ask for and when they stop. The helpers at the end build a value-read request frame
 * with its checksum.
 */
#include "tests/sim/raw_terminal.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zarvox::test {

using Clock = std::chrono::steady_clock;

RawTerminal::RawTerminal(const QString& path) {
  // Non-blocking, so reads and writes give EAGAIN rather than hang, and the loops below wait with
  // poll. O_NOCTTY keeps the device from becoming the test's controlling terminal.
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return;
  termios tio{};
  if (::tcgetattr(fd_, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(fd_, TCSANOW, &tio);
  }
  // Whatever the simulator said before this open is not for this test.
  ::tcflush(fd_, TCIOFLUSH);
}

RawTerminal::~RawTerminal() { close(); }

void RawTerminal::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void RawTerminal::write(const QByteArray& bytes) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0 && fd_ >= 0) {
    const ssize_t written = ::write(fd_, data, static_cast<size_t>(left));
    if (written > 0) {
      data += written;
      left -= written;
    } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      // When nothing was written or the device is full, it waits up to 100 ms for room, then tries
      // again.
      pollfd writable{fd_, POLLOUT, 0};
      ::poll(&writable, 1, 100);
    }
  }
}

bool RawTerminal::readSome(QByteArray& into, Clock::time_point deadline, int maxBytes) {
  if (fd_ < 0 || maxBytes <= 0) return false;
  for (;;) {
    // Rounded up, so less than a millisecond left still waits 1 ms instead of ending early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd readable{fd_, POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[8192];
    // Never more than asked: readUntil asks for 1 byte, while readFor's 1 << 20 is cut to the
    // 8192-byte buffer.
    const ssize_t got = ::read(fd_, buffer, std::min<size_t>(sizeof buffer, static_cast<size_t>(maxBytes)));
    if (got > 0) {
      into.append(buffer, got);
      return true;
    }
    if (got < 0 && errno != EAGAIN && errno != EINTR) return false;
  }
}

QByteArray RawTerminal::read(int count, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  QByteArray data;
  // Each pass asks only for what is missing. For example, with 4 of 6 bytes in, the next pass asks
  // for 2, so nothing past count is taken.
  while (data.size() < count && readSome(data, deadline, count - static_cast<int>(data.size()))) {
  }
  return data;
}

QByteArray RawTerminal::readUntil(const QByteArray& suffix, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  QByteArray data;
  // One byte at a time, so nothing after the suffix is taken away from the next read.
  while (!data.endsWith(suffix) && readSome(data, deadline, 1)) {
  }
  return data;
}

QByteArray RawTerminal::readFor(int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  QByteArray data;
  // Ends only when the deadline passes or reading fails.
  while (readSome(data, deadline, 1 << 20)) {
  }
  return data;
}

QByteArray RawTerminal::readThenQuiet(int count, int quietMs) {
  QByteArray data = read(count);
  return data + readFor(quietMs);
}

QByteArray RawTerminal::command(const QByteArray& text) {
  write(text + '\r');
  return readUntil(">");
}

bool RawTerminal::hungUp(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (fd_ < 0 || left <= 0) return false;
    // Hang-ups are reported whatever is asked for; bytes still queued are not wanted here.
    pollfd hangup{fd_, 0, 0};
    if (::poll(&hangup, 1, static_cast<int>(left)) > 0 && (hangup.revents & POLLHUP)) return true;
  }
}

unsigned char frameSum(const QByteArray& bytes) {
  unsigned sum = 0;
  for (const char byte : bytes) sum += static_cast<unsigned char>(byte);
  return static_cast<unsigned char>(sum);
}

// For example, first 1000 (0x03E8) and count 256 give 1B 02 E8 03 00 and checksum 0x08, as
// 0x1B+0x02+0xE8+0x03 = 264 and 264 mod 256 = 8.
QByteArray readRequest(int first, int count) {
  QByteArray request;
  request.append('\x1B').append('\x02');
  request.append(static_cast<char>(first & 0xFF)).append(static_cast<char>((first >> 8) & 0xFF));
  request.append(static_cast<char>(count & 0xFF));
  request.append(static_cast<char>(frameSum(request)));
  return request;
}

}  // namespace zarvox::test
