#pragma once

#include "tests/sim/raw_terminal.h"

#include <QByteArray>
#include <QString>

namespace zarvox::test {

// The program's side of serial uploads and flash reads, written from the wire layouts.

constexpr char kAck = '\x06';
constexpr int kUploadBlockSize = 4096;

// The 16-bit sum of `data`.
int blockSum(const QByteArray& data);
// 55 AA, then `sum` low byte first.
QByteArray uploadHeader(int sum);
// 4096 bytes that differ from block to block and hold every byte value.
QByteArray uploadImage(int seed);

struct UploadResult {
  // Empty when every ACK came where the program waits for one.
  QString failure;
  // What the module sent after the last byte of the block.
  QByteArray answer;
};
// RCB=1, then the header with `sum` and the 4096 bytes as the program sends them:
// after bytes 0, 128, 256 ... it waits for the module's ACK before going on.
UploadResult uploadBlock(RawTerminal& term, const QByteArray& data, int sum);
inline UploadResult uploadBlock(RawTerminal& term, const QByteArray& data) { return uploadBlock(term, data, blockSum(data)); }

// A block the module sends after `command` (55 AA 02, data, sum high first, one more
// byte), ACKed after bytes 0, 128, 256 ...; empty when its layout or sum is wrong.
QByteArray serialBlock(RawTerminal& term, const QByteArray& command, int size);
// The first 512 bytes of 4096-byte flash block `block`: all that "8702=" block sends.
QByteArray readFlash(RawTerminal& term, int block);

}  // namespace zarvox::test
