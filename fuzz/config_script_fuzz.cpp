// Configuration scripts: the line rules (line ends, code page, comments, control characters,
// module lines and their time-outs), the command parser with its conditions, update words
// and buttons pressed by caption. The input is the script up to its first zero byte; what
// follows is played by the module as the replies to its lines.
#include "fuzz/fuzz_support.h"
#include "fuzz/played_chip.h"
#include "link/base/link_state.h"
#include "link/serial/serial_line.h"
#include "maintenance/file_checks.h"
#include "maintenance/maintenance.h"
#include "maintenance/script_runner.h"
#include "maintenance/script_text.h"
#include "shell/folders.h"
#include "shell/named_actions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

using namespace zarvox;

namespace {

// A few captions of each kind a script can meet: one that works, one that fails, one that
// cannot run here, and one whose caption follows the state.
const NamedActions& actions() {
  static NamedActions* a = [] {
    auto* n = new NamedActions;
    n->add(NamedActions::MainPlainButtons, QStringLiteral("Get All Values"), [] { return true; });
    n->add(NamedActions::MainBitmapButtons, QStringLiteral("Store"), [] { return false; });
    n->addUnavailable(NamedActions::PanelBitmapButtons, QStringLiteral("Open"), QStringLiteral("needs a window"));
    n->add(
        NamedActions::PanelBitmapButtons, [] { return QStringLiteral("Finalize"); }, [] { return true; });
    return n;
  }();
  return *a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ensureApp();
  static QTemporaryDir folder;
  // No update file exists and no updater can be found: an update word fails on its file.
  static const bool placed = [] {
    folders().DreamDfuPath = QDir(folder.path()).filePath(QStringLiteral("no-updater"));
    return true;
  }();
  (void)placed;

  const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t scriptSize = end ? size_t(end - data) : size;
  const QString path = QDir(folder.path()).filePath(QStringLiteral("fuzz.ini"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(scriptSize)) != qint64(scriptSize))
      return 0;
  }

  Maintenance m;
  m.times = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  m.BoardInfo.FirmwareVersion = 5.23;
  m.BoardInfo.FPGAversion = 12032025;
  m.BoardInfo.ScanVersion = 7;
  m.BoardInfo.DSPversion = 1.05;
  acceptScriptFile(m, path);

  auto& s = linkState();
  s.MidiOpen = false;
  const uint8_t* played = end ? end + 1 : data + size;
  const size_t playedSize = size_t(data + size - played);
  s.makeFtdiDevice = [&] { return std::make_unique<fuzz::PlayedChip>(played, playedSize); };
  RefreshFtdiDevices();
  if (OpenFtdiDevice(0)) {
    ScriptRunner runner(m, actions());
    runner.setUpdatesFolder(folder.path() + u'/');
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) runner.RunScriptLines(file, QStringLiteral("fuzz.ini"), CountTextLines(path));
  }
  CloseFtdiDevice();
  s.FtdiDevice.reset();
  s.makeFtdiDevice = nullptr;
  return 0;
}
