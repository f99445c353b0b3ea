#pragma once

#include "activity_log.h"
#include "command_interpreter.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zarvox::sim {

// The module's restart (RST=1 now, a firmware activation later): it answers the
// command that asked for it, leaves its links for a while and comes back. Each link
// adds what it does on the way down and up.
class ModuleReboot {
public:
  using Step = std::function<void()>;

  ModuleReboot(std::chrono::milliseconds downTime, const ActivityLog& log);
  ~ModuleReboot();
  ModuleReboot(const ModuleReboot&) = delete;
  ModuleReboot& operator=(const ModuleReboot&) = delete;

  // Before start(). Both lists run in the order added.
  void addLink(Step down, Step up);
  // RST=1 over any link.
  void addCommand(CommandInterpreter& interpreter);
  void start();
  // A reboot under way ends at once, without coming back up.
  void stop();

  // Safe from any thread; a request during a reboot is part of that reboot.
  void request();

private:
  void run();
  // False when stop() came first.
  bool waitFor(std::chrono::steady_clock::duration duration);

  const std::chrono::milliseconds downTime_;
  const ActivityLog& log_;
  std::vector<Step> downSteps_;
  std::vector<Step> upSteps_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool requested_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zarvox::sim
