#pragma once

#include <QString>

namespace zarvox {

class Maintenance;

// Starts the program at `path` (no shell, no arguments, in its own folder) and waits until
// it ends or the application quits. With `noEvents` the wait blocks the thread, so the
// panel does not react meanwhile; otherwise events run. Neither way spins a core.
// Writes "ERROR starting NAME!" or "NAME terminated."; true when it ran and ended by itself.
bool RunExternalAndWait(Maintenance& m, const QString& path, bool noEvents);

}  // namespace zarvox
