#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

struct _jack_client;

namespace zarvox::test {

// A JACK server of its own for one test: jackd with the dummy backend (48 kHz, 64-frame
// periods unless told), a unique name, no realtime scheduling and no D-Bus. While the object lives,
// JACK_DEFAULT_SERVER names it, so every JACK client of the process (RtMidi's too) reaches
// it. The server is stopped and waited for when the object goes, and also when the test
// process dies first.
class JackServer {
public:
  explicit JackServer(int periodFrames = 64);
  ~JackServer();
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  // True once the server accepted a client.
  bool started() const { return client_ != nullptr; }
  QString name() const { return name_; }
  // Stops the server and waits for it; JACK_DEFAULT_SERVER keeps naming the dead server.
  void stop();
  // SIGSTOP and SIGCONT: a server that stops answering and serving periods, then goes on.
  void pause();
  void resume();
  // How many clients are named `base` or carry JACK's renaming of it ("base-01" ...).
  int clientsNamed(const QString& base) const;

private:
  bool running();
  void removeLeftovers() const;

  QString name_;
  pid_t pid_ = -1;
  _jack_client* client_ = nullptr;
  QByteArray previousServer_;
  bool hadPreviousServer_ = false;
};

}  // namespace zarvox::test
