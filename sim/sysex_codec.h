#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zarvox::sim::sysex {

using Message = std::vector<std::uint8_t>;

constexpr std::uint8_t kStart = 0xF0;
constexpr std::uint8_t kEnd = 0xF7;
// F0, the three-byte maker id, the module's device byte.
constexpr std::array<std::uint8_t, 5> kHeader{kStart, 0x00, 0x20, 0x04, 0x33};
constexpr std::size_t kCommandAt = kHeader.size();
constexpr std::size_t kDataAt = kCommandAt + 1;

// Requests the module answers, and what it sends.
enum Command : std::uint8_t {
  kPing = 0x01,
  kStatus = 0x02,
  kCommandText = 0x03,
  kValueEvent = 0x06,
  kSetValue = 0x07,
  kRequestGroup = 0x09,
  kValueGroup = 0x0A,
  kRequestText = 0x17,
  kParamText = 0x18,
  kRequestFlash = 0x1A,
  kFlashData = 0x1B,
  kRequestEeprom = 0x1C,
  kEepromData = 0x1D,
  kUploadChunk = 0x20,
  kWriteBlock = 0x21,
};

// Status byte of a 02 reply.
constexpr std::uint8_t kStatusOk = 0x00;
constexpr std::uint8_t kCmdErr = 0x01;

// An upload chunk: 32 bytes, packed into 37.
constexpr std::size_t kChunkSize = 32;
constexpr std::size_t kPackedChunkSize = 37;

// Header, command, data, F7. Every data byte must be below 80 hex.
Message frame(std::uint8_t command, std::span<const std::uint8_t> data);
// A number as two 7-bit bytes, high first; only the low 14 bits travel.
void append14(Message& out, int value);
int read14(const std::uint8_t* twoBytes);

// The module's block data: each 7 bytes become their low 7 bits and one byte of top
// bits, bit 6 for the first down to bit 0 for the seventh; the last group is padded
// with zeros.
Message packBlock(std::span<const std::uint8_t> data);

// An upload chunk: groups of 7, 7, 7, 7 and 4, each followed by its top bits with the
// first byte's in the group's highest used bit. Nothing when a byte is 80 hex or more.
std::optional<std::array<std::uint8_t, kChunkSize>> unpackChunk(std::span<const std::uint8_t> packed);
// The sum of the packed bytes, AND 7F.
std::uint8_t chunkChecksum(std::span<const std::uint8_t> packed);

}  // namespace zarvox::sim::sysex
