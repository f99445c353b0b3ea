/*
 * Registers the module's maintenance commands with a CommandInterpreter and carries them out on
 * ModuleState. The shadow-copy and activation commands all follow one pattern. Each parses a
 * decimal sum up to 65535 and compares it with the sum of the stored blocks. On a mismatch it
 * answers "checksum" and changes nothing; otherwise it acts and answers with the sum. Firmware
 * activation then hands its answer to an optional hook or asks ModuleReboot for a restart, and
 * UPD9 steers DspMode. A ZudiRiza image received over the serial link is stored on the board and
 * reported by RCS.
 */
#include "maintenance_commands.h"

#include "preset_area.h"

namespace zarvox::sim {

namespace {

constexpr int kScanBlocks = 2;
constexpr int kScanBlock = 944;
constexpr int kEepromBlock = 953;
constexpr int kFirmwareBlock = 992;
constexpr int kFirmwareBlocks = 32;
// Upper bound for parsed sums; blockSum returns a 16-bit value, so larger numbers could never
// match.
constexpr std::uint32_t kMaxSum = 0xFFFF;

Reply number(std::uint64_t value) { return Reply::line(std::to_string(value)); }

// "1" is the only value that starts these.
Reply onlyOne(std::string_view argument, const std::function<void()>& action) {
  if (argument != "1") return Reply::error("bad value");
  action();
  return Reply::line("1");
}

}  // namespace

MaintenanceCommands::MaintenanceCommands(ModuleState& state, ModuleReboot& reboot, DspMode& dsp, std::string activatedFirmware,
                                         const ActivityLog& log)
    : state_(state), reboot_(reboot), dsp_(dsp), activatedFirmware_(std::move(activatedFirmware)), log_(log) {}

std::uint32_t MaintenanceCommands::fnv1a(const std::vector<std::uint8_t>& bytes) {
  // FNV-1a over all bytes, with its 32-bit offset basis and prime; an empty input returns the
  // basis unchanged.
  std::uint32_t hash = 2166136261u;
  for (const auto byte : bytes) {
    hash ^= byte;
    hash *= 16777619u;
  }
  return hash;
}

void MaintenanceCommands::takeZudiRiza(std::vector<std::uint8_t> bytes) {
  // The word count is size / 4, so a trailing partial word is not counted in the log.
  log_.activity(QStringLiteral("temporary ZudiRiza of %1 words received and started").arg(bytes.size() / 4));
  state_.changeBoard([&bytes](ModuleState::Board& board) { board.zudiRiza = std::move(bytes); });
}

// `from` and `to` are block numbers and `blocks` a count. The sum is checked over the source
// blocks only, and the answer echoes it.
Reply MaintenanceCommands::shadowCopy(std::string_view argument, int from, int to, int blocks, const char* what) {
  const auto sum = CommandInterpreter::parseDecimal(argument, kMaxSum);
  if (!sum) return Reply::error("bad value");
  const std::uint16_t actual = state_.blockSum(from, blocks);
  if (*sum != actual) {
    log_.activity(QStringLiteral("%1 not copied: sum %2 sent, %3 in the shadow area").arg(what).arg(*sum).arg(actual));
    return Reply::error("checksum");
  }
  state_.copyBlocks(from, to, blocks);
  log_.activity(QStringLiteral("%1 copied from the shadow area (%2 blocks)").arg(what).arg(blocks));
  return number(actual);
}

Reply MaintenanceCommands::activateEeprom(std::string_view argument) {
  const auto sum = CommandInterpreter::parseDecimal(argument, kMaxSum);
  if (!sum) return Reply::error("bad value");
  const std::uint16_t actual = state_.blockSum(kEepromBlock, 1);
  if (*sum != actual) {
    log_.activity(QStringLiteral("EEPROM not activated: sum %1 sent, %2 in block 953").arg(*sum).arg(actual));
    return Reply::error("checksum");
  }
  // Reads kEepromSize bytes starting at the byte offset of block 953, although only that one
  // block's sum was checked.
  const auto image =
      state_.flash(static_cast<std::size_t>(kEepromBlock) * ModuleState::kWriteBlockSize, ModuleState::kEepromSize);
  state_.setEeprom(image);
  log_.activity(QStringLiteral("EEPROM activated"));
  return number(actual);
}

Reply MaintenanceCommands::activateFirmware(std::string_view argument) {
  const auto sum = CommandInterpreter::parseDecimal(argument, kMaxSum);
  if (!sum) return Reply::error("bad value");
  const std::uint16_t actual = state_.blockSum(kFirmwareBlock, kFirmwareBlocks);
  if (*sum != actual) {
    log_.activity(QStringLiteral("firmware not activated: sum %1 sent, %2 in blocks 992-1023").arg(*sum).arg(actual));
    return Reply::error("checksum");
  }
  // An empty activatedFirmware leaves the board's version as it was.
  if (!activatedFirmware_.empty())
    state_.changeBoard([this](ModuleState::Board& board) { board.firmwareVersion = activatedFirmware_; });
  log_.activity(QStringLiteral("firmware activated"));
  // The hook replaces the reboot request below, so it must ask for a restart itself if one is
  // wanted. It may also rewrite the answer.
  if (activationHook_) return activationHook_(number(actual));
  reboot_.request();
  return number(actual);
}

void MaintenanceCommands::addTo(CommandInterpreter& interpreter) {
  const int fpgaFrom = ModuleState::kFpgaShadowBlock;
  // Both the query and the set form take their block count from the board at call time, so the
  // count is read anew on each call.
  interpreter.addCommand("8520", {[this, fpgaFrom] { return number(state_.blockSum(fpgaFrom, state_.board().fpgaShadowBlocks)); },
                                  [this, fpgaFrom](std::string_view argument) {
                                    return shadowCopy(argument, fpgaFrom, 0, state_.board().fpgaShadowBlocks, "FPGA image");
                                  }});
  interpreter.addCommand("8521", {[this] { return number(state_.blockSum(ModuleState::kScanShadowBlock, kScanBlocks)); },
                                  [this](std::string_view argument) {
                                    return shadowCopy(argument, ModuleState::kScanShadowBlock, kScanBlock, kScanBlocks,
                                                      "scan driver");
                                  }});
  // Set-only: the activations have no query form of their own here.
  interpreter.addSetter("8501", [this](std::string_view argument) { return activateEeprom(argument); });
  interpreter.addSetter("8500", [this](std::string_view argument) { return activateFirmware(argument); });

  // No query part is given; only an argument of exactly "0" is accepted, and nothing in the state
  // changes.
  interpreter.addCommand("RPE", {{}, [this](std::string_view argument) {
                                   if (argument != "0") return Reply::error("bad value");
                                   log_.activity(QStringLiteral("peripherals reset"));
                                   return Reply::line("0");
                                 }});
  interpreter.addCommand("RLD", {{}, [this](std::string_view argument) {
                                   return onlyOne(argument, [this] {
                                     state_.resetParams();
                                     log_.activity(QStringLiteral("parameters back to their defaults"));
                                   });
                                 }});
  interpreter.addCommand("FIN", {{}, [this](std::string_view argument) {
                                   return onlyOne(argument, [this] {
                                     state_.changeBoard([](ModuleState::Board& board) { board.finalized = true; });
                                     log_.activity(QStringLiteral("board finalized"));
                                   });
                                 }});
  interpreter.addCommand("DFI", {{}, [this](std::string_view argument) {
                                   return onlyOne(argument, [this] {
                                     state_.changeBoard([](ModuleState::Board& board) { ++board.presetInits; });
                                     // Initialised presets read as erased flash.
                                     const std::vector<std::uint8_t> erased(kPresetCount * ModuleState::kWriteBlockSize, 0xFF);
                                     state_.writeFlash(static_cast<std::size_t>(kFirstPresetBlock) * ModuleState::kWriteBlockSize,
                                                       erased.data(), erased.size());
                                     log_.activity(QStringLiteral("presets initialised"));
                                   });
                                 }});
  interpreter.addCommand("USR", {{}, [this](std::string_view argument) {
                                   // One quoted value: no quote inside, no control character.
                                   if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"')
                                     return Reply::error("name not quoted");
                                   // The name is a view into the argument. The changeBoard lambda
                                   // copies it by value as a view, and it is turned into a
                                   // std::string inside the call. An argument of just two quotes
                                   // sets an empty owner.
                                   const std::string_view name = argument.substr(1, argument.size() - 2);
                                   for (const char c : name)
                                     if (c == '"' || static_cast<unsigned char>(c) < 32) return Reply::error("bad name");
                                   state_.changeBoard([name](ModuleState::Board& board) { board.owner = std::string(name); });
                                   log_.activity(QStringLiteral("owner: %1").arg(QString::fromStdString(std::string(name))));
                                   // The answer echoes the argument with its quotes.
                                   return Reply::line(std::string(argument));
                                 }});
  // Registers UPD0 to UPD5; each accepts only "1" and does nothing beyond logging.
  for (int n = 0; n <= 5; ++n)
    interpreter.addCommand("UPD" + std::to_string(n),
                           {{}, [this, n](std::string_view argument) {
                              return onlyOne(argument, [this, n] { log_.activity(QStringLiteral("SD-card update %1").arg(n)); });
                            }});
  interpreter.addCommand("UPD9", {{}, [this](std::string_view argument) {
                                    if (argument == "1") {
                                      log_.activity(QStringLiteral("DSP in USB DFU mode"));
                                      dsp_.requestDfu();
                                    } else if (argument == "0") {
                                      log_.activity(QStringLiteral("DSP back in MIDI USB mode"));
                                      dsp_.requestMidi();
                                    } else {
                                      return Reply::error("bad value");
                                    }
                                    // The reply echoes "1" or "0", after DspMode has been asked to
                                    // switch. The ports themselves close and open later, when main
                                    // polls dsp.due().
                                    return Reply::line(std::string(argument));
                                  }});
  interpreter.addCommand("RCS", {[this] {
                                   const auto bytes = state_.board().zudiRiza;
                                   // Eight hex digits plus the terminator that snprintf writes.
                                   char hash[9];
                                   std::snprintf(hash, sizeof hash, "%08X", fnv1a(bytes));
                                   // Example: with no ZudiRiza stored the answer is "0 811C9DC5",
                                   // the FNV-1a value of no bytes.
                                   return Reply::line(std::to_string(bytes.size() / 4) + " " + hash);
                                 },
                                 // The words follow on the serial link, which takes the command itself.
                                 [](std::string_view) { return Reply::error("serial link only"); }});
}

}  // namespace zarvox::sim
