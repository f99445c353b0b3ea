#include "fault_injector.h"

namespace zarvox::sim {

FaultInjector::FaultInjector(const FaultOptions& options)
    : options_(options),
      random_(options.seed),
      silence_(options.silence ? options.silence : std::make_shared<LinkSilence>(options.silentAfter)) {}

bool FaultInjector::silent() const { return silence_->silent(); }

std::optional<std::uint8_t> FaultInjector::onSend(std::uint8_t byte) {
  if (!silence_->take(1)) return std::nullopt;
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
