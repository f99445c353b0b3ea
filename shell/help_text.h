#pragma once

#include <QString>
#include <optional>

namespace zarvox {

// The lines of a help text file joined by line feeds, or nothing when no file exists at
// `path` or it cannot be read. A byte-order mark picks its encoding; without one the text
// is UTF-8, or Windows-1252 when it is not valid UTF-8 (a file written on Windows).
std::optional<QString> readHelpText(const QString& path);

}  // namespace zarvox
