// JACK's process thread must not allocate: every operator new of this binary counts the
// calls made while the process callback runs, marked by a thread-local flag.
#include "link/midi/midi_jack_client.h"
#include "tests/midi/midi_fixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

using namespace zarvox;
using namespace zarvox::test;

namespace {

thread_local bool insideProcess = false;
std::atomic<long> processAllocations = 0;
std::atomic<long> processPasses = 0;

void markProcess(bool inside) {
  insideProcess = inside;
  if (inside) processPasses.fetch_add(1, std::memory_order_relaxed);
}

void* counted(std::size_t size) {
  if (insideProcess) processAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (insideProcess) processAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

class MidiRealtimeTest : public MidiPortTest {
protected:
  void SetUp() override {
    MidiPortTest::SetUp();
    MidiJackClient::setProcessProbe(&markProcess);
  }
  void TearDown() override {
    MidiJackClient::setProcessProbe(nullptr);
    MidiPortTest::TearDown();
  }
};

TEST_F(MidiRealtimeTest, TheProcessThreadAllocatesNothingWhileThousandsOfMessagesArrive) {
  // The counter itself is seen to work: an allocation on a marked thread counts.
  insideProcess = true;
  delete new int(1);
  insideProcess = false;
  ASSERT_EQ(processAllocations.exchange(0), 1);

  MidiInputPorts().Open(in);
  ASSERT_TRUE(MidiInputPorts().IsOpen(in));
  const long passesBefore = processPasses.load();

  // Value replies, status replies, a long SysEx in pieces and short messages, as a module
  // answering an upload sends them; in bursts the peer's own ring takes whole.
  std::vector<QByteArray> sent;
  for (int i = 0; i < 3000; ++i) {
    switch (i % 4) {
      case 0:
        sent.push_back(QByteArray::fromHex("F0002004330A0768") + QByteArray(1, char(i & 0x7F)) + QByteArray::fromHex("F7"));
        break;
      case 1: sent.push_back(QByteArray::fromHex("F00020043302") + QByteArray(1, char(i % 3)) + QByteArray::fromHex("F7")); break;
      case 2: sent.push_back(QByteArray::fromHex("B0") + QByteArray(1, char(i & 0x7F)) + QByteArray(1, char(0x40))); break;
      case 3: sent.push_back(sysExOfSize(300 + i % 200)); break;
    }
  }
  constexpr size_t kBurst = 100;
  for (size_t at = 0; at < sent.size(); at += kBurst) {
    const size_t end = std::min(sent.size(), at + kBurst);
    for (size_t k = at; k < end; ++k) {
      // A long SysEx comes in two events, with a clock tick between them.
      if (sent[k].size() > 100) {
        peer->send(sent[k].left(64));
        peer->send(QByteArray::fromHex("F8"));
        peer->send(sent[k].mid(64));
      } else {
        peer->send(sent[k]);
      }
    }
    ASSERT_TRUE(pumpUntil([&] { return capture.size() >= end; }, 10000)) << capture.size() << " of " << end;
  }

  const auto calls = capture.calls();
  ASSERT_EQ(calls.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    QByteArray expected = sent[i];
    if (!calls[i].sysEx) expected.append(3 - expected.size(), char(0));
    ASSERT_EQ(calls[i].bytes, expected) << "message " << i;
  }
  EXPECT_GT(processPasses.load(), passesBefore);
  EXPECT_EQ(processAllocations.load(), 0);
}
