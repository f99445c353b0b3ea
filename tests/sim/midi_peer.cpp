/*
 * MidiPeer stands in for the program on the test's JACK server. An RtMidi input is opened on the
 * module's output, and a sim::JackMidiPort output is connected to the module's input. Messages
 * arrive on RtMidi's callback thread and are queued under a mutex. A condition variable then wakes
 * next() and collect(), which take them in arrival order. exchange() is built on send, next and
 * collect: it resends a request whose replies did not all come, and it drops late duplicate
 * replies. A peer whose constructor did not finish connecting sends nothing.
 */
#include "tests/sim/midi_peer.h"

#include "sim/jack_midi_port.h"

#include <algorithm>
#include <chrono>
#include <rtmidi/RtMidi.h>

namespace zarvox::test {

namespace {

// Returns the index of the port whose name matches exactly, or -1 when there is none.
template <typename Port>
int findPort(Port& port, const std::string& name) {
  for (unsigned i = 0; i < port.getPortCount(); ++i)
    if (port.getPortName(i) == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

// Blanks are removed before decoding, so "F0 01" and "F001" give the same bytes.
QByteArray hexBytes(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

MidiPeer::MidiPeer(const QString& portName) {
  try {
    in_ = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "zarvox-test-peer-in");
    const int moduleOut = findPort(*in_, "zarvox5-sim-out:" + portName.toStdString());
    // If the module's output port is not found, the constructor returns early and connected_ stays
    // false.
    if (moduleOut < 0) return;
    QString error;
    out_ = sim::JackMidiPort::openOutput("zarvox-test-peer-out", "to module", &error);
    if (!out_ || !out_->connect("zarvox5-sim-in:" + portName.toStdString())) return;
    // Keeps SysEx messages and ignores MIDI timing and active sensing, following the RtMidi
    // parameter order (sysex, time, sense).
    in_->ignoreTypes(false, true, true);
    // The callback gets `this`, which is why the destructor must reset the input before anything
    // else.
    in_->setCallback(&MidiPeer::onMessage, this);
    in_->openPort(static_cast<unsigned>(moduleOut), "from module");
    connected_ = true;
  } catch (const RtMidiError&) {
    connected_ = false;
  }
}

MidiPeer::~MidiPeer() {
  // Input first: its callback uses this object.
  in_.reset();
  out_.reset();
}

bool MidiPeer::portExists(const QString& fullName) {
  // An input object lists output ports and an output object lists input ports, so both kinds of
  // name are searched.
  RtMidiIn lister(RtMidi::UNIX_JACK, "zarvox-test-lister");
  RtMidiOut outputs(RtMidi::UNIX_JACK, "zarvox-test-lister");
  const std::string name = fullName.toStdString();
  return findPort(lister, name) >= 0 || findPort(outputs, name) >= 0;
}

void MidiPeer::onMessage(double, std::vector<unsigned char>* message, void* self) {
  auto* peer = static_cast<MidiPeer*>(self);
  {
    std::lock_guard lock(peer->mutex_);
    // The bytes are copied out, because the vector belongs to RtMidi's callback.
    peer->received_.emplace_back(reinterpret_cast<const char*>(message->data()), static_cast<qsizetype>(message->size()));
  }
  // The waiter is woken after the lock is released, so it can take the lock at once.
  peer->arrived_.notify_one();
}

void MidiPeer::send(const QByteArray& bytes) {
  QString error;
  // Before a successful connect this does nothing, and a send error is not reported.
  if (connected_) out_->send(sim::sysex::Message(bytes.begin(), bytes.end()), &error);
}

QByteArray MidiPeer::next(int timeoutMs) {
  std::unique_lock lock(mutex_);
  // The predicate also sees messages queued before the call and guards against spurious wakeups.
  // On timeout an empty array is returned.
  if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !received_.empty(); })) return {};
  QByteArray message = received_.front();
  received_.pop_front();
  return message;
}

QList<QByteArray> MidiPeer::collect(int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  QList<QByteArray> messages;
  std::unique_lock lock(mutex_);
  for (;;) {
    while (!received_.empty()) {
      messages.append(received_.front());
      received_.pop_front();
    }
    // wait_until returns false only when the deadline passes with the queue empty, so everything
    // that arrived before the deadline is taken.
    if (!arrived_.wait_until(lock, deadline, [this] { return !received_.empty(); })) return messages;
  }
}

QList<QByteArray> MidiPeer::exchange(const QByteArray& request, int replies, int quietMs) {
  constexpr int kAttempts = 3;
  constexpr int kAttemptMs = 1000;
  QList<QByteArray> got;
  int sent = 0;
  // There are at most three sends of 1000 ms each. `got` is cleared before each resend, so only
  // one attempt's replies are kept.
  while (sent < kAttempts && got.size() < replies) {
    got.clear();
    ++sent;
    send(request);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAttemptMs);
    while (got.size() < replies) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // A negative time left is clamped to 0, so next() only checks what is already queued.
      const QByteArray message = next(static_cast<int>(std::max<qint64>(left.count(), 0)));
      if (message.isEmpty()) break;
      got.append(message);
    }
  }
  // On a busy machine a reply may come after its attempt gave up: then the request sent
  // again is answered twice, and those late copies are not the module's own extras.
  QList<QByteArray> after = collect(quietMs);
  // Worked example: with replies = 1 and three sends, up to 2 leading messages are dropped, but
  // only while the front message equals one already in `got`. Any other message is kept as a true
  // extra.
  for (int late = (sent - 1) * replies; late > 0 && !after.isEmpty() && got.contains(after.front()); --late) after.removeFirst();
  return got + after;
}

}  // namespace zarvox::test
