// The JACK MIDI input under load: a peer sends 46-byte SysEx messages at a steady rate,
// our input takes them through its ring to the receive thread and on to the handler.
// Printed per rate: messages sent and delivered, messages per second delivered, the
// process's CPU share, and the CPU per message of our input beyond a run at the same rate
// with our input closed (the sender and its JACK client alone).
//
// The rates are multiples of an upload's: one message per round trip of two periods.
// Arguments: [seconds per run, default 3] [period frames, default 64].
#include "bench/bench_support.h"
#include "link/midi/midi_ports.h"
#include "tests/support/jack_server.h"

#include <rtmidi/RtMidi.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace zarvox;

namespace {

constexpr int kSampleRate = 48000;
constexpr int kMessageSize = 46;

struct Run {
  long sent = 0;
  long delivered = 0;
  long damaged = 0;
  double seconds = 0;
  double cpuShare = 0;
  double cpuSeconds = 0;
};

std::vector<unsigned char> message(long number) {
  std::vector<unsigned char> m(kMessageSize, 0);
  m[0] = 0xF0;
  m[1] = 0x00;
  m[2] = 0x20;
  m[3] = 0x04;
  m[4] = 0x33;
  m[5] = 0x20;
  for (int i = 6; i < kMessageSize - 1; ++i) m[size_t(i)] = (number + i) & 0x7F;
  m[kMessageSize - 1] = 0xF7;
  return m;
}

bool isMessage(const QByteArray& bytes) {
  if (bytes.size() != kMessageSize || uchar(bytes[0]) != 0xF0 || uchar(bytes[kMessageSize - 1]) != 0xF7) return false;
  for (int i = 7; i < kMessageSize - 1; ++i)
    if (((uchar(bytes[i]) - uchar(bytes[6])) & 0x7F) != i - 6) return false;
  return true;
}

// Sends at `rate` messages a second for `seconds` on a thread of its own while this
// thread runs events, then runs events until every message came or a second passed.
Run measure(RtMidiOut& source, double rate, double seconds, std::atomic<long>& delivered, std::atomic<long>& damaged) {
  Run run;
  delivered = 0;
  damaged = 0;
  const long count = long(rate * seconds);
  std::atomic<bool> done = false;
  const double cpu0 = cpuSeconds();
  QElapsedTimer wall;
  wall.start();
  std::thread sender([&] {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
      std::this_thread::sleep_until(start + std::chrono::duration<double>(double(i) / rate));
      const auto m = message(i);
      source.sendMessage(&m);
    }
    done = true;
  });
  // Sleeps between events: a tick wakes the loop to look at the sender, the messages'
  // own hand-over wakes it for them. A loop that spins would be all the CPU measured.
  QTimer tick;
  tick.start(5);
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  sender.join();
  QElapsedTimer tail;
  tail.start();
  while (delivered < count && tail.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  run.seconds = wall.nsecsElapsed() / 1e9;
  run.cpuSeconds = cpuSeconds() - cpu0;
  run.cpuShare = run.cpuSeconds / run.seconds;
  run.sent = count;
  run.delivered = delivered;
  run.damaged = damaged;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const double seconds = argc > 1 ? std::max(1.0, atof(argv[1])) : 3.0;
  const int frames = argc > 2 ? std::max(16, atoi(argv[2])) : 64;
  qputenv("ZARVOX_MIDI_API", "jack");
  int rc = 1;
  {
    test::JackServer jack(frames);
    if (!jack.started()) {
      std::fprintf(stderr, "midi_input_bench: no JACK server\n");
      return 1;
    }
    RtMidiOut source(RtMidi::UNIX_JACK, "zbench-src");
    source.openVirtualPort("src");
    MidiInputPorts().Rescan();
    const int32_t in = MidiInputPorts().indexOf(QStringLiteral("zbench-src:src"));
    if (in < 0) {
      std::fprintf(stderr, "midi_input_bench: the sender's port is not listed\n");
      return 1;
    }
    std::atomic<long> delivered = 0;
    std::atomic<long> damaged = 0;
    MidiInputPorts().setOnSysExData([&](int32_t, const QByteArray& bytes) {
      (isMessage(bytes) ? delivered : damaged).fetch_add(1, std::memory_order_relaxed);
    });

    const double uploadRate = kSampleRate / (2.0 * frames);
    std::printf(
        "JACK dummy server, %d frames at %d Hz; an upload sends at most %.0f messages/s "
        "(one per round trip of two periods); %.0f s per run\n",
        frames, kSampleRate, uploadRate, seconds);
    std::printf("%6s %9s %9s %9s %6s %12s %10s %10s %14s\n", "rate", "msg/s", "sent", "delivered", "lost", "delivered/s",
                "cpu open", "cpu closed", "cpu/msg (us)");
    bool allDelivered = true;
    for (const int multiple : {1, 10, 40}) {
      const double rate = uploadRate * multiple;
      MidiInputPorts().Close(in);
      QThread::msleep(100);
      const Run closed = measure(source, rate, seconds, delivered, damaged);
      MidiInputPorts().Open(in);
      if (!MidiInputPorts().IsOpen(in)) {
        std::fprintf(stderr, "midi_input_bench: cannot open our input\n");
        break;
      }
      QThread::msleep(100);
      const Run open = measure(source, rate, seconds, delivered, damaged);
      const long lost = open.sent - open.delivered;
      if (multiple <= 10 && (lost != 0 || open.damaged != 0)) allDelivered = false;
      const double perMessageUs = (open.cpuSeconds - closed.cpuSeconds) / double(std::max(1L, open.delivered)) * 1e6;
      std::printf("%5dx %9.0f %9ld %9ld %6ld %12.0f %9.1f%% %9.1f%% %14.2f\n", multiple, rate, open.sent, open.delivered, lost,
                  double(open.delivered) / open.seconds, 100.0 * open.cpuShare, 100.0 * closed.cpuShare, perMessageUs);
      if (open.damaged) std::printf("       %ld messages arrived altered\n", open.damaged);
    }
    std::printf("no message lost or altered up to 10x the upload's rate: %s\n", allDelivered ? "yes" : "NO");
    rc = allDelivered ? 0 : 1;
    MidiInputPorts().setOnSysExData({});
    MidiInputPorts().Release();
  }
  return rc;
}
