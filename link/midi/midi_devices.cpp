#include "link/midi/midi_devices.h"

#include "link/base/log.h"
#include "link/base/ui_dispatch.h"
#include "link/midi/midi_port_link.h"
#include "link/midi/midi_service.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace zarvox {
namespace {

// Both sets, for freeing a stopped server's clients process-wide. User-interface thread.
// Never destroyed: the process-wide sets leave it at exit.
std::vector<TMidiDevices*>& liveSets() {
  static auto* sets = new std::vector<TMidiDevices*>;
  return *sets;
}

}  // namespace

MidiDeviceEntry::MidiDeviceEntry() = default;
MidiDeviceEntry::MidiDeviceEntry(MidiDeviceEntry&&) noexcept = default;
MidiDeviceEntry& MidiDeviceEntry::operator=(MidiDeviceEntry&&) noexcept = default;
MidiDeviceEntry::~MidiDeviceEntry() = default;

TMidiDevices::TMidiDevices(MidiDirection direction) : direction_(direction) { liveSets().push_back(this); }

// Ports still open are freed with their clients, so no client outlives the set.
TMidiDevices::~TMidiDevices() {
  releasePorts();
  auto& sets = liveSets();
  sets.erase(std::remove(sets.begin(), sets.end(), this), sets.end());
}

void TMidiDevices::releasePorts() {
  {
    std::lock_guard lock(watchMutex_);
    watched_.clear();
  }
  // The watch thread may be in onJackChange: it is joined here, without the lock held.
  service_.reset();
  serviceStopped_ = false;
  fDevices.clear();
}

void TMidiDevices::Release() {
  releasePorts();
  portsListed();
}

void TMidiDevices::Rescan() {
  dropStoppedServices();
  releasePorts();
  service_ = std::make_unique<MidiService>(
      connectMidiService(direction_, [this](const MidiJackWatch& watch, bool serverGone) { onJackChange(watch, serverGone); }));
  if (service_->available) {
    std::vector<std::string> names;
    try {
      names = service_->portNames(direction_, service_->probe.get());
      if (service_->probe) SetMidiResult(service_->probe->takeResult());
    } catch (const RtMidiError& e) {
      SetMidiResult(midiResultFor(e.getType()));
    }
    for (const auto& raw : names) {
      // A port that went away while listing has no name any more.
      if (raw.empty() || isOwnMidiPort(raw)) continue;
      MidiDeviceEntry entry;
      entry.name = stableMidiPortName(raw, service_->api);
      entry.rawName = raw;
      fDevices.push_back(std::move(entry));
    }
    service_->probe.reset();
  }
  portsListed();
}

QString TMidiDevices::ServiceProblem() const { return service_ ? service_->problem : QString(); }

void TMidiDevices::CloseAll() {
  for (int32_t i = 0; i < count(); ++i) Close(i);
}

bool TMidiDevices::IsOpen(int32_t aDeviceIndex) const { return link(aDeviceIndex) != nullptr; }

const MidiPortLink* TMidiDevices::PortHandle(int32_t aDeviceIndex) const { return link(aDeviceIndex); }

QStringList TMidiDevices::Devices() const {
  QStringList names;
  for (const auto& e : fDevices) names << e.name;
  return names;
}

int32_t TMidiDevices::indexOf(const QString& name) const {
  for (int32_t i = 0; i < count(); ++i)
    if (fDevices[size_t(i)].name == name) return i;
  return -1;
}

std::string TMidiDevices::rawName(int32_t aDeviceIndex) const {
  if (aDeviceIndex < 0 || aDeviceIndex >= count()) return {};
  return fDevices[size_t(aDeviceIndex)].rawName;
}

bool TMidiDevices::IsLost(int32_t aDeviceIndex) const {
  auto* l = link(aDeviceIndex);
  return l && l->lost;
}

MidiPortLink* TMidiDevices::link(int32_t aDeviceIndex) const {
  if (aDeviceIndex < 0 || aDeviceIndex >= count()) return nullptr;
  return fDevices[size_t(aDeviceIndex)].handle.get();
}

std::unique_ptr<MidiPortLink> TMidiDevices::prepareOpen(int32_t aDeviceIndex, unsigned& portNumber) {
  dropStoppedServices();
  if (!service_ || !service_->available) {
    SetMidiResult(kMidiPortNotFound);
    return nullptr;
  }
  const auto& entry = fDevices[size_t(aDeviceIndex)];
  std::unique_ptr<MidiPortLink> fresh;
  try {
    fresh = std::make_unique<MidiPortLink>(direction_, service_->api);
    // The list may have changed since it was made: look for the port by its name,
    // the platform's first, then the stable one.
    const std::vector<std::string> names = service_->portNames(direction_, fresh.get());
    fresh->takeResult();
    auto at = std::find(names.begin(), names.end(), entry.rawName);
    if (at == names.end()) {
      at = std::find_if(names.begin(), names.end(),
                        [&](const std::string& n) { return !n.empty() && stableMidiPortName(n, service_->api) == entry.name; });
    }
    if (at == names.end()) {
      SetMidiResult(kMidiPortNotFound);
      return nullptr;
    }
    portNumber = unsigned(at - names.begin());
    fresh->peerName = *at;
  } catch (const RtMidiError& e) {
    SetMidiResult(midiResultFor(e.getType()));
    return nullptr;
  }
  fresh->index = aDeviceIndex;
  fresh->name = entry.name;
  fresh->serial = nextSerial_++;
  return fresh;
}

