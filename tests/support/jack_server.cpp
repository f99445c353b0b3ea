#include "tests/support/jack_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <atomic>
#include <cstdio>
#include <jack/jack.h>
#include <sys/prctl.h>
#include <csignal>

namespace zarvox::test {
namespace {

std::atomic<int> serverCount{0};

void quiet(const char*) {}
void toStderr(const char* text) { std::fprintf(stderr, "%s\n", text); }

}  // namespace

JackServer::JackServer() {
  name_ = QStringLiteral("zarvox-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(serverCount++);
  hadPreviousServer_ = qEnvironmentVariableIsSet("JACK_DEFAULT_SERVER");
  previousServer_ = qgetenv("JACK_DEFAULT_SERVER");
  qputenv("JACK_DEFAULT_SERVER", name_.toLocal8Bit());
  // No device reservation over D-Bus, and no client may start a server of its own.
  qputenv("JACK_NO_AUDIO_RESERVATION", "1");
  qputenv("JACK_NO_START_SERVER", "1");

  // Nobody reads jackd's chatter: a full pipe would stall the server.
  process_.setStandardOutputFile(QProcess::nullDevice());
  process_.setStandardErrorFile(QProcess::nullDevice());
  process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  process_.start(QStringLiteral("jackd"),
                 {QStringLiteral("--no-realtime"), QStringLiteral("--name"), name_, QStringLiteral("-d"),
                  QStringLiteral("dummy"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-p"),
                  QStringLiteral("64")});
  if (!process_.waitForStarted(5000)) return;

  // libjack reports every refused attempt on stderr; the server is up when one succeeds.
  jack_set_error_function(&quiet);
  const QDeadlineTimer deadline(10000);
  const QByteArray server = name_.toLocal8Bit();
  while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
    jack_status_t status{};
    client_ = jack_client_open("zarvox-test-fixture", JackOptions(JackNoStartServer | JackServerName), &status,
                               server.constData());
    if (client_) break;
    process_.waitForFinished(20);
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

void JackServer::stop() {
  if (client_) {
    jack_client_close(client_);
    client_ = nullptr;
  }
  if (process_.state() != QProcess::NotRunning) {
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  removeLeftovers();
}

int JackServer::clientsNamed(const QString& base) const {
  if (!client_) return 0;
  int n = 0;
  for (int i = 0; i < 100; ++i) {
    const QByteArray name = (i == 0 ? base : QStringLiteral("%1-%2").arg(base).arg(i, 2, 10, QChar(u'0'))).toLocal8Bit();
    if (char* uuid = jack_get_uuid_for_client_name(client_, name.constData())) {
      jack_free(uuid);
      ++n;
    }
  }
  return n;
}

// A server that had to be killed leaves its sockets and shared memory in /dev/shm.
void JackServer::removeLeftovers() const {
  QDir shm(QStringLiteral("/dev/shm"));
  const QStringList mine = shm.entryList({QStringLiteral("jack_%1_*").arg(name_), QStringLiteral("jack_sem.*_%1_*").arg(name_)},
                                         QDir::Files | QDir::System);
  for (const auto& f : mine) shm.remove(f);
}

}  // namespace zarvox::test
