/*
 * Turns the module's answers to board queries into shown text and numbers, and runs the read that
 * fills Maintenance's BoardInfo and the panel fields. ReadBoardInfo shows placeholder fields, then
 * repeats the identity pair ("254?" firmware, "9990?" owner) until both replies carry their
 * markers. Only then does it send a fixed series of queries through three local helpers that share
 * one list of unanswered commands. The reply converters are free functions, so they work without
 * the link. The panel is redrawn once before and once after the queries.
 */
#include "maintenance/board_info.h"

#include "link/command_layer.h"
#include "link/base/log.h"
#include "link/reply_parse.h"
#include "link/base/wait.h"
#include "maintenance/maintenance.h"

#include <cmath>

namespace zarvox {
namespace {

constexpr int kIdentityTries = 4;
constexpr int kIdentityReplyMs = 200;
constexpr int kQueryReplyMs = 100;

// The value goes through uint32_t, so a negative one prints as its 32-bit pattern: -1 with 8
// digits gives "FFFFFFFF". minDigits pads with zeros and never cuts, so 0x123 with 2 digits stays
// "123".
QString hexText(int32_t value, int minDigits) {
  return QStringLiteral("%1").arg(static_cast<uint32_t>(value), minDigits, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

// The eight hex digits are read as a decimal number only when none of them is a letter: 0x01020304
// gives "01020304" and 1020304, while -1 gives "FFFFFFFF" and 0.
FpgaDateCode fpgaDateCode(int32_t reply) {
  const QString text = hexText(reply, 8);
  bool decimal = true;
  for (QChar c : text) decimal = decimal && c.isDigit();
  return {text, decimal ? text.toInt() : 0};
}

// The high part is the word shifted right by 8 as unsigned, so no sign bits come in; the low part
// keeps bits 0 to 6 only. Word 0x0512 gives "05.12" and 5.12, and 0x0592 gives the same text,
// since bit 7 is dropped.
DspVersion dspVersion(int32_t word) {
  const QString text = hexText(static_cast<int32_t>(static_cast<uint32_t>(word) >> 8), 2) + u'.' + hexText(word & 0x7F, 2);
  return {text, ParseLeadingFloat(text)};
}

ScanDriver scanDriver(int32_t rawType, int32_t rawVersion) {
  ScanDriver d;
  d.text = hexText(rawType, 2) + u'.' + hexText(rawVersion, 2);
  // The hex digits are read back as decimal ones: 0x50, 0x12 give type 50, version 12.
  const double x = ParseLeadingFloat(d.text);
  // The reading is split into whole and fraction; rounding is needed because 50.12 - 50 is not
  // exactly 0.12 in binary, and a plain cast could give version 11 instead of 12.
  const double whole = std::trunc(x);
  d.type = static_cast<int32_t>(whole);
  d.version = static_cast<int32_t>(std::lround((x - whole) * 100));
  // Only types 50 to 53 have a name; any other type is "unknown" but still gets the MIDI Input
  // file, so the file is never left empty.
  switch (d.type) {
    case 50:
      d.name = QStringLiteral("SR4014 Inline/Strip");
      d.file = QStringLiteral("scansr61.dat");
      break;
    case 51:
      d.name = QStringLiteral("FatarScan2");
      d.file = QStringLiteral("scanfatr.dat");
      break;
    case 52:
      d.name = QStringLiteral("Opto/Hallsensor");
      d.file = QStringLiteral("scanopto.dat");
      break;
    case 53:
      d.name = QStringLiteral("MIDI Input");
      d.file = QStringLiteral("scanmidi.dat");
      break;
    default:
      d.name = QStringLiteral("unknown");
      d.file = QStringLiteral("scanmidi.dat");
      break;
  }
  return d;
}

QString ownerName(const QString& reply) {
  // Positions counted from 1, as the module's firmware documents the reply.
  const qsizetype open = reply.indexOf(u'[') + 1;
  const qsizetype close = reply.indexOf(u']');
  // Trace for "[OWNER: Ann]": open 1, close 11, count 11 - 1 - 7 = 3, start 8, giving "Ann".
  const qsizetype beforeClose = close >= 0 ? close : reply.size() - 1;
  const qsizetype count = beforeClose - open - 7;
  const qsizetype start = open + 7;  // 0-based position of the name's first character
  if (count <= 0 || start >= reply.size()) return {};
  return reply.mid(start, count);
}

bool ReadBoardInfo(Maintenance& m) {
  t_BoardInfo& info = m.BoardInfo;
  BoardFields& fields = m.fields;
  // The version fields get placeholders before any command goes out; serial, DSP and owner fields
  // keep their earlier text until the queries refill them.
  m.addMessage({});
  m.SetBusy(true);
  fields.firmwareVersion = QStringLiteral("0.0");
  fields.fpgaVersion = QStringLiteral("00000000");
  fields.scanVersion = QStringLiteral("0");
  m.output().showBoardFields(fields);
  LogLine(QStringLiteral("# Get Zarvox.5 Board Info"));
  info.UserName.clear();
  info.FPGAversion = 0;
  info.FPGAserial = 0;

  bool identified = false;
  if (VerifyLink(3)) {
    for (int attempt = 0; attempt < kIdentityTries && !identified; ++attempt) {
      SendCmd(QStringLiteral("254?"), kIdentityReplyMs, info.FirmwareVersionStr);
      SendCmd(QStringLiteral("9990?"), kIdentityReplyMs, info.UserName);
      identified = info.UserName.contains(QLatin1String("OWNER")) && info.FirmwareVersionStr.contains(QLatin1String("Zarvox"));
      if (!identified) WaitMs(200);
    }
  }
  m.missingBoardValues.clear();
  // The failure path turns the finalized lamp off and returns with the placeholders still shown
  // and the panel no longer busy.
  if (!identified) {
    m.addMessage(QStringLiteral("ERROR: ReSync failed!"));
    m.finalizedLamp = false;
    m.output().showFinalized(false);
    m.SetBusy(false);
    m.addMessage({});
    return false;
  }

  // A query that gets no answer shows -1 (or its empty reply's reading) and is named in
  // one warning line; the identity check above decides alone whether the module is there.
  QStringList missing;
  // Sends one query with a 100 ms wait; a reply made only of blanks counts as no answer and puts
  // the command on the shared list.
  const auto query = [&missing](const QString& command, const char* what) {
    QString reply;
    SendCmd(command, kQueryReplyMs, reply);
    if (reply.trimmed().isEmpty()) {
      missing << command;
      LogLine(QStringLiteral("### WARNING: Board info: no answer to \"%1\" (%2)").arg(command, QLatin1String(what)));
    }
    return reply;
  };
  const auto number = [&](const QString& command, const char* what) {
    const QString reply = query(command, what);
    const int32_t value = ParseLeadingInt(reply);
    // "ERR" is how a module says it does not know the query; the field then shows -1.
    if (value < 0 && !reply.trimmed().isEmpty() && !reply.contains(QLatin1String("ERR"))) {
      // The reply must be non-empty here, so a command that query has already listed is not listed
      // twice.
      missing << command;
      LogLine(QStringLiteral("### WARNING: Board info: \"%1\" (%2) answered \"%3\", not a number")
                  .arg(command, QLatin1String(what), reply));
    }
    return value;
  };
  // The identity check has just read these two: a repeat that gets no answer, or one that
  // differs (bytes lost or flipped on the line), keeps the identity check's reply.
  const auto identity = [&](const QString& command, const QString& known) {
    QString reply;
    SendCmd(command, kQueryReplyMs, reply);
    // The comparison is exact: any difference, even a trailing blank, logs the warning and keeps
    // the first reply.
    if (reply == known) return reply;
    LogLine(QStringLiteral("### WARNING: Board info: \"%1\" answered \"%2\" after \"%3\"; the first answer is kept")
                .arg(command, reply, known));
    return known;
  };
  const QString firmware = identity(QStringLiteral("254?"), info.FirmwareVersionStr);
  fields.firmwareVersion = firmware;
  info.FirmwareVersionStr = firmware;
  info.FirmwareVersion = ParseLeadingFloat(firmware);
  const FpgaDateCode fpga = fpgaDateCode(number(QStringLiteral("3?"), "FPGA date code"));
  fields.fpgaVersion = fpga.text;
  info.FPGAversion = fpga.version;
  info.FPGAserial = number(QStringLiteral("242?"), "serial number");
  fields.serialNumber = QString::number(info.FPGAserial);
  // Only a reply holding "ERR" marks the board as having no shadow memory; an empty reply leaves
  // HasShadowMem true.
  info.HasShadowMem = !query(QStringLiteral("8529?"), "shadow flash").contains(QLatin1String("ERR"));
  const int32_t rawScanType = number(QStringLiteral("8500?"), "scan driver type");
  const int32_t rawScanVersion = number(QStringLiteral("8501?"), "scan driver version");
  info.UserName = identity(QStringLiteral("9990?"), info.UserName);
  // Any reply other than exactly "0", including no answer, lights the finalized lamp.
  const bool finalized = query(QStringLiteral("9940?"), "finalized flag") != QLatin1String("0");
  const DspVersion dsp = dspVersion(number(QStringLiteral("8204?"), "DSP version"));
  fields.dspVersion = dsp.text;
  info.DSPversion = dsp.version;

  fields.currentUserName = ownerName(info.UserName);
  // UserName is overwritten by the bare name, so after a good read it no longer holds the "OWNER"
  // marker.
  info.UserName = fields.currentUserName;

  const ScanDriver scan = scanDriver(rawScanType, rawScanVersion);
  fields.scanVersion = scan.text;
  info.ScanType = scan.type;
  info.ScanVersion = scan.version;
  info.ScanFile = scan.file;
  m.output().showBoardFields(fields);

  m.addMessage(QStringLiteral("Customer Name: ") + fields.currentUserName);
  m.addMessage(QStringLiteral("Serial: ") + fields.serialNumber + QStringLiteral("  FPGA: ") + fields.fpgaVersion);
  m.addMessage(QStringLiteral("FW: ") + fields.firmwareVersion);
  m.addMessage(QStringLiteral("ZudiRiza ID: ") + fields.scanVersion + QStringLiteral(" [") + scan.name + u']');
  m.addMessage(QStringLiteral("DSP Version: ") + fields.dspVersion);
  m.finalizedLamp = finalized;
  m.output().showFinalized(finalized);
  for (const QString& command : missing)
    m.addMessage(QStringLiteral("WARNING: No answer to \"%1\"; its field shows -1.").arg(command));
  m.missingBoardValues = missing;
  m.SetBusy(false);
  m.addMessage({});
  return true;
}

bool BtnRefreshInfoClick(Maintenance& m) {
  m.output().clearMessages();
  const bool ok = ReadBoardInfo(m);
  // A failed read does not reset currentUserName, so the new-name field gets whatever name was
  // shown before.
  m.newUserName = m.fields.currentUserName;
  m.output().showNewUserName(m.newUserName);
  return ok;
}

}  // namespace zarvox
