/*
 * Runs restarts on a thread of their own. request() raises a flag; run() then waits 50 ms so the
 * answer goes out, runs each down step, waits the down time, clears the flag and runs each up
 * step. stop() cuts either wait short and ends the thread.
 */
#include "module_reboot.h"

namespace zarvox::sim {

namespace {
// The reply to the command that asked for the reboot goes out before the links drop.
constexpr std::chrono::milliseconds kReplyFirst{50};
}  // namespace

ModuleReboot::ModuleReboot(std::chrono::milliseconds downTime, const ActivityLog& log) : downTime_(downTime), log_(log) {}

ModuleReboot::~ModuleReboot() { stop(); }

void ModuleReboot::addLink(Step down, Step up) {
  downSteps_.push_back(std::move(down));
  upSteps_.push_back(std::move(up));
}

void ModuleReboot::addCommand(CommandInterpreter& interpreter) {
  // Only "1" is taken. The reboot is requested before the "1" reply is returned, and the first
  // wait in run() lets that reply out first.
  interpreter.addCommand("RST", {{}, [this](std::string_view argument) {
                                   if (argument != "1") return Reply::error("bad value");
                                   request();
                                   return Reply::line("1");
                                 }});
}

void ModuleReboot::start() {
  thread_ = std::thread([this] { run(); });
}

void ModuleReboot::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void ModuleReboot::request() {
  {
    std::lock_guard lock(mutex_);
    requested_ = true;
  }
  wake_.notify_one();
}

bool ModuleReboot::waitFor(std::chrono::steady_clock::duration duration) {
  std::unique_lock lock(mutex_);
  // The predicate is true on stop, so the negation gives true only when the whole duration passed.
  return !wake_.wait_for(lock, duration, [this] { return stopping_; });
}

void ModuleReboot::run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || requested_; });
      if (stopping_) return;
    }
    if (!waitFor(kReplyFirst)) return;
    log_.activity(QStringLiteral("rebooting for %1 ms").arg(downTime_.count()));
    for (const auto& step : downSteps_) step();
    if (!waitFor(downTime_)) return;
    {
      // Cleared only after the down time, so a request that arrives while the links are down joins
      // this reboot instead of starting another.
      std::lock_guard lock(mutex_);
      requested_ = false;
    }
    for (const auto& step : upSteps_) step();
    log_.activity(QStringLiteral("back from the reboot"));
  }
}

}  // namespace zarvox::sim
