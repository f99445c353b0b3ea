/*
 * Runs the module's serial link on its own thread. Bytes read from the pseudo-terminal master
 * queue in received_ and are taken one at a time as CR-ended text lines, ESC-started value frames,
 * or the raw bytes after RCB=1 and RCS=n. Lines go to the command interpreter or the upload
 * buffer, and each reply passes through the fault injector and the wire pacer. Other threads hand
 * news to post(), which queues it under a mutex and signals an eventfd; the thread sends it only
 * when no received byte waits. open() precedes start(), and stop() joins before closing the link.
 */
#include "serial_side.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zarvox::sim {

namespace {

constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kPrompt = '>';
// Command byte of a read request from the program and of the module's answer to it; the request
// itself carries no values.
constexpr std::uint8_t kReadValues = 0x02;
// Command byte of the frame the module sends unasked when a knob turns.
constexpr std::uint8_t kValuesChanged = 0x04;
constexpr std::uint8_t kBlockStart[] = {0x55, 0xAA, 0x02};
// An upload block opens with these, then its sum low byte first.
constexpr std::uint8_t kUploadSync = 0x55;
constexpr std::uint8_t kUploadKind = 0xAA;
constexpr std::size_t kAckEvery = 128;
// Longer lines are still consumed up to their CR but are answered with an error.
constexpr std::size_t kMaxLineLength = 256;
// The module's buffer for a temporary ZudiRiza holds 4096 32-bit words.
constexpr std::uint32_t kMaxZudiRizaWords = 4096;
// ESC, command, first parameter low and high byte, and count; values and a checksum byte follow.
constexpr std::size_t kFrameHeaderSize = 5;
// A frame the program stopped sending half way is given up after this long.
constexpr std::chrono::milliseconds kFrameTimeout{1000};
// How long output may wait for a program that does not read before it is dropped.
constexpr int kWriteStallMs = 1000;
constexpr int kStopCheckMs = 50;

// Sum of all bytes modulo 256; for example, 0xFF plus 0x02 gives 0x01.
std::uint8_t sum8(const std::vector<std::uint8_t>& bytes) {
  unsigned sum = 0;
  for (const auto byte : bytes) sum += byte;
  return static_cast<std::uint8_t>(sum);
}

// Builds ESC, command, first parameter low byte first, count, the values, then sum8 over
// everything before it. Example: knob #300 set to 5 gives 1B 04 2C 01 01 05 52.
std::vector<std::uint8_t> valueFrame(std::uint8_t command, int first, const std::vector<std::uint8_t>& values) {
  std::vector<std::uint8_t> frame;
  frame.reserve(6 + values.size());
  frame = {kEsc, command, static_cast<std::uint8_t>(first & 0xFF), static_cast<std::uint8_t>((first >> 8) & 0xFF),
           static_cast<std::uint8_t>(values.size())};  // 256 goes out as 0
  frame.insert(frame.end(), values.begin(), values.end());
  frame.push_back(sum8(frame));
  return frame;
}

QString describe(const std::vector<std::uint8_t>& bytes) {
  return describeBytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

// The pacer takes its rate from options.baud, and the upload buffer is built on the same module
// state the interpreter serves.
SerialSide::SerialSide(ModuleState& state, CommandInterpreter& interpreter, const SimOptions& options, const ActivityLog& log)
    : state_(state),
      interpreter_(interpreter),
      options_(options),
      log_(log),
      faults_(options.faults),
      pacer_(options.baud),
      upload_(state) {}

SerialSide::~SerialSide() { stop(); }

// The eventfd is made first so wake() works from then on; when the link fails to open, it stays
// open until stop().
bool SerialSide::open(QString* error) {
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    *error = QStringLiteral("eventfd failed");
    return false;
  }
  return link_.open(options_.serialLink, options_.baud, error);
}

void SerialSide::start() {
  thread_ = std::thread([this] { run(); });
}

// stopping_ is set before the wake-up so the woken thread sees it, and the link closes only after
// the join, so the thread never uses a closed descriptor. A second call, as from the destructor,
// is harmless.
void SerialSide::stop() {
  stopping_ = true;
  if (thread_.joinable()) {
    wake();
    thread_.join();
  }
  link_.close();
  if (wakeFd_ >= 0) ::close(wakeFd_);
  wakeFd_ = -1;
}

void SerialSide::announceKnobTurn(const KnobTurn& turn) {
  log_.activity(QStringLiteral("knob: #%1 = %2").arg(turn.param).arg(turn.value));
  // A one-value frame, queued like any other news.
  post(valueFrame(kValuesChanged, turn.param, {turn.value}));
}

void SerialSide::announceRestart() {
  const std::string text = "Zarvox.5 ready\r\n>";
  post({text.begin(), text.end()});
}

// Callable from any thread; the bytes go out from the serial thread at its next idle point.
void SerialSide::post(std::vector<std::uint8_t> bytes) {
  {
    std::lock_guard lock(pendingMutex_);
    pending_.push_back(std::move(bytes));
  }
  wake();
}

void SerialSide::wake() {
  if (wakeFd_ < 0) return;
  // Adds one to the eventfd counter, which makes its poll entry readable.
  const std::uint64_t one = 1;
  // Can only fail when the counter is already non-zero, and then the thread wakes anyway.
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

// Runs until stopping_ is set by stop(), a poll failure or a lost link.
void SerialSide::run() {
  while (!stopping_) {
    if (!received_.empty()) {
      handleByte(takeByte());
      continue;
    }
    // No received byte awaits handling: between exchanges, a safe point for news.
    sendPending();
    // A frame in progress bounds the wait by its deadline; otherwise only input or a wake-up ends
    // the wait.
    const auto deadline = inFrame_ ? frameDeadline_ : Clock::time_point::max();
    // A wake-up also ends the wait, so the frame is dropped only on a real timeout past its
    // deadline.
    if (waitForInput(deadline) == WaitResult::TimedOut && inFrame_ && Clock::now() >= frameDeadline_) {
      log_.activity(QStringLiteral("incomplete frame dropped: %1").arg(describe(frame_)));
      inFrame_ = false;
      frame_.clear();
    }
  }
}

SerialSide::WaitResult SerialSide::waitForInput(Clock::time_point deadline) {
  for (;;) {
    if (stopping_) return WaitResult::Stopping;
    int timeoutMs = -1;
    if (deadline != Clock::time_point::max()) {
      // Rounding up keeps poll from returning just before the deadline and then spinning with a
      // zero timeout.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return WaitResult::TimedOut;
      timeoutMs = static_cast<int>(left.count());
    }
    pollfd fds[2] = {{link_.masterFd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeoutMs);
    if (ready < 0 && errno != EINTR) {
      log_.warning(QStringLiteral("poll failed (errno %1); the serial side stops").arg(errno));
      stopping_ = true;
      return WaitResult::Stopping;
    }
    // A wake-up is reported before link input is read; reading the eventfd clears its counter.
    if (fds[1].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] const auto drained = ::read(wakeFd_, &count, sizeof count);
      return WaitResult::Readable;  // the caller looks at what woke it
    }
    if (fds[0].revents & POLLIN) {
      readAvailable();
      // When silence discarded everything read, the queue is still empty and the loop waits again.
      if (!received_.empty()) return WaitResult::Readable;
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      // Should not happen while the terminal side is held open; avoid spinning.
      ::usleep(10000);
    }
  }
}

// Drains the non-blocking master until read returns nothing more, stamping each byte with the
// moment it was read.
void SerialSide::readAvailable() {
  std::uint8_t buffer[4096];
  for (;;) {
    const ssize_t got = ::read(link_.masterFd(), buffer, sizeof buffer);
    if (got <= 0) return;
    const auto now = Clock::now();
    if (faults_.silent()) continue;  // a silent module hears nothing either
    for (ssize_t i = 0; i < got; ++i) received_.push_back({buffer[i], now});
  }
}

std::uint8_t SerialSide::takeByte() {
  const ReceivedByte next = received_.front();
  received_.pop_front();
  // The pacer is given the byte's read time before the byte is handed on.
  pacer_.awaitReceived(next.readAt);
  return next.byte;
}

void SerialSide::handleByte(std::uint8_t byte) {
  if (inFrame_) {
    frame_.push_back(byte);
    if (frame_.size() < kFrameHeaderSize) return;
    // A count byte of 0 stands for 256 values.
    const std::size_t count = frame_[4] == 0 ? 256 : frame_[4];
    // A read request is the header plus its checksum, 6 bytes; any other frame also carries count
    // values, so count 3 gives 9 bytes.
    const std::size_t size = kFrameHeaderSize + (frame_[1] == kReadValues ? 0 : count) + 1;
    if (frame_.size() == size) {
      inFrame_ = false;
      handleFrame();
      frame_.clear();
    }
    return;
  }
  if (byte == kEsc) {
    // The program never puts ESC in text, so it always starts a frame.
    inFrame_ = true;
    frame_.assign(1, byte);
    frameDeadline_ = Clock::now() + kFrameTimeout;
    return;
  }
  if (byte == kCr) {
    handleLine();
    return;
  }
  // Other control bytes, such as the LF after a CR, are dropped.
  if (byte < 32) return;
  if (line_.size() < kMaxLineLength)
    line_.push_back(static_cast<char>(byte));
  else
    lineOverflow_ = true;
}

void SerialSide::handleLine() {
  // Moving out and then clearing leaves line_ in a known empty state for the next line.
  const std::string line = std::move(line_);
  line_.clear();
  // An over-long line bypasses every command, even RCB and RCS, and gets the error reply.
  const bool overflow = std::exchange(lineOverflow_, false);
  // Uploads are this link's own: its receive buffer is not the MIDI side's.
  const auto setting = overflow ? std::nullopt : CommandInterpreter::splitSetting(line);
  if (setting && setting->name == "RCB" && setting->argument == "1") {
    log_.activity(QStringLiteral("'%1' -> receiving an upload block").arg(QString::fromStdString(line)));
    receiveUpload();
    return;
  }
  // "RCS=n": n words of a temporary ZudiRiza follow as raw bytes, without an answer first.
  if (setting && setting->name == "RCS") {
    const auto words = CommandInterpreter::parseDecimal(setting->argument, kMaxZudiRizaWords);
    // RCS=0 or a count parseDecimal does not accept falls through to the interpreter instead.
    if (words && *words > 0) {
      log_.activity(QStringLiteral("'%1' -> receiving %2 words").arg(QString::fromStdString(line)).arg(*words));
      receiveZudiRiza(*words);
      return;
    }
  }
  Reply reply;
  if (overflow)
    reply = Reply::error("line too long");
  else if (setting && setting->name == "RCB")
    reply = Reply::error("bad value");
  else if (setting && setting->name == "WFB")
    reply = upload_.store(setting->argument);
  else
    reply = interpreter_.execute(line);
  if (reply.silent) {
    log_.activity(QStringLiteral("'%1' -> no answer (fault)").arg(QString::fromStdString(line)));
    return;
  }
  if (reply.block) {
    // The sum is spoilt only for 8702=n where n parses within the write blocks and equals
    // failReadBlock.
    const bool failRead = setting && setting->name == "8702" && options_.faults.failReadBlock >= 0 &&
                          CommandInterpreter::parseDecimal(setting->argument, ModuleState::kWriteBlockCount - 1) ==
                              static_cast<std::uint32_t>(options_.faults.failReadBlock);
    log_.activity(QStringLiteral("'%1' -> block of %2 bytes%3")
                      .arg(QString::fromStdString(line))
                      .arg(reply.block->size())
                      .arg(failRead ? QStringLiteral(", its sum spoilt (fault)") : QString()));
    sendBlock(*reply.block, failRead);
    return;
  }
  std::vector<std::uint8_t> out;
  // Each reply line ends in CR LF, and the whole reply ends in one prompt; an empty reply is just
  // '>'.
  for (const auto& text : reply.lines) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back('\r');
    out.push_back('\n');
  }
  out.push_back(kPrompt);
  // The fault injector may alter out before it is logged and sent.
  const bool spoilt = faults_.spoilReply(out);
  log_.activity(QStringLiteral("'%1' -> %2%3")
                    .arg(QString::fromStdString(line), describe(out), spoilt ? QStringLiteral(" (spoilt: fault)") : QString()));
  send(out);
}

void SerialSide::handleFrame() {
  const std::uint8_t checksum = frame_.back();
  frame_.pop_back();
  // The checksum covers every byte before it, ESC included.
  if (sum8(frame_) != checksum) {
    log_.activity(QStringLiteral("frame with bad checksum: %1 (sum %2)").arg(describe(frame_)).arg(checksum));
    send({kNak});
    return;
  }
  if (frame_[1] != kReadValues) {
    log_.activity(QStringLiteral("frame command %1 not served: NAK").arg(frame_[1]));
    send({kNak});
    return;
  }
  if (faults_.nakReadRequest()) {
    log_.activity(QStringLiteral("read request refused with NAK (fault)"));
    send({kNak});
    return;
  }
  // First parameter low byte first; a count byte of 0 asks for 256 values.
  const int first = frame_[2] | (frame_[3] << 8);
  const int count = frame_[4] == 0 ? 256 : frame_[4];
  // The ACK and the answer frame go out in one send.
  std::vector<std::uint8_t> out{kAck};
  const auto reply = valueFrame(kReadValues, first, state_.params(first, count));
  out.insert(out.end(), reply.begin(), reply.end());
  if (faults_.corruptReplyFrame()) {
    // Adding one to the last byte, the checksum, leaves it off by one.
    out.back() = static_cast<std::uint8_t>(out.back() + 1);
    log_.activity(QStringLiteral("reply frame checksum spoilt (fault)"));
  }
  log_.activity(QStringLiteral("read #%1 x%2").arg(first).arg(count));
  send(out);
}

void SerialSide::sendBlock(const std::vector<std::uint8_t>& data, bool spoilSum) {
  // The program ACKs after storing each byte whose index is a multiple of 128; only
  // then does the next stretch go out, the last one followed by the sum and trailer.
  unsigned sum = spoilSum ? 1u : 0u;
  // The sum counts every data byte; starting it at 1 for a failing read leaves it off by one.
  for (const auto byte : data) sum += byte;
  std::vector<std::uint8_t> out(std::begin(kBlockStart), std::end(kBlockStart));
  // The header goes out together with data[0], so data must not be empty.
  out.push_back(data[0]);
  if (!send(out)) return;
  for (std::size_t acked = 0; acked < data.size(); acked += kAckEvery) {
    if (!awaitAck(Clock::now() + std::chrono::milliseconds(options_.ackTimeoutMs))) {
      if (!stopping_) log_.warning(QStringLiteral("block of %1 bytes aborted: no ACK after byte %2").arg(data.size()).arg(acked));
      return;
    }
    // Example with 4096 bytes: after the ACK for byte 0, bytes 1 to 128 go; after the ACK for byte
    // 3968, bytes 3969 to 4095 plus the sum, 32 ACKs in all.
    const std::size_t end = std::min(acked + kAckEvery, data.size() - 1);
    out.assign(data.begin() + static_cast<std::ptrdiff_t>(acked + 1), data.begin() + static_cast<std::ptrdiff_t>(end + 1));
    if (end == data.size() - 1) {
      // The sum goes high byte first, whereas an upload's sum arrives low byte first.
      out.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xFF));
      out.push_back(static_cast<std::uint8_t>(sum & 0xFF));
      out.push_back(kCr);
      // The block ends here whether or not this write succeeds.
      send(out);
      return;
    }
    if (!send(out)) return;
  }
}

