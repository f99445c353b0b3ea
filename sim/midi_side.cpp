/*
 * Carries the module's SysEx link. receive() runs on the MIDI service's thread and only appends
 * bytes to the reserved inbox. The worker in run() swaps those bytes out, assembles requests and
 * has them answered, then sends the replies and any queued knob news through MessageFaults.
 * portsMutex_ keeps the worker's sends apart from closePorts and reopenPorts during a reboot. Once
 * lost_ is set, nothing more is written to the ports.
 */
#include "midi_side.h"

#include <QFile>

namespace zarvox::sim {

namespace {
// Far more than a burst of requests ever holds; the largest request is 46 bytes.
constexpr std::size_t kInboxCapacity = 64 * 1024;
}  // namespace

MidiSide::MidiSide(ModuleState& state, CommandInterpreter& interpreter, const SimOptions& options, const ActivityLog& log)
    : options_(options), log_(log), responder_(state, interpreter, log, options.faults.failReadBlock), faults_(options.faults) {
  inbox_.reserve(kInboxCapacity);
  work_.reserve(kInboxCapacity);
}

MidiSide::~MidiSide() { stop(); }

bool MidiSide::open(QString* error) {
  switch (options_.midi.api) {
    case MidiApi::Alsa: return openService(RtMidi::LINUX_ALSA, error);
    case MidiApi::Jack: return openService(RtMidi::UNIX_JACK, error);
    case MidiApi::Automatic: break;
  }
  QString alsaError;
  // ALSA is tried only where its sequencer device exists. Its error is kept so that, when JACK
  // fails too, both are reported, as "ALSA: x; JACK: y".
  if (QFile::exists(QStringLiteral("/dev/snd/seq")) && openService(RtMidi::LINUX_ALSA, &alsaError)) return true;
  if (openService(RtMidi::UNIX_JACK, error)) return true;
  if (!alsaError.isEmpty()) *error = QStringLiteral("ALSA: %1; JACK: %2").arg(alsaError, *error);
  return false;
}

bool MidiSide::openService(RtMidi::Api api, QString* error) {
  if (api == RtMidi::UNIX_JACK) {
    // The watch is opened before the ports. Its callback marks the side lost, so send() stops
    // writing to a server that is gone.
    watch_ = JackWatch::open(log_, [this] {
      lost_ = true;
      log_.warning(QStringLiteral("the JACK server went away"));
    });
    if (!watch_) {
      *error = QStringLiteral("no JACK server running");
      return false;
    }
  }
  auto ports = std::make_unique<MidiPorts>(api, options_.midi.portName.toStdString(), &MidiSide::receive, this);
  if (!ports->open(error)) {
    // Without ports the watch goes too, so serviceName() does not report JACK for a side that
    // opened nothing.
    watch_.reset();
    return false;
  }
  std::lock_guard lock(portsMutex_);
  ports_ = std::move(ports);
  return true;
}

QString MidiSide::serviceName() const { return watch_ ? QStringLiteral("JACK") : QStringLiteral("ALSA"); }

void MidiSide::start() {
  worker_ = std::thread([this] { run(); });
}

void MidiSide::stop() {
  {
    std::lock_guard lock(inboxMutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
  closePorts();
  watch_.reset();
}

bool MidiSide::closePorts() {
  std::lock_guard lock(portsMutex_);
  if (!ports_ || !ports_->isOpen()) return false;
  ports_->close();
  return true;
}

bool MidiSide::reopenPorts() {
  std::lock_guard lock(portsMutex_);
  QString error;
  // Once lost, the side stays lost: no reopen is tried, and every later send returns before
  // touching the ports.
  if (lost_ || !ports_ || !ports_->open(&error)) {
    lost_ = true;
    log_.warning(
        QStringLiteral("the MIDI ports did not come back: %1").arg(error.isEmpty() ? QStringLiteral("no MIDI service") : error));
    return false;
  }
  return true;
}

void MidiSide::announceKnobTurn(const KnobTurn& turn) {
  {
    std::lock_guard lock(inboxMutex_);
    if (stopping_) return;
    news_.push_back(SysExResponder::valueEvent(turn));
  }
  wake_.notify_one();
}

void MidiSide::receive(const std::uint8_t* data, std::size_t size, void* self) {
  auto* side = static_cast<MidiSide*>(self);
  {
    std::lock_guard lock(side->inboxMutex_);
    // A chunk that would pass the reserved capacity is dropped whole rather than grow the vector
    // on the service's thread. The flag tells the worker to discard any half-gathered message.
    if (side->inbox_.size() + size > kInboxCapacity)
      side->inboxOverflow_ = true;
    else
      side->inbox_.insert(side->inbox_.end(), data, data + size);
  }
  side->wake_.notify_one();
}

void MidiSide::run() {
  std::vector<sysex::Message> news;
  for (;;) {
    bool overflow = false;
    {
      std::unique_lock lock(inboxMutex_);
      // Stopping wins over pending work, so bytes and news still queued at that moment are
      // dropped.
      wake_.wait(lock, [this] { return stopping_ || !inbox_.empty() || !news_.empty(); });
      if (stopping_) return;
      // Swapping keeps both buffers' reserved capacity. The inbox goes back empty but with room,
      // and work_ is cleared after use.
      work_.swap(inbox_);
      news.swap(news_);
      overflow = std::exchange(inboxOverflow_, false);
    }
    // A silent module hears nothing either.
    if (!faults_.silent())
      assembler_.feed(work_.data(), work_.size(), [this](const sysex::Message& request) {
        for (auto& reply : responder_.answer(request)) send(std::move(reply), true);
      });
    work_.clear();
    if (overflow) {
      // The bytes after these were lost: a message half gathered now would be spliced.
      log_.warning(QStringLiteral("MIDI input came faster than it was answered; some was lost"));
      assembler_.reset();
    }
    for (auto& message : news) send(std::move(message), false);
    news.clear();
  }
}

void MidiSide::send(sysex::Message message, bool isReply) {
  // Faults are applied before the ports lock is taken, and a message they drop is only logged.
  if (!faults_.pass(message, isReply)) {
    log_.activity(QStringLiteral("midi: message of %1 bytes not sent (fault or silence)").arg(message.size()));
    return;
  }
  std::lock_guard lock(portsMutex_);
  // A server that is gone takes nothing; the output ring would only fill.
  if (lost_) return;
  QString error;
  if (ports_ && ports_->isOpen() && !ports_->send(message, &error))
    log_.warning(QStringLiteral("MIDI send failed: %1").arg(error));
}

}  // namespace zarvox::sim