void TMidiDevices::openWith(int32_t aDeviceIndex, const std::function<void(MidiPortLink& link, unsigned portNumber)>& connect) {
  if (aDeviceIndex < 0 || aDeviceIndex >= count() || IsOpen(aDeviceIndex)) return;
  unsigned number = 0;
  auto fresh = prepareOpen(aDeviceIndex, number);
  if (!fresh) return;
  const int ownBefore = ownConnections(fresh->peerName);
  uint32_t result = kMidiOk;
  try {
    connect(*fresh, number);
    result = fresh->takeResult();
  } catch (const RtMidiError& e) {
    result = midiResultFor(e.getType());
  }
  if (result == kMidiOk && !awaitConnection(*fresh, ownBefore)) result = kMidiPortNotFound;
  SetMidiResult(result);
  if (result != kMidiOk) return;
  {
    std::lock_guard lock(watchMutex_);
    watched_.push_back(fresh.get());
  }
  fDevices[size_t(aDeviceIndex)].handle = std::move(fresh);
}

// Connections of the peer to ports of this program; -1 where that cannot be known (ALSA).
int TMidiDevices::ownConnections(const std::string& peerName) const {
  if (!service_ || !service_->watch) return -1;
  const auto names = service_->watch->connections(peerName);
  return int(std::count_if(names.begin(), names.end(), [](const std::string& n) { return isOwnMidiPort(n); }));
}

// A JACK connection takes effect at the start of a later period: bytes sent before that
// are lost, and a module's reply to them never comes. Takes about two periods.
bool TMidiDevices::awaitConnection(const MidiPortLink& link, int ownBefore) const {
  if (ownBefore < 0) return true;
  const std::string own = link.jackPortName();
  // The graph a period sees changes at the period's start. A port closed just before may
  // still show in it with this port's name, or with its connection counted among ours
  // while this one is not yet: two whole periods after the connect both changes are in.
  if (!own.empty()) link.awaitJackPeriods(2);
  const auto connected = [&] {
    if (own.empty()) return ownConnections(link.peerName) > ownBefore;
    const auto names = service_->watch->connections(link.peerName);
    return std::find(names.begin(), names.end(), own) != names.end();
  };
  constexpr auto kLimit = std::chrono::seconds(2);
  const auto start = std::chrono::steady_clock::now();
  while (!connected()) {
    if (std::chrono::steady_clock::now() - start > kLimit) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

std::unique_ptr<MidiPortLink> TMidiDevices::detach(int32_t aDeviceIndex) {
  auto link = std::move(fDevices[size_t(aDeviceIndex)].handle);
  std::lock_guard lock(watchMutex_);
  watched_.erase(std::remove(watched_.begin(), watched_.end(), link.get()), watched_.end());
  return link;
}

void TMidiDevices::markLost(MidiPortLink& link, const QString& reason) {
  if (link.lost.exchange(true)) return;
  const QString kind = direction_ == MidiDirection::Input ? QStringLiteral("input") : QStringLiteral("output");
  notifyLost(link.index, link.serial, QStringLiteral("### ERROR: MIDI %1 port lost: %2 (%3)").arg(kind, link.name, reason));
}

// The line goes through the same queue as every log line, so it keeps its place.
void TMidiDevices::notifyLost(int32_t index, uint64_t serial, const QString& line) {
  UiDispatch::instance().run([this, alive = std::weak_ptr<int>(alive_), index, serial, line] {
    if (!alive.lock()) return;
    // A port its owner closed meanwhile is nobody's loss.
    auto* l = link(index);
    if (!l || l->serial != serial) return;
    if (onPortLost_) return onPortLost_(index, line);
    LogLine(line);
  });
}

void TMidiDevices::onJackChange(const MidiJackWatch& watch, bool serverGone) {
  std::lock_guard lock(watchMutex_);
  for (auto* l : watched_) {
    if (l->lost) continue;
    if (serverGone)
      markLost(*l, QStringLiteral("the JACK server stopped"));
    else if (!watch.portExists(l->peerName))
      markLost(*l, QStringLiteral("the port went away"));
  }
  if (serverGone) serviceStopped_ = true;
}

void TMidiDevices::MarkServerSilent() {
  std::lock_guard lock(watchMutex_);
  for (auto* l : watched_) markLost(*l, QStringLiteral("the JACK server does not answer"));
}

// The list stays, so the owner still finds its lost ports there and closes them.
void TMidiDevices::dropStoppedService() {
  if (!serviceStopped_ && !(service_ && service_->watch && !service_->watch->serverAnswers())) return;
  {
    std::lock_guard lock(watchMutex_);
    for (auto* l : watched_) markLost(*l, QStringLiteral("the JACK server stopped"));
    watched_.clear();
  }
  service_.reset();
  serviceStopped_ = false;
  for (auto& e : fDevices)
    if (e.handle) e.handle->releaseClient();
}

// Called before the process opens any JACK client: libjack crashes closing a stopped
// server's client once a client of another server was opened.
void TMidiDevices::dropStoppedServices() {
  for (auto* set : liveSets()) set->dropStoppedService();
}

}  // namespace zarvox
