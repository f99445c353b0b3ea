#pragma once

#include <QString>

namespace zarvox {

class Maintenance;

// UploadBuffer less the 0xFF fill that follows the file's bytes.
constexpr int kMaxUploadFileSize = 1044480;
constexpr int kUploadBlockSize = 4096;
// The module's flash, in upload blocks.
constexpr int kUploadBlockCount = 1024;

// Reads the file into UploadBuffer and fills the 4096 bytes after it with 0xFF; the bytes
// read, or -1 (message naming the file) when it cannot be read or is larger than
// kMaxUploadFileSize.
int LoadFileImage(Maintenance& m, const QString& name);
// The last image byte of a file of `fileSize` bytes: whole 4096-byte blocks, at least one.
int ImageEnd(int fileSize);
// Sum of image bytes 0..last (whole 4096-byte blocks, at least one), modulo 65536.
int ImageChecksum(int fileSize);

// The image's checksum, or -1 on failure (with the message lines). Start block, length as
// the module takes them.
int UploadFileMidi(Maintenance& m, const QString& name, int startBlock, int length);
int UploadFileFtdi(Maintenance& m, const QString& name, int startBlock);
// Whichever link is open (MIDI with `length`, else serial); -1 with "ERROR: ..." when none is.
int UploadFile(Maintenance& m, const QString& name, int startBlock, int length = 4096);
// Sends the 4096 bytes of UploadBuffer from `offset` after "RCB=1" was answered; whether
// the module took them and answered with its prompt.
bool SendFtdiBlock(int offset);

}  // namespace zarvox
