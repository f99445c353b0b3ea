#include "link/midi/midi_service.h"

#include "link/base/log.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <jack/jack.h>
#include <vector>

namespace zarvox {
namespace {

bool compiledIn(RtMidi::Api api) {
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  return std::find(apis.begin(), apis.end(), api) != apis.end();
}

void discardLibraryText(const char*) {}

// JACK ports open on a client of our own; only ALSA lists through an RtMidi object.
std::unique_ptr<MidiPortLink> makeAlsaProbe(MidiDirection direction, QString& why) {
  if (!compiledIn(RtMidi::LINUX_ALSA)) {
    why = QStringLiteral("not supported by this build");
    return nullptr;
  }
  // Without the device, ALSA and RtMidi would only print their complaints on stderr.
  if (!QFileInfo::exists(QStringLiteral("/dev/snd/seq"))) {
    why = QStringLiteral("no sequencer");
    return nullptr;
  }
  try {
    auto probe = std::make_unique<MidiPortLink>(direction, RtMidi::LINUX_ALSA);
    if (probe->api() == RtMidi::LINUX_ALSA) return probe;
  } catch (const RtMidiError&) {
    // Its text names the input or output class; the line must read the same for both sets.
  }
  why = QStringLiteral("no sequencer");
  return nullptr;
}

}  // namespace

MidiApiChoice midiApiChoiceFromText(const QString& text) {
  const QString t = text.trimmed().toLower();
  if (t == u"alsa") return MidiApiChoice::Alsa;
  if (t == u"jack") return MidiApiChoice::Jack;
  return MidiApiChoice::Automatic;
}

MidiApiChoice chosenMidiApi() {
  const QByteArray env = qgetenv("ZARVOX_MIDI_API");
  if (!env.isEmpty()) return midiApiChoiceFromText(QString::fromLocal8Bit(env));
  const QSettings settings(QStringLiteral("Meridane"), QStringLiteral("Zarvox5_Editor"));
  return midiApiChoiceFromText(settings.value(QStringLiteral("MidiApi")).toString());
}

QString stableMidiPortName(const std::string& rawName, RtMidi::Api api) {
  QString name = QString::fromStdString(rawName);
  if (api == RtMidi::LINUX_ALSA) {
    static const QRegularExpression kNumbers(QStringLiteral("\\s+\\d+:\\d+$"));
    name.remove(kNumbers);
  }
  return name;
}

bool isOwnMidiPort(const std::string& rawName) {
  const std::string client = rawName.substr(0, rawName.find(':'));
  const std::string own = kMidiClientName;
  if (client == own) return true;
  // JACK's names for further clients of the same name: "zarvox5-01".
  if (client.size() <= own.size() + 1 || client.compare(0, own.size() + 1, own + '-') != 0) return false;
  return std::all_of(client.begin() + long(own.size()) + 1, client.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> MidiService::portNames(MidiDirection direction, MidiPortLink* alsaLink) const {
  if (watch) return watch->portNames(direction == MidiDirection::Input);
  std::vector<std::string> names;
  RtMidi* rt = alsaLink ? alsaLink->rtMidi() : nullptr;
  if (!rt) return names;
  names.resize(rt->getPortCount());
  for (unsigned i = 0; i < names.size(); ++i) names[i] = rt->getPortName(i);
  return names;
}

MidiService connectMidiService(MidiDirection direction, MidiJackWatch::Handler onJackChange) {
  // libjack reports each failed attempt to reach a server on stderr; the log says it once.
  jack_set_error_function(&discardLibraryText);
  jack_set_info_function(&discardLibraryText);
  const MidiApiChoice choice = chosenMidiApi();
  MidiService s;
  QStringList why;
  if (choice != MidiApiChoice::Jack) {
    QString alsaWhy;
    s.probe = makeAlsaProbe(direction, alsaWhy);
    if (s.probe) {
      s.available = true;
      s.api = RtMidi::LINUX_ALSA;
      return s;
    }
    why << QStringLiteral("ALSA: ") + alsaWhy;
  }
  if (choice != MidiApiChoice::Alsa) {
    // Ports open on a JACK client of our own (link/midi/midi_jack_client.h), not RtMidi's.
    std::string jackWhy;
    s.watch = MidiJackWatch::open(std::move(onJackChange), jackWhy);
    if (s.watch) {
      s.available = true;
      s.api = RtMidi::UNIX_JACK;
      return s;
    }
    why << QStringLiteral("JACK: ") + QString::fromStdString(jackWhy);
  }
  s.problem = QStringLiteral("No MIDI service (") + why.join(QStringLiteral("; ")) + u')';
  return s;
}

}  // namespace zarvox
