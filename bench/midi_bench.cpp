// Round trips of the 46-byte upload message and its status reply against the simulator
// over JACK, as a ratio to the floor of two JACK periods per round trip, and this
// process's CPU time as a share of the wall time over the loop, which is nearly all
// waiting for replies. Arguments: [messages] [period frames].
#include "bench/bench_support.h"
#include "link/base/link_state.h"
#include "link/base/wait.h"
#include "link/command_layer.h"
#include "link/midi/midi_jack_client.h"
#include "link/midi/midi_ports.h"
#include "link/midi_port_management.h"
#include "link/sysex/sysex_messages.h"
#include "tests/support/jack_server.h"
#include "tests/support/sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zarvox;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int messages = argc > 1 ? std::max(100, atoi(argv[1])) : 2000;
  const int frames = argc > 2 ? std::max(16, atoi(argv[2])) : 64;
  qputenv("ZARVOX_MIDI_API", "jack");
  int rc = 1;
  {
    zarvox::test::JackServer jack(frames);  // 48 kHz
    zarvox::test::SimProcess sim({QStringLiteral("--midi")});
    BenchChooser chooser(false);
    if (!jack.started() || !sim.started() || !ConnectDevice(chooser)) {
      std::fprintf(stderr, "midi_bench: no JACK server, simulator or link\n");
    } else {
      // What the open link costs while nothing is exchanged.
      const double idle0 = cpuSeconds();
      QElapsedTimer idleWall;
      idleWall.start();
      WaitMs(2000);
      const double idleShare = (cpuSeconds() - idle0) / (idleWall.nsecsElapsed() / 1e9);
      std::printf("idle open MIDI link (%d frames at 48 kHz): cpu share %.1f %%\n", frames, 100.0 * idleShare);
      for (int i = 0; i < 4096; ++i) UploadBuffer()[size_t(i)] = uint8_t(i * 13);
      int lost = 0;
      qint64 waitNs = 0;
      QElapsedTimer wall;
      QElapsedTimer waiting;
      // CPU time is read only between slices of the loop: a reading per wait would cost as
      // much as the wait itself. On a virtual machine the host's pauses are charged to
      // whichever thread ran, so the median slice is printed beside the whole loop.
      constexpr int kSlices = 10;
      std::vector<double> sliceShares;
      std::string jackError;
      const auto client = MidiJackClient::shared(jackError);
      const uint64_t periods0 = client ? client->periodsDone() : 0;
      const double cpu0 = cpuSeconds();
      wall.start();
      for (int slice = 0; slice < kSlices; ++slice) {
        const double sliceCpu0 = cpuSeconds();
        const qint64 sliceStart = wall.nsecsElapsed();
        for (int n = slice * messages / kSlices; n < (slice + 1) * messages / kSlices; ++n) {
          const int chunk = n % 128;
          SysExSendBlock(chunk * 32, chunk);
          waiting.start();
          if (!WaitSysExReply(1000, false)) ++lost;
          waitNs += waiting.nsecsElapsed();
        }
        sliceShares.push_back((cpuSeconds() - sliceCpu0) / ((wall.nsecsElapsed() - sliceStart) / 1e9));
      }
      const double seconds = wall.nsecsElapsed() / 1e9;
      const double cpu = cpuSeconds() - cpu0;
      const double periodRate = client ? (client->periodsDone() - periods0) / seconds : 0;
      std::sort(sliceShares.begin(), sliceShares.end());
      const double median = (sliceShares[kSlices / 2 - 1] + sliceShares[kSlices / 2]) / 2;
      const double floor = 2.0 * frames / 48000.0;
      const double perTrip = seconds / messages;
      std::printf(
          "MIDI upload messages over JACK (%d frames at 48 kHz): %d round trips in %.3f s, %.0f per second, "
          "%.3f ms each; ratio to the two-period floor (%.3f ms) %.2f (goal <= 1.2); cpu share (goal < 5 %%) "
          "%.1f %% over the loop, median of %d slices %.1f %% (%.1f to %.1f); the loop waits for replies "
          "%.1f %% of its time; unanswered %d; JACK ran %.0f periods a second (%.0f nominal)\n",
          frames, messages, seconds, messages / seconds, perTrip * 1e3, floor * 1e3, perTrip / floor, 100.0 * cpu / seconds,
          kSlices, 100.0 * median, 100.0 * sliceShares.front(), 100.0 * sliceShares.back(), 100.0 * (waitNs / 1e9) / seconds,
          lost, periodRate, 48000.0 / frames);
      rc = 0;
    }
    CloseMidiPorts();
    MidiInputPorts().Release();
    MidiOutputPorts().Release();
  }
  return rc;
}
