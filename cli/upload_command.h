#pragma once

#include <QStringList>

// What --block, --length and --verify asked for; main fills it before upload runs.
struct UploadOptions {
  int block = -1;
  int length = 4096;
  bool verify = false;
};
UploadOptions& uploadOptions();

// upload FILE: the file in 4096-byte blocks from --block on, over whichever link is open.
int runUpload(const QStringList& args, const QString& file);
