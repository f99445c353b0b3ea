#pragma once

namespace zarvox {

// Ends the link to the module: it stops sending on its own (9900=0, 9901=0, 9903=0), then
// whichever link is open is closed with its log line, and no link counts as connected.
// With no link open the commands send nothing and the flags are cleared all the same.
void closeModuleLink();

}  // namespace zarvox
