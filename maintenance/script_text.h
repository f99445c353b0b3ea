#pragma once

#include <QString>

namespace zarvox {

// The condition of a script command: kind 0 none, 1 "=", 2 ">", 3 "<", and the 1-based
// position of its operator in the command (0 when none).
struct ScriptCondition {
  int kind = 0;
  int position = 0;
};

// `command` is upper case. Without "IF" there is no condition; else the first "=" counts,
// then the first ">", then the first "<".
ScriptCondition ParseScriptCondition(const QString& command);

// The number of lines of a text file (a last line without an end counts); 0 when it does
// not exist.
int CountTextLines(const QString& path);

}  // namespace zarvox
