#pragma once

#include "link/command_layer.h"

#include <QList>
#include <QStringList>

namespace zarvox::test {

// Answers the device question from a script and keeps what it was shown.
class ScriptedChooser : public DeviceChooser {
public:
  // OK on the MIDI ports the settings preselect.
  static DeviceChoice midi() { return {true, false, -1}; }
  // OK on the cable in the last row, where a test's simulator is listed.
  static ScriptedChooser lastCable() {
    ScriptedChooser c({true, true, -1});
    c.takeLastRow = true;
    return c;
  }

  explicit ScriptedChooser(DeviceChoice c = midi()) : choice(c) {}
  DeviceChoice chooseDevice(const QList<QStringList>& rows, int selected) override {
    shownRows = rows;
    shownSelection = selected;
    ++asked;
    DeviceChoice answer = choice;
    if (takeLastRow) answer.ftdiRow = int(rows.size()) - 1;
    return answer;
  }

  DeviceChoice choice;
  bool takeLastRow = false;
  QList<QStringList> shownRows;
  int shownSelection = -2;
  int asked = 0;
};

}  // namespace zarvox::test
