/*
 * Keeps everything the module stores behind one mutex: the 4096 parameters, the EEPROM image, the
 * 4 MiB data flash and the board record that commands change. Defaults are drawn from fixed seeds,
 * so every fresh start gives the same bytes and every RLD=1 gives the same parameters. Each change
 * to the contents bumps revision_, which contents() hands out with its copy under the same lock,
 * so a saver can tell when its copy is stale. writeFlash also applies the stored-block fault and
 * tracks how far the FPGA image in the shadow area reaches.
 */
#include "module_state.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace zarvox::sim {

namespace {

// Each 64-bit draw fills eight bytes, lowest byte first. A tail shorter than eight takes the low
// bytes of its draw, so size 10 uses two draws and two bytes of the second.
void fillRandom(std::uint8_t* out, std::size_t size, std::uint64_t seed) {
  SeededRandom random(seed);
  for (std::size_t i = 0; i < size; i += 8) {
    std::uint64_t word = random.next();
    for (std::size_t j = i; j < std::min(size, i + 8); ++j, word >>= 8) out[j] = static_cast<std::uint8_t>(word);
  }
}

std::vector<std::uint8_t> defaultParams() {
  std::vector<std::uint8_t> params(ModuleState::kParamCount);
  // A fixed seed, so RLD=1 restores exactly the table a fresh module starts with.
  SeededRandom random(0x9A4A3E7E45ULL);
  for (auto& value : params) {
    // Mostly mid-range controller values, with a share of switches left off.
    const std::uint64_t r = random.next();
    // When the low two bits are zero, about one draw in four, the value is 0. Otherwise bits 8 and
    // up, modulo 128, give a value of 0..127.
    value = (r & 3) == 0 ? 0 : static_cast<std::uint8_t>((r >> 8) % 128);
  }
  // Upper manual 88 8000 000, lower manual 00 8800 000, in footages 16' .. 1'.
  const std::uint8_t upper[] = {8, 8, 8, 0, 0, 0, 0, 0, 0};
  const std::uint8_t lower[] = {0, 0, 8, 8, 0, 0, 0, 0, 0};
  // The drawbars and the magic value are written after the random fill, so they override it: the
  // upper manual at kFirstDrawbar..+8 and the lower at the next nine.
  std::copy(std::begin(upper), std::end(upper), params.begin() + ModuleState::kFirstDrawbar);
  std::copy(std::begin(lower), std::end(lower), params.begin() + ModuleState::kFirstDrawbar + ModuleState::kDrawbarCount);
  params[ModuleState::kEepromMagicParam] = ModuleState::kEepromMagic;
  return params;
}

}  // namespace

// contents_ is built from identity_, which is declared before it and so is already set when
// defaultContents reads it.
ModuleState::ModuleState(BoardIdentity identity, std::uint64_t seed)
    : identity_(std::move(identity)), knobRandom_(seed ^ 0x4B4E4F42ULL), contents_(defaultContents(identity_)) {}

ModuleState::Contents ModuleState::defaultContents(const BoardIdentity& identity) {
  Contents contents;
  contents.board.firmwareVersion = identity.firmwareVersion.toStdString();
  contents.board.owner = identity.owner.toStdString();
  contents.board.finalized = identity.finalized;
  contents.params = defaultParams();
  contents.eeprom.resize(kEepromSize);
  fillRandom(contents.eeprom.data(), kEepromSize, 0xEE9A0000ULL);
  contents.flash.resize(kFlashSize);
  // Seeded per 512 bytes, so every read differs from its neighbours and every block's parts from each other.
  constexpr std::size_t kFillPiece = 512;
  // 4 MiB in 512-byte pieces is 8192 pieces, and piece i is seeded with the base plus i.
  for (std::size_t piece = 0; piece < kFlashSize / kFillPiece; ++piece)
    fillRandom(contents.flash.data() + piece * kFillPiece, kFillPiece, 0xF1A50000ULL + static_cast<std::uint64_t>(piece));
  return contents;
}

