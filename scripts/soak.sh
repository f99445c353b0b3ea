#!/usr/bin/env bash
# Hours of use (not in CI). Two parts, each against one simulator at full speed (no --baud):
#  1. bench/soak_run: the desktop program's windows, offscreen, connect through their device
#     dialog and run a configuration script ROUNDS times over each link (serial pty, then MIDI
#     on a JACK server of our own). The script presses "Get All Values", sets and stores three
#     groups and reads the board. Resident memory, descriptors, threads, timers and log lines
#     are printed at the start, after round 1 and every 100 rounds.
#  2. CLI_RUNS runs of `zarvox5-cli get-all` against one simulator on the serial link: the
#     exit codes, and the simulator's memory, descriptors and threads every 100 runs.
#
#   scripts/soak.sh [ROUNDS] [CLI_RUNS]      defaults 500 and 1000
# Environment: BUILD (default build-dev; configured here with -DZARVOX_BENCH=ON), SOAK_RUN (another
# soak_run binary, e.g. a copy of an earlier build with its editor_files folder beside it),
# SOAK_LINKS (default "serial midi"), SOAK_EVERY (rounds between reports, default 100), SOAK_NO_BUILD=1
# uses the binaries as they are, SOAK_KEEP=1 keeps the work folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${1:-500}
cli_runs=${2:-1000}
build=${BUILD:-build-dev}
links=${SOAK_LINKS-serial midi}

if [[ ${SOAK_NO_BUILD:-0} != 1 ]]; then
  cmake -S . -B "$build" -DZARVOX_BENCH=ON >/dev/null
  cmake --build "$build" -j2 --target soak_run zarvox5-cli zarvox5-sim
fi
soak=${SOAK_RUN:-$root/$build/bench/soak_run}
cli=$root/$build/cli/zarvox5-cli
sim=$root/$build/sim/zarvox5-sim

me=soak.sh
port="Zarvox MIDI S$$"
keep=${SOAK_KEEP:-0}
# shellcheck source=scripts/sim_session.sh
source "$root/scripts/sim_session.sh"

# The program's settings and folders go to the work folder, not the user's.
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime ZARVOX_MIDI_API=jack
mkdir -m 700 "$work/runtime"

cat >"$work/round.ini" <<'EOF'
/ One round of a day at the module: every value read, three groups set and stored, the board read.
.Get All Values
.Upper DB
.Set Group
.Store Group Values
.Reverb Setup
.Set Group
.Store Group Values
.MIDI Setup
.Set Group
.Store Group Values
.Board Info
EOF

stop_sim() {
  kill -TERM "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
}

# "rss_kb N fds N threads N" of a process.
held_by() {
  local pid=$1
  echo "rss_kb $(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status") fds $(ls "/proc/$pid/fd" | wc -l)" \
    "threads $(ls "/proc/$pid/task" | wc -l)"
}

# The growth from round 1 to the last round, from soak_run's lines.
summarise() {
  awk '$1 == "round" {
         if ($2 == 1) { seen = 1; r = $4; f = $6; t = $8; m = $10 }
         last = $0; lr = $4; lf = $6; lt = $8; lm = $10; lfail = $14
       }
       END {
         if (!seen) { print "goal (under 5 MB, no descriptor or thread) met: NO (no round ran)"; exit }
         printf "after round 1 to the end: memory %+d kB, descriptors %+d, threads %+d, timers %+d; rounds that failed: %d\n",
                lr - r, lf - f, lt - t, lm - m, lfail
         ok = (lr - r < 5 * 1024 && lf == f && lt == t)
         print ok ? "goal (under 5 MB, no descriptor or thread) met: yes" : "goal (under 5 MB, no descriptor or thread) met: NO"
       }' "$1"
}

status=0
for link in $links; do
  echo "=== the desktop program, $rounds rounds over $link"
  if [[ $link == midi ]]; then
    start_jack
    start_sim midi
    device=$port
  else
    start_sim serial
    device=$work/tty
    export ZARVOX_SERIAL_PORTS=$device
  fi
  echo "simulator at the start: $(held_by "$sim_pid")"
  started=$(date +%s)
  "$soak" "$work/round.ini" "$rounds" "$link" "$device" "${SOAK_EVERY:-100}" 2>"$work/soak_$link.err" | tee "$work/soak_$link.out" ||
    status=1
  echo "simulator at the end:   $(held_by "$sim_pid")"
  echo "took $(($(date +%s) - started)) s"
  summarise "$work/soak_$link.out"
  grep -m5 . "$work/soak_$link.err" || true
  stop_sim
  unset ZARVOX_SERIAL_PORTS
done

if ((cli_runs > 0)); then
  echo "=== zarvox5-cli get-all, $cli_runs runs against one simulator over serial"
  start_sim serial
  echo "run 0 simulator $(held_by "$sim_pid")"
  failures=0
  started=$(date +%s)
  for ((run = 1; run <= cli_runs; run++)); do
    rc=0
    timeout 60 "$cli" --serial "$work/tty" get-all -o "$work/values.csv" >"$work/cli.out" 2>"$work/cli.err" || rc=$?
    if ((rc != 0)); then
      failures=$((failures + 1))
      echo "run $run: exit code $rc: $(tail -1 "$work/cli.err")"
    fi
    ((run == 1 || run % 100 == 0)) && echo "run $run simulator $(held_by "$sim_pid") failed $failures"
  done
  echo "took $(($(date +%s) - started)) s; runs with a non-zero exit code: $failures"
  ((failures == 0)) || status=1
  stop_sim
fi
exit $status