bool SerialSide::awaitAck(Clock::time_point deadline) {
  for (;;) {
    // A module fallen silent neither hears the ACK nor waits for it.
    if (faults_.silent()) return false;
    if (!received_.empty()) {
      // Anything but ACK means the program has moved on; it is then read as a command.
      if (received_.front().byte != kAck) return false;
      takeByte();
      return true;
    }
    const WaitResult result = waitForInput(deadline);
    // A wake-up counts as readable and the loop looks again; a timeout or a stop ends the wait
    // with false.
    if (result != WaitResult::Readable) return false;
  }
}

void SerialSide::receiveUpload() {
  // The buffer is overwritten from here on, whatever becomes of this block.
  upload_.abandon();
  // This first ACK answers RCB=1 itself.
  sendUploadAck();
  const std::chrono::milliseconds timeout(options_.receiveTimeoutMs);
  // Anything but 55 AA means the program has moved on (a repeated RCB=1 after a lost
  // ACK, say): that byte is read as command input.
  if (!takeExpected(kUploadSync, timeout) || !takeExpected(kUploadKind, timeout)) {
    log_.activity(QStringLiteral("upload block abandoned: no 55 AA"));
    return;
  }
  const auto low = nextByte(timeout);
  const auto high = low ? nextByte(timeout) : std::nullopt;
  if (!high) {
    log_.activity(QStringLiteral("upload block abandoned: its sum did not come"));
    return;
  }
  // The sum arrives low byte first: bytes 34 12 give 0x1234.
  upload_.begin(static_cast<std::uint16_t>(*low | (*high << 8)));
  if (!receiveUploadData(timeout)) return;
  if (upload_.finish()) {
    log_.activity(QStringLiteral("upload block received, sum %1").arg(upload_.receivedSum()));
    send({kPrompt});
    return;
  }
  // No prompt: the program takes the block as refused and sends it again.
  log_.activity(QStringLiteral("upload block refused: sum %1").arg(upload_.receivedSum()));
  const std::string text = "ERR checksum\r\n";
  send({text.begin(), text.end()});
}

