#include "link/midi/midi_jack_watch.h"

#include <jack/jack.h>

namespace zarvox {

std::unique_ptr<MidiJackWatch> MidiJackWatch::open(Handler onChange) {
  jack_client_t* client = jack_client_open("zarvox5-watch", JackNoStartServer, nullptr);
  if (!client) return nullptr;
  std::unique_ptr<MidiJackWatch> watch(new MidiJackWatch(client, std::move(onChange)));
  jack_on_shutdown(client, &MidiJackWatch::onShutdown, watch.get());
  jack_set_port_registration_callback(client, &MidiJackWatch::onPortRegistration, watch.get());
  // Notifications reach active clients only.
  if (jack_activate(client) != 0) return nullptr;
  return watch;
}

MidiJackWatch::MidiJackWatch(jack_client_t* client, Handler onChange)
    : client_(client), onChange_(std::move(onChange)), thread_([this] { run(); }) {}

MidiJackWatch::~MidiJackWatch() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
  // After this no JACK thread calls back into the object.
  jack_client_close(client_);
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
    std::lock_guard lock(mutex_);
    if (serverGone_) return false;
  }
  char* uuid = jack_get_uuid_for_client_name(client_, jack_get_client_name(client_));
  if (!uuid) return false;
  jack_free(uuid);
  return true;
}

void MidiJackWatch::onShutdown(void* self) { static_cast<MidiJackWatch*>(self)->signal(true); }

void MidiJackWatch::onPortRegistration(unsigned, int registered, void* self) {
  if (!registered) static_cast<MidiJackWatch*>(self)->signal(false);
}

// Called on JACK's threads: only note the change; the checks run on the watch's thread.
void MidiJackWatch::signal(bool serverGone) {
  {
    std::lock_guard lock(mutex_);
    changed_ = true;
    serverGone_ = serverGone_ || serverGone;
  }
  wake_.notify_one();
}

void MidiJackWatch::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || changed_; });
    if (stop_) return;
    changed_ = false;
    const bool gone = serverGone_;
    lock.unlock();
    if (onChange_) onChange_(*this, gone);
    lock.lock();
  }
}

}  // namespace zarvox
