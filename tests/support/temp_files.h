#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// Files a test writes into its own temporary folder.
namespace zarvox::test {

// The file's path, or empty when it could not be written whole.
inline QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  QFile file(dir.filePath(name));
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  return file.fileName();
}

// Bytes that repeat only every 256 and are never all one value, so a misplaced block shows.
inline QByteArray pattern(int size) {
  QByteArray bytes(size, 0);
  for (int i = 0; i < size; ++i) bytes[i] = char((i * 7 + 3) & 0xFF);
  return bytes;
}

// A shell script standing in for an external program.
inline QString writeScript(const QTemporaryDir& dir, const QString& name, const QByteArray& body, bool executable = true) {
  QFile file(dir.filePath(name));
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write("#!/bin/sh\n" + body + "\n");
  file.close();
  if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner);
  return file.fileName();
}

}  // namespace zarvox::test
