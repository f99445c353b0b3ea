#pragma once

#include <atomic>
#include <cstdint>

namespace zarvox::sim {

// Whether the module can be heard at all, on every link together: --silent-after
// counts the bytes of all links, and a rebooting module says nothing anywhere.
class LinkSilence {
public:
  // Negative: never falls silent for good.
  explicit LinkSilence(std::int64_t silentAfter) : limit_(silentAfter) {}

  bool silent() const;
  // Books `count` bytes about to be sent. False when the module is silent or they do
  // not all fit; a run that does not fit silences the module for good, since a
  // SysEx message cut short is no message at all.
  bool take(std::int64_t count);
  void setRebooting(bool rebooting) { rebooting_ = rebooting; }

private:
  const std::int64_t limit_;
  std::atomic<std::int64_t> sent_{0};
  std::atomic<bool> rebooting_{false};
};

}  // namespace zarvox::sim
