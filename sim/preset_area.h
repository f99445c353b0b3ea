#pragma once

namespace zarvox::sim {

// The presets live in 4096-byte flash blocks 800 to 899; "DFI=1" erases them.
constexpr int kFirstPresetBlock = 800;
constexpr int kPresetCount = 100;

}  // namespace zarvox::sim
