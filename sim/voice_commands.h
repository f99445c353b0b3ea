#pragma once

#include "command_interpreter.h"
#include "module_state.h"

namespace zarvox::sim {

// The module's voices: 16 per manual, each a copy of the manual's voice parameters.
// "1269=" / "1270=" / "1271=" + i selects voice i of the upper, lower or pedal manual and
// loads it into the live parameters; "901=" / "902=" / "903=" + i stores the live
// parameters as voice i. The voices live in the data flash, so --state keeps them.
class VoiceCommands {
public:
  static constexpr int kVoicesPerManual = 16;
  static constexpr int kVoiceSize = 16;
  // 4096-byte flash block of the voice store, clear of the update files' places.
  static constexpr int kVoiceStoreBlock = 940;

  explicit VoiceCommands(ModuleState& state) : state_(state) {}
  void addCommands(CommandInterpreter& interpreter);

private:
  ModuleState& state_;
};

}  // namespace zarvox::sim
