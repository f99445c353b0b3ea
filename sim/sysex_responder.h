#pragma once

#include "activity_log.h"
#include "command_interpreter.h"
#include "module_state.h"
#include "sysex_codec.h"

#include <array>
#include <string>
#include <vector>

namespace zarvox::sim {

// The module's SysEx dialect: one complete request in, its replies out, from the
// same module state and commands as the serial side. Used from one thread only.
class SysExResponder {
public:
  // A 0A reply carries at most this many values; larger reads take several.
  static constexpr int kValuesPerGroup = 64;
  // The largest block a 1A, 1C or 21 request may name.
  static constexpr int kMaxBlockBytes = 4096;

  // A read of `unreadableBlock` (negative: none) gets no answer (--fail-block-read).
  SysExResponder(ModuleState& state, CommandInterpreter& interpreter, const ActivityLog& log, int unreadableBlock = -1);

  // Nothing for what the module ignores: other makers, unknown commands, wrong sizes.
  std::vector<sysex::Message> answer(const sysex::Message& request);
  // The 06 event that tells the program of a knob turned on the module.
  static sysex::Message valueEvent(const KnobTurn& turn);

private:
  using Replies = std::vector<sysex::Message>;
  Replies commandText(const std::uint8_t* text, std::size_t size);
  // 02 with CmdErr wherever the serial side would answer ERR.
  Replies executeForStatus(const std::string& line);
  Replies paramText(int n);
  Replies setValue(int n, int value);
  Replies valueGroup(int first, int count);
  Replies flashData(int block, int count);
  Replies eepromData(int image, int count);
  Replies uploadChunk(const std::uint8_t* data);
  Replies writeBlock(int block, int count);
  static Replies status(std::uint8_t bits);
  static sysex::Message blockReply(std::uint8_t command, int tag, const std::vector<std::uint8_t>& data);

  ModuleState& state_;
  CommandInterpreter& interpreter_;
  const ActivityLog& log_;
  const int unreadableBlock_;
  // Upload chunks gather here until a 21 request stores them.
  std::array<std::uint8_t, ModuleState::kWriteBlockSize> uploadBlock_{};
};

}  // namespace zarvox::sim
