/*
 * Counts every byte the module sends on all links together and decides whether more may go. take()
 * books a run of bytes against the closer of the silence and unplug limits, and fires the whenSent
 * action once when the total reaches its count.
 */
#include "link_silence.h"

#include <algorithm>

namespace zarvox::sim {

bool LinkSilence::silent() const { return rebooting_ || (limit_ >= 0 && sent_ >= limit_) || unplugged(); }

void LinkSilence::whenSent(std::int64_t count, std::function<void()> action) {
  triggerAt_ = count;
  trigger_ = std::move(action);
}

bool LinkSilence::take(std::int64_t count) {
  const bool taken = takeCounted(count);
  // exchange() lets only the first take that reaches the count run the action, even if links race.
  if (taken && triggerAt_ >= 0 && sent_ >= triggerAt_ && !triggered_.exchange(true)) trigger_();
  return taken;
}

bool LinkSilence::takeCounted(std::int64_t count) {
  if (rebooting_) return false;
  // An unplugged cable ends at the same count as a silence would.
  std::int64_t limit = limit_;
  const std::int64_t unplugAt = unplugAt_;
  // Example: silence at 100 and unplug at 80 give a limit of 80, and a limit of -1 with unplug at
  // 80 also gives 80.
  if (unplugAt >= 0) limit = limit < 0 ? unplugAt : std::min(limit, unplugAt);
  if (limit < 0) {
    sent_ += count;
    return true;
  }
  std::int64_t sent = sent_;
  do {
    if (sent >= limit) return false;
    // A run that would cross the limit, such as 70 sent plus 20 against 80, pins the count at 80,
    // so silent() stays true from then on.
    if (sent + count > limit) {
      sent_ = limit;
      return false;
    }
  } while (!sent_.compare_exchange_weak(sent, sent + count));
  return true;
}

}  // namespace zarvox::sim
