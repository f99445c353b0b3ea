#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zarvox {

// How the user connected last, offered again by the device dialog at the next connect.
struct LastLink {
  bool useFtdi = false;
  QString cable;           // the cable's serial number as the dialog lists it; empty: no row chosen
  QStringList midiInputs;  // names of the checked ports
  QStringList midiOutputs;
};

// Keeps the last link between runs of the program (its settings) or of a test.
class LastLinkStore {
public:
  virtual ~LastLinkStore() = default;
  // None before the first choice was kept.
  virtual std::optional<LastLink> loadLastLink() const = 0;
  virtual void saveLastLink(const LastLink& link) = 0;
};

}  // namespace zarvox
