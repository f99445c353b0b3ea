#pragma once

#include <QString>

namespace zarvox {

class Maintenance;

// Where each kind of update file goes in the module's flash (4096-byte blocks).
constexpr int kFirmwareFirstBlock = 992;
constexpr int kEepromBlock = 953;
constexpr int kFpgaShadowFirstBlock = 256;
constexpr int kScanDriverBlock = 944;
constexpr int kScanDriverShadowBlock = 688;
constexpr int kWavesetFirstBlock = 960;
constexpr int kTaperingFirstBlock = 955;
constexpr int kFirBlock = 959;
constexpr int kPresetFirstBlock = 800;

// The size of a file in bytes; 0 when there is no file (a folder counts as none).
qint64 FileSizeOrZero(const QString& path);

// Uploads over whichever link is open; "Done." or "ERROR: Transfer failed!".
// Its checksum becomes LastUploadChecksum.
bool UploadAtBlock(Maintenance& m, const QString& path, int firstBlock, int bytesPerBlock);

// Each checks the file's size first ("ERROR: File not found or size does not match!", no
// transfer), writes what it sends and gives true when the upload (and a shadow copy) worked.
// Firmware and EEPROM stay pending for ActivateUpdate; a new upload of either first
// clears its pending state, so a failed one leaves nothing to activate.
bool UpdateFirmware(Maintenance& m, const QString& path);
bool UpdateEeprom(Maintenance& m, const QString& path);
// With `useShadow` and a board with shadow flash the image goes to the shadow area and the
// module copies it over after comparing its sum ("8520?", "8520=").
bool UpdateFpga(Maintenance& m, const QString& path, bool useShadow);
bool UpdateScanDriver(Maintenance& m, const QString& path, bool useShadow);
bool UpdateWaveset(Maintenance& m, const QString& path, int number);
// waveset0.bin .. waveset7.bin of the folder of `anyFileInFolder` (or of that folder itself),
// stopping at the first failure.
bool UpdateWavesets(Maintenance& m, const QString& anyFileInFolder);
bool UpdateTapering(Maintenance& m, const QString& path, int slot);
// taper1.dat .. taper4.dat of the folder of `anyFileInFolder` (or of that folder itself),
// stopping at the first failure.
bool UpdateTaperings(Maintenance& m, const QString& anyFileInFolder);
bool UpdateFirCoefficients(Maintenance& m, const QString& path);
bool UpdatePresetBlock(Maintenance& m, const QString& path);

}  // namespace zarvox
