#pragma once

#include <QMainWindow>

class QPushButton;

namespace zarvox {

struct ShellWindows;

// Stands in for the parameter editor's main window until that window joins the program:
// the caption, the description-file check, Connect, the log window and the help text.
class MainWindowStandIn : public QMainWindow {
  Q_OBJECT
public:
  explicit MainWindowStandIn(ShellWindows& shell);
  ~MainWindowStandIn() override;

  // False when a description file is missing (after the message).
  bool filesFound() const { return filesFound_; }

  QPushButton* connectButton;
  QPushButton* logWindowButton;
  QPushButton* helpButton;

private:
  void connectToModule();

  ShellWindows& shell_;
  bool filesFound_ = true;
};

}  // namespace zarvox
