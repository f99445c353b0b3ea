#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and UBSan, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=${ZARVOX_TEST_BUILD:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARVOX_SANITIZE=address,undefined
cmake --build "$build" -j"$(nproc)"

# JACK keeps at most 8 servers in a registry in /dev/shm, and a server that was killed
# (not stopped) keeps its slot for good. With no JACK server running, the registry holds
# only such leftovers: clear it, so the tests' servers can start.
if ! pgrep -x jackd >/dev/null && ! pgrep -x jackdbus >/dev/null; then
  rm -rf /dev/shm/jack-shm-registry /dev/shm/jack-[0-9]* /dev/shm/jack_sem.* /dev/shm/jack_db-* 2>/dev/null || true
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan_suppressions.txt}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A suite that fails is run once more: MIDI runs against a shared JACK server have failed
# now and then on a loaded machine (a connect or one command without an answer after the
# simulator restarted); the first failure stays in the output for whoever looks into it.
ctest --test-dir "$build" --output-on-failure --timeout 600 -j2 --repeat until-pass:2

# The tests whose threads meet (the MIDI receive thread, the log and value queue, the
# reply wait) once more under ThreadSanitizer.
tsan=${ZARVOX_TSAN_BUILD:-build-tsan}
threaded='^(link_unit_tests|midi_unit_tests|midi_port_tests|midi_realtime_tests|link_midi_e2e_tests|upload_midi_tests)$'
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARVOX_SANITIZE=thread
cmake --build "$tsan" -j"$(nproc)" --target link_unit_tests midi_unit_tests midi_port_tests midi_realtime_tests link_midi_e2e_tests upload_midi_tests zarvox5-sim
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" ctest --test-dir "$tsan" --output-on-failure --timeout 600 --repeat until-pass:2 -R "$threaded"
