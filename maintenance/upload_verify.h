#pragma once

#include "maintenance/upload_run.h"

#include <functional>

namespace zarvox {

// Reads every block of the run back from the module's flash and compares its first
// min(512, `length`) bytes, all that a block read sends, with the image. A block that differs is sent again once through
// `resend` (given the block's index in the file) and read again. Stored when every block
// matches; otherwise how it ended, with the message line written for Differs.
BlockOutcome VerifyUpload(UploadRun& run, int length, const std::function<BlockOutcome(int index)>& resend);

}  // namespace zarvox
