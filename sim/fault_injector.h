#pragma once

#include "link_silence.h"
#include "options.h"
#include "seeded_random.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace zarvox::sim {

// Decides, byte by byte and request by request, where a link misbehaves. One per
// link, so each transport keeps its own deterministic sequence; only the silence
// (--silent-after, reboots) is shared with the other links.
class FaultInjector {
public:
  explicit FaultInjector(const FaultOptions& options);

  // The byte as it reaches the wire, or nothing when it is lost (dropped, or the
  // module is silent). A dropped byte counts towards --silent-after.
  std::optional<std::uint8_t> onSend(std::uint8_t byte);
  // True once --silent-after bytes have gone out on any link, or while the module
  // reboots: nothing is sent or heard.
  bool silent() const;
  // Whether to refuse this valid read request with NAK.
  bool nakReadRequest();
  // Whether this reply frame gets a wrong checksum.
  bool corruptReplyFrame();

private:
  const FaultOptions options_;
  SeededRandom random_;
  std::shared_ptr<LinkSilence> silence_;
  int readRequests_ = 0;
  int replyFrames_ = 0;
};

}  // namespace zarvox::sim