bool ModuleState::hasValidShape(const Contents& contents) {
  return contents.params.size() == static_cast<std::size_t>(kParamCount) && contents.eeprom.size() == kEepromSize &&
         contents.flash.size() == kFlashSize;
}

std::uint8_t ModuleState::param(int n) const {
  assert(n >= 0 && n < kParamCount);
  std::lock_guard lock(mutex_);
  return contents_.params[static_cast<std::size_t>(n)];
}

void ModuleState::setParam(int n, std::uint8_t value) {
  assert(n >= 0 && n < kParamCount);
  std::lock_guard lock(mutex_);
  auto& slot = contents_.params[static_cast<std::size_t>(n)];
  // Writing the value already there changes nothing, so no revision is bumped and no save is
  // triggered.
  if (slot == value) return;
  slot = value;
  ++revision_;
}

std::vector<std::uint8_t> ModuleState::params(int first, int count) const {
  // A negative count gives an empty vector and skips the loop. Numbers outside the table stay 0,
  // so first 4094 with count 4 gives two stored values, then 0, 0.
  std::vector<std::uint8_t> values(static_cast<std::size_t>(std::max(count, 0)), 0);
  std::lock_guard lock(mutex_);
  for (int i = 0; i < count; ++i) {
    const int n = first + i;
    if (n >= 0 && n < kParamCount) values[static_cast<std::size_t>(i)] = contents_.params[static_cast<std::size_t>(n)];
  }
  return values;
}

std::vector<std::uint8_t> ModuleState::flashRead(int block, std::size_t count) const {
  assert(block >= 0 && block < kWriteBlockCount && count <= kWriteBlockSize);
  return flash(static_cast<std::size_t>(block) * kWriteBlockSize, count);
}

std::vector<std::uint8_t> ModuleState::flash(std::size_t offset, std::size_t count) const {
  assert(offset <= kFlashSize && count <= kFlashSize - offset);
  std::lock_guard lock(mutex_);
  const auto begin = contents_.flash.begin() + static_cast<std::ptrdiff_t>(offset);
  return {begin, begin + static_cast<std::ptrdiff_t>(count)};
}

void ModuleState::writeFlash(std::size_t offset, const std::uint8_t* data, std::size_t count) {
  assert(offset <= kFlashSize && count <= kFlashSize - offset);
  std::lock_guard lock(mutex_);
  std::copy(data, data + count, contents_.flash.begin() + static_cast<std::ptrdiff_t>(offset));
  // Only writes that overlap the faulty block spend one of its times. The altered byte sits
  // halfway into the overlap's first 512 bytes: a whole-block write of 4096 bytes flips byte 256
  // of the block, and a 100-byte write at its start flips byte 50.
  if (faultyWritesLeft_ > 0) {
    const std::size_t blockStart = static_cast<std::size_t>(faultyWriteBlock_) * kWriteBlockSize;
    const std::size_t from = std::max(offset, blockStart);
    const std::size_t to = std::min(offset + count, blockStart + kWriteBlockSize);
    if (from < to) {
      // Within the first 512 bytes written there, which a block read sends back; a
      // non-zero mask, so the byte always differs.
      contents_.flash[from + std::min<std::size_t>(to - from, kFlashReadSize) / 2] ^= 0x5A;
      --faultyWritesLeft_;
    }
  }
  // An upload to the shadow area's first block starts a new FPGA image; later blocks
  // before the scan driver's shadow lengthen it.
  const int block = static_cast<int>(offset / kWriteBlockSize);
  int& shadow = contents_.board.fpgaShadowBlocks;
  // The block comes from the write's start. With shadow 1, a write to block 257 gives 2 and a
  // write to block 300 gives 45, counting the blocks between; writes below the current end leave
  // it unchanged.
  if (block == kFpgaShadowBlock)
    shadow = 1;
  else if (block > kFpgaShadowBlock && block < kScanShadowBlock && block >= kFpgaShadowBlock + shadow)
    shadow = block - kFpgaShadowBlock + 1;
  ++revision_;
}

