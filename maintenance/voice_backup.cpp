/*
 * Reads every voice of the three manuals from the module, parameter by parameter, into a script
 * that selects each voice, sets its parameters and stores it. SaveVoiceBackup opens the output
 * file before the module is touched. It then sends "9900=0", "9901=0" and "WEN=0", selects each
 * voice, queries its parameters with retries and builds the lines in memory. The file is committed
 * only when every parameter answered and no stop was asked. restoreVoiceSettings then undoes those
 * commands. voiceManuals is the shared table of manuals, and the restore button simply runs a
 * chosen script through ScriptRunner.
 */
#include "maintenance/voice_backup.h"
#include "shell/long_operation.h"

#include "link/base/codepage.h"
#include "link/base/log.h"
#include "link/command_layer.h"
#include "maintenance/backup_files.h"
#include "maintenance/maintenance.h"
#include "maintenance/script_runner.h"
#include "shell/folders.h"
#include "shell/questions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace zarvox {
namespace {

constexpr int kSelectMs = 200;
constexpr int kQueryMs = 100;
// A reply lost on the way (MIDI drops a message now and then) should not cost the whole backup.
constexpr int kQueryTries = 3;

// Up to three queries of 100 ms each. A reply that arrives empty counts as none, so a silent
// parameter is given up after three tries.
bool queryVoiceParam(int param, QString& reply) {
  for (int attempt = 1; attempt <= kQueryTries; ++attempt) {
    if (QueryParam(param, kQueryMs, reply) && !reply.isEmpty()) return true;
    if (attempt < kQueryTries) LogLine(QStringLiteral("# INFO: No reply for #%1, asking again").arg(param));
  }
  return false;
}

// Both ends are included: range(1000, 1011) gives the 12 parameters 1000 to 1011, and first > last
// gives an empty list.
QList<int> range(int first, int last) {
  QList<int> out;
  for (int p = first; p <= last; ++p) out.append(p);
  return out;
}

// Whatever became of the file, the module gets its settings and voice 0 of each manual back.
void restoreVoiceSettings() {
  for (const char* c : {"9900=1", "9901=1", "1269=0", "1270=0", "1271=0"}) SendCmdDefault(QString::fromLatin1(c));
}

}  // namespace

const QList<VoiceManual>& voiceManuals() {
  // Pedal has 16 parameters (1032..1043 and 1072..1075) against 12 each for Upper and Lower.
  // Parameters are queried and written in list order.
  static const QList<VoiceManual> manuals = {
      {QStringLiteral("Upper"), 1269, range(1000, 1011), 901},
      {QStringLiteral("Lower"), 1270, range(1016, 1027), 902},
      {QStringLiteral("Pedal"), 1271, range(1032, 1043) + range(1072, 1075), 903},
  };
  return manuals;
}

bool SaveVoiceBackup(Maintenance& m, const QString& path) {
  const LongOperation operation("A backup");
  const QString name = QFileInfo(path).fileName();
  m.SetBusy(true);
  LogLine(QStringLiteral("# Write Voice(s) to file: ") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
  // Before the module's settings change: a file that cannot be written stops here.
  backup::BackupFile out(m, path);
  if (!out.open()) {
    m.SetBusy(false);
    return false;
  }
  for (const char* c : {"9900=0", "9901=0", "WEN=0"}) SendCmdDefault(QString::fromLatin1(c));
  const QString title = QStringLiteral("Save Voices 0..15 to INI file \"%1\"").arg(name);
  m.addMessage(title);
  LogLine(QStringLiteral("# ") + title);
  m.output().setProgressMaximum(47);

  QStringList lines;
  const QLocale locale = QLocale::system();
  const QDateTime now = QDateTime::currentDateTime();
  lines << QStringLiteral("/ All Voices, Date: ") + locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
               locale.toString(now.time(), QLocale::LongFormat);
  QString failure;
  QString stoppedLine;
  int done = 0;
  for (const VoiceManual& manual : voiceManuals()) {
    // The failure check in the condition also ends the loops of the later manuals at once, so
    // nothing more is read after a failure.
    for (int i = 0; i < kVoicesPerManual && failure.isEmpty(); ++i) {
      // done counts voices begun: 1 for the first and 48 for the last (3 manuals × 16 voices).
      m.output().setProgress(++done);
      lines << QStringLiteral("/ %1 Voice #%2").arg(manual.title).arg(i);
      const QString select = QStringLiteral("%1=%2").arg(manual.selectParam).arg(i);
      SendCmdNoReply(select, kSelectMs);
      lines << select;
      for (int p : manual.params) {
        QString reply;
        // An empty value would later send "p=" to the module: the backup is not complete.
        if (!queryVoiceParam(p, reply)) {
          failure =
              QStringLiteral("ERROR: %1 voice %2, parameter #%3 got no reply; no file written.").arg(manual.title).arg(i).arg(p);
          break;
        }
        lines << QStringLiteral("%1=%2").arg(p).arg(reply);
      }
      // This line is also added after a failed read, which does no harm because no file is written
      // then.
      lines << QStringLiteral("%1=%2").arg(manual.storeParam).arg(i);
      QCoreApplication::processEvents();
      // A stop is checked only after a whole voice, so the lines never end in the middle of a
      // voice. A stop after the 48th voice is ignored and the file is still written.
      if (failure.isEmpty() && done < 48 && LongOperation::stopRequested()) {
        stoppedLine = QStringLiteral("Backup stopped: %1 of 48 voices were read; no file written.").arg(done);
        failure = stoppedLine;
      }
    }
  }
  lines << QStringLiteral("/ ");

  bool ok = failure.isEmpty();
  if (!ok) m.addMessage(failure);
  if (!stoppedLine.isEmpty()) {
    LogLine(QStringLiteral("# ") + stoppedLine);
    LongOperation::noteStopped(stoppedLine);
  }
  // Lines are joined with CR LF, with one more after the closing "/ " line, and converted to code
  // page 1252. A failed commit leaves ok false, so no "Done." is shown.
  if (ok) ok = out.commit(toCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
  m.output().setProgress(0);
  if (ok) {
    m.addMessage(QStringLiteral("Done."));
    LogLine(QStringLiteral("# Done."));
  }
  // Runs after success, failure and stop alike, but not when the file could not be opened, since
  // the settings were not changed then.
  restoreVoiceSettings();
  m.SetBusy(false);
  return ok;
}

// A cancelled save question turns busy off and gives false; a refused replace question gives false
// without going further.
bool BtnSaveVoicesClick(Maintenance& m) {
  const QString path = m.questions().saveFile(backup::saveQuestion(
      QStringLiteral("Save Voices to INI Script:"), QStringLiteral("INI (*.ini *.INI)"), QStringLiteral("drawbar_voices.ini")));
  if (path.isEmpty()) {
    m.SetBusy(false);
    return false;
  }
  if (!backup::confirmReplace(m, path)) return false;
  return SaveVoiceBackup(m, path);
}

bool BtnRestoreVoicesClick(Maintenance& m, ScriptRunner& runner) {
  const QString path = m.questions().openFile({QStringLiteral("Open INI Script:"), folders().UserFolder,
                                               QStringLiteral("INI (*.ini *.INI)"), QStringLiteral("drawbar_voices.ini")});
  if (path.isEmpty()) return false;
  return runner.RunScriptFile(path).ok();
}

}  // namespace zarvox