bool SerialSide::receiveUploadData(std::chrono::milliseconds timeout) {
  // At most one index per block is chosen for alteration, before any data arrives.
  const auto corruptAt = faults_.corruptUploadAt(UploadBuffer::kSize);
  for (std::size_t index = 0; index < UploadBuffer::kSize; ++index) {
    auto byte = nextByte(timeout);
    if (!byte) {
      log_.activity(QStringLiteral("upload block abandoned after %1 bytes").arg(index));
      return false;
    }
    if (corruptAt == index) {
      byte = faults_.corrupted(*byte);
      log_.activity(QStringLiteral("upload byte %1 altered (fault)").arg(index));
    }
    upload_.put(index, *byte);
    switch (faults_.afterUploadByte()) {
      case FaultInjector::UploadFault::LoseLink:
        loseLink(QStringLiteral("serial link closed in the middle of an upload block (fault)"));
        return false;
      case FaultInjector::UploadFault::Stall:
        log_.activity(QStringLiteral("upload stalls after byte %1 (fault)").arg(index));
        // Input arriving during the stall is thrown away, not kept for later.
        ignoreInputFor(std::chrono::milliseconds(options_.faults.stallUploadMs));
        break;
      case FaultInjector::UploadFault::None: break;
    }
    // The program waits for an ACK right after the first byte of every 128.
    if (index % kAckEvery == 0) sendUploadAck();
  }
  // All kSize bytes arrived; checking the sum is left to finish().
  return true;
}

