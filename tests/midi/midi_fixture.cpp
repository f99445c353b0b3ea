/*
 * Helpers for MIDI tests on a JACK server. `pumpUntil` runs the Qt event loop until a condition
 * holds or a deadline passes. `MidiCapture` records what the input ports deliver, and `MidiPeer`
 * is a separate JACK client with a source and a sink that records what reaches it. Callbacks from
 * other threads fill both recorders under a mutex. `MidiPortTest` makes the peer, rescans the port
 * lists and looks up the peer's ports, and in TearDown releases the ports before the peer goes.
 */
#include "tests/midi/midi_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>

namespace zarvox::test {

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  // Work from other threads does not always post an event here: look again every few ms.
  QTimer tick;
  // Without this tick, `WaitForMoreEvents` could block past the deadline when no event arrives.
  tick.start(5);
  const QDeadlineTimer deadline(timeoutMs);
  // `done` is tested before the deadline, so a condition that holds when the time runs out still
  // gives true; a timeout of 0 tests it once.
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

MidiCapture::MidiCapture() {
  MidiInputPorts().setOnMidiData([this](int32_t index, uint8_t status, uint8_t d1, uint8_t d2) {
    const char bytes[] = {char(status), char(d1), char(d2)};
    // The callback may run on a MIDI thread while the test reads `calls()`, so every access takes
    // the mutex.
    std::lock_guard lock(mutex_);
    calls_.push_back({index, false, QByteArray(bytes, 3)});
  });
  MidiInputPorts().setOnSysExData([this](int32_t index, const QByteArray& stream) {
    std::lock_guard lock(mutex_);
    calls_.push_back({index, true, QByteArray(stream.constData(), stream.size())});
  });
}

MidiCapture::~MidiCapture() {
  // Cleared so the ports never call into a destroyed capture.
  MidiInputPorts().setOnMidiData({});
  MidiInputPorts().setOnSysExData({});
}

std::vector<MidiCapture::Call> MidiCapture::calls() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can iterate while callbacks keep appending.
  return calls_;
}

size_t MidiCapture::size() const {
  std::lock_guard lock(mutex_);
  return calls_.size();
}

MidiPeer::MidiPeer()
    : sink_(std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "ztest-sink")) {
  QString error;
  source_ = sim::JackMidiPort::openOutput("ztest-src", "src", &error);
  // Keeps SysEx messages and ignores timing and active-sensing messages.
  sink_->ignoreTypes(false, true, true);
  sink_->setCallback(&MidiPeer::onMessage, this);
  sink_->openVirtualPort("sink");
}

void MidiPeer::send(const QByteArray& bytes) {
  if (!source_) return;
  QString error;
  // Long messages go out in pieces of at most `kSysExBufferSize` bytes. With 2.5 times that size,
  // three sends are made and the last is half a buffer.
  for (qsizetype at = 0; at < bytes.size(); at += kSysExBufferSize) {
    const auto piece = bytes.begin() + at;
    source_->send(sim::sysex::Message(piece, piece + std::min<qsizetype>(bytes.size() - at, kSysExBufferSize)), &error);
  }
}

std::vector<QByteArray> MidiPeer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void MidiPeer::onMessage(double, std::vector<unsigned char>* message, void* self) {
  auto* peer = static_cast<MidiPeer*>(self);
  std::lock_guard lock(peer->mutex_);
  peer->received_.emplace_back(reinterpret_cast<const char*>(message->data()), qsizetype(message->size()));
}

// Body bytes are masked to 7 bits so no status byte appears between F0 and F7. For example, i =
// 128 gives (896 + 1) & 0x7F = 1.
QByteArray sysExOfSize(int size) {
  QByteArray m(size, 0);
  for (int i = 1; i < size - 1; ++i) m[i] = char((i * 7 + i / 128) & 0x7F);
  m[0] = char(0xF0);
  m[size - 1] = char(0xF7);
  return m;
}

void MidiPortTest::SetUp() {
  ASSERT_TRUE(jack.started());
  // A server busy with clients that come and go refuses one now and then: the peer is made again.
  for (int attempt = 0; attempt < 3 && (in < 0 || out < 0); ++attempt) {
    peer.reset();
    try {
      peer = std::make_unique<MidiPeer>();
    } catch (const RtMidiError&) {
      continue;
    }
    // Rescanned so the newly made peer's ports are in the lists.
    MidiInputPorts().Rescan();
    MidiOutputPorts().Rescan();
    in = MidiInputPorts().indexOf(QString::fromLatin1(MidiPeer::kSource));
    out = MidiOutputPorts().indexOf(QString::fromLatin1(MidiPeer::kSink));
  }
  ASSERT_GE(in, 0) << MidiInputPorts().Devices().join(u',').toStdString();
  ASSERT_GE(out, 0) << MidiOutputPorts().Devices().join(u',').toStdString();
}

void MidiPortTest::TearDown() {
  // Cleared before the release and the peer's removal, so losing the ports calls no handler a test
  // installed.
  MidiInputPorts().setOnPortLost({});
  MidiOutputPorts().setOnPortLost({});
  // Every client goes while its server still runs: the next test starts another one.
  MidiInputPorts().Release();
  MidiOutputPorts().Release();
  peer.reset();
}

}  // namespace zarvox::test
