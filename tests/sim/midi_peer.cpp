#include "tests/sim/midi_peer.h"

#include <algorithm>
#include <chrono>
#include <rtmidi/RtMidi.h>

namespace zarvox::test {

namespace {

template <typename Port>
int findPort(Port& port, const std::string& name) {
  for (unsigned i = 0; i < port.getPortCount(); ++i)
    if (port.getPortName(i) == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

QByteArray hexBytes(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

MidiPeer::MidiPeer(const QString& portName) {
  try {
    out_ = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "zarvox-test-peer-out");
    in_ = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "zarvox-test-peer-in");
    const int moduleIn = findPort(*out_, "zarvox5-sim-in:" + portName.toStdString());
    const int moduleOut = findPort(*in_, "zarvox5-sim-out:" + portName.toStdString());
    if (moduleIn < 0 || moduleOut < 0) return;
    in_->ignoreTypes(false, true, true);
    in_->setCallback(&MidiPeer::onMessage, this);
    in_->openPort(static_cast<unsigned>(moduleOut), "from module");
    out_->openPort(static_cast<unsigned>(moduleIn), "to module");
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
  RtMidiIn lister(RtMidi::UNIX_JACK, "zarvox-test-lister");
  RtMidiOut outputs(RtMidi::UNIX_JACK, "zarvox-test-lister");
  const std::string name = fullName.toStdString();
  return findPort(lister, name) >= 0 || findPort(outputs, name) >= 0;
}

void MidiPeer::onMessage(double, std::vector<unsigned char>* message, void* self) {
  auto* peer = static_cast<MidiPeer*>(self);
  {
    std::lock_guard lock(peer->mutex_);
    peer->received_.emplace_back(reinterpret_cast<const char*>(message->data()), static_cast<qsizetype>(message->size()));
  }
  peer->arrived_.notify_one();
}

void MidiPeer::send(const QByteArray& bytes) {
  if (connected_) out_->sendMessage(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()));
}

QByteArray MidiPeer::next(int timeoutMs) {
  std::unique_lock lock(mutex_);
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
    if (!arrived_.wait_until(lock, deadline, [this] { return !received_.empty(); })) return messages;
  }
}

QList<QByteArray> MidiPeer::exchange(const QByteArray& request, int replies, int quietMs) {
  constexpr int kAttempts = 3;
  constexpr int kAttemptMs = 500;
  QList<QByteArray> got;
  for (int attempt = 0; attempt < kAttempts && got.size() < replies; ++attempt) {
    got.clear();
    send(request);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAttemptMs);
    while (got.size() < replies) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      const QByteArray message = next(static_cast<int>(std::max<qint64>(left.count(), 0)));
      if (message.isEmpty()) break;
      got.append(message);
    }
  }
  return got + collect(quietMs);
}

}  // namespace zarvox::test
