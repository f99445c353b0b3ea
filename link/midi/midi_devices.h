#pragma once

#include "link/midi/midi_result.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zarvox {

class MidiJackWatch;
class MidiPortLink;
struct MidiService;
enum class MidiDirection;

// One port of a set: the name a user recognises, the platform's name, and beside them the
// open port's link or none.
struct MidiDeviceEntry {
  QString name;
  std::string rawName;
  std::unique_ptr<MidiPortLink> handle;

  MidiDeviceEntry();
  MidiDeviceEntry(MidiDeviceEntry&&) noexcept;
  MidiDeviceEntry& operator=(MidiDeviceEntry&&) noexcept;
  ~MidiDeviceEntry();
};

// A set of MIDI ports of one direction, listed at construction and by Rescan. Index =
// position in the list. Open, Close, Rescan and sending belong to the user-interface thread.
class TMidiDevices {
public:
  // `line` is the port's log line ("### ERROR: MIDI input port lost: NAME (why)"); the
  // handler writes it, or a line of its own, to the log.
  using TOnPortLost = std::function<void(int32_t aDeviceIndex, const QString& line)>;

  virtual ~TMidiDevices();
  TMidiDevices(const TMidiDevices&) = delete;
  TMidiDevices& operator=(const TMidiDevices&) = delete;

  // Lists the ports again; ports left open are closed first.
  void Rescan();
  // Why the last Rescan found no MIDI service ("No MIDI service (...)"); empty when it found one.
  // Said only where MIDI is looked for (ReportMidiServiceProblem).
  QString ServiceProblem() const;
  // Closes every port and lets go of the MIDI service (its clients) until the next Rescan;
  // the list is empty meanwhile.
  void Release();
  virtual void Open(int32_t aDeviceIndex) = 0;
  virtual void Close(int32_t aDeviceIndex) = 0;
  void CloseAll();
  // True from Open to Close, also for a port that was lost meanwhile.
  bool IsOpen(int32_t aDeviceIndex) const;
  // The open port's link; null when closed or out of range.
  const MidiPortLink* PortHandle(int32_t aDeviceIndex) const;
  void SetMidiResult(uint32_t code) { fMidiResult = code; }
  uint32_t MidiResult() const { return fMidiResult; }

  QStringList Devices() const;
  int32_t count() const { return int32_t(fDevices.size()); }
  // -1 when no port has that name.
  int32_t indexOf(const QString& name) const;
  std::string rawName(int32_t aDeviceIndex) const;

  // An open port whose platform port or JACK server went away, or whose driver failed
  // while sending (all that ALSA tells). It stays open (sending to it does nothing and
  // gives kMidiPortLost) until the owner closes it.
  bool IsLost(int32_t aDeviceIndex) const;
  // Called on the user-interface thread once per lost port that is still open; without a
  // handler the set logs the port's line itself.
  void setOnPortLost(TOnPortLost handler) { onPortLost_ = std::move(handler); }
  // A JACK server that ran no period through a whole reply wait: its open ports are lost
  // as for a server that went away, and the next connect looks at the server again.
  void MarkServerSilent();

protected:
  explicit TMidiDevices(MidiDirection direction);

  // The link beside the entry, lost or not; null when closed or out of range.
  MidiPortLink* link(int32_t aDeviceIndex) const;
  // Opens the entry's port on a fresh link: `connect` gets the link and the port's current
  // platform number (ALSA) and may throw RtMidiError. Nothing when open or out
  // of range; the port stays closed when anything fails.
  void openWith(int32_t aDeviceIndex, const std::function<void(MidiPortLink& link, unsigned portNumber)>& connect);
  std::unique_ptr<MidiPortLink> detach(int32_t aDeviceIndex);
  // Logs the loss and tells the owner, once per link.
  void markLost(MidiPortLink& link, const QString& reason);

  // Input: replaces the receive buffers after the list changed.
  virtual void portsListed() {}
  // Frees every client of the set: the open ports, the probe, the JACK watch.
  void releasePorts();

  std::vector<MidiDeviceEntry> fDevices;
  uint32_t fMidiResult = kMidiOk;

private:
  void onJackChange(const MidiJackWatch& watch, bool serverGone);
  void notifyLost(int32_t index, uint64_t serial, const QString& line);
  void dropStoppedService();
  static void dropStoppedServices();
  // A fresh link for the entry and its port's current platform number; null
  // (the result stored) when there is no service or the port is gone.
  std::unique_ptr<MidiPortLink> prepareOpen(int32_t aDeviceIndex, unsigned& portNumber);
  int ownConnections(const std::string& peerName) const;
  bool awaitConnection(const MidiPortLink& link, int ownBefore) const;

  MidiDirection direction_;
  std::unique_ptr<MidiService> service_;
  uint64_t nextSerial_ = 1;
  TOnPortLost onPortLost_;
  // Guards what the JACK watch thread reads: the open links.
  std::mutex watchMutex_;
  std::vector<MidiPortLink*> watched_;
  std::atomic<bool> serviceStopped_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace zarvox
