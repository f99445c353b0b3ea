/*
 * Parses one command line into a name and an optional argument. It answers from a table of named
 * commands or, for a plain number, from the module's parameters. The constructor fills the table
 * once, and VoiceCommands adds last, so its names replace earlier ones. The refuse and ignoreQuery
 * lists are checked before the table. Board queries read either identity fixed at start or the
 * board state at each call, while block requests, WEN and the editor switches take arguments.
 * Every name is stored and looked up in capitals, so matching ignores case.
 */
#include "command_interpreter.h"

#include "voice_commands.h"

#include <algorithm>
#include <cctype>

namespace zarvox::sim {

namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

Reply number(std::uint64_t value) { return Reply::line(std::to_string(value)); }

}  // namespace

CommandInterpreter::CommandInterpreter(ModuleState& state) : state_(state) {
  addBoardQueries();
  addBlockRequests();
  addWriteEnable();
  addEditorSwitches();
  VoiceCommands(state_).addCommands(*this);
}

void CommandInterpreter::addCommand(std::string_view name, NamedCommand command) { commands_[upper(name)] = std::move(command); }

// A name not yet added gets a new entry with no query, so reading it answers write only.
void CommandInterpreter::addSetter(std::string_view name, SetHandler set) { commands_[upper(name)].set = std::move(set); }

void CommandInterpreter::refuse(std::string_view name) { refused_.push_back(upper(name)); }

void CommandInterpreter::ignoreQuery(std::string_view name) { ignoredQueries_.push_back(upper(name)); }

bool CommandInterpreter::refuses(std::string_view name) const {
  return std::find(refused_.begin(), refused_.end(), upper(name)) != refused_.end();
}

std::optional<std::uint32_t> CommandInterpreter::parseDecimal(std::string_view text, std::uint32_t max) {
  if (!allDigits(text)) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // The check runs after every digit, so the running value never passes max before the next step
    // and cannot overflow 64 bits. With max 255, "300" stops at 300 and "007" gives 7.
    if (value > max) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<CommandInterpreter::Setting> CommandInterpreter::splitSetting(std::string_view line) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Setting{upper(trimmed(line.substr(0, equals))), trimmed(line.substr(equals + 1))};
}

void CommandInterpreter::addBoardQueries() {
  const BoardIdentity& id = state_.identity();
  const auto fixed = [this](std::string_view name, std::string text) {
    // The text is copied into the query, so its reply never changes for the life of the process.
    addCommand(name, {[text] { return Reply::line(text); }, {}});
  };
  // What finalize and a firmware activation change is read from the board each time.
  addCommand("254", {[this] { return Reply::line(state_.board().firmwareVersion + " Zarvox.5"); }, {}});
  addCommand("9990", {[this] { return Reply::line("[OWNER: " + state_.board().owner + "]"); }, {}});
  addCommand("9940", {[this] { return Reply::line(state_.board().finalized ? "1" : "0"); }, {}});
  // The date is printed in decimal, not as the hex digits it is kept in.
  fixed("3", std::to_string(id.fpgaDate));
  fixed("242", std::to_string(id.serialNumber));
  fixed("8529", id.shadowFlash ? "1" : "ERR no shadow flash");
  fixed("8500", std::to_string(id.scanType));
  fixed("8501", std::to_string(id.scanVersion));
  fixed("8204", std::to_string(id.dspVersion));
}

void CommandInterpreter::addBlockRequests() {
  // Both block requests take the block as an argument and have no query handler, so their read
  // form answers write only.
  addCommand("8702", {{}, [this](std::string_view argument) {
                        const auto block = parseDecimal(argument, ModuleState::kWriteBlockCount - 1);
                        if (!block) return Reply::error("block out of range");
                        return Reply::data(state_.flashRead(static_cast<int>(*block), ModuleState::kFlashReadSize));
                      }});
  addCommand("8701", {{}, [this](std::string_view argument) {
                        // The EEPROM is sent whole; 0 is the only image there is.
                        if (parseDecimal(argument, 0) != 0u) return Reply::error("no such EEPROM image");
                        return Reply::data(state_.eeprom());
                      }});
}

