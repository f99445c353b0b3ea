#include "link/sysex/sysex_messages.h"

#include "link/base/link_state.h"
#include "link/base/log.h"
#include "link/base/ui_dispatch.h"
#include "link/base/wait.h"
#include "link/midi/midi_jack_call.h"
#include "link/midi/midi_port_checks.h"
#include "link/midi/midi_ports.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>

namespace zarvox {

std::array<uint8_t, kUploadBufferSize>& UploadBuffer() {
  static auto* buffer = new std::array<uint8_t, kUploadBufferSize>{};
  return *buffer;
}

std::recursive_mutex& SendLock() {
  static std::recursive_mutex m;
  return m;
}
std::recursive_mutex& ParseLock() {
  static std::recursive_mutex m;
  return m;
}
std::recursive_mutex& WaitLock() {
  static std::recursive_mutex m;
  return m;
}

namespace {

const QString kHeader = QStringLiteral("F0 00 20 04 33 ");
const QString kEnd = QStringLiteral(" F7");

// An upload sends thousands of these messages: the text is built without formatting calls.
void appendHex(QString& text, int b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const QChar pair[2] = {QLatin1Char(kDigits[(b >> 4) & 0xF]), QLatin1Char(kDigits[b & 0xF])};
  text.append(pair, 2);
}

QString hexByte(int b) {
  QString text;
  appendHex(text, b);
  return text;
}

QString message(const QString& body) { return kHeader + body + kEnd; }

QString withEncodedNumbers(const char* command, std::initializer_list<int> numbers) {
  QString body = QString::fromLatin1(command);
  for (int n : numbers) body += u' ' + Encode14(n);
  return message(body);
}

// The status bits that name a fault; bit 6 is never listed.
constexpr const char* kStatusNames[7] = {" CmdErr",  " SDcardErr", " NotFinalized", " FlashErr",
                                         " ConfErr", " UpdateErr", " Timeout"};

void logStatus(uint8_t statusByte) {
  const int s = statusByte & 0x7F;
  const int number = s & 0x39;
  if (number == 0) return;
  QString line = QStringLiteral("# Status (SysEx): <%1> [").arg(number);
  for (int bit = 0; bit <= 5; ++bit)
    if (s & (1 << bit)) line += QLatin1String(kStatusNames[bit]);
  LogLine(line + QStringLiteral(" ]"));
}

int number14(const QByteArray& m, int at) { return uint8_t(m[at]) * 128 + (uint8_t(m[at + 1]) & 0x7F); }

void unpackBlock(const QByteArray& m, int end) {
  if (end < 10) return;
  const int count = number14(m, 8);
  auto& buffer = linkState().BlockReceiveBuffer;
  int written = 0;
  for (int at = 10; written < count && at + 8 <= end; at += 8) {
    const uint8_t topBits = uint8_t(m[at + 7]);
    for (int k = 0; k < 7; ++k) {
      const size_t index = size_t(written + k);
      if (index >= buffer.size()) return;
      buffer[index] = uint8_t((uint8_t(m[at + k]) & 0x7F) | ((topBits >> (6 - k)) & 1 ? 0x80 : 0));
    }
    written += 7;
  }
}

// A reply wait's time limit, without a timer object per wait (an upload waits thousands
// of times).
class ReplyWaitTimer : public QObject {
public:
  int limitId = 0;
  bool timedOut = false;
  // The JACK server's period mark as the wait's last stretch began (see WaitSysExReply).
  std::optional<uint32_t> lastStretchMark;

protected:
  void timerEvent(QTimerEvent* e) override {
    if (e->timerId() == limitId) {
      timedOut = true;
      return;
    }
    killTimer(e->timerId());
    lastStretchMark = jackPeriodMark();
  }
};

}  // namespace

void WakeSysExWaits() {
  // A wait looks at the link state after each event it handles; from another thread it
  // needs one event to look again.
  if (!UiDispatch::onUiThread()) UiDispatch::instance().run([] {});
}

QString Encode14(int value) {
  // Unsigned, so a number past 14 bits is cut like on the wire instead of overflowing.
  const unsigned v = unsigned(value);
  const unsigned pair = (v & 0x7F) | ((v << 1) & 0x7F00);
  return hexByte(pair >> 8) + u' ' + hexByte(pair);
}

namespace sysex {

QString ping() { return message(QStringLiteral("01")); }

QString cmdString(const QString& command) {
  if (command.contains(u'=')) {
    QString body = QStringLiteral("03");
    // A byte of 80 hex or more would end the message early on the wire.
    for (QChar c : command) body += u' ' + hexByte(c.unicode() < 0x80 ? c.unicode() : '?');
    return message(body + QStringLiteral(" 00"));
  }
  bool ok = false;
  const int n = command.left(command.indexOf(u'?')).toInt(&ok, 10);
  return withEncodedNumbers("17", {ok ? n : 0});
}

QString cmdStringProblem(const QString& command) {
  if (command.contains(u'=')) return {};
  const QString number = command.left(command.indexOf(u'?')).trimmed();
  static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
  if (!digits.match(number).hasMatch()) return {};
  bool ok = false;
  const qlonglong n = number.toLongLong(&ok);
  if (ok && n >= 0 && n <= 16383) return {};
  return QStringLiteral("parameter number %1 in \"%2\" is outside 0..16383, the 14 bits of a MIDI request").arg(number, command);
}

QString setValue(int param, int value) { return withEncodedNumbers("07", {param, value}); }
QString requestGroup(int first, int count) { return withEncodedNumbers("09", {first, count}); }
QString requestParamText(int param) { return withEncodedNumbers("17", {param}); }
QString requestBlock(int block, int count) { return withEncodedNumbers("1A", {block, count}); }
QString requestEeprom(int count) { return withEncodedNumbers("1C", {0, count}); }
QString writeBlock(int block, int count) { return withEncodedNumbers("21", {block, count}); }

QString sendBlock(const uint8_t* bytes32, int chunk) {
  QString text;
  text.reserve(kHeader.size() + 3 * 40 + kEnd.size());
  text += kHeader;
  text += QLatin1String("20 ");
  appendHex(text, chunk & 0x7F);
  int checksum = 0;
  auto put = [&](int b) {
    text += u' ';
    appendHex(text, b);
    checksum += b;
  };
  for (int group = 0; group < 32; group += 7) {
    const int size = std::min(7, 32 - group);
    int topBits = 0;
    for (int k = 0; k < size; ++k) {
      put(bytes32[group + k] & 0x7F);
      topBits |= (bytes32[group + k] >> 7) << (size - 1 - k);
    }
    put(topBits);
  }
  text += u' ';
  appendHex(text, checksum & 0x7F);
  text += kEnd;
  return text;
}

}  // namespace sysex

void SysExSend(const QString& hexText) {
  std::lock_guard lock(SendLock());
  const auto& outputs = midiOutputChecks();
  try {
    for (int i = outputs.count() - 1; i >= 0; --i)
      if (outputs.isChecked(i)) MidiOutputPorts().SendSysEx(i, hexText);
  } catch (const SysExTextError& e) {
    LogLine(QStringLiteral("### ERROR: ") + QString::fromUtf8(e.what()));
  }
}

namespace {

// Round trips of requests to their first reply. A request's time is set on the
// user-interface thread and taken by the receive thread.
using RoundTripClock = std::chrono::steady_clock;
std::atomic<RoundTripClock::rep> requestSentAt{0};
// The slowest recent round trip in milliseconds, fading by an eighth with each reply.
std::atomic<int> slowRoundTripMs{0};
// A wait lasts at least this many of the slowest recent round trips, and the stretch at
// most this long: a module that stays silent still ends its waits.
constexpr int kRoundTrips = 3;
constexpr int kLongestStretchMs = 2000;

void noteReplyArrived() {
  const auto sent = requestSentAt.exchange(0, std::memory_order_acq_rel);
  if (sent == 0) return;
  const auto took = RoundTripClock::now() - RoundTripClock::time_point(RoundTripClock::duration(sent));
  const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
  const int faded = slowRoundTripMs.load(std::memory_order_relaxed) * 7 / 8;
  slowRoundTripMs.store(std::max(ms, faded), std::memory_order_relaxed);
}

// Replies whose waits ran out, and how long to wait for them. User-interface thread only.
int owedReplies = 0;
int owedWaitMs = 0;

void dropOwedReplies() {
  static bool dropping = false;
  if (owedReplies == 0 || dropping) return;
  dropping = true;
  auto& s = linkState();
  const Deadline deadline(owedWaitMs);
  // A reply that came since its wait ran out has raised the flag already.
  while (owedReplies > 0 && s.MidiOpen && WaitSysExReply(deadline.remaining(), false)) {
    --owedReplies;
    s.SysExReplyArrived.store(false, std::memory_order_release);
  }
  owedReplies = 0;
  owedWaitMs = 0;
  dropping = false;
}

void sendRequest(const QString& hexText) {
  if (!linkState().MidiOpen) return;
  dropOwedReplies();
  if (!linkState().MidiOpen) return;
  linkState().SysExReplyArrived.store(false, std::memory_order_release);
  linkState().SysExStatus.store(-1, std::memory_order_relaxed);
  requestSentAt.store(RoundTripClock::now().time_since_epoch().count(), std::memory_order_release);
  SysExSend(hexText);
}

}  // namespace

void NoteSysExReplyOwed(int timeoutMs) {
  if (!linkState().MidiOpen) return;
  ++owedReplies;
  owedWaitMs = std::max(owedWaitMs, SysExReplyMs(timeoutMs));
}

int SysExReplyMs(int timeoutMs) {
  // Only a reply still owed is waited for longer; a wait that only lets stray replies pass keeps its time.
  if (timeoutMs <= 0 || requestSentAt.load(std::memory_order_acquire) == 0) return timeoutMs;
  const int stretched = std::min(kRoundTrips * slowRoundTripMs.load(std::memory_order_relaxed), kLongestStretchMs);
  return std::max(timeoutMs, stretched);
}

void SysExPing() {
  if (linkState().MidiOpen) SysExSend(sysex::ping());
}
bool SysExCmdString(const QString& command) {
  if (const QString problem = sysex::cmdStringProblem(command); !problem.isEmpty()) {
    LogLine(QStringLiteral("### ERROR: ") + problem + QStringLiteral(", not sent"));
    return false;
  }
  sendRequest(sysex::cmdString(command));
  return true;
}
void SysExSetValue(int param, int value) { sendRequest(sysex::setValue(param, value)); }
void SysExRequestGroup(int first, int count) {
  if (count > 0) sendRequest(sysex::requestGroup(first, count));
}
void SysExRequestParamText(int param) { sendRequest(sysex::requestParamText(param)); }
void SysExRequestBlock(int block, int count) { sendRequest(sysex::requestBlock(block, count)); }
void SysExRequestEeprom(int count) { sendRequest(sysex::requestEeprom(count)); }
void SysExWriteBlock(int block, int count) { sendRequest(sysex::writeBlock(block, count)); }
void SysExSendBlock(int offset, int chunk) {
  if (offset < 0 || offset > kUploadBufferSize - 32) return;
  sendRequest(sysex::sendBlock(UploadBuffer().data() + offset, chunk));
}

void ParseSysExReply(int /*port*/, const QByteArray& m) {
  std::lock_guard lock(ParseLock());
  static const QByteArray kMaker("\xF0\x00\x20\x04\x33", 5);
  if (m.size() < 8 || !m.startsWith(kMaker)) return;
  // Fields end at the first F7 or at the end of what arrived.
  const qsizetype f7 = m.indexOf(char(kSysExEnd), 5);
  const int end = int(f7 < 0 ? m.size() : f7);
  auto& s = linkState();
  switch (uint8_t(m[5])) {
    case 0x02:
      if (end < 7) return;
      s.SysExStatus.store(uint8_t(m[6]) & 0x7F, std::memory_order_relaxed);
      logStatus(uint8_t(m[6]));
      break;
    case 0x06:
      if (end < 10) return;
      OnParamReceived(number14(m, 6), number14(m, 8));
      break;
    case 0x0A: {
      if (end < 8) return;
      const int first = number14(m, 6);
      for (int k = 0; k < kMaxGroupValues && 8 + 2 * k + 1 < end; ++k) OnParamReceived(first + k, number14(m, 8 + 2 * k));
      break;
    }
    case 0x18: {
      QByteArray text;
      for (int i = 6; i < end; ++i)
        if (uint8_t(m[i]) >= 0x20) text.append(m[i]);
      s.setSysExReplyText(text);
      break;
    }
    case 0x1B:
    case 0x1D:
      if (end < 10) return;
      unpackBlock(m, end);
      break;
    default: return;
  }
  noteReplyArrived();
  // Raised last, after every value of the reply was handed on.
  s.SysExReplyArrived.store(true, std::memory_order_release);
  WakeSysExWaits();
}

bool WaitSysExReply(int timeoutMs, bool warn) {
  timeoutMs = SysExReplyMs(timeoutMs);
  auto& s = linkState();
  const auto arrived = [&s] { return s.SysExReplyArrived.load(std::memory_order_acquire); };
  // A server that ran no period in the wait's last stretch has stopped; that stretch is
  // long enough that a busy machine runs some period of a working server meanwhile. Only
  // the last stretch counts: a server that stops in the middle of a wait is caught by it.
  constexpr int kStalledServerMs = 500;
  std::optional<uint32_t> periods;
  {
    std::lock_guard lock(WaitLock());
    if (arrived() || timeoutMs <= 0) {
      QCoreApplication::processEvents();
    } else {
      // Each pass handles what came (a reply, a lost link, the time limit) and returns, so
      // nothing has to wake the loop to end it: the reply's own event is the one wake-up.
      ReplyWaitTimer timer;
      timer.limitId = timer.startTimer(timeoutMs, Qt::PreciseTimer);
      int lookId = 0;
      if (timeoutMs > kStalledServerMs)
        lookId = timer.startTimer(timeoutMs - kStalledServerMs, Qt::PreciseTimer);
      else
        timer.lastStretchMark = jackPeriodMark();
      while (!arrived() && !timer.timedOut && s.MidiOpen) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      timer.killTimer(timer.limitId);
      if (lookId && !timer.lastStretchMark) timer.killTimer(lookId);
      periods = timer.lastStretchMark;
    }
    // Values and log lines of the reply reach the table before the wait ends.
    UiDispatch::instance().drain();
  }
  const bool result = arrived();
  if (!result && s.MidiOpen && timeoutMs >= kStalledServerMs && jackPeriodsStoppedSince(periods)) {
    MidiInputPorts().MarkServerSilent();
    MidiOutputPorts().MarkServerSilent();
  }
  if (warn && !result) LogLine(QStringLiteral("### WARNING: SysEx Response Timeout!"));
  return result;
}

int WaitSysExStatus(int timeoutMs, bool warn) {
  auto& s = linkState();
  const Deadline deadline(SysExReplyMs(timeoutMs));
  for (;;) {
    // Cleared before the status is looked at: a status stored after the look raises the
    // flag after it too, so the wait below still ends on it.
    s.SysExReplyArrived.store(false, std::memory_order_release);
    const int status = s.SysExStatus.load(std::memory_order_acquire);
    if (status >= 0) return status;
    if (deadline.remaining() == 0 || !s.MidiOpen) break;
    WaitSysExReply(deadline.remaining(), false);
  }
  if (warn) LogLine(QStringLiteral("### WARNING: SysEx Response Timeout!"));
  return -1;
}

}  // namespace zarvox
