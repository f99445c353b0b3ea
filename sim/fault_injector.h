#pragma once

#include "link_silence.h"
#include "options.h"
#include "seeded_random.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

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
  // True once --unplug-after bytes have gone out: the link is to close for good.
  bool unplugged() const { return silence_->unplugged(); }
  // Whether to refuse this valid read request with NAK.
  bool nakReadRequest();
  // Whether this reply frame gets a wrong checksum.
  bool corruptReplyFrame();
  // Alters one byte of a text reply's lines (not the prompt after them) when a fault asked
  // for the next reply to arrive spoilt; true then.
  bool spoilReply(std::vector<std::uint8_t>& reply);

  // Whether to withhold this upload ACK.
  bool dropUploadAck();
  // The index of the byte to alter in the upload block that starts now, if any.
  std::optional<std::size_t> corruptUploadAt(std::size_t blockSize);
  // The byte that replaces `byte` there: always a different one.
  std::uint8_t corrupted(std::uint8_t byte);
  enum class UploadFault { None, Stall, LoseLink };
  // Called once for every upload data byte received, in order.
  UploadFault afterUploadByte();

private:
  const FaultOptions options_;
  SeededRandom random_;
  std::shared_ptr<LinkSilence> silence_;
  int readRequests_ = 0;
  int replyFrames_ = 0;
  // Upload faults draw from a sequence of their own, so adding one leaves the
  // byte faults of a given seed where they were.
  SeededRandom uploadRandom_;
  int uploadBlocks_ = 0;
  std::int64_t uploadBytes_ = 0;
};

}  // namespace zarvox::sim
