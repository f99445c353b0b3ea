#pragma once

#include "board_identity.h"
#include "seeded_random.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace zarvox::sim {

// A parameter moved on the module's own panel.
struct KnobTurn {
  int param = 0;
  std::uint8_t value = 0;
};

// Everything the module stores: the parameter table, the data flash and the EEPROM
// image, plus the fixed board identity. Knows nothing of any link's framing; every
// link thread reads and writes it through this lock.
class ModuleState {
public:
  static constexpr int kParamCount = 4096;
  static constexpr int kFlashBlockCount = 8192;
  static constexpr std::size_t kFlashBlockSize = 512;
  static constexpr std::size_t kFlashSize = kFlashBlockSize * kFlashBlockCount;
  // Uploads write the same flash in larger blocks.
  static constexpr std::size_t kWriteBlockSize = 4096;
  static constexpr int kWriteBlockCount = static_cast<int>(kFlashSize / kWriteBlockSize);
  static constexpr std::size_t kEepromSize = 4096;
  static constexpr int kEepromMagicParam = 1511;
  static constexpr std::uint8_t kEepromMagic = 165;
  static constexpr int kFirstDrawbar = 1000;
  static constexpr int kDrawbarCount = 9;

  // Everything that is saved with --state (the identity comes from the command line).
  struct Contents {
    std::vector<std::uint8_t> params;
    std::vector<std::uint8_t> eeprom;
    std::vector<std::uint8_t> flash;
  };

  ModuleState(BoardIdentity identity, std::uint64_t seed);

  const BoardIdentity& identity() const { return identity_; }

  std::uint8_t param(int n) const;
  void setParam(int n, std::uint8_t value);
  // Numbers past the table read as 0, as the module's frame reader does.
  std::vector<std::uint8_t> params(int first, int count) const;
  std::vector<std::uint8_t> flashBlock(int block) const;
  // Any stretch of the flash; the caller keeps it inside kFlashSize.
  std::vector<std::uint8_t> flash(std::size_t offset, std::size_t count) const;
  void writeFlash(std::size_t offset, const std::uint8_t* data, std::size_t count);
  // The first `times` writes into write block `block` keep one byte altered, as a flash
  // cell that did not take (--corrupt-stored-block); later writes there are whole.
  void setFaultyWriteBlock(int block, int times);
  std::vector<std::uint8_t> eeprom() const;

  // Moves one of the upper drawbars to a different position and stores it.
  KnobTurn turnKnob();

  // Bumped on every change, so a saver can tell whether its copy is current.
  std::uint64_t revision() const;
  Contents contents(std::uint64_t* revision) const;
  void replaceContents(Contents contents);

  static Contents defaultContents();
  static bool hasValidShape(const Contents& contents);

private:
  mutable std::mutex mutex_;
  const BoardIdentity identity_;
  SeededRandom knobRandom_;
  Contents contents_;
  std::uint64_t revision_ = 0;
  int faultyWriteBlock_ = -1;
  int faultyWritesLeft_ = 0;
};

}  // namespace zarvox::sim
