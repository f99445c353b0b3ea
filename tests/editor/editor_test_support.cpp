/*
 * Shared helpers for the editor tests: writing a file into a temporary folder, building
 * Windows-1252 text with CR LF line ends, loading a table from lines, and reading one column.
 * CableModule answers the bytes written to a MemoryChip: an ESC block read gets a frame of values,
 * and text lines of the form "N?" or "N=V" get a text reply. Each request is recorded in wire. A
 * global test environment attaches a log view that drops every line, for tests that run without a
 * capture.
 */
#include "tests/editor/editor_test_support.h"

#include "link/base/codepage.h"
#include "link/base/log.h"

#include <QFile>
#include <gtest/gtest.h>

namespace zarvox::test {

// Returns the path even when the file could not be opened, so a failed write shows up later as a
// failed read.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}

// Every line ends in CR LF, the last one included, and the joined text is encoded with toCp1252.
QByteArray crlfText(const QStringList& lines) { return toCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")); }

// The temporary folder is removed on return, so the table must finish reading the file inside
// LoadParamTable.
bool loadTable(ParamTable& table, const QStringList& lines) {
  QTemporaryDir dir;
  return table.LoadParamTable(writeFile(dir, QStringLiteral("desc.zarvox"), crlfText(lines)));
}

// Starts at row 1, after header row 0.
QStringList columnTexts(const ParamTable& table, int column) {
  QStringList texts;
  for (int row = 1; row < table.rows(); ++row) texts.append(table.cell(column, row));
  return texts;
}

// Each write is added to pending_, and take answers every complete request in it. A request split
// over several writes waits for the rest.
CableModule::CableModule(MemoryChip& chip) {
  chip.setResponder([this](MemoryChip& m, const QByteArray& written) {
    pending_ += written;
    take(m);
  });
}

void CableModule::take(MemoryChip& chip) {
  for (;;) {
    // An ESC request is a fixed 6 bytes. Bytes 2 and 3 give the first address, low byte first, and
    // byte 4 gives the count, with 0 meaning 256. For example, bytes 2 to 4 of 0xE8, 0x03, 0x10
    // read 16 values from 1000.
    if (pending_.startsWith('\x1B')) {
      if (pending_.size() < 6) return;
      const int first = uint8_t(pending_[2]) | (uint8_t(pending_[3]) << 8);
      const uint8_t countByte = uint8_t(pending_[4]);
      const int count = countByte == 0 ? 256 : countByte;
      pending_.remove(0, 6);
      wire.append(QStringLiteral("read %1 %2").arg(first).arg(count));
      // The reply frame repeats ESC, 2, the address and the count byte, then the values. The
      // checksum is the sum of the frame's bytes modulo 256, and the leading 0x06 is not part of
      // the sum.
      QByteArray frame("\x1B\x02", 2);
      frame.append(char(first & 0xFF)).append(char(first >> 8)).append(char(countByte));
      for (int i = 0; i < count; ++i) frame.append(char(values[first + i]));
      uint8_t sum = 0;
      for (char c : frame) sum = uint8_t(sum + uint8_t(c));
      chip.queue(QByteArray("\x06") + frame + char(sum));
      continue;
    }
    // A text request ends at CR. Without a CR, the rest stays in pending_ until a later write
    // completes it.
    const qsizetype cr = pending_.indexOf('\r');
    if (cr < 0) return;
    const QByteArray line = pending_.left(cr);
    pending_.remove(0, cr + 1);
    // An empty line gets only the ">" prompt and is not recorded in wire.
    if (line.isEmpty()) {
      chip.queue(">");
      continue;
    }
    wire.append(QString::fromLatin1(line));
    QByteArray reply;
    // "254?" gets a fixed version text, "N?" gets the value of N, and "N=V" stores V and echoes
    // it. Any other line gets an empty reply. Every reply ends with CR LF and ">".
    if (line == "254?") {
      reply = "5.52 Zarvox.5";
    } else if (line.endsWith('?')) {
      reply = QByteArray::number(values[line.chopped(1).toInt()]);
    } else if (const qsizetype eq = line.indexOf('='); eq > 0) {
      values[line.left(eq).toInt()] = line.mid(eq + 1).toInt();
      reply = line.mid(eq + 1);
    }
    chip.queue(reply + "\r\n>");
  }
}

}  // namespace zarvox::test

namespace {

// Keeps log lines of tests without a capture from being held for the next capture.
class DiscardLog : public ::testing::Environment, public zarvox::LogView {
public:
  // Attached for the whole test program, so log lines written outside a capture are dropped
  // instead of held for the next capture.
  void SetUp() override { zarvox::AttachLogView(this); }
  void TearDown() override { zarvox::DetachLogView(this); }
  void appendLogLine(const QString&) override {}
  void clearLogLines() override {}
};

// Registered during static initialisation, before the tests run. Google Test takes ownership of
// the environment.
[[maybe_unused]] auto* const kDiscardLog = ::testing::AddGlobalTestEnvironment(new DiscardLog);

}  // namespace
