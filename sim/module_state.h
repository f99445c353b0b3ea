#pragma once

#include "board_identity.h"
#include "seeded_random.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zarvox::sim {

// A parameter moved on the module's own panel.
struct KnobTurn {
  int param = 0;
  std::uint8_t value = 0;
};

// Everything the module stores: the parameter table, the data flash and the EEPROM
// image, and what of its identity the program can change (owner, finalized, firmware). Knows nothing of any link's framing; every
// link thread reads and writes it through this lock.
class ModuleState {
public:
  static constexpr int kParamCount = 4096;
  // The data flash: 1024 blocks of 4096 bytes. Uploads write whole blocks; a block read
  // ("8702=" n, SysEx 1A) sends the first 512 bytes of block n.
  static constexpr std::size_t kWriteBlockSize = 4096;
  static constexpr int kWriteBlockCount = 1024;
  static constexpr std::size_t kFlashSize = kWriteBlockSize * kWriteBlockCount;
  static constexpr std::size_t kFlashReadSize = 512;
  static constexpr std::size_t kEepromSize = 4096;
  static constexpr int kEepromMagicParam = 1511;
  static constexpr std::uint8_t kEepromMagic = 165;
  static constexpr int kFirstDrawbar = 1000;
  static constexpr int kDrawbarCount = 9;
  // The FPGA image's shadow area starts here; the image ends where its upload stopped.
  static constexpr int kFpgaShadowBlock = 256;
  static constexpr int kScanShadowBlock = 688;

  // What the program changed of the board: starts from the command line's identity.
  struct Board {
    std::string firmwareVersion;
    std::string owner;
    bool finalized = false;
    // 4096-byte blocks of the FPGA image uploaded to the shadow area.
    int fpgaShadowBlocks = 0;
    int presetInits = 0;
    // The last temporary ZudiRiza received, as its bytes.
    std::vector<std::uint8_t> zudiRiza;
  };

  // Everything that is saved with --state.
  struct Contents {
    std::vector<std::uint8_t> params;
    std::vector<std::uint8_t> eeprom;
    std::vector<std::uint8_t> flash;
    Board board;
  };

  ModuleState(BoardIdentity identity, std::uint64_t seed);

  // The start values of the command line; what changes is in board().
  const BoardIdentity& identity() const { return identity_; }
  Board board() const;
  void changeBoard(const std::function<void(Board&)>& change);

  std::uint8_t param(int n) const;
  void setParam(int n, std::uint8_t value);
  // Numbers past the table read as 0, as the module's frame reader does.
  std::vector<std::uint8_t> params(int first, int count) const;
  // The first `count` bytes (at most a block) of 4096-byte block `block`, as a block read sends them.
  std::vector<std::uint8_t> flashRead(int block, std::size_t count) const;
  // Any stretch of the flash; the caller keeps it inside kFlashSize.
  std::vector<std::uint8_t> flash(std::size_t offset, std::size_t count) const;
  void writeFlash(std::size_t offset, const std::uint8_t* data, std::size_t count);
  // The first `times` writes into write block `block` keep one byte altered, as a flash
  // cell that did not take (--corrupt-stored-block); later writes there are whole.
  void setFaultyWriteBlock(int block, int times);
  std::vector<std::uint8_t> eeprom() const;
  void setEeprom(const std::vector<std::uint8_t>& image);
  // The 16-bit sum of `count` 4096-byte blocks from `firstBlock`.
  std::uint16_t blockSum(int firstBlock, int count) const;
  void copyBlocks(int fromBlock, int toBlock, int count);
  // "RLD=1": the parameters back to their defaults.
  void resetParams();

  // Moves one of the upper drawbars to a different position and stores it.
  KnobTurn turnKnob();
  // Moves the knob of `param` to `value` and stores it, as one step of a sweep.
  KnobTurn moveKnob(int param, std::uint8_t value);

  // Bumped on every change, so a saver can tell whether its copy is current.
  std::uint64_t revision() const;
  Contents contents(std::uint64_t* revision) const;
  void replaceContents(Contents contents);

  static Contents defaultContents(const BoardIdentity& identity);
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
