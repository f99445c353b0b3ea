/*
 * Saves and restores the module's contents as one checksummed binary file. encode lays the
 * sections out after a header of their sizes, and decode checks magic, version, total length, hash
 * and section shapes before handing contents back, with the board stored as key=value text.
 * StateFile::load reads the file once; saveIfDue is then called repeatedly with the current time
 * and writes through saveNow only after changes pause or have waited too long. QSaveFile replaces
 * the file whole.
 */
#include "state_file.h"

#include <QFile>
#include <QSaveFile>
#include <cstring>
#include <optional>

namespace zarvox::sim {

namespace {

// Layout: magic, format version, the section sizes (little-endian u32), the sections,
// then an FNV-1a hash of everything before it. Version 1 has three sections (parameters,
// EEPROM, flash); version 2 adds the board as "key=value" lines and the last ZudiRiza.
constexpr char kMagic[8] = {'Z', 'X', '5', 'S', 'T', 'A', 'T', 'E'};
constexpr std::uint32_t kFormatVersion = 2;
// Indexed by format version to give its section count; slot 0 only keeps the indices aligned,
// since decode rejects version 0 before using it.
constexpr std::size_t kSectionCount[] = {0, 3, 5};
// Magic, version word and one size word per section: 24 bytes for version 1, 32 for version 2.
constexpr std::size_t headerSize(std::uint32_t version) { return sizeof(kMagic) + 4 + 4 * kSectionCount[version]; }

// Standard 32-bit FNV-1a: each byte is XORed in, then the hash is multiplied by the FNV prime,
// wrapping modulo 2^32.
std::uint32_t fnv1a(const char* data, std::size_t size) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= 16777619u;
  }
  return hash;
}

void appendU32(QByteArray& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Little-endian, matching appendU32: bytes 2C 01 00 00 read as 300.
std::uint32_t readU32(const char* data) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[i]);
  return value;
}

void appendBytes(QByteArray& out, const std::vector<std::uint8_t>& bytes) {
  out.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Every key is written, one per line, so readBoardText can restore each field.
std::vector<std::uint8_t> boardText(const ModuleState::Board& board) {
  const std::string text = "firmware=" + board.firmwareVersion + "\nowner=" + board.owner +
                           "\nfinalized=" + (board.finalized ? "1" : "0") +
                           "\nfpga-shadow-blocks=" + std::to_string(board.fpgaShadowBlocks) +
                           "\npreset-inits=" + std::to_string(board.presetInits) + "\n";
  return {text.begin(), text.end()};
}

// Unknown keys are skipped, missing ones keep what `board` held.
void readBoardText(const std::vector<std::uint8_t>& bytes, ModuleState::Board& board) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  // Lines without '=' are skipped, a repeated key keeps its last value, non-numeric counts become
  // 0 through toInt, and finalized is true only for exactly "1".
  for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) continue;
    const QString key = line.left(equals);
    const QString value = line.mid(equals + 1);
    if (key == u"firmware")
      board.firmwareVersion = value.toStdString();
    else if (key == u"owner")
      board.owner = value.toStdString();
    else if (key == u"finalized")
      board.finalized = value == u"1";
    else if (key == u"fpga-shadow-blocks")
      board.fpgaShadowBlocks = value.toInt();
    else if (key == u"preset-inits")
      board.presetInits = value.toInt();
  }
}

QByteArray encode(const ModuleState::Contents& contents) {
  const std::vector<std::uint8_t> board = boardText(contents.board);
  // This order is the file order and must match the targets in decode.
  const std::vector<const std::vector<std::uint8_t>*> sections = {&contents.params, &contents.eeprom, &contents.flash, &board,
                                                                  &contents.board.zudiRiza};
  QByteArray out;
  out.append(kMagic, sizeof(kMagic));
  appendU32(out, kFormatVersion);
  for (const auto* section : sections) appendU32(out, static_cast<std::uint32_t>(section->size()));
  for (const auto* section : sections) appendBytes(out, *section);
  appendU32(out, fnv1a(out.constData(), static_cast<std::size_t>(out.size())));
  return out;
}

