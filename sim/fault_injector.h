#pragma once

#include "options.h"
#include "seeded_random.h"

#include <cstdint>
#include <optional>

namespace zarvox::sim {

// Decides, byte by byte and request by request, where a link misbehaves. One per
// link, so each transport keeps its own deterministic sequence.
class FaultInjector {
public:
  explicit FaultInjector(const FaultOptions& options);

  // The byte as it reaches the wire, or nothing when it is lost (dropped, or the
  // module has fallen silent). Counts towards --silent-after either way.
  std::optional<std::uint8_t> onSend(std::uint8_t byte);
  // True once --silent-after bytes have gone out: nothing more is sent or heard.
  bool silent() const;
  // Whether to refuse this valid read request with NAK.
  bool nakReadRequest();
  // Whether this reply frame gets a wrong checksum.
  bool corruptReplyFrame();

private:
  const FaultOptions options_;
  SeededRandom random_;
  std::int64_t sent_ = 0;
  int readRequests_ = 0;
  int replyFrames_ = 0;
};

}  // namespace zarvox::sim
