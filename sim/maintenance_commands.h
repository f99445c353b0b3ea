#pragma once

#include "activity_log.h"
#include "command_interpreter.h"
#include "dsp_mode.h"
#include "module_reboot.h"
#include "module_state.h"

#include <functional>
#include <string>

namespace zarvox::sim {

// The commands of updates and maintenance: the shadow-area copies ("8520", "8521"), the
// activations ("8501=", "8500="), re-init ("RPE", "RLD"), finalize ("USR", "FIN", "DFI"),
// the SD-card and DSP updates ("UPD0" .. "UPD5", "UPD9") and "RCS?" (the last ZudiRiza
// received, as its word count and FNV-1a hash). Every answer follows from what was sent.
class MaintenanceCommands {
public:
  // `activatedFirmware`: the version reported after a firmware activation; empty keeps it.
  MaintenanceCommands(ModuleState& state, ModuleReboot& reboot, DspMode& dsp, std::string activatedFirmware,
                      const ActivityLog& log);
  void addTo(CommandInterpreter& interpreter);
  // Called for a firmware activation the module takes, with its answer, in place of the
  // restart it asks for: a fault decides how the module restarts and what it answers.
  using ActivationHook = std::function<Reply(Reply answer)>;
  void setActivationHook(ActivationHook hook) { activationHook_ = std::move(hook); }

  // The bytes after "RCS=n", received by the serial side.
  void takeZudiRiza(std::vector<std::uint8_t> bytes);
  static std::uint32_t fnv1a(const std::vector<std::uint8_t>& bytes);

private:
  Reply shadowCopy(std::string_view argument, int from, int to, int blocks, const char* what);
  Reply activateEeprom(std::string_view argument);
  Reply activateFirmware(std::string_view argument);

  ModuleState& state_;
  ModuleReboot& reboot_;
  DspMode& dsp_;
  const std::string activatedFirmware_;
  const ActivityLog& log_;
  ActivationHook activationHook_;
};

}  // namespace zarvox::sim