std::optional<ModuleState::Contents> decode(const QByteArray& data, ModuleState::Board board, QString* problem) {
  const auto size = static_cast<std::size_t>(data.size());
  const char* raw = data.constData();
  // 28 bytes, a version 1 header plus hash, is the least any file can be; it also makes reading
  // the version word safe.
  if (size < headerSize(1) + 4 || std::memcmp(raw, kMagic, sizeof(kMagic)) != 0) {
    *problem = QStringLiteral("not a state file");
    return std::nullopt;
  }
  const std::uint32_t version = readU32(raw + 8);
  if (version < 1 || version > kFormatVersion) {
    *problem = QStringLiteral("unknown format version %1").arg(version);
    return std::nullopt;
  }
  std::vector<std::size_t> sizes;
  std::size_t expected = headerSize(version) + 4;
  // The size guard stops size words being read past the end of a short version 2 file, which the
  // check below then rejects. Example: version 2 with sections of 4, 8, 16, 20 and 0 bytes expects
  // 32 + 48 + 4 = 84 bytes.
  for (std::size_t i = 0; i < kSectionCount[version] && size >= headerSize(version); ++i) {
    sizes.push_back(readU32(raw + 12 + 4 * i));
    expected += sizes.back();
  }
  if (size < headerSize(version) || size != expected) {
    *problem = QStringLiteral("truncated or oversized (%1 bytes)").arg(size);
    return std::nullopt;
  }
  if (readU32(raw + size - 4) != fnv1a(raw, size - 4)) {
    *problem = QStringLiteral("checksum mismatch");
    return std::nullopt;
  }
  ModuleState::Contents contents;
  std::vector<std::uint8_t> boardBytes;
  // Only the first sizes.size() targets are filled, so a version 1 file leaves boardBytes empty
  // and board.zudiRiza as passed in.
  std::vector<std::uint8_t>* targets[] = {&contents.params, &contents.eeprom, &contents.flash, &boardBytes, &board.zudiRiza};
  const auto* cursor = reinterpret_cast<const std::uint8_t*>(raw + headerSize(version));
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    targets[i]->assign(cursor, cursor + sizes[i]);
    cursor += sizes[i];
  }
  // A version 1 file keeps the board of the command line.
  readBoardText(boardBytes, board);
  contents.board = std::move(board);
  // Checked after parsing, so a file with a good hash but sections ModuleState does not accept is
  // still refused.
  if (!ModuleState::hasValidShape(contents)) {
    *problem = QStringLiteral("sections have the wrong sizes");
    return std::nullopt;
  }
  return contents;
}

}  // namespace

StateFile::StateFile(QString path, ModuleState& state, const ActivityLog& log)
    : path_(std::move(path)), state_(state), log_(log) {}

void StateFile::load() {
  QFile file(path_);
  if (file.exists()) {
    if (!file.open(QIODevice::ReadOnly)) {
      log_.warning(QStringLiteral("cannot read state file %1 (%2); starting from defaults").arg(path_, file.errorString()));
    } else {
      QString problem;
      if (auto contents = decode(file.readAll(), state_.board(), &problem)) {
        state_.replaceContents(std::move(*contents));
        log_.activity(QStringLiteral("state loaded from %1").arg(path_));
      } else {
        log_.warning(QStringLiteral("state file %1 is damaged (%2); starting from defaults").arg(path_, problem));
      }
    }
  }
  // Marking the current revision as saved keeps the loaded contents, or the defaults, from being
  // written straight back.
  savedRevision_ = seenRevision_ = state_.revision();
}

void StateFile::saveIfDue(Clock::time_point now) {
  const std::uint64_t revision = state_.revision();
  if (revision == savedRevision_) return;
  // Equal only on the first call that sees unsaved changes, which starts the longest-delay clock.
  if (seenRevision_ == savedRevision_) unsavedSince_ = now;
  if (revision != seenRevision_) {
    seenRevision_ = revision;
    changedAt_ = now;
  }
  // Example: a change every 10 ms keeps changedAt_ under 200 ms old, so the save waits until
  // unsavedSince_ is 2000 ms old.
  if (now - changedAt_ < kQuietTime && now - unsavedSince_ < kLongestDelay) return;
  saveNow();
  // After a failed write, wait a full delay before trying (and warning) again.
  if (savedRevision_ != revision) changedAt_ = unsavedSince_ = now;
}

void StateFile::saveNow() {
  std::uint64_t revision = 0;
  const ModuleState::Contents contents = state_.contents(&revision);
  // The revision comes with the same contents snapshot, so a change made during the write stays
  // unsaved and is saved on a later call.
  if (write(contents)) savedRevision_ = revision;
}

bool StateFile::write(const ModuleState::Contents& contents) {
  // QSaveFile renames into place, so a crash mid-write leaves the old file whole.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) {
    log_.warning(QStringLiteral("cannot write state file %1: %2").arg(path_, file.errorString()));
    return false;
  }
  const QByteArray data = encode(contents);
  // On either failure the QSaveFile is dropped uncommitted and the old file stays.
  if (file.write(data) != data.size() || !file.commit()) {
    log_.warning(QStringLiteral("cannot write state file %1: %2").arg(path_, file.errorString()));
    return false;
  }
  log_.activity(QStringLiteral("state saved to %1").arg(path_));
  return true;
}

}  // namespace zarvox::sim
