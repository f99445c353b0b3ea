#pragma once

#include <QString>

// The options of the update and maintenance commands, as main() read them.
struct CliOptions {
  bool yes = false;  // --yes: every question answered Yes or OK
  QString name;      // --name: the owner name finalize sends
  bool nameSet = false;
  bool initPresets = false;   // --init-presets: Yes to finalize's preset question
  bool noShadow = false;      // --no-shadow: FPGA and scan driver straight to their place
  bool verify = false;        // --verify: read every uploaded block back
  bool activate = false;      // --activate: ActivateUpdate after the uploads
  QString updater;            // --updater: the DSP updater program
  bool json = false;          // --json: board-info as one JSON object
  bool quiet = false;         // -q: no progress, no information lines
  bool progress = false;      // progress lines wanted: a terminal or --progress, and no -q
  bool dataOnStdout = false;  // -o -: information lines move to stderr
  bool updatesGiven = false;  // --updates: bare file names come from that folder only
};

CliOptions& cliOptions();
