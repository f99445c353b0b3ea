/*
 * Registers the voice select and store commands of the three manuals with the interpreter. Each
 * manual's entry names its select command, its store command, the parameter holding the selected
 * voice and the parameters a voice holds. Both commands work on 16-byte records in the flash voice
 * store through ModuleState, so selecting a voice reads exactly the record that storing it wrote.
 */
#include "voice_commands.h"

#include <string>
#include <vector>

namespace zarvox::sim {
namespace {

struct Manual {
  const char* select;
  const char* store;
  int selectParam;
  std::vector<int> params;
};

std::vector<int> range(int first, int last) {
  std::vector<int> out;
  for (int p = first; p <= last; ++p) out.push_back(p);
  return out;
}

const std::vector<Manual>& manuals() {
  static const std::vector<Manual> list = [] {
    // The pedal holds 1032 to 1043 and 1072 to 1075, 16 parameters; upper and lower hold 12 each,
    // so their records end in four unused bytes.
    std::vector<int> pedal = range(1032, 1043);
    for (int p : range(1072, 1075)) pedal.push_back(p);
    return std::vector<Manual>{
        {"1269", "901", 1269, range(1000, 1011)}, {"1270", "902", 1270, range(1016, 1027)}, {"1271", "903", 1271, pedal}};
  }();
  return list;
}

// Records are laid out by manual, then by voice: manual 1, voice 9 lies (1 * 16 + 9) * 16 = 400
// bytes into block 940.
std::size_t voiceOffset(std::size_t manual, std::uint32_t voice) {
  return static_cast<std::size_t>(VoiceCommands::kVoiceStoreBlock) * ModuleState::kWriteBlockSize +
         (manual * VoiceCommands::kVoicesPerManual + voice) * VoiceCommands::kVoiceSize;
}

}  // namespace

void VoiceCommands::addCommands(CommandInterpreter& interpreter) {
  // The commands outlive this object: they hold the state itself.
  ModuleState& state = state_;
  for (std::size_t m = 0; m < manuals().size(); ++m) {
    const Manual& manual = manuals()[m];
    interpreter.addCommand(manual.select,
                           {[&state, manual] { return Reply::line(std::to_string(state.param(manual.selectParam))); },
                            [&state, m, manual](std::string_view argument) {
                              const auto voice = CommandInterpreter::parseDecimal(argument, kVoicesPerManual - 1);
                              if (!voice) return Reply::error("no such voice");
                              // Stored bytes are masked to 7 bits as they become parameter values,
                              // and the select parameter is set last to the voice number.
                              const auto stored = state.flash(voiceOffset(m, *voice), kVoiceSize);
                              for (std::size_t i = 0; i < manual.params.size(); ++i)
                                state.setParam(manual.params[i], stored[i] & 0x7F);
                              state.setParam(manual.selectParam, static_cast<std::uint8_t>(*voice));
                              return Reply::line(std::to_string(*voice));
                            }});
    interpreter.addCommand(manual.store, {{}, [&state, m, manual](std::string_view argument) {
                                            const auto voice = CommandInterpreter::parseDecimal(argument, kVoicesPerManual - 1);
                                            if (!voice) return Reply::error("no such voice");
                                            // Zero-filled, so bytes past a manual's parameters are
                                            // always 0 in a stored record.
                                            std::vector<std::uint8_t> record(kVoiceSize, 0);
                                            for (std::size_t i = 0; i < manual.params.size(); ++i)
                                              record[i] = state.param(manual.params[i]);
                                            state.writeFlash(voiceOffset(m, *voice), record.data(), record.size());
                                            return Reply::line(std::to_string(*voice));
                                          }});
  }
}

}  // namespace zarvox::sim
