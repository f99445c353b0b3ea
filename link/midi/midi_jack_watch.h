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

  // Null when no JACK server takes a client (none is started for us), or it does not
  // answer in time; `why` then says which.
  static std::unique_ptr<MidiJackWatch> open(Handler onChange, std::string& why);
  ~MidiJackWatch();
  MidiJackWatch(const MidiJackWatch&) = delete;
  MidiJackWatch& operator=(const MidiJackWatch&) = delete;

  // Safe from the handler.
  bool portExists(const std::string& fullName) const;
  // Asks the server itself, so it knows of a stop the notification has not told yet; false
  // also when the server does not answer in time.
  bool serverAnswers() const;
  // The full names of the MIDI ports a set of that direction can open: the peers' outputs
  // for the input set, their inputs for the output set.
  std::vector<std::string> portNames(bool forInputs) const;
  // The full names of the ports connected to the port, as the current period sees them.
  std::vector<std::string> connections(const std::string& fullName) const;

private:
  // What JACK's threads write to: shared with the calls into the server, so that it
  // outlives a close the owner did not wait for.
  struct Notes {
    _jack_client* client = nullptr;
    // Held by each call into the server on the client's own threads: the close waits
    // for a query that was given up on.
    std::mutex callMutex;
    std::mutex mutex;
    std::condition_variable wake;
    bool changed = false;
    bool serverGone = false;
    bool stop = false;
    void signal(bool gone);
  };

  MidiJackWatch(std::shared_ptr<Notes> notes, Handler onChange);
  static void onShutdown(void* notes);
  static void onPortRegistration(unsigned portId, int registered, void* notes);
  static void onClientRegistration(const char* name, int registered, void* notes);
  void run();

  std::shared_ptr<Notes> notes_;
  _jack_client* client_;
  Handler onChange_;
  std::thread thread_;
};

}  // namespace zarvox
