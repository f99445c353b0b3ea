#pragma once

#include "link/midi/midi_ports.h"
#include "sim/jack_midi_port.h"
#include "tests/link/link_fixture.h"
#include "tests/support/jack_server.h"

#include <rtmidi/RtMidi.h>

#include <QByteArray>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

namespace zarvox::test {

// Runs events (log lines, lost-port calls arrive through them) until `done` or the time-out.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// What the input set's handlers received, in order.
class MidiCapture {
public:
  struct Call {
    int32_t index;
    bool sysEx;
    QByteArray bytes;
  };
  MidiCapture();
  ~MidiCapture();
  std::vector<Call> calls() const;
  size_t size() const;

private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

// The far end of the cable, as another JACK program: a virtual output the layer's input
// opens and a virtual input the layer's output opens.
class MidiPeer {
public:
  static constexpr const char* kSource = "ztest-src:src";
  static constexpr const char* kSink = "ztest-sink:sink";

  MidiPeer();
  // A JACK event must fit the period's MIDI buffer: long SysEx go in pieces.
  void send(const QByteArray& bytes);
  // The messages the sink received (RtMidi joins the pieces of a SysEx).
  std::vector<QByteArray> received() const;
  void dropSource() { source_.reset(); }
  void dropSink() { sink_.reset(); }

private:
  static void onMessage(double, std::vector<unsigned char>* message, void* self);
  // Before the ports, whose JACK threads start as they are made.
  mutable std::mutex mutex_;
  std::vector<QByteArray> received_;
  std::unique_ptr<sim::JackMidiPort> source_;
  std::unique_ptr<RtMidiIn> sink_;
};

QByteArray sysExOfSize(int size);

// A JACK server, the peer's ports, both sets listed on it, and the peer's ports found in them.
class MidiPortTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Before anything makes the sets: every test here runs on its own JACK server.
  struct ChooseJack {
    ChooseJack() { qputenv("ZARVOX_MIDI_API", "jack"); }
  } chooseJack;
  JackServer jack;
  LogCapture log;
  MidiCapture capture;
  std::unique_ptr<MidiPeer> peer;
  int32_t in = -1;
  int32_t out = -1;
};

}  // namespace zarvox::test
