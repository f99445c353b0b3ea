#pragma once

#include "link_silence.h"
#include "options.h"
#include "seeded_random.h"
#include "sysex_codec.h"

#include <memory>

namespace zarvox::sim {

// Misbehaviour of the MIDI link, message by message: SysEx arrives whole or not at
// all, so replies are dropped whole and a corrupted one stays valid SysEx.
class MessageFaults {
public:
  explicit MessageFaults(const FaultOptions& options);

  // False when the message is lost: dropped, or the module is silent. May change one
  // data byte. Replies count towards --drop-first-replies, news does not.
  bool pass(sysex::Message& message, bool isReply);
  bool silent() const { return silence_->silent(); }

private:
  const FaultOptions options_;
  SeededRandom random_;
  std::shared_ptr<LinkSilence> silence_;
  int replies_ = 0;
};

}  // namespace zarvox::sim
