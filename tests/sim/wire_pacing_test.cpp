// --baud: bytes take their wire time. Lower bounds only; a loaded machine may be slower.
#include "tests/sim/sim_link.h"

#include <QElapsedTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace zarvox::test {
namespace {

TEST(SimWirePacing, EepromBlockAt57600TakesItsWireTime) {
  SimLink link({"--baud", "57600"});
  ASSERT_TRUE(link.ready());
  QElapsedTimer timer;
  timer.start();
  link.term.write("8701=0\r");
  QByteArray received = link.term.read(4);
  for (int stored = 0; stored < 4095; stored += 128) {
    link.term.write("\x06");
    const int last = std::min(stored + 128, 4095);
    received += link.term.read(last - stored + (last == 4095 ? 3 : 0));
  }
  const qint64 elapsed = timer.elapsed();
  ASSERT_EQ(received.size(), 3 + 4096 + 3);
  // 4102 bytes of 10 bits at 57600 baud are 712 ms on the wire.
  EXPECT_GE(elapsed, 700);
  RecordProperty("eeprom_block_ms", static_cast<int>(elapsed));
}

TEST(SimWirePacing, ReceivedBytesTakeTheirTimeToo) {
  // 206 bytes in and 4 out at 9600 baud: the answer cannot come before 214 ms,
  // however little the module has to say.
  SimLink link({"--baud", "9600"});
  ASSERT_TRUE(link.ready());
  QElapsedTimer timer;
  timer.start();
  link.term.write(QByteArray(200, '\n') + "1000?\r");
  EXPECT_EQ(link.term.readUntil(">"), "8\r\n>");
  EXPECT_GE(timer.elapsed(), 210);
}

}  // namespace
}  // namespace zarvox::test