void SerialSide::receiveZudiRiza(std::size_t words) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(words * 4);
  const std::chrono::milliseconds timeout(options_.receiveTimeoutMs);
  // Each byte gets its own timeout, so a slow but steady sender is not cut off; 4096 words take
  // 16384 bytes.
  while (bytes.size() < words * 4) {
    const auto byte = nextByte(timeout);
    if (!byte) {
      log_.activity(QStringLiteral("ZudiRiza abandoned after %1 of %2 bytes").arg(bytes.size()).arg(words * 4));
      const std::string text = "ERR incomplete\r\n>";
      send({text.begin(), text.end()});
      return;
    }
    bytes.push_back(*byte);
  }
  // Without a receiver the bytes are discarded, yet the prompt still goes out.
  if (zudiRizaReceiver_) zudiRizaReceiver_(std::move(bytes));
  send({kPrompt});
}

void SerialSide::sendUploadAck() {
  if (faults_.dropUploadAck())
    log_.activity(QStringLiteral("upload ACK withheld (fault)"));
  else
    send({kAck});
}

// Waits for a byte without taking it; returns nothing on silence, stop or the deadline, while a
// wake-up just loops.
std::optional<std::uint8_t> SerialSide::peekByte(Clock::time_point deadline) {
  for (;;) {
    if (faults_.silent() || stopping_) return std::nullopt;
    if (!received_.empty()) return received_.front().byte;
    if (waitForInput(deadline) == WaitResult::TimedOut) return std::nullopt;
  }
}

