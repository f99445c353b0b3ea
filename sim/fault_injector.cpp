#include "fault_injector.h"

namespace zarvox::sim {

FaultInjector::FaultInjector(const FaultOptions& options) : options_(options), random_(options.seed) {}

bool FaultInjector::silent() const { return options_.silentAfter >= 0 && sent_ >= options_.silentAfter; }

std::optional<std::uint8_t> FaultInjector::onSend(std::uint8_t byte) {
  if (silent()) return std::nullopt;
  ++sent_;
  if (random_.chance(options_.dropRate)) return std::nullopt;
  if (random_.chance(options_.corruptRate)) {
    // A non-zero mask, so a corrupted byte always differs.
    byte ^= static_cast<std::uint8_t>(1 + random_.below(255));
  }
  return byte;
}

bool FaultInjector::nakReadRequest() {
  const bool first = readRequests_ < options_.nakFirst;
  ++readRequests_;
  return first || random_.chance(options_.nakRate);
}

bool FaultInjector::corruptReplyFrame() { return replyFrames_++ < options_.corruptFirstFrames; }

}  // namespace zarvox::sim
