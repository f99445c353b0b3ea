#include "link/midi/midi_jack_watch.h"

#include "link/midi/midi_jack_call.h"

#include <jack/jack.h>

namespace zarvox {

std::unique_ptr<MidiJackWatch> MidiJackWatch::open(Handler onChange, std::string& why) {
  auto notes = std::make_shared<Notes>();
  // Opening waits for the server; a client that opens after the wait was given up is closed.
  const bool answered = runJackCall(
      "client open",
      [notes] {
        jack_client_t* client = openJackClient("zarvox5-watch");
        if (!client) return;
        jack_on_shutdown(client, &MidiJackWatch::onShutdown, notes.get());
        jack_set_port_registration_callback(client, &MidiJackWatch::onPortRegistration, notes.get());
        jack_set_client_registration_callback(client, &MidiJackWatch::onClientRegistration, notes.get());
        // Notifications reach active clients only.
        if (jack_activate(client) != 0) {
          jack_client_close(client);
          return;
        }
        notes->client = client;
      },
      [notes] {
        if (notes->client) jack_client_close(notes->client);
      });
  // A server that takes no client is gone; one that does not answer in time has stopped.
  if (!answered) {
    why = "the server does not answer";
    return nullptr;
  }
  if (!notes->client) {
    why = "no server running";
    return nullptr;
  }
  return std::unique_ptr<MidiJackWatch>(new MidiJackWatch(std::move(notes), std::move(onChange)));
}

MidiJackWatch::MidiJackWatch(std::shared_ptr<Notes> notes, Handler onChange)
    : notes_(std::move(notes)), client_(notes_->client), onChange_(std::move(onChange)), thread_([this] { run(); }) {
  addJackPeriodSource(client_);
}

MidiJackWatch::~MidiJackWatch() {
  {
    std::lock_guard lock(notes_->mutex);
    notes_->stop = true;
  }
  notes_->wake.notify_one();
  thread_.join();
  removeJackPeriodSource(client_);
  // The notes outlive the close, after which no JACK thread calls back; a silent server
  // cannot hold the owner.
  runJackCall(
      "client close",
      [notes = notes_] {
        std::lock_guard calls(notes->callMutex);
        jack_client_close(notes->client);
      },
      {}, kJackAnswerMs, true);
}

bool MidiJackWatch::portExists(const std::string& fullName) const {
  return jack_port_by_name(client_, fullName.c_str()) != nullptr;
}

std::vector<std::string> MidiJackWatch::portNames(bool forInputs) const {
  std::vector<std::string> names;
  if (const char** all =
          jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, forInputs ? JackPortIsOutput : JackPortIsInput)) {
    for (const char** n = all; *n; ++n) names.emplace_back(*n);
    jack_free(all);
  }
  return names;
}

std::vector<std::string> MidiJackWatch::connections(const std::string& fullName) const {
  std::vector<std::string> names;
  jack_port_t* port = jack_port_by_name(client_, fullName.c_str());
  if (!port) return names;
  if (const char** all = jack_port_get_all_connections(client_, port)) {
    for (const char** n = all; *n; ++n) names.emplace_back(*n);
    jack_free(all);
  }
  return names;
}

bool MidiJackWatch::serverAnswers() const {
  {
    std::lock_guard lock(notes_->mutex);
    if (notes_->serverGone) return false;
  }
  auto answer = std::make_shared<bool>(false);
  const bool answered = runJackCall("server query", [notes = notes_, answer] {
    std::lock_guard calls(notes->callMutex);
    char* uuid = jack_get_uuid_for_client_name(notes->client, jack_get_client_name(notes->client));
    *answer = uuid != nullptr;
    if (uuid) jack_free(uuid);
  });
  return answered && *answer;
}

void MidiJackWatch::onShutdown(void* notes) { static_cast<Notes*>(notes)->signal(true); }

void MidiJackWatch::onPortRegistration(unsigned, int registered, void* notes) {
  if (!registered) static_cast<Notes*>(notes)->signal(false);
}

// A peer that closes its client with its ports still registered brought no port notice here.
void MidiJackWatch::onClientRegistration(const char*, int registered, void* notes) {
  if (!registered) static_cast<Notes*>(notes)->signal(false);
}

// Called on JACK's threads: only note the change; the checks run on the watch's thread.
void MidiJackWatch::Notes::signal(bool gone) {
  {
    std::lock_guard lock(mutex);
    changed = true;
    serverGone = serverGone || gone;
  }
  wake.notify_one();
}

void MidiJackWatch::run() {
  std::unique_lock lock(notes_->mutex);
  for (;;) {
    notes_->wake.wait(lock, [this] { return notes_->stop || notes_->changed; });
    if (notes_->stop) return;
    notes_->changed = false;
    const bool gone = notes_->serverGone;
    lock.unlock();
    if (onChange_) onChange_(*this, gone);
    lock.lock();
  }
}

}  // namespace zarvox
