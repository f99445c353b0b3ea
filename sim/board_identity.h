#pragma once

#include <QString>
#include <cstdint>

namespace zarvox::sim {

// What the board reports about itself. Fixed for the life of the process (set from
// the command line), so it is read without the state lock.
struct BoardIdentity {
  QString firmwareVersion = QStringLiteral("5.52");
  QString owner = QStringLiteral("Studio");
  // Hex digits read as DDMMYYYY: 0x15032024 is 15 March 2024.
  std::uint32_t fpgaDate = 0x15032024;
  std::uint32_t serialNumber = 12345;
  bool shadowFlash = true;
  std::uint8_t scanType = 0x50;
  std::uint8_t scanVersion = 0x12;
  bool finalized = false;
  std::uint16_t dspVersion = 0x0112;

  QString firmwareText() const { return firmwareVersion + QStringLiteral(" Zarvox.5"); }
};

}  // namespace zarvox::sim