std::uint16_t ModuleState::blockSum(int firstBlock, int count) const {
  assert(firstBlock >= 0 && count >= 0 && firstBlock + count <= kWriteBlockCount);
  std::lock_guard lock(mutex_);
  const auto begin = contents_.flash.begin() + static_cast<std::ptrdiff_t>(firstBlock * kWriteBlockSize);
  // Bytes add up in an unsigned and only the low 16 bits are kept: one block of 0xFF bytes sums to
  // 1044480, reported as 61440.
  unsigned sum = 0;
  for (auto it = begin; it != begin + static_cast<std::ptrdiff_t>(count * kWriteBlockSize); ++it) sum += *it;
  return static_cast<std::uint16_t>(sum);
}

void ModuleState::copyBlocks(int fromBlock, int toBlock, int count) {
  assert(fromBlock >= 0 && toBlock >= 0 && count >= 0);
  assert(fromBlock + count <= kWriteBlockCount && toBlock + count <= kWriteBlockCount);
  std::lock_guard lock(mutex_);
  auto& flash = contents_.flash;
  const auto from = flash.begin() + static_cast<std::ptrdiff_t>(fromBlock * kWriteBlockSize);
  std::copy(from, from + static_cast<std::ptrdiff_t>(count * kWriteBlockSize),
            flash.begin() + static_cast<std::ptrdiff_t>(toBlock * kWriteBlockSize));
  ++revision_;
}

void ModuleState::setEeprom(const std::vector<std::uint8_t>& image) {
  assert(image.size() == kEepromSize);
  std::lock_guard lock(mutex_);
  contents_.eeprom = image;
  ++revision_;
}

void ModuleState::resetParams() {
  std::lock_guard lock(mutex_);
  contents_.params = defaultParams();
  ++revision_;
}

ModuleState::Board ModuleState::board() const {
  std::lock_guard lock(mutex_);
  return contents_.board;
}

void ModuleState::changeBoard(const std::function<void(Board&)>& change) {
  std::lock_guard lock(mutex_);
  change(contents_.board);
  ++revision_;
}

void ModuleState::setFaultyWriteBlock(int block, int times) {
  assert(block >= 0 && block < kWriteBlockCount);
  std::lock_guard lock(mutex_);
  faultyWriteBlock_ = block;
  faultyWritesLeft_ = times;
}

std::vector<std::uint8_t> ModuleState::eeprom() const {
  std::lock_guard lock(mutex_);
  return contents_.eeprom;
}

KnobTurn ModuleState::turnKnob() {
  std::lock_guard lock(mutex_);
  KnobTurn turn;
  turn.param = kFirstDrawbar + static_cast<int>(knobRandom_.below(kDrawbarCount));
  auto& slot = contents_.params[static_cast<std::size_t>(turn.param)];
  // Drawbars have nine positions; never report a turn that leaves it where it was.
  turn.value = static_cast<std::uint8_t>((slot % 9 + 1 + knobRandom_.below(8)) % 9);
  slot = turn.value;
  ++revision_;
  return turn;
}

KnobTurn ModuleState::moveKnob(int param, std::uint8_t value) {
  std::lock_guard lock(mutex_);
  contents_.params[static_cast<std::size_t>(param)] = value;
  ++revision_;
  return {param, value};
}

std::uint64_t ModuleState::revision() const {
  std::lock_guard lock(mutex_);
  return revision_;
}

ModuleState::Contents ModuleState::contents(std::uint64_t* revision) const {
  std::lock_guard lock(mutex_);
  if (revision) *revision = revision_;
  // The revision is read under the same lock as the copy, so the two match.
  return contents_;
}

void ModuleState::replaceContents(Contents contents) {
  assert(hasValidShape(contents));
  std::lock_guard lock(mutex_);
  contents_ = std::move(contents);
  ++revision_;
}

}  // namespace zarvox::sim
