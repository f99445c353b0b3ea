#pragma once

namespace zarvox {

class Maintenance;

// The DSP update through the external updater at folders().DreamDfuPath (asked for when it
// is missing): the DSP is put into USB DFU mode ("UPD5=1" first for firmware below 5.5,
// then "UPD9=1"), the MIDI ports are closed while the updater runs and opened again by
// name afterwards, then the module is re-initialised.
// False when the updater is missing or could not run, or the module was not found again.
bool StartDspUpdate(Maintenance& m);

// "Cancel DSP Update": the DSP back to MIDI USB mode ("UPD9=0"). True when the module took it.
bool BtnCancelDFUClick(Maintenance& m);

}  // namespace zarvox
