#pragma once

#include "editor/ui/main_window.h"
#include "editor/ui/main_window_host.h"
#include "shell/questions.h"
#include "tests/link/link_fixture.h"
#include "tests/support/sim_process.h"

#include <QMap>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace zarvox::test {

// Answers boxes with OK and keeps what they said.
class RecordedQuestions : public Questions {
public:
  struct Box {
    QString text;
    BoxIcon icon;
  };
  void message(const QString& text, BoxIcon icon) override { boxes.append({text, icon}); }
  Answer okCancel(const QString& text, BoxIcon icon) override { return message(text, icon), Answer::Ok; }
  Answer yesNo(const QString& text, BoxIcon icon) override { return message(text, icon), Answer::Yes; }
  Answer yesNoCancel(const QString& text, BoxIcon icon) override { return message(text, icon), Answer::Yes; }
  QString openFile(const FileQuestion&) override { return {}; }
  QString saveFile(const FileQuestion&) override { return {}; }
  QList<Box> boxes;
};

// What the main window asked of the program around it. The firmware version comes from
// the module itself ("254?"), as the board information does.
struct RecordedHost {
  RecordedQuestions questions;
  int logWindowShown = 0;
  int updatePanelShown = 0;
  QStringList helpShown;  // path, title
  QMap<QString, int> settings;

  MainWindowHost host(const QString& editorFilesFolder);
};

// A description folder written by the test: the four files from their lines.
class EditorFolder {
public:
  EditorFolder(const QStringList& params, const QStringList& analog, const QStringList& buttons, const QStringList& dropDowns);
  QString path() const { return dir_.path() + u'/'; }

private:
  QTemporaryDir dir_;
};

// The folder of description files that ships beside the test program.
QString shippedEditorFiles();

// A verbose simulator whose serial side reports each command line it got; `commandsSince`
// tells which parameter settings ("1005=42") arrived since the last call.
class CountingSim {
public:
  explicit CountingSim(const QStringList& extraArgs = {});
  SimProcess& process() { return sim_; }
  // Sends a query, waits until the simulator has reported it, and returns the settings
  // reported before it and after the previous call.
  QStringList settingsSinceLastCall();

private:
  void readMore();
  SimProcess sim_;
  QString seen_;
  qsizetype consumed_ = 0;
};

// Answers the window's own device dialog once it is up: `answer` clicks in it.
void answerDeviceDialog(MainWindow& window, std::function<void(class Tdeviceselectbox&)> answer);
// Chooses the simulator's serial link in the dialog once the connect brings it up.
void answerSerialChoice(MainWindow& window, const SimProcess& sim);
// Connects over the serial link to the simulator through the dialog.
void connectSerialThroughDialog(MainWindow& window, const SimProcess& sim);

// The module's value of a parameter, -1 when it did not answer.
int moduleValue(int param);

// How many pixels of a widget, as painted over its parent, are exactly this colour.
int paintedPixels(QWidget* widget, QRgb colour);

}  // namespace zarvox::test
