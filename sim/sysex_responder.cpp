/*
 * Answers the module's SysEx requests for the simulator. answer checks the frame, splits it into a
 * command byte and data, and passes it to a handler chosen by command and data length. Handlers
 * that mirror serial commands run them through the shared CommandInterpreter, so both links agree
 * on results and refusals, while block reads and writes go to ModuleState directly. Upload chunks
 * gather in uploadBlock_ across calls and stay there until a 21 request writes them to flash, so
 * the chunks of a block must arrive before the write that stores them.
 */
#include "sysex_responder.h"

#include <algorithm>
#include <string>

namespace zarvox::sim {

namespace {

using sysex::Message;

// True when any reply line contains "ERR", which is how a serial command's failure is recognised
// on this side.
bool holdsError(const Reply& reply) {
  return std::any_of(reply.lines.begin(), reply.lines.end(),
                     [](const std::string& line) { return line.find("ERR") != std::string::npos; });
}

// Renders each byte as two upper-case hex digits separated by spaces, so {F0, 0, 20} gives "F0 00
// 20".
QString describe(const Message& message) {
  QString text;
  for (const auto byte : message) text += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0'));
  return text.trimmed().toUpper();
}

// Log text for the replies: "ignored" when there are none, the bytes themselves for a single
// message of at most 16 bytes, otherwise a count and the size of the first message.
QString summarize(const std::vector<Message>& replies) {
  if (replies.empty()) return QStringLiteral("ignored");
  if (replies.size() == 1 && replies.front().size() <= 16) return describe(replies.front());
  return QStringLiteral("%1 message(s), the first of %2 bytes").arg(replies.size()).arg(replies.front().size());
}

}  // namespace

SysExResponder::SysExResponder(ModuleState& state, CommandInterpreter& interpreter, const ActivityLog& log, int unreadableBlock)
    : state_(state), interpreter_(interpreter), log_(log), unreadableBlock_(unreadableBlock) {}

// Example: param 1001 and value 99 give data 07 69 00 63, since 1001 = 7 * 128 + 105, and so the
// frame F0 00 20 04 33 06 07 69 00 63 F7.
Message SysExResponder::valueEvent(const KnobTurn& turn) {
  Message data;
  sysex::append14(data, turn.param);
  sysex::append14(data, turn.value);
  return sysex::frame(sysex::kValueEvent, data);
}

std::vector<Message> SysExResponder::answer(const Message& request) {
  const std::size_t size = request.size();
  // The shortest request accepted is header, command and F7, seven bytes with no data; a request
  // without the exact header or a final F7 gets no reply at all.
  if (size < sysex::kDataAt + 1 || !std::equal(sysex::kHeader.begin(), sysex::kHeader.end(), request.begin()) ||
      request.back() != sysex::kEnd)
    return {};
  const std::uint8_t* data = request.data() + sysex::kDataAt;
  // Data runs from after the command byte up to the F7, so an 11-byte request F0 00 20 04 33 07 a
  // b c d F7 has dataSize 4.
  const std::size_t dataSize = size - sysex::kDataAt - 1;
  // Two 14-bit numbers: the layout of most requests.
  const bool twoNumbers = dataSize == 4;
  // Decoded once for the handlers that take two numbers; with any other size both stay 0 and those
  // handlers are skipped.
  const int first = twoNumbers ? sysex::read14(data) : 0;
  const int second = twoNumbers ? sysex::read14(data + 2) : 0;

  Replies replies;
  // A known command with the wrong data size falls through with no replies, exactly like an
  // unknown command.
  switch (request[sysex::kCommandAt]) {
    case sysex::kPing:
      if (dataSize == 0) replies = status(sysex::kStatusOk);
      break;
    case sysex::kCommandText:
      if (dataSize > 0) replies = commandText(data, dataSize);
      break;
    case sysex::kRequestText:
      if (dataSize == 2) replies = paramText(sysex::read14(data));
      break;
    case sysex::kSetValue:
      if (twoNumbers) replies = setValue(first, second);
      break;
    case sysex::kRequestGroup:
      if (twoNumbers) replies = valueGroup(first, second);
      break;
    case sysex::kRequestFlash:
      if (twoNumbers) replies = flashData(first, second);
      break;
    case sysex::kRequestEeprom:
      if (twoNumbers) replies = eepromData(first, second);
      break;
    case sysex::kUploadChunk:
      // An index byte, 37 packed bytes and a checksum byte: 39 data bytes.
      if (dataSize == 1 + sysex::kPackedChunkSize + 1) replies = uploadChunk(data);
      break;
    case sysex::kWriteBlock:
      if (twoNumbers) replies = writeBlock(first, second);
      break;
    default: break;
  }
  // The request text is cut to 120 characters, about the first 40 bytes, so a long request does
  // not flood the log.
  if (log_.verbose()) log_.activity(QStringLiteral("midi: %1 -> %2").arg(describe(request).left(120), summarize(replies)));
  return replies;
}

SysExResponder::Replies SysExResponder::status(std::uint8_t bits) { return {sysex::frame(sysex::kStatus, {&bits, 1})}; }

// A text without a 00 byte uses all of the data.
SysExResponder::Replies SysExResponder::commandText(const std::uint8_t* text, std::size_t size) {
  // The text ends at its 00 byte.
  const auto length = static_cast<std::size_t>(std::find(text, text + size, 0) - text);
  return executeForStatus(std::string(reinterpret_cast<const char*>(text), length));
}

SysExResponder::Replies SysExResponder::executeForStatus(const std::string& line) {
  return status(holdsError(interpreter_.execute(line)) ? sysex::kCmdErr : sysex::kStatusOk);
}

// Runs the serial query "n?"; its lines are joined with CR into one 18 reply, and a silent query
// gets no reply.
SysExResponder::Replies SysExResponder::paramText(int n) {
  const Reply reply = interpreter_.execute(std::to_string(n) + "?");
  if (reply.silent) return {};
  Message text;
  for (const auto& line : reply.lines) {
    if (!text.empty()) text.push_back('\r');
    // Only 7-bit bytes may travel; an owner name may hold others.
    for (const char c : line) {
      const auto byte = static_cast<std::uint8_t>(c);
      text.push_back(byte < 0x80 ? byte : '?');
    }
  }
  return {sysex::frame(sysex::kParamText, text)};
}

SysExResponder::Replies SysExResponder::setValue(int n, int value) {
  return executeForStatus(std::to_string(n) + "=" + std::to_string(value));
}

// A count of 0 gets nothing; otherwise values go out 64 per 0A message, each led by the number of
// its first value, so first 10 and count 150 give messages for 10, 74 and 138 holding 64, 64 and
// 22 values.
SysExResponder::Replies SysExResponder::valueGroup(int first, int count) {
  if (count == 0) return {};
  if (count > ModuleState::kParamCount) return status(sysex::kCmdErr);
  const std::vector<std::uint8_t> values = state_.params(first, count);
  Replies replies;
  for (int done = 0; done < count; done += kValuesPerGroup) {
    Message data;
    sysex::append14(data, first + done);
    for (int k = done; k < std::min(count, done + kValuesPerGroup); ++k)
      sysex::append14(data, values[static_cast<std::size_t>(k)]);
    replies.push_back(sysex::frame(sysex::kValueGroup, data));
  }
  return replies;
}

SysExResponder::Replies SysExResponder::flashData(int block, int count) {
  // The first `count` bytes of 4096-byte block b, as "8702=" b sends the first 512.
  // The MIDI form of "8702=", refused with it.
  if (count == 0 || count > kMaxBlockBytes || block >= ModuleState::kWriteBlockCount || interpreter_.refuses("8702"))
    return status(sysex::kCmdErr);
  // Logged even without verbose, then left unanswered, so the requester sees a lost reply rather
  // than an error status.
  if (block == unreadableBlock_) {
    log_.activity(QStringLiteral("read of block %1 left unanswered (fault)").arg(block));
    return {};
  }
  return {blockReply(sysex::kFlashData, block, state_.flashRead(block, static_cast<std::size_t>(count)))};
}

SysExResponder::Replies SysExResponder::eepromData(int image, int count) {
  // The MIDI form of "8701=", refused with it.
  if (image != 0 || count == 0 || count > static_cast<int>(ModuleState::kEepromSize) || interpreter_.refuses("8701"))
    return status(sysex::kCmdErr);
  // count is at most the EEPROM size here, so the resize only shortens the copy to the requested
  // length.
  std::vector<std::uint8_t> eeprom = state_.eeprom();
  eeprom.resize(static_cast<std::size_t>(count));
  return {blockReply(sysex::kEepromData, image, eeprom)};
}

Message SysExResponder::blockReply(std::uint8_t command, int tag, const std::vector<std::uint8_t>& data) {
  // Bytes 6 and 7 repeat the request's first number, so a reply names its block.
  Message body;
  sysex::append14(body, tag);
  sysex::append14(body, static_cast<int>(data.size()));
  const Message packed = sysex::packBlock(data);
  body.insert(body.end(), packed.begin(), packed.end());
  return sysex::frame(command, body);
}

SysExResponder::Replies SysExResponder::uploadChunk(const std::uint8_t* data) {
  const std::uint8_t index = data[0];
  const std::span<const std::uint8_t> packed(data + 1, sysex::kPackedChunkSize);
  const std::uint8_t checksum = data[1 + sysex::kPackedChunkSize];
  const auto chunk = sysex::unpackChunk(packed);
  // The chunk is copied only after both the unpacking and the checksum succeed, so a bad chunk
  // leaves the gathered block as it was.
  if (!chunk || sysex::chunkChecksum(packed) != checksum) return status(sysex::kCmdErr);
  // The index is 7-bit, so 128 chunks of 32 fill the block exactly.
  std::copy(chunk->begin(), chunk->end(), uploadBlock_.begin() + index * sysex::kChunkSize);
  return status(sysex::kStatusOk);
}

SysExResponder::Replies SysExResponder::writeBlock(int block, int count) {
  // Writes from the start of the gathered buffer to offset block * kWriteBlockSize; the buffer is
  // not cleared afterwards, so a repeated 21 writes the same bytes again.
  if (block >= ModuleState::kWriteBlockCount || count == 0 || count > kMaxBlockBytes) return status(sysex::kCmdErr);
  state_.writeFlash(static_cast<std::size_t>(block) * ModuleState::kWriteBlockSize, uploadBlock_.data(),
                    static_cast<std::size_t>(count));
  return status(sysex::kStatusOk);
}

}  // namespace zarvox::sim
