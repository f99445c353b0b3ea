#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace zarvox {

class Maintenance;

constexpr int kLongWordBufferWords = 4096;
// The ZudiRiza file being sent, as 32-bit words.
std::array<uint32_t, kLongWordBufferWords>& LongWordBuffer();

// Reads the file as little-endian 32-bit words into LongWordBuffer. Gives the number of
// words, or -1 with an "ERROR: " line when the file is missing, empty, longer than the
// buffer or not made of whole words.
int ReadLongWordFile(Maintenance& m, const QString& path);

// Sends a ZudiRiza file for the module to run until its next restart: "RCS=" + words,
// then the words' bytes, least significant first, a millisecond apart; then the board
// information is read again. Serial link only. True when sent and the module was read again.
bool SendZudiRiza(Maintenance& m, const QString& path);

// "Send ZudiRiza (temp)": asks for the file, then SendZudiRiza. False when cancelled or failed.
bool BtnSendCoreClick(Maintenance& m);

}  // namespace zarvox
