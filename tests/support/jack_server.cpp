#include "tests/support/jack_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QStringList>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <jack/jack.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace zarvox::test {
namespace {

std::atomic<int> serverCount{0};

void quiet(const char*) {}
void toStderr(const char* text) { std::fprintf(stderr, "%s\n", text); }

}  // namespace

JackServer::JackServer(int periodFrames) {
  name_ = QStringLiteral("zarvox-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(serverCount++);
  hadPreviousServer_ = qEnvironmentVariableIsSet("JACK_DEFAULT_SERVER");
  previousServer_ = qgetenv("JACK_DEFAULT_SERVER");
  qputenv("JACK_DEFAULT_SERVER", name_.toLocal8Bit());
  // No device reservation over D-Bus, and no client may start a server of its own.
  qputenv("JACK_NO_AUDIO_RESERVATION", "1");
  qputenv("JACK_NO_START_SERVER", "1");

  // posix_spawn rather than QProcess: the thread sanitizer loses track of mutexes after
  // QProcess's fork. setpriv stops jackd when the test process dies first; with SIGTERM,
  // as a killed server keeps its slot in JACK's registry of at most 8 servers for good.
  // --sync: the server waits for every client each period, so a client that is late on
  // a loaded machine does not read the previous period's events a second time.
  const QByteArray name = name_.toLocal8Bit();
  const QByteArray frames = QByteArray::number(periodFrames);
  std::vector<const char*> args = {"setpriv",          "--pdeathsig",    "TERM", "--",    "jackd", "--no-realtime", "--sync",
                                   "--name",           name.constData(), "-d",   "dummy", "-r",    "48000",         "-p",
                                   frames.constData(), nullptr};
  // ZARVOX_TEST_MIDI_SERVER=pipewire (the tests run under pw-jack): a headless PipeWire
  // daemon of the same name instead, driven by its dummy driver. Its JACK library ignores
  // JACK_DEFAULT_SERVER and finds the daemon through PIPEWIRE_REMOTE.
  const bool pipeWire = qgetenv("ZARVOX_TEST_MIDI_SERVER") == "pipewire";
  if (pipeWire) {
    args = {"setpriv", "--pdeathsig", "TERM", "--", "pipewire", nullptr};
    qputenv("PIPEWIRE_REMOTE", name);
    if (!qEnvironmentVariableIsSet("PIPEWIRE_RUNTIME_DIR") && !qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
      qputenv("PIPEWIRE_RUNTIME_DIR", QDir::tempPath().toLocal8Bit());
    qputenv("PIPEWIRE_CORE", name);
  }
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // Nobody reads jackd's chatter: a full pipe would stall the server.
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid_, args[0], &files, nullptr, const_cast<char* const*>(args.data()), environ);
  posix_spawn_file_actions_destroy(&files);
  // Only the daemon takes its name from it; a client would try to be a core of that name.
  if (pipeWire) qunsetenv("PIPEWIRE_CORE");
  if (spawned != 0) {
    pid_ = -1;
    return;
  }

  // libjack reports every refused attempt on stderr; the server is up when one succeeds.
  jack_set_error_function(&quiet);
  const QDeadlineTimer deadline(10000);
  while (!deadline.hasExpired() && running()) {
    jack_status_t status{};
    client_ = jack_client_open("zarvox-test-fixture", JackOptions(JackNoStartServer | JackServerName), &status, name.constData());
    if (client_) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  jack_set_error_function(&toStderr);
}

JackServer::~JackServer() {
  stop();
  if (hadPreviousServer_)
    qputenv("JACK_DEFAULT_SERVER", previousServer_);
  else
    qunsetenv("JACK_DEFAULT_SERVER");
}

bool JackServer::running() {
  if (pid_ <= 0) return false;
  if (::waitpid(pid_, nullptr, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

void JackServer::pause() {
  if (running()) ::kill(pid_, SIGSTOP);
}

void JackServer::resume() {
  if (running()) ::kill(pid_, SIGCONT);
}

void JackServer::stop() {
  // A paused server takes neither the close nor SIGTERM.
  resume();
  if (client_) {
    jack_client_close(client_);
    client_ = nullptr;
  }
  if (running()) {
    ::kill(pid_, SIGTERM);
    const QDeadlineTimer deadline(5000);
    while (running() && !deadline.hasExpired()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (running()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  removeLeftovers();
}

int JackServer::clientsNamed(const QString& base) const {
  if (!client_) return 0;
  int n = 0;
  for (int i = 0; i < 100; ++i) {
    const QString name = i == 0 ? base : QStringLiteral("%1-%2").arg(base).arg(i, 2, 10, QChar(u'0'));
    if (char* uuid = jack_get_uuid_for_client_name(client_, name.toLocal8Bit().constData())) {
      jack_free(uuid);
      ++n;
    }
  }
  return n;
}

// A server that had to be killed leaves its sockets and semaphores in /dev/shm.
void JackServer::removeLeftovers() const {
  QDir shm(QStringLiteral("/dev/shm"));
  const QStringList mine = shm.entryList({QStringLiteral("jack_%1_*").arg(name_), QStringLiteral("jack_sem.*_%1_*").arg(name_)},
                                         QDir::Files | QDir::System);
  for (const auto& f : mine) shm.remove(f);
}

}  // namespace zarvox::test
