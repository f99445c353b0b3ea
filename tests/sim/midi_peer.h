#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

class RtMidiIn;

namespace zarvox::sim {
class JackMidiPort;
}

namespace zarvox::test {

// "F0 00 20 04 33 01 F7" as bytes; blanks are for reading.
QByteArray hexBytes(const char* text);

// The program's side of the module's MIDI ports on the test's JACK server: an output
// connected to the module's input and an input connected to its output.
class MidiPeer {
public:
  // Connects to "zarvox5-sim-in:<portName>" and "zarvox5-sim-out:<portName>".
  explicit MidiPeer(const QString& portName);
  ~MidiPeer();
  MidiPeer(const MidiPeer&) = delete;
  MidiPeer& operator=(const MidiPeer&) = delete;

  bool connected() const { return connected_; }
  void send(const QByteArray& bytes);
  // The next message, or empty when none comes within the time.
  QByteArray next(int timeoutMs = 2000);
  // Everything that arrives within `ms`.
  QList<QByteArray> collect(int ms);
  // Sends and waits for `replies` messages, then takes whatever else comes within
  // `quietMs`. JACK without realtime scheduling loses a message now and then (an xrun
  // drops the cycle's events), so a request whose replies do not all come is sent
  // again, as the program does; every request of the module may be repeated. Copies of
  // replies that then come twice are left out.
  QList<QByteArray> exchange(const QByteArray& request, int replies = 1, int quietMs = 50);

  // Whether a JACK port of this exact name exists now.
  static bool portExists(const QString& fullName);

private:
  static void onMessage(double, std::vector<unsigned char>* message, void* self);

  std::unique_ptr<sim::JackMidiPort> out_;
  std::unique_ptr<RtMidiIn> in_;
  bool connected_ = false;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<QByteArray> received_;
};

}  // namespace zarvox::test

// Messages show as hex in failures.
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << bytes.toHex(' ').toUpper().toStdString(); }
