/*
 * Gives each port set as a lazily made singleton: call_once builds it on first request, even from
 * several threads, and PortSets' destructor frees the input set before the output set at exit.
 */
#include "link/midi/midi_ports.h"

#include <memory>
#include <mutex>

namespace zarvox {
namespace {

struct PortSets {
  std::once_flag inputMade;
  std::once_flag outputMade;
  std::unique_ptr<TMidiInput> input;
  std::unique_ptr<TMidiOutput> output;

  ~PortSets() {
    input.reset();
    output.reset();
  }
};

PortSets& sets() {
  static PortSets s;
  return s;
}

}  // namespace

TMidiInput& MidiInputPorts() {
  auto& s = sets();
  std::call_once(s.inputMade, [&s] { s.input = std::make_unique<TMidiInput>(); });
  return *s.input;
}

TMidiOutput& MidiOutputPorts() {
  auto& s = sets();
  std::call_once(s.outputMade, [&s] { s.output = std::make_unique<TMidiOutput>(); });
  return *s.output;
}

}  // namespace zarvox
