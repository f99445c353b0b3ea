#pragma once

#include <QByteArray>

namespace zarvox::test {

// The module's SysEx dialect as the program writes and reads it, built here from the
// byte layouts once more so that a test never borrows the module's own code.
QByteArray sysEx(int command, const QByteArray& data = {});
// Two 7-bit bytes, high first.
QByteArray num14(int value);
int read14(const QByteArray& bytes, qsizetype at);
QByteArray statusReply(int bits);
// 03: the command text, 00.
QByteArray commandText(const QByteArray& text);

// 20 for chunk `index`: the 32 bytes packed in groups of 7, 7, 7, 7, 4 with their top
// bits after each, then the checksum.
QByteArray uploadChunk(int index, const QByteArray& data32);
// Everything the groups of a 1B/1D reply unpack to: the count its bytes 8-9 give,
// then the last group's filler. Empty when the groups do not cover the count.
QByteArray unpackBlockReply(const QByteArray& reply);

}  // namespace zarvox::test
