/*
 * Converts between 8-bit data and the 7-bit bytes a SysEx message may carry, and wraps a command
 * and its data between the header and end byte.
 */
#include "sysex_codec.h"

#include <algorithm>
#include <cassert>

namespace zarvox::sim::sysex {

Message frame(std::uint8_t command, std::span<const std::uint8_t> data) {
  Message out(kHeader.begin(), kHeader.end());
  out.reserve(kHeader.size() + data.size() + 2);
  out.push_back(command);
  out.insert(out.end(), data.begin(), data.end());
  out.push_back(kEnd);
  assert(std::all_of(out.begin() + 1, out.end() - 1, [](std::uint8_t byte) { return byte < 0x80; }));
  return out;
}

// High seven bits first: 300 becomes 2, 44, and read14 gives back 2 * 128 + 44; values above 16383
// lose their top bits.
void append14(Message& out, int value) {
  out.push_back(static_cast<std::uint8_t>((value >> 7) & 0x7F));
  out.push_back(static_cast<std::uint8_t>(value & 0x7F));
}

int read14(const std::uint8_t* twoBytes) { return (twoBytes[0] & 0x7F) * 128 + (twoBytes[1] & 0x7F); }

// Every seven bytes become eight: their low seven bits, then a byte of their top bits with the
// first in bit 6; the last group is zero-padded, so 10 bytes pack to 16.
Message packBlock(std::span<const std::uint8_t> data) {
  Message out;
  out.reserve((data.size() + 6) / 7 * 8);
  for (std::size_t start = 0; start < data.size(); start += 7) {
    std::uint8_t topBits = 0;
    for (std::size_t k = 0; k < 7; ++k) {
      const std::uint8_t byte = start + k < data.size() ? data[start + k] : 0;
      out.push_back(byte & 0x7F);
      if (byte & 0x80) topBits |= static_cast<std::uint8_t>(1u << (6 - k));
    }
    out.push_back(topBits);
  }
  return out;
}

std::optional<std::array<std::uint8_t, kChunkSize>> unpackChunk(std::span<const std::uint8_t> packed) {
  if (packed.size() != kPackedChunkSize) return std::nullopt;
  if (std::any_of(packed.begin(), packed.end(), [](std::uint8_t byte) { return byte >= 0x80; })) return std::nullopt;
  std::array<std::uint8_t, kChunkSize> data{};
  std::size_t in = 0;
  // Unlike packBlock, a short final group is not padded: its top-bit byte follows directly, with
  // the first byte's bit at position size - 1.
  for (std::size_t start = 0; start < kChunkSize; start += 7) {
    const std::size_t size = std::min<std::size_t>(7, kChunkSize - start);
    const std::uint8_t topBits = packed[in + size];
    for (std::size_t k = 0; k < size; ++k) {
      const bool top = (topBits >> (size - 1 - k)) & 1;
      data[start + k] = static_cast<std::uint8_t>(packed[in + k] | (top ? 0x80 : 0));
    }
    in += size + 1;
  }
  return data;
}

std::uint8_t chunkChecksum(std::span<const std::uint8_t> packed) {
  unsigned sum = 0;
  for (const auto byte : packed) sum += byte;
  // Keeping only the low seven bits makes the checksum itself a valid data byte.
  return static_cast<std::uint8_t>(sum & 0x7F);
}

}  // namespace zarvox::sim::sysex
