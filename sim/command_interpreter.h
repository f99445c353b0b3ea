#pragma once

#include "module_state.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvox::sim {

// What the module answers to one command line, before any link framing: either
// reply lines (the link ends each and adds its prompt) or data sent as a block.
struct Reply {
  std::vector<std::string> lines;
  std::optional<std::vector<std::uint8_t>> block;
  // No answer at all: not even the prompt or a status (--ignore-query).
  bool silent = false;

  static Reply line(std::string text) { return Reply{{std::move(text)}, std::nullopt, false}; }
  static Reply error(std::string_view what) { return line("ERR " + std::string(what)); }
  static Reply data(std::vector<std::uint8_t> bytes) { return Reply{{}, std::move(bytes), false}; }
};

// Text command in, reply out: "n?" reads parameter n, "n=v" stores it, and named
// commands (the board queries, block requests, WEN=, RST= ...) are looked up by name
// first. Shared by every link: commands are all added before any link starts, after
// which execute() may run on several threads at once.
class CommandInterpreter {
public:
  using QueryHandler = std::function<Reply()>;
  using SetHandler = std::function<Reply(std::string_view argument)>;
  struct NamedCommand {
    QueryHandler query;  // "NAME?"; empty when the name cannot be read
    SetHandler set;      // "NAME=v"; empty when the name cannot be written
  };

  explicit CommandInterpreter(ModuleState& state);

  // Names are matched without regard to case.
  void addCommand(std::string_view name, NamedCommand command);
  // Gives a name that can be read a way to be written too.
  void addSetter(std::string_view name, SetHandler set);
  // Commands with this name are answered with ERR whatever their argument (--refuse).
  void refuse(std::string_view name);
  bool refuses(std::string_view name) const;
  // Queries "NAME?" get a silent reply (--ignore-query).
  void ignoreQuery(std::string_view name);
  Reply execute(std::string_view line);

  // Plain decimal digits only (no sign, no spaces); nullopt past `max`.
  static std::optional<std::uint32_t> parseDecimal(std::string_view text, std::uint32_t max);

  // "NAME=argument" as execute() reads it: both parts trimmed, the name in capitals.
  // For a link's own commands, which it answers before handing a line on.
  struct Setting {
    std::string name;
    std::string_view argument;
  };
  static std::optional<Setting> splitSetting(std::string_view line);

private:
  void addBoardQueries();
  void addBlockRequests();
  void addWriteEnable();
  void addEditorSwitches();
  Reply paramQuery(int n) const;
  Reply paramSet(int n, std::string_view argument);

  ModuleState& state_;
  std::map<std::string, NamedCommand, std::less<>> commands_;
  std::vector<std::string> refused_;
  std::vector<std::string> ignoredQueries_;
  // 9900, 9901 and 9903, each 0 or 1; set and read from any link's thread.
  std::array<std::atomic<bool>, 3> editorSwitches_{};
};

}  // namespace zarvox::sim
