#pragma once

#include <QString>
#include <QStringList>

namespace zarvox {

// Splits one line of an editor description file into its fields. Blanks (characters 1
// to 32) and commas separate fields; a field in double quotes keeps its blanks and
// commas, and two double quotes inside it stand for one. Stops after `maxFields` fields
// when that is not negative.
QStringList splitFields(const QString& line, int maxFields = -1);

}  // namespace zarvox
