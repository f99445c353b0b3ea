// The queue between the sending thread and JACK's process thread, alone and across threads.
#include "link/midi/midi_message_ring.h"

#include <gtest/gtest.h>
#include <thread>

using namespace zarvox;

namespace {

std::vector<uint8_t> messageOf(size_t size, uint8_t seed) {
  std::vector<uint8_t> m(size);
  for (size_t i = 0; i < size; ++i) m[i] = uint8_t(seed + i * 7);
  return m;
}

std::vector<uint8_t> popOne(MidiMessageRing& ring) {
  const long size = ring.nextSize();
  if (size < 0) return {};
  auto m = std::vector<uint8_t>(size_t(size));
  ring.pop(m.data());
  return m;
}

}  // namespace

TEST(MidiMessageRing, MessagesComeOutWholeAndInOrderAcrossTheEnd) {
  MidiMessageRing ring(64);
  EXPECT_TRUE(ring.empty());
  EXPECT_EQ(ring.nextSize(), -1);
  // Sizes chosen so that lengths and bodies wrap at every offset over a few rounds.
  const size_t sizes[] = {3, 13, 1, 27, 9, 46, 5, 17};
  uint8_t seed = 0;
  for (int round = 0; round < 20; ++round) {
    for (size_t size : sizes) {
      const auto m = messageOf(size, ++seed);
      ASSERT_TRUE(ring.push(m.data(), m.size())) << "round " << round << " size " << size;
      EXPECT_FALSE(ring.empty());
      EXPECT_EQ(popOne(ring), m) << "round " << round << " size " << size;
    }
  }
  EXPECT_TRUE(ring.empty());
}

TEST(MidiMessageRing, AFullRingRefusesAndADroppedMessageFreesItsRoom) {
  MidiMessageRing ring(32);
  const auto a = messageOf(12, 1);  // 16 bytes with its length
  const auto b = messageOf(12, 2);
  ASSERT_TRUE(ring.push(a.data(), a.size()));
  ASSERT_TRUE(ring.push(b.data(), b.size()));
  EXPECT_FALSE(ring.fits(1));
  EXPECT_FALSE(ring.push(a.data(), 1));
  EXPECT_FALSE(ring.fits(29));  // never fits, even empty

  ring.pop(nullptr);
  EXPECT_TRUE(ring.fits(12));
  EXPECT_EQ(popOne(ring), b);
  EXPECT_TRUE(ring.empty());
}

// Run in the thread sanitizer build as well: the reader sees every byte the writer wrote.
TEST(MidiMessageRing, AReaderThreadGetsEveryMessageIntact) {
  MidiMessageRing ring(256);
  constexpr int kMessages = 20000;
  std::thread reader([&] {
    for (int n = 0; n < kMessages;) {
      const auto m = popOne(ring);
      if (m.empty()) {
        std::this_thread::yield();
        continue;
      }
      ASSERT_EQ(m, messageOf(size_t(1 + n % 40), uint8_t(n))) << "message " << n;
      ++n;
    }
  });
  for (int n = 0; n < kMessages; ++n) {
    const auto m = messageOf(size_t(1 + n % 40), uint8_t(n));
    while (!ring.push(m.data(), m.size())) std::this_thread::yield();
  }
  reader.join();
  EXPECT_TRUE(ring.empty());
}
