/*
 * Builds and reads the byte strings of the module's SysEx messages for tests. sysEx wraps a
 * command byte and its payload between a fixed header and F7, and the other builders are made on
 * top of it. uploadChunk packs 32 data bytes into 7-bit groups, each followed by a byte holding
 * their top bits, and ends with a 7-bit checksum. unpackBlockReply reverses that grouping for a
 * reply whose byte count sits at offsets 8-9.
 */
#include "tests/sim/sysex_bytes.h"

#include <algorithm>

namespace zarvox::test {

QByteArray sysEx(int command, const QByteArray& data) {
  // char(command) keeps only the low 8 bits of command, and the payload is appended exactly as
  // given.
  return QByteArray::fromHex("F000200433") + char(command) + data + char(0xF7);
}

QByteArray num14(int value) {
  QByteArray bytes;
  // High 7 bits first, then low 7: 300 gives 02 2C, and values above 16383 lose their upper bits.
  bytes.append(char((value >> 7) & 0x7F)).append(char(value & 0x7F));
  return bytes;
}

int read14(const QByteArray& bytes, qsizetype at) {
  // Reads the byte at `at` as the high half and the next byte as the low half, so 02 2C gives
  // 2*128+44 = 300; at+1 must lie inside bytes.
  return static_cast<unsigned char>(bytes[at]) * 128 + static_cast<unsigned char>(bytes[at + 1]);
}

QByteArray statusReply(int bits) { return sysEx(0x02, QByteArray(1, char(bits))); }

QByteArray commandText(const QByteArray& text) { return sysEx(0x03, text + '\0'); }

QByteArray uploadChunk(int index, const QByteArray& data32) {
  QByteArray packed;
  // Groups start at 0, 7, 14, 21 and 28, so the last group holds only 32-28 = 4 bytes.
  for (int start = 0; start < 32; start += 7) {
    const int size = std::min(7, 32 - start);
    char top = 0;
    for (int k = 0; k < size; ++k) {
      const auto byte = static_cast<unsigned char>(data32[start + k]);
      packed.append(char(byte & 0x7F));
      // Within a group the first byte's top bit is the highest: in the 4-byte group, byte 0 sets
      // 1<<3 and byte 3 sets 1<<0.
      if (byte & 0x80) top = char(top | (1 << (size - 1 - k)));
    }
    packed.append(top);
  }
  int sum = 0;
  // The sum covers only the packed bytes, not the index, and only its low 7 bits are sent.
  for (const char byte : packed) sum += static_cast<unsigned char>(byte);
  return sysEx(0x20, char(index) + packed + char(sum & 0x7F));
}

QByteArray unpackBlockReply(const QByteArray& reply) {
  // Eleven bytes is the least a reply can be: the 10 bytes before the groups plus the closing F7.
  if (reply.size() < 11 || !reply.endsWith(char(0xF7))) return {};
  const int count = read14(reply, 8);
  // The groups run from byte 10 up to, but not including, the final F7.
  const QByteArray packed = reply.mid(10, reply.size() - 11);
  QByteArray data;
  // A trailing group shorter than 8 bytes is dropped.
  for (qsizetype group = 0; group + 8 <= packed.size(); group += 8) {
    const auto top = static_cast<unsigned char>(packed[group + 7]);
    // Bit 6-k of the eighth byte restores the top bit of byte k, so byte 0 takes bit 6.
    for (int k = 0; k < 7; ++k) data.append(char(static_cast<unsigned char>(packed[group + k]) | (((top >> (6 - k)) & 1) << 7)));
  }
  return data.size() < count ? QByteArray() : data;
}

}  // namespace zarvox::test
