/*
 * Keeps the upload options in a function-local static that main fills before the run. runUpload
 * sends args[0] from that block through a Maintenance built on a CliProgressBar, prints the
 * checksum on success, and treats a negative result from UploadFile as failure.
 */
#include "cli/upload_command.h"

#include "cli/cli_commands.h"
#include "cli/cli_progress_bar.h"
#include "maintenance/block_upload.h"
#include "maintenance/maintenance.h"

#include <cstdio>

using namespace zarvox;

UploadOptions& uploadOptions() {
  static UploadOptions options;
  return options;
}

int runUpload(const QStringList& args, const QString&) {
  const UploadOptions& options = uploadOptions();
  CliProgressBar output;
  Maintenance maintenance(output);
  maintenance.verifyUploads = options.verify;
  const int checksum = UploadFile(maintenance, args[0], options.block, options.length);
  if (checksum < 0) return cliFail(QStringLiteral("upload of %1 failed").arg(args[0]));
  std::printf("Checksum: %d\n", checksum);
  return kExitOk;
}
