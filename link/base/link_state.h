#pragma once

#include "link/base/ftdi_chip.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zarvox {

// A row of the list of attached serial devices the user chooses from.
struct FtdiDeviceRow {
  QByteArray serialNumber;
  QByteArray description;
};

constexpr int kMaxFtdiDevices = 16;
constexpr int kBlockReceiveBufferSize = 8193;

// The process-wide record of the link to the module.
struct LinkState {
  bool FtdiOpen = false;
  bool MidiOpen = false;
  bool Connected = false;
  QString LastSerialReply;
  std::atomic<bool> SysExReplyArrived = false;
  // The status byte of the last status reply since the last request; -1 for none.
  std::atomic<int> SysExStatus = -1;
  bool MidiInSelected = false;
  bool MidiOutSelected = false;

  std::vector<FtdiDeviceRow> FtdiDevices;
  int FtdiDeviceIndex = -1;
  std::unique_ptr<tftdichip> FtdiDevice;

  std::array<uint8_t, kBlockReceiveBufferSize> BlockReceiveBuffer{};

  // Makes the device object for each device-list refresh; tests put a fake here.
  std::function<std::unique_ptr<tftdichip>()> makeFtdiDevice;

  // The MIDI receive thread writes the reply text; everybody else reads a copy.
  QByteArray sysExReplyText() const;
  void setSysExReplyText(const QByteArray& text);

private:
  mutable std::mutex sysExMutex_;
  QByteArray SysExReplyText_;
};

LinkState& linkState();

// What every window follows the link by. Signals arrive on the user-interface thread.
class LinkEvents : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
signals:
  // An open link went away without the program closing it (cable pulled, module
  // powered off, MIDI port or server gone); reason is the line the log got.
  void linkLost(const QString& reason);
  // An operation that had lost the link connected again by itself (the DSP update asks for
  // a new connection); Connected is set again.
  void linkRestored();
};
LinkEvents& linkEvents();
// Clears the link flags and tells every window once; a second call for the same loss, or
// one with no link open, does nothing. Safe from any thread.
void NotifyLinkLost(const QString& reason);
// Tells every window that an operation connected again; user-interface thread.
void NotifyLinkRestored();

// The value hook: every value that either link receives goes through it.
using ParamReceivedHandler = std::function<void(int32_t param, int32_t value)>;
void SetParamReceivedHandler(ParamReceivedHandler handler);
// Safe from any thread; handlers run on the user-interface thread in arrival order.
void OnParamReceived(int32_t param, int32_t value);
// True while a running read asks for `param`: a value of it that arrives now answers the
// read rather than telling of a change made on the module. User-interface thread only.
bool ParamReadAsksFor(int32_t param);

// Counts the values of one running read as they reach the value hook, so that the read
// can wait until every value it asked for is in the table. User-interface thread only;
// a watch made while another lives replaces it until it goes.
class ParamReadWatch {
public:
  ParamReadWatch(int32_t first, int count);
  ~ParamReadWatch();
  ParamReadWatch(const ParamReadWatch&) = delete;
  ParamReadWatch& operator=(const ParamReadWatch&) = delete;

  int arrived() const { return arrived_; }
  bool complete() const { return arrived_ >= int(seen_.size()); }
  // The first and the last number still missing; only meaningful while not complete.
  int32_t firstMissing() const;
  int32_t lastMissing() const;
  void note(int32_t param);
  bool asksFor(int32_t param) const { return param >= first_ && int64_t(param) - first_ < int64_t(seen_.size()); }

private:
  int32_t first_;
  std::vector<bool> seen_;
  int arrived_ = 0;
  ParamReadWatch* outer_;
};

}  // namespace zarvox
