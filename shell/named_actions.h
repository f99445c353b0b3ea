#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace zarvox {

// The captions by which a configuration script presses a button. The main window and the
// panel register their buttons here (disabled ones too); the CLI registers the same
// captions headless, marking those that need a window or a file as not available.
class NamedActions {
public:
  // The three groups a script searches, in this order; the first group with a match wins.
  enum Group { MainBitmapButtons = 1, MainPlainButtons = 2, PanelBitmapButtons = 3 };
  // Runs the button's action; false when it did not succeed.
  using Action = std::function<bool()>;

  // The caption as a script names it: upper case, every blank removed.
  static QString normalise(const QString& caption);

  void add(Group group, const QString& caption, Action action);
  // A button whose caption changes with the state ("Finalize" reads "Activate" while
  // uploads wait): a script finds it only under the caption it shows at that moment.
  void add(Group group, std::function<QString()> caption, Action action);
  // A button that exists but cannot run here (it needs a window or a file chosen by a
  // person); pressing it reports `reason`.
  void addUnavailable(Group group, const QString& caption, const QString& reason);
  // Forgets every caption of a group, for a window that goes away.
  void clear(Group group);

  enum class Outcome { NotFound, Done, Failed, NotAvailable };
  struct Press {
    Outcome outcome = Outcome::NotFound;
    QString reason;  // why a button was not available
  };
  // Runs every action of the first group holding `command` (normalised by the caller).
  // Failed when one of them gave false; NotAvailable when one of them cannot run here.
  Press press(const QString& command) const;

private:
  struct Entry {
    Group group;
    QString key;
    std::function<QString()> caption;  // set: the key is the caption's at each press
    Action action;                     // empty: not available
    QString reason;
  };
  QList<Entry> entries_;
};

}  // namespace zarvox
