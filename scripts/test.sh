#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and UBSan, and runs every test;
# then the threaded suites once more under ThreadSanitizer.
#   scripts/test.sh           what CI runs (presets asan and tsan: build-test, build-tsan)
#   scripts/test.sh --quick   the inner loop: the dev build (no sanitizer), unit and ui suites
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

bash scripts/setup.sh

# JACK keeps at most 8 servers in a registry in /dev/shm, and a server that was killed
# (not stopped) keeps its slot for good. With no JACK server running, the registry holds
# only such leftovers: clear it, so the tests' servers can start.
if ! pgrep -x jackd >/dev/null && ! pgrep -x jackdbus >/dev/null; then
  rm -rf /dev/shm/jack-shm-registry /dev/shm/jack-[0-9]* /dev/shm/jack_sem.* /dev/shm/jack_db-* 2>/dev/null || true
fi
export QT_QPA_PLATFORM=offscreen
# ccache (used when installed) also finds the objects of a clone elsewhere: paths below the
# source folder are hashed relative to it; debug info then names the first clone's folder.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}

if [ "$quick" -eq 1 ]; then
  build=${ZARVOX_DEV_BUILD:-build-dev}
  cmake --preset dev -B "$build"
  cmake --build "$build" -j"$(nproc)"
  exec ctest --test-dir "$build" --output-on-failure --timeout 600 -j2 -L '^(unit|ui)$'
fi

# A suite that fails is run once more: MIDI runs against a shared JACK server have failed
# now and then on a loaded machine (a connect or one command without an answer after the
# simulator restarted). The first failure stays in the output, and the summary at the end
# names every suite that needed its second try, so a flaky suite stays visible.
retried=()
failed=()
run_suites() {  # build dir, then ctest's other arguments
  local dir=$1
  shift
  if ctest --test-dir "$dir" --output-on-failure --timeout 600 "$@"; then return 0; fi
  local names still=""
  names=$(cut -d: -f2- "$dir/Testing/Temporary/LastTestsFailed.log")
  [ -n "$names" ] || { failed+=("$dir:(ctest)"); return 0; }
  echo "=== once more, one suite at a time: $(echo $names)"
  # The log is rewritten only when something fails again. Alone, so that a MIDI suite's
  # second try does not share the machine with another suite's JACK server.
  ctest --test-dir "$dir" --output-on-failure --timeout 600 --rerun-failed "${@/#-j[0-9]*/-j1}" ||
    still=$(cut -d: -f2- "$dir/Testing/Temporary/LastTestsFailed.log")
  for name in $names; do
    if grep -qx "$name" <<<"$still"; then failed+=("$dir:$name"); else retried+=("$dir:$name"); fi
  done
}

build=${ZARVOX_TEST_BUILD:-build-test}
cmake --preset asan -B "$build"
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan_suppressions.txt}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Three at a time on two cores: the end-to-end suites spend most of their time waiting on
# links and module times, not computing.
run_suites "$build" -j3

# The tests whose threads meet (the MIDI receive thread, the log and value queue, the
# reply wait) once more under ThreadSanitizer.
tsan=${ZARVOX_TSAN_BUILD:-build-tsan}
threaded=(link_unit_tests midi_unit_tests midi_port_tests midi_realtime_tests link_midi_e2e_tests upload_midi_tests)
cmake --preset tsan -B "$tsan"
cmake --build "$tsan" -j"$(nproc)" --target "${threaded[@]}" zarvox5-sim
regex="^($(IFS='|'; echo "${threaded[*]}"))\$"
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" run_suites "$tsan" -j2 -R "$regex"

echo
echo "=== suites that passed only on their second try: ${retried[*]:-none}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "=== suites that failed twice: ${failed[*]}"
  exit 1
fi
