/*
 * Creates a pseudo-terminal pair for the module, puts its terminal side in raw mode at the chosen
 * speed, keeps that side open, and publishes it through a symlink that close() removes again.
 * Every failure path in open() calls close(), so a half-built pair never stays open.
 */
#include "pty_link.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace zarvox::sim {

namespace {

QString systemError(const char* what) {
  return QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Only 9600 selects B9600; every other value, including 0 for full speed, sets 57600.
speed_t speedFor(int baud) { return baud == 9600 ? B9600 : B57600; }

}  // namespace

PtyLink::~PtyLink() { close(); }

bool PtyLink::open(const QString& linkPath, int baud, QString* error) {
  const QByteArray link = QFile::encodeName(linkPath);
  struct stat existing {};
  // lstat examines the link itself rather than its target; a missing path fails lstat and so
  // passes, while a regular file or directory stops here.
  if (::lstat(link.constData(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
    *error = QStringLiteral("%1 exists and is not a symlink; not replacing it").arg(linkPath);
    return false;
  }

  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) {
    *error = systemError("posix_openpt");
    return false;
  }
  char name[PATH_MAX] = {};
  // grantpt and unlockpt must succeed before the terminal side can be opened by the name ptsname_r
  // gives.
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0) {
    *error = systemError("setting up the pseudo-terminal");
    close();
    return false;
  }
  ttyPath_ = QString::fromLocal8Bit(name);

  keepSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio{};
  if (keepSlave_ < 0 || ::tcgetattr(keepSlave_, &tio) != 0) {
    *error = systemError("opening the terminal side");
    close();
    return false;
  }
  // Raw: CR stays CR, nothing echoes, bytes pass one by one.
  ::cfmakeraw(&tio);
  // CLOCAL ignores modem control lines, and CREAD enables receiving.
  tio.c_cflag |= CLOCAL | CREAD;
  ::cfsetspeed(&tio, speedFor(baud));
  if (::tcsetattr(keepSlave_, TCSANOW, &tio) != 0) {
    *error = systemError("tcsetattr");
    close();
    return false;
  }
  const int flags = ::fcntl(master_, F_GETFL);
  // With a non-blocking master, reads end with EAGAIN once drained, and writes report a full
  // buffer instead of blocking.
  if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0 || ::fcntl(master_, F_SETFD, FD_CLOEXEC) != 0) {
    *error = systemError("fcntl");
    close();
    return false;
  }

  // Made beside the target name and renamed over it, so the path never dangles.
  const QByteArray staging = link + ".new-" + QByteArray::number(::getpid());
  ::unlink(staging.constData());
  if (::symlink(name, staging.constData()) != 0) {
    *error = systemError("symlink");
    close();
    return false;
  }
  if (::rename(staging.constData(), link.constData()) != 0) {
    *error = systemError("rename");
    ::unlink(staging.constData());
    close();
    return false;
  }
  linkPath_ = linkPath;
  return true;
}

void PtyLink::close() {
  if (!linkPath_.isEmpty()) {
    const QByteArray link = QFile::encodeName(linkPath_);
    char target[PATH_MAX] = {};
    // readlink adds no terminating zero, so only the returned length bounds the comparison.
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    // Another process may have taken the path over since; leave its link alone.
    if (length > 0 && QString::fromLocal8Bit(target, length) == ttyPath_) ::unlink(link.constData());
    linkPath_.clear();
  }
  if (keepSlave_ >= 0) ::close(keepSlave_);
  if (master_ >= 0) ::close(master_);
  // Resetting both descriptors makes a second close(), such as the destructor's after an explicit
  // call, do nothing.
  keepSlave_ = master_ = -1;
}

}  // namespace zarvox::sim
