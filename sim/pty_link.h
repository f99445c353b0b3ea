#pragma once

#include <QString>

namespace zarvox::sim {

// The module's end of a serial cable: a pseudo-terminal whose terminal side is
// reached through a symlink at a path of the caller's choice.
class PtyLink {
public:
  PtyLink() = default;
  ~PtyLink();
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  // Opens the pair in raw mode and points `linkPath` at the terminal. An existing
  // symlink there is replaced; any other kind of file is left alone and fails.
  bool open(const QString& linkPath, int baud, QString* error);
  // Removes the symlink (when it is still ours) and closes both ends.
  void close();

  int masterFd() const { return master_; }
  QString ttyPath() const { return ttyPath_; }

private:
  int master_ = -1;
  // Held open so a program that closes and reopens the port never leaves the
  // terminal without users, which would hang up the master side.
  int keepSlave_ = -1;
  QString ttyPath_;
  QString linkPath_;
};

}  // namespace zarvox::sim
