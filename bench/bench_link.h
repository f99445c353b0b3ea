#pragma once
// The simulator reached over each link, as the upload, backup and update benches use it.

#include "bench/bench_support.h"
#include "bench/counting_chip.h"
#include "link/base/link_state.h"
#include "link/midi/midi_ports.h"
#include "link/midi_port_management.h"
#include "link/serial/serial_line.h"
#include "tests/support/jack_server.h"
#include "tests/support/sim_process.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <cstdio>
#include <functional>

// The cable's own speed, and its bytes a second (a start and a stop bit around each byte).
constexpr int kBenchBaud = 57600;
constexpr double kBenchBytesPerSecond = kBenchBaud / 10.0;

// Runs `body` with the simulator (started with `simArgs`) as the program's cable at 57600
// baud, the bytes that cross it counted. False when the simulator, the cable or its prompt
// did not come, or when `body` failed.
inline bool withSerialModule(const QStringList& simArgs, const std::function<bool(CountingChip& counter)>& body) {
  zarvox::test::SimProcess sim(simArgs + QStringList{QStringLiteral("--baud"), QString::number(kBenchBaud)});
  CountingChip* counter = nullptr;
  countSerialBytes(counter);
  qputenv("ZARVOX_SERIAL_PORTS", sim.linkPath().toLocal8Bit());
  zarvox::RefreshFtdiDevices();
  bool ok = sim.started() && !zarvox::linkState().FtdiDevices.empty() && zarvox::OpenFtdiDevice(0);
  if (ok) {
    zarvox::SetLineSpeed(kBenchBaud);
    ok = zarvox::SyncPrompt();
    if (!ok) std::fprintf(stderr, "  no prompt from the simulator\n");
  }
  if (ok) ok = body(*counter);
  zarvox::CloseFtdiDevice();
  zarvox::linkState().makeFtdiDevice = nullptr;
  return ok;
}

// Runs `body` connected over MIDI to the simulator (started with `simArgs`) on a JACK
// server of its own, `frames` a period at 48 kHz. False when the server, the simulator or
// the connect did not come, or when `body` failed.
inline bool withMidiModule(int frames, const QStringList& simArgs, const std::function<bool()>& body) {
  qputenv("ZARVOX_MIDI_API", "jack");
  bool ok = false;
  {
    zarvox::test::JackServer jack(frames);
    zarvox::test::SimProcess sim(QStringList{QStringLiteral("--midi")} + simArgs);
    BenchChooser chooser(false);
    ok = jack.started() && sim.started() && zarvox::ConnectDevice(chooser) && body();
    zarvox::CloseMidiPorts();
    zarvox::linkState().Connected = false;
    zarvox::MidiInputPorts().Release();
    zarvox::MidiOutputPorts().Release();
  }
  return ok;
}

// A file of `size` random bytes, the same for the same seed.
inline bool writeRandomFile(const QString& path, int size, quint32 seed) {
  QByteArray data(size, '\0');
  QRandomGenerator random(seed);
  for (char& b : data) b = char(random.bounded(256));
  QFile out(path);
  return out.open(QIODevice::WriteOnly) && out.write(data) == data.size();
}