std::optional<std::uint8_t> SerialSide::nextByte(std::chrono::milliseconds timeout) {
  if (!peekByte(Clock::now() + timeout)) return std::nullopt;
  return takeByte();
}

bool SerialSide::takeExpected(std::uint8_t expected, std::chrono::milliseconds timeout) {
  // An empty result never equals the expected byte, and a wrong byte stays queued for command
  // handling.
  if (peekByte(Clock::now() + timeout) != expected) return false;
  takeByte();
  return true;
}

void SerialSide::ignoreInputFor(std::chrono::milliseconds duration) {
  const auto until = Clock::now() + duration;
  // Bytes already queued and any read before the deadline are discarded; wake-ups keep the loop
  // going.
  received_.clear();
  while (!stopping_ && waitForInput(until) != WaitResult::TimedOut) received_.clear();
}

// Closing the link and setting stopping_ end run(); lost_ records that the link was lost.
void SerialSide::loseLink(const QString& why) {
  log_.warning(why);
  link_.close();
  lost_ = true;
  stopping_ = true;
}

void SerialSide::sendPending() {
  std::vector<std::vector<std::uint8_t>> pending;
  {
    std::lock_guard lock(pendingMutex_);
    // Swapping under the lock and sending outside it keeps post() callers from waiting on a slow
    // write.
    pending.swap(pending_);
  }
  for (const auto& bytes : pending) {
    log_.activity(QStringLiteral("unsolicited: %1").arg(describe(bytes)));
    // News that finds the terminal full is dropped rather than waited for.
    send(bytes, WhenFull::Drop);
  }
}

