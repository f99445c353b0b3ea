// Runs a fuzz target over files and folders of inputs, as libFuzzer's regression run does,
// in builds without libFuzzer (CI's sanitizer build).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
int runFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
    return 1;
  }
  const QByteArray bytes = file.readAll();
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  int inputs = 0;
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    QStringList files;
    if (QFileInfo(arg).isDir()) {
      for (const auto& name : QDir(arg).entryList(QDir::Files, QDir::Name)) files.append(QDir(arg).filePath(name));
    } else {
      files.append(arg);
    }
    for (const auto& f : files) {
      failures += runFile(f);
      ++inputs;
    }
  }
  std::printf("%d inputs run\n", inputs);
  // An empty corpus would pass without testing anything.
  return inputs == 0 || failures > 0 ? 1 : 0;
}
