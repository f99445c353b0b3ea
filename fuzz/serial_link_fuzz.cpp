// The serial side: reply lines, value frames, data-flash blocks and what the receive pump
// takes unasked, from a cable whose module plays the input.
#include "fuzz/fuzz_support.h"
#include "fuzz/played_chip.h"
#include "link/base/link_state.h"
#include "link/command_layer.h"
#include "link/serial/receive_pump.h"
#include "link/serial/serial_frames.h"
#include "link/serial/serial_line.h"

using namespace zarvox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ensureApp();
  static auto* pump = [] {
    auto* p = new ReceivePump;
    p->timer().stop();
    return p;
  }();
  fuzz::InputReader in(data, size);
  const uint8_t ops = in.byte();
  const int first = in.word();
  const int count = in.byte();
  auto& s = linkState();
  s.MidiOpen = false;
  s.makeFtdiDevice = [&] { return std::make_unique<fuzz::PlayedChip>(in.rest(), in.restSize()); };
  RefreshFtdiDevices();
  if (!OpenFtdiDevice(0)) return 0;
  QString reply;
  // Two operations one after the other, as a session runs them on one line.
  for (const int op : {ops & 7, (ops >> 3) & 7}) {
    switch (op) {
      case 0: SendCmd(QStringLiteral("254?"), 1000, reply); break;
      case 1: ReadValueFrame(first, count); break;
      case 2: ReceiveDataFlashBlock(QStringLiteral("8702=1"), 512); break;
      case 3: ReadEepromImage(); break;
      case 4: VerifyLink(0); break;
      case 5: ReadParamBlock(first, count + 1); break;
      default:
        for (int i = 0; i < 8 && s.FtdiOpen; ++i) pump->pumpOnce();
        break;
    }
  }
  CloseFtdiDevice();
  s.FtdiDevice.reset();
  s.makeFtdiDevice = nullptr;
  return 0;
}
