#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace zarvox::sim {

// Whether the module can be heard at all, on every link together: --silent-after
// counts the bytes of all links, and a rebooting module says nothing anywhere.
// The same count pulls the cable (--unplug-after) and restarts the module
// (--reboot-after), so those faults land at a chosen point of an exchange.
class LinkSilence {
public:
  // Negative: never falls silent for good, never unplugged.
  explicit LinkSilence(std::int64_t silentAfter, std::int64_t unplugAfter = -1) : limit_(silentAfter), unplugAt_(unplugAfter) {}

  bool silent() const;
  // True once --unplug-after bytes have gone out: the links are to close for good.
  bool unplugged() const {
    const std::int64_t at = unplugAt_;
    return at >= 0 && sent_ >= at;
  }
  // Pulls the cable now: as --unplug-after at the bytes sent so far.
  void unplugNow() { unplugAt_ = sent_.load(); }
  // The next reply on any link gets one byte altered; true once for that reply.
  void corruptNextReply() { corruptReply_ = true; }
  bool takeReplyCorruption() { return corruptReply_.exchange(false); }
  // Books `count` bytes about to be sent. False when the module is silent or they do
  // not all fit; a run that does not fit silences the module for good, since a
  // SysEx message cut short is no message at all.
  bool take(std::int64_t count);
  void setRebooting(bool rebooting) { rebooting_ = rebooting; }
  // Runs `action` once, on the sending thread, when `count` bytes have gone out in
  // total. Set before any link starts.
  void whenSent(std::int64_t count, std::function<void()> action);
  std::int64_t sent() const { return sent_; }

private:
  bool takeCounted(std::int64_t count);

  const std::int64_t limit_;
  std::atomic<std::int64_t> unplugAt_;
  std::atomic<bool> corruptReply_{false};
  std::atomic<std::int64_t> sent_{0};
  std::atomic<bool> rebooting_{false};
  std::int64_t triggerAt_ = -1;
  std::function<void()> trigger_;
  std::atomic<bool> triggered_{false};
};

}  // namespace zarvox::sim
