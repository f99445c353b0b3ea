/*
 * Draws each link's faults from two seeded sequences, one for byte and reply faults and one for
 * upload faults. It counts read requests, reply frames, upload blocks and upload bytes, so the
 * first-N options hit exactly those. Silence is the shared LinkSilence from the options when one
 * is given, otherwise one made here.
 */
#include "fault_injector.h"

namespace zarvox::sim {

FaultInjector::FaultInjector(const FaultOptions& options)
    : options_(options),
      random_(options.seed),
      silence_(options.silence ? options.silence : std::make_shared<LinkSilence>(options.silentAfter)),
      uploadRandom_(options.seed ^ 0x55AA55AA55AAULL) {}

bool FaultInjector::silent() const { return silence_->silent(); }

std::optional<std::uint8_t> FaultInjector::onSend(std::uint8_t byte) {
  // take counts the byte before any drop, which is why a dropped byte still counts towards
  // silence.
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

bool FaultInjector::spoilReply(std::vector<std::uint8_t>& reply) {
  // A reply shorter than two bytes leaves the pending corruption untaken. The index stops before
  // the last byte, so that byte is never altered.
  if (reply.size() < 2 || !silence_->takeReplyCorruption()) return false;
  auto& byte = reply[random_.below(static_cast<std::uint32_t>(reply.size() - 1))];
  byte ^= static_cast<std::uint8_t>(1 + random_.below(255));
  return true;
}

bool FaultInjector::dropUploadAck() { return uploadRandom_.chance(options_.dropAckRate); }

std::optional<std::size_t> FaultInjector::corruptUploadAt(std::size_t blockSize) {
  if (uploadBlocks_++ >= options_.corruptFirstUploads) return std::nullopt;
  return uploadRandom_.below(static_cast<std::uint32_t>(blockSize));
}

std::uint8_t FaultInjector::corrupted(std::uint8_t byte) {
  return static_cast<std::uint8_t>(byte ^ (1 + uploadRandom_.below(255)));
}

FaultInjector::UploadFault FaultInjector::afterUploadByte() {
  ++uploadBytes_;
  // Equality makes each fault fire once, on exactly that byte; LoseLink wins when both counts
  // match.
  if (uploadBytes_ == options_.loseLinkAfter) return UploadFault::LoseLink;
  if (uploadBytes_ == options_.stallUploadAfter) return UploadFault::Stall;
  return UploadFault::None;
}

}  // namespace zarvox::sim
