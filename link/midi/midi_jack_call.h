#pragma once

#include <functional>
#include <string>

namespace zarvox {

// How long a call into the JACK server may take before the program gives up on it, in
// milliseconds. A healthy server answers in a few periods; with 2 s the MIDI suites failed
// now and then on a machine whose cores were all busy.
constexpr int kJackAnswerMs = 5000;

// Runs `call` on a thread of its own and waits for it at most `timeoutMs`. A server that
// stopped answering cannot hold the caller (the user-interface thread) longer than that:
// the call is then abandoned, logs "### ERROR: the JACK server does not answer (`what`)",
// returns false, and `late` runs on that thread when the call ends after all (to free
// what it made). `call` and `late` must own, or share ownership of, everything they touch.
// While an abandoned call has not ended, the next calls are waited for only briefly. `quiet`
// (closing: nothing the user can act on) leaves out the log line.
// Calls on one client must not overlap: a close that frees the client while an abandoned
// call still runs in it would crash that call once the server answers.
bool runJackCall(const char* what, std::function<void()> call, std::function<void()> late = {}, int timeoutMs = kJackAnswerMs,
                 bool quiet = false);

// The text of that log line, for error texts that name the same call.
std::string jackNoAnswerText(const char* what);

}  // namespace zarvox
