/*
 * Works out where a parameter row's value is stored and which colour (0xRRGGBB) shows that, along
 * with the help line naming the destination. Both functions map the EEPROM, init and
 * upper/lower/pedal voice destinations directly. For the eight preset destinations, both read the
 * current value of parameter 1498 from the table on every call, so the colour and the text follow
 * that parameter's present bits.
 */
#include "editor/row_store_color.h"

namespace zarvox {
namespace {

constexpr int32_t kPresetMask = 1498;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kTeal = 0x008080;

// A preset destination's bit is its offset from save_preset_0, so save_preset_3 gives bit 3; any
// type ordered after save_preset_7 gives -1.
int presetBit(t_savedest type) { return type <= save_preset_7 ? int(type) - int(save_preset_0) : -1; }

// Shifts the mask value right by `bit` and keeps the low bit; a mask value of 5, for example, has
// bits 0 and 2 set.
bool presetBitSet(const ParamTable& table, int bit) { return (table.ParamValueOf(kPresetMask) >> bit) & 1; }

}  // namespace

RowStore RowStoreColor(const ParamTable& table, int row) {
  RowStore store;
  store.type = table.rowItem(row).row_type;
  switch (store.type) {
    case save_eeprom: store.colour = kRed; break;
    case save_init: store.colour = kMagenta; break;
    case save_upper:
    case save_lower:
    case save_pedal: store.colour = kTeal; break;
    default:
      // Destinations that are not presets, such as save_none, keep the RowStore default colour
      // 0x000000.
      if (const int bit = presetBit(store.type); bit >= 0) store.colour = presetBitSet(table, bit) ? kBlack : kRed;
      break;
  }
  return store;
}

QString storeHelpText(const RowStore& store, const ParamTable& table) {
  switch (store.type) {
    case save_eeprom: return QStringLiteral("Param will be stored to Startup Defaults (EEPROM)");
    case save_init: return QStringLiteral("Param will be stored to System Inits");
    case save_upper:
    case save_lower:
    case save_pedal: return QStringLiteral("Param will be stored to Upper/Lower/Pedal Voice");
    default: break;
  }
  const int bit = presetBit(store.type);
  // A non-preset destination that reaches this point has no line, so the text is empty.
  if (bit < 0) return {};
  if (presetBitSet(table, bit))
    return QStringLiteral("Param will be stored to Preset as Bit ") + QString::number(bit) +
           QStringLiteral(" of Preset Mask #1498 is ON");
  return QStringLiteral("Param will be stored to Startup Defaults as Bit ") + QString::number(bit) +
         QStringLiteral(" of Preset Mask #1498 is OFF");
}

}  // namespace zarvox
