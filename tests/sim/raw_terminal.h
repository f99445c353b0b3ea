#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

namespace zarvox::test {

// The program's end of the simulator's serial link, opened the way a raw serial
// port is: no echo, no CR/LF translation, every byte as it comes.
class RawTerminal {
public:
  explicit RawTerminal(const QString& path);
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  void close();
  void write(const QByteArray& bytes);
  // Exactly `count` bytes, or fewer when the time runs out.
  QByteArray read(int count, int timeoutMs = 3000);
  // Up to and including `suffix`, or what came when the time ran out.
  QByteArray readUntil(const QByteArray& suffix, int timeoutMs = 3000);
  // Everything that arrives within `ms`.
  QByteArray readFor(int ms);
  // `count` bytes (waiting as long as read() does), then anything more that comes
  // within `quietMs`: equal to an expected answer only when nothing follows it.
  QByteArray readThenQuiet(int count, int quietMs = 100);
  // Sends `text` + CR and returns the answer up to and including the prompt.
  QByteArray command(const QByteArray& text);
  // Whether the simulator's end of the link goes away (a pulled cable) within `timeoutMs`.
  bool hungUp(int timeoutMs);

private:
  // Appends what arrives before `deadline`; false when nothing came.
  bool readSome(QByteArray& into, std::chrono::steady_clock::time_point deadline, int maxBytes);

  int fd_ = -1;
};

// A value frame's checksum: the sum of the bytes before it, modulo 256.
unsigned char frameSum(const QByteArray& bytes);
// The 6-byte request for `count` values (0 means 256) from parameter `first`.
QByteArray readRequest(int first, int count);

}  // namespace zarvox::test