bool SerialSide::send(const std::vector<std::uint8_t>& bytes, WhenFull whenFull) {
  // A silent module reports success, so callers go on as if the bytes were written.
  if (faults_.silent()) return true;
  const WirePacer::Run run = pacer_.startSend(bytes.size());
  std::vector<std::uint8_t> wire;
  std::size_t next = 0;
  while (next < bytes.size()) {
    if (stopping_) return false;
    // Sleep until the next byte is due, then hand over every byte due by now at once.
    std::size_t end = bytes.size();
    // Unpaced, the whole buffer goes to writeAll in one batch.
    if (pacer_.paced()) {
      WirePacer::sleepUntil(run.due(next));
      const auto now = Clock::now();
      end = next + 1;
      while (end < bytes.size() && run.due(end) <= now) ++end;
    }
    wire.clear();
    for (; next < end; ++next)
      if (const auto byte = faults_.onSend(bytes[next])) wire.push_back(*byte);
    if (!writeAll(wire.data(), wire.size(), whenFull)) return false;
    // Checked after every batch written, so the link closes right after the configured byte count
    // is passed.
    if (faults_.unplugged()) {
      loseLink(QStringLiteral("serial link closed after the byte count of --unplug-after (fault)"));
      return false;
    }
  }
  return true;
}

bool SerialSide::writeAll(const std::uint8_t* data, std::size_t size, WhenFull whenFull) {
  while (size > 0) {
    const ssize_t written = ::write(link_.masterFd(), data, size);
    if (written > 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) {
      log_.warning(QStringLiteral("write to the terminal failed (errno %1)").arg(errno));
      return false;
    }
    // Reached on EAGAIN or a zero-byte write: the terminal's buffer is full.
    if (whenFull == WhenFull::Drop) {
      log_.activity(QStringLiteral("terminal full: %1 bytes of news dropped").arg(size));
      return false;
    }
    // The program is not reading and the terminal's buffer is full. Short slices
    // keep a stop request from waiting out the whole stall.
    int waitedMs = 0;
    pollfd writable{link_.masterFd(), POLLOUT, 0};
    while (::poll(&writable, 1, kStopCheckMs) == 0 && !stopping_ && waitedMs < kWriteStallMs) waitedMs += kStopCheckMs;
    // A writable poll result or a poll error leaves the loop, and the write is tried again.
    if (stopping_) return false;
    if (waitedMs >= kWriteStallMs) {
      log_.warning(QStringLiteral("program is not reading: %1 bytes dropped").arg(size));
      return false;
    }
  }
  return true;
}

}  // namespace zarvox::sim
