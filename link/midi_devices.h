#pragma once

#include "link/midi_result.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtMidi;

namespace zarvox {

class MidiJackWatch;
class MidiPortLink;
struct MidiService;
enum class MidiDirection;

// One port of a set: the name a user recognises, the platform's name, and beside them the
// open port's RtMidi object or none.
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
  using TOnPortLost = std::function<void(int32_t aDeviceIndex)>;

  virtual ~TMidiDevices();
  TMidiDevices(const TMidiDevices&) = delete;
  TMidiDevices& operator=(const TMidiDevices&) = delete;

  // Lists the ports again; ports left open are closed first.
  void Rescan();
  // Closes every port and lets go of the MIDI service (its clients) until the next Rescan;
  // the list is empty meanwhile.
  void Release();
  virtual void Open(int32_t aDeviceIndex) = 0;
  virtual void Close(int32_t aDeviceIndex) = 0;
  void CloseAll();
  bool IsOpen(int32_t aDeviceIndex) const;
  // The RtMidiIn or RtMidiOut of the open port; null when closed or out of range, and
  // for a lost port once its stopped server's clients were freed.
  RtMidi* PortHandle(int32_t aDeviceIndex) const;
  void SetMidiResult(uint32_t code) { fMidiResult = code; }
  uint32_t MidiResult() const { return fMidiResult; }

  QStringList Devices() const;
  int32_t count() const { return int32_t(fDevices.size()); }
  // -1 when no port has that name.
  int32_t indexOf(const QString& name) const;
  std::string rawName(int32_t aDeviceIndex) const;

  // An open port whose platform port or MIDI service went away. It stays open (sending
  // to it does nothing and gives kMidiPortLost) until the owner closes it.
  // A stopped JACK server's clients are freed before the process opens any new one:
  // libjack crashes closing them once a client of another server was opened.
  bool IsLost(int32_t aDeviceIndex) const;
  // Called on the user-interface thread once per lost port, after its log line.
  void setOnPortLost(TOnPortLost handler) { onPortLost_ = std::move(handler); }

protected:
  explicit TMidiDevices(MidiDirection direction);

  // The open port's link, or null (closed, lost is not checked, or out of range).
  MidiPortLink* link(int32_t aDeviceIndex) const;
  // A fresh RtMidi object for the entry, with the platform number of its port; null (and
  // the result stored) when the object cannot be made or the port is gone.
  std::unique_ptr<MidiPortLink> prepareOpen(int32_t aDeviceIndex, unsigned& portNumber);
  void attach(int32_t aDeviceIndex, std::unique_ptr<MidiPortLink> link);
  std::unique_ptr<MidiPortLink> detach(int32_t aDeviceIndex);
  // For an error RtMidi reported on an open port that means the port is unusable.
  void markLost(MidiPortLink& link, const QString& reason);

  // Input: replaces the receive buffers after the list changed.
  virtual void portsListed() {}
  // Frees every RtMidi object of the set: the open ports, the probe, the JACK watch.
  void releasePorts();

  std::vector<MidiDeviceEntry> fDevices;
  uint32_t fMidiResult = kMidiOk;

private:
  void onJackChange(const MidiJackWatch& watch, bool serverGone);
  void notifyLost(int32_t index, uint64_t serial);
  void dropStoppedService();
  static void dropStoppedServices();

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
