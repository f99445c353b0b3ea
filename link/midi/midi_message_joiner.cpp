/*
 * Turns one input port's events into whole messages for the sink. A SysEx that starts without F7
 * is collected across later data events until one ends in F7. Real-time events pass straight
 * through meanwhile, and any other status drops the unfinished SysEx.
 */
#include "link/midi/midi_message_joiner.h"

#include "link/midi/midi_port_basics.h"

namespace zarvox {
namespace {
bool dropped(uint8_t status) { return status == 0xF8 || status == 0xF1 || status == 0xFE; }
}  // namespace

MidiMessageJoiner::MidiMessageJoiner(Sink sink, size_t maxSysEx) : sink_(std::move(sink)), maxSysEx_(maxSysEx) {
  sysEx_.reserve(kSysExBufferSize);
}

void MidiMessageJoiner::reset() {
  inSysEx_ = false;
  tooLong_ = false;
  sysEx_.clear();
}

void MidiMessageJoiner::feed(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint8_t status = data[0];
  if (dropped(status)) return;
  if (inSysEx_) {
    if (status < 0x80 || status == kSysExEnd) {
      // Past the limit, the remaining pieces are still consumed up to F7 but nothing is kept or
      // delivered, so an oversized SysEx is dropped whole rather than cut.
      if (sysEx_.size() + size > maxSysEx_) tooLong_ = true;
      if (!tooLong_) sysEx_.insert(sysEx_.end(), data, data + size);
      if (data[size - 1] != kSysExEnd) return;
      if (!tooLong_) sink_(sysEx_);
      reset();
      return;
    }
    // Real-time messages may come between the pieces; any other status ends the SysEx unfinished.
    if (status < 0xF8) reset();
  }
  if (status == kSysExStart && data[size - 1] != kSysExEnd) {
    reset();
    if (size > maxSysEx_) {
      tooLong_ = true;
    } else {
      sysEx_.assign(data, data + size);
    }
    inSysEx_ = true;
    return;
  }
  single_.assign(data, data + size);
  sink_(single_);
}

}  // namespace zarvox
