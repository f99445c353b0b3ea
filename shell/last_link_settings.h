#pragma once

#include "link/base/last_link.h"

namespace zarvox {

// The last link in the per-user settings: "LastLinkUseFTDI" (0/1), "LastLinkCable",
// "LastLinkMidiIn" and "LastLinkMidiOut" (lists of port names).
class LastLinkSettings : public LastLinkStore {
public:
  std::optional<LastLink> loadLastLink() const override;
  void saveLastLink(const LastLink& link) override;
};

}  // namespace zarvox
