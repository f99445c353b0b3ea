#pragma once

#include <QString>
#include <cstdint>

namespace zarvox {

class Maintenance;

enum t_OrganType { t_unknown, t_midiexp, t_dbexp, t_custom_fatar, t_custom_sr61 };

// The board information last read from the module.
struct t_BoardInfo {
  int32_t FPGAversion = 0;  // date code DDMMYYYY; 0 when its hex digits hold a letter
  int32_t FPGAserial = 0;
  double FirmwareVersion = 0;
  double DSPversion = 0;
  double DSPversionStr = 0;  // kept for the record's layout; nothing fills it
  int32_t ScanVersion = 0;
  int32_t ScanType = 0;
  t_OrganType OrganType = t_unknown;
  int32_t PresetStructure = 0;
  bool IsFinalized = false;
  bool HasShadowMem = false;
  QString UserName;
  QString FirmwareVersionStr;
  QString ScanVersionStr;
  QString ScanFile = QStringLiteral("scanmidi.dat");
};

// The conversions of the board queries' replies, apart from the link so they can be
// checked on their own.
struct FpgaDateCode {
  QString text;     // eight upper-case hex digits
  int32_t version;  // those digits read as a decimal number, 0 when one is a letter
};
FpgaDateCode fpgaDateCode(int32_t reply);

struct DspVersion {
  QString text;  // high part, ".", low 7 bits, each as upper-case hex of at least two digits
  double version;
};
DspVersion dspVersion(int32_t word);

struct ScanDriver {
  QString text;  // raw type and raw version as hex, joined by "."
  int32_t type;
  int32_t version;
  QString name;
  QString file;
};
ScanDriver scanDriver(int32_t rawType, int32_t rawVersion);

// The owner's name out of the reply to "9990?": the text after "[" and the seven
// characters that follow it ("OWNER: "), up to the "]".
QString ownerName(const QString& reply);

// Asks the module for its identity and versions, fills BoardInfo and the panel's fields,
// and writes the summary to the message field.
// True when the module passed the identity check (firmware and owner); the failure path
// writes "ERROR: ReSync failed!". A later query without an answer does not fail the read:
// its field shows -1, a warning names it, and Maintenance::missingBoardValues lists it.
bool ReadBoardInfo(Maintenance& m);
// The panel's "Board Info" button: an empty message field, the read, then the owner name
// read becomes the new-name field's text.
bool BtnRefreshInfoClick(Maintenance& m);

}  // namespace zarvox
