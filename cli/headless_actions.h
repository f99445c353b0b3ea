#pragma once

namespace zarvox {
class Maintenance;
class NamedActions;
}  // namespace zarvox

// The buttons a script may press, without windows: the ones that can run here do, the
// ones that need a window or a file chosen by a person are registered as not available.
void registerHeadlessActions(zarvox::NamedActions& actions, zarvox::Maintenance& m);
