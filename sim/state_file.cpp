#include "state_file.h"

#include <QFile>
#include <QSaveFile>
#include <cstring>
#include <optional>

namespace zarvox::sim {

namespace {

// Layout: magic, format version, the three section sizes (little-endian u32), the
// sections, then an FNV-1a hash of everything before it.
constexpr char kMagic[8] = {'Z', 'X', '5', 'S', 'T', 'A', 'T', 'E'};
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kHeaderSize = sizeof(kMagic) + 4 * 4;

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

std::uint32_t readU32(const char* data) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[i]);
  return value;
}

void appendBytes(QByteArray& out, const std::vector<std::uint8_t>& bytes) {
  out.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

QByteArray encode(const ModuleState::Contents& contents) {
  QByteArray out;
  out.reserve(static_cast<qsizetype>(kHeaderSize + contents.params.size() + contents.eeprom.size() +
                                     contents.flash.size() + 4));
  out.append(kMagic, sizeof(kMagic));
  appendU32(out, kFormatVersion);
  appendU32(out, static_cast<std::uint32_t>(contents.params.size()));
  appendU32(out, static_cast<std::uint32_t>(contents.eeprom.size()));
  appendU32(out, static_cast<std::uint32_t>(contents.flash.size()));
  appendBytes(out, contents.params);
  appendBytes(out, contents.eeprom);
  appendBytes(out, contents.flash);
  appendU32(out, fnv1a(out.constData(), static_cast<std::size_t>(out.size())));
  return out;
}

std::optional<ModuleState::Contents> decode(const QByteArray& data, QString* problem) {
  const auto size = static_cast<std::size_t>(data.size());
  const char* raw = data.constData();
  if (size < kHeaderSize + 4 || std::memcmp(raw, kMagic, sizeof(kMagic)) != 0) {
    *problem = QStringLiteral("not a state file");
    return std::nullopt;
  }
  if (readU32(raw + 8) != kFormatVersion) {
    *problem = QStringLiteral("unknown format version %1").arg(readU32(raw + 8));
    return std::nullopt;
  }
  const std::size_t sizes[3] = {readU32(raw + 12), readU32(raw + 16), readU32(raw + 20)};
  if (size != kHeaderSize + sizes[0] + sizes[1] + sizes[2] + 4) {
    *problem = QStringLiteral("truncated or oversized (%1 bytes)").arg(size);
    return std::nullopt;
  }
  if (readU32(raw + size - 4) != fnv1a(raw, size - 4)) {
    *problem = QStringLiteral("checksum mismatch");
    return std::nullopt;
  }
  ModuleState::Contents contents;
  const auto* cursor = reinterpret_cast<const std::uint8_t*>(raw + kHeaderSize);
  for (auto [section, length] : {std::pair{&contents.params, sizes[0]},
                                 std::pair{&contents.eeprom, sizes[1]},
                                 std::pair{&contents.flash, sizes[2]}}) {
    section->assign(cursor, cursor + length);
    cursor += length;
  }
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
      log_.warning(QStringLiteral("cannot read state file %1 (%2); starting from defaults")
                       .arg(path_, file.errorString()));
    } else {
      QString problem;
      if (auto contents = decode(file.readAll(), &problem)) {
        state_.replaceContents(std::move(*contents));
        log_.activity(QStringLiteral("state loaded from %1").arg(path_));
      } else {
        log_.warning(QStringLiteral("state file %1 is damaged (%2); starting from defaults")
                         .arg(path_, problem));
      }
    }
  }
  savedRevision_ = seenRevision_ = state_.revision();
}

void StateFile::saveIfDue(Clock::time_point now) {
  const std::uint64_t revision = state_.revision();
  if (revision == savedRevision_) return;
  if (seenRevision_ == savedRevision_) unsavedSince_ = now;
  if (revision != seenRevision_) {
    seenRevision_ = revision;
    changedAt_ = now;
  }
  if (now - changedAt_ < kQuietTime && now - unsavedSince_ < kLongestDelay) return;
  saveNow();
  // After a failed write, wait a full delay before trying (and warning) again.
  if (savedRevision_ != revision) changedAt_ = unsavedSince_ = now;
}

void StateFile::saveNow() {
  std::uint64_t revision = 0;
  const ModuleState::Contents contents = state_.contents(&revision);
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
  if (file.write(data) != data.size() || !file.commit()) {
    log_.warning(QStringLiteral("cannot write state file %1: %2").arg(path_, file.errorString()));
    return false;
  }
  log_.activity(QStringLiteral("state saved to %1").arg(path_));
  return true;
}

}  // namespace zarvox::sim
