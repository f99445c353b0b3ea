#include "jack_watch.h"

#include "jack_midi_port.h"

#include <atomic>
#include <jack/jack.h>

namespace zarvox::sim {

namespace {

constexpr const char* kClientName = "zarvox5-sim-watch";

// libjack reports to process-wide functions. A refused connection is the normal
// answer when no server runs, and a lost server is reported by us in one line.
std::atomic<const ActivityLog*> jackLog{nullptr};

void toActivityLog(const char* text) {
  if (const ActivityLog* log = jackLog.load()) log->activity(QStringLiteral("jack: %1").arg(QString::fromLocal8Bit(text)));
}

}  // namespace

std::unique_ptr<JackWatch> JackWatch::open(const ActivityLog& log, Handler onServerGone) {
  jackLog = &log;
  jack_set_error_function(&toActivityLog);
  jack_set_info_function(&toActivityLog);
  int status = 0;
  jack_client_t* client = openJackClient(kClientName, status);
  if (!client) return nullptr;
  std::unique_ptr<JackWatch> watch(new JackWatch(client, std::move(onServerGone)));
  jack_on_info_shutdown(
      client, [](jack_status_t, const char*, void* self) { static_cast<JackWatch*>(self)->onServerGone_(); }, watch.get());
  jack_activate(client);
  return watch;
}

JackWatch::JackWatch(_jack_client* client, Handler onServerGone) : client_(client), onServerGone_(std::move(onServerGone)) {}

JackWatch::~JackWatch() { jack_client_close(client_); }

}  // namespace zarvox::sim
