#pragma once

#include <QString>

namespace zarvox {

// The panel's board fields, as the texts they show.
struct BoardFields {
  QString firmwareVersion = QStringLiteral("0.0");
  QString fpgaVersion = QStringLiteral("00000000");
  QString serialNumber;
  QString scanVersion = QStringLiteral("0");
  QString dspVersion;
  QString currentUserName;
};

// What the panel's operations show a person: the panel implements it with widgets, the
// CLI with stdout and stderr, the tests with a record. Called on the user-interface thread.
class PanelOutput {
public:
  virtual ~PanelOutput() = default;
  // One line of the message field; an empty text gives an empty line.
  virtual void addMessage(const QString& line) = 0;
  virtual void clearMessages() = 0;
  // The BUSY lamp; the caller lets pending events run afterwards so it shows at once.
  virtual void showBusy(bool busy) = 0;
  virtual void setProgressMaximum(int maximum) = 0;
  virtual void setProgress(int position) = 0;
  virtual void showBoardFields(const BoardFields& fields) = 0;
  virtual void showFinalized(bool finalized) = 0;
  // The "New User Name" field, which finalize sends as the owner's name.
  virtual void showNewUserName(const QString& name) = 0;
};

// Shows nothing; the output of a maintenance core that no one watches.
class SilentPanelOutput : public PanelOutput {
public:
  void addMessage(const QString&) override {}
  void clearMessages() override {}
  void showBusy(bool) override {}
  void setProgressMaximum(int) override {}
  void setProgress(int) override {}
  void showBoardFields(const BoardFields&) override {}
  void showFinalized(bool) override {}
  void showNewUserName(const QString&) override {}
};

}  // namespace zarvox
