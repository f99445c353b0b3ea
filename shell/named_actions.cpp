/*
 * Keeps a list of button entries, each tagged with a group and matched by its normalised caption.
 * The caption is either stored at registration or computed at each press. press searches the
 * groups in a fixed order and runs every match of the first group that has one.
 */
#include "shell/named_actions.h"

namespace zarvox {

QString NamedActions::normalise(const QString& caption) {
  // For example "Save all" becomes "SAVEALL".
  QString key = caption.toUpper();
  key.remove(u' ');
  return key;
}

void NamedActions::add(Group group, const QString& caption, Action action) {
  entries_.append({group, normalise(caption), {}, std::move(action), {}});
}

void NamedActions::add(Group group, std::function<QString()> caption, Action action) {
  entries_.append({group, {}, std::move(caption), std::move(action), {}});
}

void NamedActions::addUnavailable(Group group, const QString& caption, const QString& reason) {
  entries_.append({group, normalise(caption), {}, {}, reason});
}

void NamedActions::clear(Group group) {
  entries_.removeIf([group](const Entry& e) { return e.group == group; });
}

NamedActions::Press NamedActions::press(const QString& command) const {
  for (Group group : {MainBitmapButtons, MainPlainButtons, PanelBitmapButtons}) {
    QList<const Entry*> matches;
    for (const Entry& e : entries_)
      if (e.group == group && (e.caption ? normalise(e.caption()) : e.key) == command) matches.append(&e);
    if (matches.isEmpty()) continue;
    // NotAvailable overrides Done or Failed wherever it comes, while a failure only replaces Done.
    // So with one unavailable match and one failing match the result is NotAvailable in either
    // order.
    Press result{Outcome::Done, {}};
    // Every match of the group is pressed, as a caption shown twice would be clicked twice.
    for (const Entry* e : matches) {
      if (!e->action) {
        result = {Outcome::NotAvailable, e->reason};
        continue;
      }
      if (!e->action() && result.outcome == Outcome::Done) result.outcome = Outcome::Failed;
    }
    return result;
  }
  return {};
}

}  // namespace zarvox
