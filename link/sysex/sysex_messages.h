#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <mutex>

namespace zarvox {

constexpr int kUploadBufferSize = 1048576;
constexpr int kMaxGroupValues = 122;

// The file image being uploaded, 32 bytes per message.
std::array<uint8_t, kUploadBufferSize>& UploadBuffer();

// Taken around sending, parsing and waiting; re-entrant because events that run inside
// a wait may start another exchange on the same thread.
std::recursive_mutex& SendLock();
std::recursive_mutex& ParseLock();
std::recursive_mutex& WaitLock();

// A number as two 7-bit data bytes, high part first, as four hex digits ("0768" for 1000).
QString Encode14(int value);

// Request builders: each does nothing while the MIDI link is closed, clears the reply
// flag (all but the ping) and sends to every checked output port.
void SysExPing();
// False, with the reason logged, when a query names a number no MIDI request can carry.
bool SysExCmdString(const QString& command);
void SysExSetValue(int param, int value);
void SysExRequestGroup(int first, int count);
void SysExRequestParamText(int param);
void SysExRequestBlock(int block, int count);
void SysExRequestEeprom(int count);
void SysExSendBlock(int offset, int chunk);
void SysExWriteBlock(int block, int count);

// The hex text of each message, without sending: what the builders above send.
namespace sysex {
QString ping();
QString cmdString(const QString& command);
// Why a command cannot go out as a MIDI request (a query number past 14 bits), or empty.
QString cmdStringProblem(const QString& command);
QString setValue(int param, int value);
QString requestGroup(int first, int count);
QString requestParamText(int param);
QString requestBlock(int block, int count);
QString requestEeprom(int count);
QString sendBlock(const uint8_t* bytes32, int chunk);
QString writeBlock(int block, int count);
}  // namespace sysex

// Sends one message, given as hex text, to the checked output ports, highest index first.
void SysExSend(const QString& hexText);

// Takes one message from an input port; runs on the MIDI receive thread.
void ParseSysExReply(int port, const QByteArray& message);

// Waits for the next recognised reply while user-interface events run. A wait shorter
// than a few of the link's recent round trips is stretched to them (a busy machine).
bool WaitSysExReply(int timeoutMs, bool warn);
// `timeoutMs`, or longer when a request's reply is still owed and the link's recent round
// trips were slow: what a wait for a reply over MIDI needs on this machine now.
int SysExReplyMs(int timeoutMs);
// After a wait for a request's one reply ran out. Text and status replies carry no number,
// so a late one would pass for the next request's reply: the next request first waits for
// it (at most as long as that wait lasted) and lets it pass.
void NoteSysExReplyOwed(int timeoutMs);
// Waits like WaitSysExReply, but only a status reply (one since the last request, or one
// that comes in the time) ends it; other replies are let pass. The status byte, or -1.
int WaitSysExStatus(int timeoutMs, bool warn);
// Ends the running waits early so they look at the reply flag and the link again.
void WakeSysExWaits();

}  // namespace zarvox
