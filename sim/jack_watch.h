#pragma once

#include "activity_log.h"

#include <functional>
#include <memory>

struct _jack_client;

namespace zarvox::sim {

// A port-less JACK client of the module's own. RtMidi only warns when no server
// runs and never tells when one goes away; this client does both.
class JackWatch {
public:
  using Handler = std::function<void()>;

  // Nothing when no server runs. `onServerGone` is called on a JACK thread.
  static std::unique_ptr<JackWatch> open(const ActivityLog& log, Handler onServerGone);
  ~JackWatch();
  JackWatch(const JackWatch&) = delete;
  JackWatch& operator=(const JackWatch&) = delete;

private:
  JackWatch(_jack_client* client, Handler onServerGone);

  _jack_client* client_;
  Handler onServerGone_;
};

}  // namespace zarvox::sim
