#pragma once

#include "module_state.h"

#include <cstddef>

namespace zarvox::sim {

// The presets are uploaded as 4096-byte blocks 800 to 899; a read of block 800 + k
// ("8702=", or 512 bytes over MIDI) gives the first 512 bytes of that upload block, so a
// preset backup reads back what the preset upload wrote.
constexpr int kFirstPresetBlock = 800;
constexpr int kPresetCount = 100;

inline std::size_t flashReadOffset(int block, std::size_t count) {
  if (block >= kFirstPresetBlock && block < kFirstPresetBlock + kPresetCount && count == ModuleState::kFlashBlockSize)
    return static_cast<std::size_t>(block) * ModuleState::kWriteBlockSize;
  return static_cast<std::size_t>(block) * count;
}

}  // namespace zarvox::sim
