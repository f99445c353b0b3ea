#pragma once

#include <initializer_list>

namespace zarvox {

// The main window's jump buttons under their headings. The tag tells the window what a jump
// does beyond moving the selection (0: nothing more); scripts press these by caption too.
struct JumpButton {
  const char* caption;
  int tag;
};
struct JumpSection {
  const char* heading;
  std::initializer_list<JumpButton> jumps;
};

inline const JumpSection kJumpSections[] = {
    {"Voice Params", {{"Upper DB", 0}, {"Lower DB", 0}, {"Pedal DB", 0}}},
    {"Preset Params", {{"Tabs", 10}, {"Tabs ADSR", 0}, {"Knobs", 0}, {"Volume Pots", 0}}},
    {"Preset/StartupDefault Params",
     {{"Perc Setup", 0},
      {"Keybed Params", 0},
      {"Rotary Control", 0},
      {"Reverb Setup", 0},
      {"Organ Setup", 0},
      {"MIDI Setup", 0},
      {"Busbar Levels", 0},
      {"Analog Remap", 0},
      {"ScanVib Setup", 11},
      {"PHR Setup", 10},
      {"Rotary Setup", 0},
      {"GM/H100 Setup", 0},
      {"Busbar Offsets", 0},
      {"Mixture Setup", 0},
      {"Switch Remap", 0},
      {"Menu Enables", 0},
      {"System Inits", 0}}},
    {"Temporary Params", {{"Temp Values", 1268}, {"Preset Number", 1268}, {"Advanced Routing Bits", 0}}},
};

}  // namespace zarvox
