// The MIDI receive path: bytes as a port delivers them, cut into events at points the input
// chooses, joined into messages, cut into the handler's pieces and parsed as replies.
#include "fuzz/fuzz_support.h"
#include "link/base/link_state.h"
#include "link/midi/midi_message_joiner.h"
#include "link/midi/midi_port_basics.h"
#include "link/sysex/sysex_messages.h"

#include <QByteArray>
#include <algorithm>

using namespace zarvox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ensureApp();
  fuzz::InputReader in(data, size);
  // The cuts come from a small generator seeded by the input, so every byte after the seed
  // stays message content.
  uint32_t cut = in.word() | uint32_t(in.word()) << 16;
  const int pieceLimit = 1 + in.byte() % 64;
  // A read in progress counts what arrives, as the command layer's reads do.
  ParamReadWatch watch(int32_t(in.word() & 0x3FFF), in.byte());
  MidiMessageJoiner joiner(
      [](const std::vector<unsigned char>& m) {
        if (m.empty() || m[0] != kSysExStart) return;
        for (size_t at = 0; at < m.size(); at += kSysExBufferSize) {
          const size_t n = std::min(m.size() - at, size_t(kSysExBufferSize));
          ParseSysExReply(0, QByteArray(reinterpret_cast<const char*>(m.data() + at), qsizetype(n)));
        }
      },
      64 * 1024);
  const uint8_t* p = in.rest();
  size_t left = in.restSize();
  while (left > 0) {
    cut = cut * 1103515245u + 12345u;
    const size_t n = std::min(left, size_t(1 + (cut >> 16) % uint32_t(pieceLimit)));
    joiner.feed(p, n);
    p += n;
    left -= n;
  }
  return 0;
}
