#pragma once

#include "editor/assign_tables.h"
#include "editor/drop_downs.h"
#include "editor/edit_history.h"
#include "editor/group_selection.h"
#include "editor/param_table.h"
#include "editor/value_exchange.h"

namespace zarvox {

// Everything the parameter editor holds, for the main window and the CLI alike.
struct ParamEditor {
  ParamTable table;
  AssignTables assigns;
  DropDowns dropDowns;
  GroupSelection selection{table};
  ValueExchange exchange{table, selection};
  // The window's undo and redo; values read from the module never enter it.
  EditHistory history;
};

}  // namespace zarvox
