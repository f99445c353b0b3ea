#pragma once

#include "activity_log.h"
#include "command_interpreter.h"
#include "jack_watch.h"
#include "message_faults.h"
#include "midi_ports.h"
#include "module_state.h"
#include "options.h"
#include "sysex_assembler.h"
#include "sysex_responder.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zarvox::sim {

// The module's MIDI link: SysEx requests in on a virtual input port, replies and news
// out on a virtual output port. The MIDI service's thread only copies bytes into an
// inbox; one worker thread of ours answers them, at once.
class MidiSide {
public:
  MidiSide(ModuleState& state, CommandInterpreter& interpreter, const SimOptions& options, const ActivityLog& log);
  ~MidiSide();
  MidiSide(const MidiSide&) = delete;
  MidiSide& operator=(const MidiSide&) = delete;

  // Picks the MIDI service and opens the ports; false when there is no service.
  bool open(QString* error);
  QString serviceName() const;
  void start();
  // Ends the worker and closes the ports and the service.
  void stop();

  // A reboot: the ports vanish and come back as a USB device's do. False when
  // there were none to close.
  bool closePorts();
  bool reopenPorts();
  // The service went away (the JACK server ended) or the ports did not come back.
  bool lost() const { return lost_; }

  // Safe from any thread.
  void announceKnobTurn(const KnobTurn& turn);

private:
  static void receive(const std::uint8_t* data, std::size_t size, void* self);
  bool openService(RtMidi::Api api, QString* error);
  void run();
  void send(sysex::Message message, bool isReply);

  const SimOptions& options_;
  const ActivityLog& log_;
  SysExResponder responder_;
  MessageFaults faults_;
  SysExAssembler assembler_;

  std::unique_ptr<JackWatch> watch_;
  std::atomic<bool> lost_{false};
  std::mutex portsMutex_;
  std::unique_ptr<MidiPorts> ports_;

  std::mutex inboxMutex_;
  std::condition_variable wake_;
  // Filled on the service's thread without allocating: reserved once, swapped with
  // work_ (reserved alike) by the worker.
  std::vector<std::uint8_t> inbox_;
  bool inboxOverflow_ = false;
  std::vector<sysex::Message> news_;
  bool stopping_ = false;

  std::vector<std::uint8_t> work_;
  std::thread worker_;
};

}  // namespace zarvox::sim
