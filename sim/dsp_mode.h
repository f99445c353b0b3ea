#pragma once

#include <atomic>
#include <chrono>
#include <mutex>

namespace zarvox::sim {

// The DSP's USB mode. "UPD9=1" puts it into DFU mode, in which the module's MIDI ports are
// gone; "UPD9=0", a reboot or (with --dsp-update-ms) the updater's end bring it back.
// Commands only ask; the main loop's tick carries it out, so that the command's answer
// still goes out on the ports before they go.
class DspMode {
public:
  using Clock = std::chrono::steady_clock;
  // Negative: the DSP stays in DFU mode until told otherwise.
  explicit DspMode(int returnAfterMs) : returnAfterMs_(returnAfterMs) {}

  void requestDfu();
  void requestMidi();
  // What the links must do now; each answer is given once.
  enum class Step { None, ClosePorts, OpenPorts };
  Step due(Clock::time_point now);
  // A reboot brings the ports back by itself.
  void rebooted();

private:
  static constexpr std::chrono::milliseconds kAnswerFirst{50};
  const int returnAfterMs_;
  std::mutex mutex_;
  bool inDfu_ = false;
  bool portsClosed_ = false;
  Clock::time_point closeAt_{};
  Clock::time_point openAt_ = Clock::time_point::max();
};

}  // namespace zarvox::sim
