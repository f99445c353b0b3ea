/*
 * Reads and writes the last link in the per-user settings store, opening a fresh store for each
 * call. A load offers a link only when the FTDI tick holds exactly 0 or 1, and a save always
 * writes all four values.
 */
#include "shell/last_link_settings.h"

#include "shell/settings_store.h"

namespace zarvox {
namespace {

const QString kUseFtdi = QStringLiteral("LastLinkUseFTDI");
const QString kCable = QStringLiteral("LastLinkCable");
const QString kMidiIn = QStringLiteral("LastLinkMidiIn");
const QString kMidiOut = QStringLiteral("LastLinkMidiOut");

}  // namespace

std::optional<LastLink> LastLinkSettings::loadLastLink() const {
  const auto settings = openSettingsStore();
  // The tick decides the way; without it (never chosen, or spoilt) nothing is offered.
  const std::optional<int> useFtdi = readIntSetting(*settings, kUseFtdi);
  // Any other number, such as 2, counts as spoilt, as does text that is not a number.
  if (!useFtdi || (*useFtdi != 0 && *useFtdi != 1)) return std::nullopt;
  LastLink link;
  link.useFtdi = *useFtdi == 1;
  // A missing cable reads as empty text.
  link.cable = readTextSetting(*settings, kCable).value_or(QString());
  link.midiInputs = settings->value(kMidiIn).toStringList();
  link.midiOutputs = settings->value(kMidiOut).toStringList();
  return link;
}

void LastLinkSettings::saveLastLink(const LastLink& link) {
  const auto settings = openSettingsStore();
  settings->setValue(kUseFtdi, link.useFtdi ? 1 : 0);
  settings->setValue(kCable, link.cable);
  settings->setValue(kMidiIn, link.midiInputs);
  settings->setValue(kMidiOut, link.midiOutputs);
}

}  // namespace zarvox
