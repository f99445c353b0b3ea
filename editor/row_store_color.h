#pragma once

#include "editor/param_table.h"

#include <QString>
#include <cstdint>

namespace zarvox {

// Where a row's value is kept and the colour that shows it (0xRRGGBB).
struct RowStore {
  t_savedest type = save_none;
  uint32_t colour = 0x000000;
};

// A preset row is black when its bit of the preset mask #1498 is set (stored in the
// preset), red otherwise (start-up defaults).
RowStore RowStoreColor(const ParamTable& table, int row);

// The line under the parameter name that says where its value goes; empty for rows
// that name no storage place (the label is then hidden).
QString storeHelpText(const RowStore& store, const ParamTable& table);

}  // namespace zarvox
