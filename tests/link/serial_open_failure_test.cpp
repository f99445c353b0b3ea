// What a failed open of the serial device tells the user: missing, no permission (naming
// the device's group, or the udev rule for a device of root's), or held by another program.
#include "link/serial/serial_port_chip.h"
#include "tests/support/temp_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarvox;
using namespace zarvox::test;

namespace {

const DeviceAccessCheck kRefused = [](const QByteArray&) { return false; };

// A group that is not root's: as root the file is given to one, as a user it keeps the
// user's own primary group.
QString giveToOtherGroup(const QString& path) {
  if (::geteuid() == 0) {
    for (const char* name : {"dialout", "uucp", "users", "nogroup"})
      if (const group* g = ::getgrnam(name); g && g->gr_gid != 0 && ::chown(QFile::encodeName(path), -1, g->gr_gid) == 0)
        return QString::fromLocal8Bit(g->gr_name);
    return {};
  }
  const group* own = ::getgrgid(::getegid());
  return own && own->gr_gid != 0 ? QString::fromLocal8Bit(own->gr_name) : QString();
}

}  // namespace

TEST(SerialOpenFailure, NamesTheDevicesOwnGroupOrTheUdevRule) {
  QTemporaryDir dir;
  const QString device = writeFile(dir, "ttyUSB7", {});  // stands in for the serial device
  ASSERT_FALSE(device.isEmpty());
  const QString group = giveToOtherGroup(device);
  ASSERT_FALSE(group.isEmpty()) << "no group other than root to give the device to";

  const QString denied = describeOpenFailure(device, "Permission denied", kRefused);
  EXPECT_TRUE(denied.contains("No permission to open " + device)) << denied.toStdString();
  EXPECT_TRUE(denied.contains("group '" + group + "'")) << denied.toStdString();
  EXPECT_TRUE(denied.contains("usermod -aG " + group)) << denied.toStdString();

  // A device of root's group: joining "root" is no advice; the udev rule is.
  const QString ofRoot = describeOpenFailure("/dev/null", "Permission denied", kRefused);
  EXPECT_TRUE(ofRoot.contains("70-zarvox5-ftdi.rules")) << ofRoot.toStdString();
  EXPECT_FALSE(ofRoot.contains("group 'root'")) << ofRoot.toStdString();

  // Allowed to open it, yet refused: another program holds it.
  const QString held = describeOpenFailure(device, "Device busy", [](const QByteArray&) { return true; });
  EXPECT_TRUE(held.contains("in use by another program")) << held.toStdString();

  const QString missing = describeOpenFailure(dir.filePath("ttyUSB9"), "No such file", kRefused);
  EXPECT_TRUE(missing.contains("Serial device " + dir.filePath("ttyUSB9") + " not found")) << missing.toStdString();
}

// The check the program really makes: a user without the mode bits is refused (root
// opens everything, so there it must say yes).
TEST(SerialOpenFailure, RealCheckFollowsTheModeBits) {
  QTemporaryDir dir;
  const QString device = writeFile(dir, "ttyUSB7", {});  // stands in for the serial device
  ASSERT_FALSE(device.isEmpty());
  const QByteArray native = QFile::encodeName(device);
  EXPECT_TRUE(mayReadAndWrite(native));
  ASSERT_EQ(::chmod(native.constData(), 0), 0);
  EXPECT_EQ(mayReadAndWrite(native), ::geteuid() == 0);
  if (::geteuid() != 0) {
    const QString denied = describeOpenFailure(device, "Permission denied");
    EXPECT_TRUE(denied.contains("group '" + giveToOtherGroup(device) + "'")) << denied.toStdString();
  }
}