void CommandInterpreter::addWriteEnable() {
  // Whether later values are kept over power-off. The sim keeps every value alike
  // (in --state), so only the switch's own syntax is checked.
  addCommand("WEN", {{}, [](std::string_view argument) {
                       if (argument != "0" && argument != "1") return Reply::error("bad value");
                       return Reply::line(std::string(argument));
                     }});
}

void CommandInterpreter::addEditorSwitches() {
  // The program turns 9900 and 9901 on before it reads every value and all three off when
  // it lets go of the module. Each is a switch that reads back, held for the run only:
  // --state keeps what the module stores.
  constexpr std::array<std::string_view, 3> names{"9900", "9901", "9903"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Each lambda holds a reference to its own atomic in this object, so these commands work only
    // as long as this interpreter lives.
    std::atomic<bool>& on = editorSwitches_[i];
    addCommand(names[i], {[&on] { return Reply::line(on ? "1" : "0"); },
                          [&on](std::string_view argument) {
                            if (argument != "0" && argument != "1") return Reply::error("bad value");
                            on = argument == "1";
                            return Reply::line(std::string(argument));
                          }});
  }
}

Reply CommandInterpreter::execute(std::string_view line) {
  line = trimmed(line);
  // An empty or all-space line gets an empty reply: no lines and no block, but not silent.
  if (line.empty()) return {};

  std::string_view name;
  std::optional<std::string_view> argument;
  // '=' is looked for first, so "A?=1" sets a name "A?" rather than reading A.
  if (const auto equals = line.find('='); equals != std::string_view::npos) {
    name = trimmed(line.substr(0, equals));
    argument = trimmed(line.substr(equals + 1));
  } else if (line.back() == '?') {
    name = trimmed(line.substr(0, line.size() - 1));
  } else {
    return Reply::error("unknown command");
  }

  // Only the read form is ignored; "NAME=v" on an ignored name still runs.
  if (!argument && std::find(ignoredQueries_.begin(), ignoredQueries_.end(), upper(name)) != ignoredQueries_.end()) {
    Reply none;
    none.silent = true;
    return none;
  }
  // Refusal comes before the table and the parameters, so a refused name answers ERR for both
  // forms.
  if (std::find(refused_.begin(), refused_.end(), upper(name)) != refused_.end()) return Reply::error("refused");
  if (const auto found = commands_.find(upper(name)); found != commands_.end()) {
    const NamedCommand& command = found->second;
    if (argument) return command.set ? command.set(*argument) : Reply::error("read only");
    return command.query ? command.query() : Reply::error("write only");
  }

  // Parameters are reached only when no named command has the name, so "3?" reads the FPGA date,
  // not parameter 3.
  if (!allDigits(name)) return Reply::error("unknown command");
  const auto n = parseDecimal(name, ModuleState::kParamCount - 1);
  if (!n) return Reply::error("parameter out of range");
  return argument ? paramSet(static_cast<int>(*n), *argument) : paramQuery(static_cast<int>(*n));
}

Reply CommandInterpreter::paramQuery(int n) const { return number(state_.param(n)); }

Reply CommandInterpreter::paramSet(int n, std::string_view argument) {
  const auto value = parseDecimal(argument, 255);
  // "300" is all digits but past 255, so it answers value out of range; "-1" or "x" are not digits
  // and answer bad value.
  if (!value) return Reply::error(allDigits(argument) ? "value out of range" : "bad value");
  state_.setParam(n, static_cast<std::uint8_t>(*value));
  // The reply reads the value back from the state rather than echoing the argument.
  return number(state_.param(n));
}

}  // namespace zarvox::sim
