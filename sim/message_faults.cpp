/*
 * Filters each outgoing SysEx message. The byte budget of the shared LinkSilence comes first, then
 * the forced and random drops, then an optional change to one data byte.
 */
#include "message_faults.h"

namespace zarvox::sim {

MessageFaults::MessageFaults(const FaultOptions& options)
    : options_(options),
      random_(options.seed),
      silence_(options.silence ? options.silence : std::make_shared<LinkSilence>(options.silentAfter)) {}

bool MessageFaults::pass(sysex::Message& message, bool isReply) {
  if (!silence_->take(static_cast<std::int64_t>(message.size()))) return false;
  // replies_ counts only replies and is read before its increment, so with dropFirstReplies 2 the
  // replies counted 0 and 1 are lost.
  const bool droppedFirst = isReply && replies_++ < options_.dropFirstReplies;
  if (droppedFirst || random_.chance(options_.dropRate)) return false;
  const std::size_t dataBytes = message.size() - sysex::kDataAt - 1;
  const bool spoilt = isReply && silence_->takeReplyCorruption();
  if (dataBytes > 0 && (spoilt || random_.chance(options_.corruptRate))) {
    auto& byte = message[sysex::kDataAt + random_.below(static_cast<std::uint32_t>(dataBytes))];
    // A non-zero 7-bit mask: the byte differs and is still a data byte.
    byte ^= static_cast<std::uint8_t>(1 + random_.below(127));
  }
  return true;
}

}  // namespace zarvox::sim
