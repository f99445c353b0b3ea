#include "link_silence.h"

namespace zarvox::sim {

bool LinkSilence::silent() const { return rebooting_ || (limit_ >= 0 && sent_ >= limit_); }

bool LinkSilence::take(std::int64_t count) {
  if (rebooting_) return false;
  if (limit_ < 0) {
    sent_ += count;
    return true;
  }
  std::int64_t sent = sent_;
  do {
    if (sent >= limit_) return false;
    if (sent + count > limit_) {
      sent_ = limit_;
      return false;
    }
  } while (!sent_.compare_exchange_weak(sent, sent + count));
  return true;
}

}  // namespace zarvox::sim
