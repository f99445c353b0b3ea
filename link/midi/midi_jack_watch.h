#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _jack_client;

namespace zarvox {

class MidiJackWatch;

// A JACK client of our own that only lists and listens, for ports or the server going
// away. It has no process callback, so JACK does not wake it every period.
class MidiJackWatch {
public:
  // Runs on the watch's own thread after ports went away or the server stopped.
  using Handler = std::function<void(const MidiJackWatch& watch, bool serverGone)>;

  // Null when no JACK server answers (none is started for us).
  static std::unique_ptr<MidiJackWatch> open(Handler onChange);
  ~MidiJackWatch();
  MidiJackWatch(const MidiJackWatch&) = delete;
  MidiJackWatch& operator=(const MidiJackWatch&) = delete;

  // Safe from the handler.
  bool portExists(const std::string& fullName) const;
  // Asks the server itself, so it knows of a stop the notification has not told yet.
  bool serverAnswers() const;
  // The full names of the MIDI ports a set of that direction can open: the peers' outputs
  // for the input set, their inputs for the output set.
  std::vector<std::string> portNames(bool forInputs) const;
  // The full names of the ports connected to the port, as the current period sees them.
  std::vector<std::string> connections(const std::string& fullName) const;

private:
  MidiJackWatch(_jack_client* client, Handler onChange);
  static void onShutdown(void* self);
  static void onPortRegistration(unsigned portId, int registered, void* self);
  void signal(bool serverGone);
  void run();

  _jack_client* client_;
  Handler onChange_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool changed_ = false;
  bool serverGone_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace zarvox
