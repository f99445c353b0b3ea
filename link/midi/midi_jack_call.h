#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct _jack_client;

namespace zarvox {

// How long a call into the JACK server may take before the program looks whether the
// server still runs its periods, in milliseconds. A healthy server answers in a few periods.
constexpr int kJackAnswerMs = 5000;
// How long a call may take in all while the server keeps running its periods: a server
// slowed down by a busy machine is waited for, one that stopped is not.
constexpr int kJackSlowAnswerMs = 30000;

// Runs `call` on a thread of its own and waits for it at most `timeoutMs`, longer (up to
// kJackSlowAnswerMs) while the server's periods still go on. A server that stopped
// answering cannot hold the caller: the call is then abandoned, logs "### ERROR: the JACK
// server does not answer (`what`)", returns false, and `late` runs on that thread when the
// call ends after all (to free what it made). `call` and `late` must own, or share
// ownership of, everything they touch. While an abandoned call has not ended, the next
// calls are waited for only briefly. `quiet` (closing: nothing the user can act on) leaves
// out the log line.
// On the user-interface thread the wait lets timers and painting run (not user input, so
// no second operation starts meanwhile); a wait inside such a wait blocks.
// Calls on one client must not overlap: a close that frees the client while an abandoned
// call still runs in it would crash that call once the server answers.
bool runJackCall(const char* what, std::function<void()> call, std::function<void()> late = {}, int timeoutMs = kJackAnswerMs,
                 bool quiet = false);

// jack_client_open without starting a server. A server busy with clients that come and go
// refuses one now and then (JackServerError): that is tried again, a missing server is not.
_jack_client* openJackClient(const char* name);

// The text of that log line, for error texts that name the same call.
std::string jackNoAnswerText(const char* what);

// Clients through which a wait reads whether the server still runs its periods (the frame
// count of its last period, from shared memory: no call into the server). Withdraw a
// client before it closes.
void addJackPeriodSource(_jack_client* client);
void removeJackPeriodSource(_jack_client* client);

// The frame count of the server's last period, for a later look whether it ran any period
// since; nothing while no client is open.
std::optional<uint32_t> jackPeriodMark();
// True when the server ran no period since `mark`: it stopped (not merely slowed down).
bool jackPeriodsStoppedSince(const std::optional<uint32_t>& mark);

}  // namespace zarvox
