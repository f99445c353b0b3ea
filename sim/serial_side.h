#pragma once

#include "activity_log.h"
#include "command_interpreter.h"
#include "fault_injector.h"
#include "module_state.h"
#include "options.h"
#include "pty_link.h"
#include "upload_buffer.h"
#include "wire_pacer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zarvox::sim {

// The module's serial link: command lines and prompts, value frames, ACK-paced
// blocks, wire timing and faults, on one poll()-driven thread. The module's content
// and the meaning of commands live in ModuleState and CommandInterpreter.
class SerialSide {
public:
  SerialSide(ModuleState& state, CommandInterpreter& interpreter, const SimOptions& options, const ActivityLog& log);
  ~SerialSide();
  SerialSide(const SerialSide&) = delete;
  SerialSide& operator=(const SerialSide&) = delete;

  bool open(QString* error);
  QString ttyPath() const { return link_.ttyPath(); }
  void start();
  // Finishes the thread and removes the link.
  void stop();

  // The cable was pulled (--lose-link-after): the thread has ended and the terminal is gone.
  bool lost() const { return lost_; }

  // Takes the words that follow "RCS=n"; set before start().
  void setZudiRizaReceiver(std::function<void(std::vector<std::uint8_t>)> receiver) { zudiRizaReceiver_ = std::move(receiver); }

  // Safe from any thread. Sent between exchanges, never inside a reply or block.
  void announceKnobTurn(const KnobTurn& turn);
  void announceRestart();

private:
  using Clock = std::chrono::steady_clock;
  struct ReceivedByte {
    std::uint8_t byte;
    Clock::time_point readAt;
  };
  enum class WaitResult { Readable, TimedOut, Stopping };

  void run();
  WaitResult waitForInput(Clock::time_point deadline);
  void readAvailable();
  std::uint8_t takeByte();
  void handleByte(std::uint8_t byte);
  void handleLine();
  void handleFrame();
  // With `spoilSum` the block's sum is sent wrong, so the program must reject it.
  void sendBlock(const std::vector<std::uint8_t>& data, bool spoilSum = false);
  bool awaitAck(Clock::time_point deadline);
  void receiveUpload();
  void receiveZudiRiza(std::size_t words);
  bool receiveUploadData(std::chrono::milliseconds timeout);
  void sendUploadAck();
  // The next received byte without taking it; nothing when none came in time.
  std::optional<std::uint8_t> peekByte(Clock::time_point deadline);
  std::optional<std::uint8_t> nextByte(std::chrono::milliseconds timeout);
  bool takeExpected(std::uint8_t expected, std::chrono::milliseconds timeout);
  void ignoreInputFor(std::chrono::milliseconds duration);
  // Closes the terminal as a pulled cable; the thread ends.
  void loseLink(const QString& why);
  void sendPending();
  // Answers wait (a while) for a program that reads slowly; news is dropped at once
  // when the terminal is full, as a cable with no one listening loses it.
  enum class WhenFull { Wait, Drop };
  bool send(const std::vector<std::uint8_t>& bytes, WhenFull whenFull = WhenFull::Wait);
  bool writeAll(const std::uint8_t* data, std::size_t size, WhenFull whenFull);
  void post(std::vector<std::uint8_t> bytes);
  void wake();

  ModuleState& state_;
  CommandInterpreter& interpreter_;
  const SimOptions& options_;
  const ActivityLog& log_;
  PtyLink link_;
  FaultInjector faults_;
  WirePacer pacer_;
  int wakeFd_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> lost_{false};

  std::mutex pendingMutex_;
  std::vector<std::vector<std::uint8_t>> pending_;

  // Owned by the I/O thread.
  std::deque<ReceivedByte> received_;
  std::string line_;
  bool lineOverflow_ = false;
  std::vector<std::uint8_t> frame_;
  bool inFrame_ = false;
  Clock::time_point frameDeadline_{};
  UploadBuffer upload_;
  std::function<void(std::vector<std::uint8_t>)> zudiRizaReceiver_;
};

}  // namespace zarvox::sim
