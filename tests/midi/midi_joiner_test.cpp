// The joiner that turns JACK's MIDI events into whole messages.
#include "link/midi/midi_message_joiner.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <vector>

using namespace zarvox;

TEST(MidiMessageJoiner, JoinsPiecesDropsTimingAndForgetsWhatWasCutOff) {
  struct Case {
    const char* name;
    std::vector<QByteArray> events;
    std::vector<QByteArray> messages;
    // limit defaults to the joiner's own maximum; only the "too long" case lowers it to 5, so the
    // seven-byte F0 01 02 03 04 05 F7 is over it while the two-byte F0 F7 after it still fits.
    size_t limit = MidiMessageJoiner::kMaxSysExSize;
  };
  const auto h = [](const char* hex) { return QByteArray::fromHex(hex); };
  const Case cases[] = {
      {"whole", {h("F00102F7"), h("904040")}, {h("F00102F7"), h("904040")}},
      {"pieces with clock between", {h("F001"), h("F8"), h("0203"), h("FE"), h("04F7")}, {h("F001020304F7")}},
      {"timing alone", {h("F8"), h("F1"), h("FE")}, {}},
      {"a status ends it unfinished", {h("F001"), h("904040"), h("02F7")}, {h("904040"), h("02F7")}},
      {"an end byte alone is passed on", {h("F7")}, {h("F7")}},
      {"a new start drops the old", {h("F001"), h("F002"), h("03F7")}, {h("F00203F7")}},
      {"too long is dropped whole", {h("F0010203"), h("0405F7"), h("F0F7")}, {h("F0F7")}, 5},
      {"an empty event is nothing", {QByteArray()}, {}},
  };
  // Each case feeds its events one at a time and compares every message the joiner hands its
  // callback, in order.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QByteArray> got;
    // A new joiner per case, so a SysEx left half-joined by one case cannot run into the next.
    MidiMessageJoiner joiner(
        [&](const std::vector<unsigned char>& m) {
          // The bytes are copied out of the callback's vector into a QByteArray before the call
          // returns, so nothing refers to the joiner's buffer afterwards.
          got.emplace_back(reinterpret_cast<const char*>(m.data()), qsizetype(m.size()));
        },
        c.limit);
    for (const auto& e : c.events) joiner.feed(reinterpret_cast<const uint8_t*>(e.constData()), size_t(e.size()));
    EXPECT_EQ(got, c.messages);
  }
}
