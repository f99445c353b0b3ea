#!/usr/bin/env bash
# The MIDI end-to-end suites RUNS times on a busy machine: two endless loops keep both cores
# busy while ctest runs the suites one at a time, with no second try. Prints a line per run
# and the failed suites; exits 1 when any run failed. Not in CI (it takes an hour or more).
#   bash scripts/busy_runs.sh [RUNS]    (default 20; the dev build in build-dev, or ZARVOX_BUILD)
# A second stream beside a first, in a build of its own: ZARVOX_BUSY_LOOPS=0 ZARVOX_BUILD=...
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
build=${ZARVOX_BUILD:-build-dev}
suites='^(cli_e2e_tests|cli_backup_tests|sim_midi_tests|link_midi_e2e_tests|maintenance_midi_tests|midi_port_tests|upload_midi_tests|ui_midi_stall_tests)$'
export QT_QPA_PLATFORM=offscreen
cmake --build "$build" -j"$(nproc)" >/dev/null

loops=()
stop_loops() { [ ${#loops[@]} -eq 0 ] || kill "${loops[@]}" 2>/dev/null || true; }
trap stop_loops EXIT
for _ in $(seq 1 "${ZARVOX_BUSY_LOOPS:-2}"); do
  bash -c 'while :; do :; done' &
  loops+=($!)
done

bad=0
for run in $(seq 1 "$runs"); do
  start=$(date +%s)
  if ctest --test-dir "$build" --output-on-failure --timeout 900 -R "$suites" >"$build/busy_run_$run.log" 2>&1; then
    echo "run $run: passed in $(($(date +%s) - start)) s (load $(cut -d' ' -f1 /proc/loadavg))"
  else
    bad=$((bad + 1))
    echo "run $run: FAILED in $(($(date +%s) - start)) s: $(cut -d: -f2- "$build/Testing/Temporary/LastTestsFailed.log" | tr '\n' ' ')(log $build/busy_run_$run.log)"
  fi
done
echo "runs: $runs, failed: $bad"
[ "$bad" -eq 0 ]
