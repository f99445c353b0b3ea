#!/usr/bin/env bash
# Fault campaign: zarvox5-cli against zarvox5-sim over each link, with each fault the
# simulator can inject, and a table of how every run ended.
#
#   scripts/faults.sh [RUNS]      RUNS per operation, link, fault and rate (default 2)
#
# Environment: BUILD (default build) holds cli/zarvox5-cli and sim/zarvox5-sim;
# FAULT_TIMEOUT (default 60) seconds before a run counts as hung (90 more for an
# activation: a 128 KB upload at the cable's speed and the module's 18 s restart); FAULT_LINKS
# (default "serial midi"); FAULT_OPS (default "connect get-all upload backup activate
# window-get-all"); FAULT_FAULTS (default: every fault that applies);
# FAULT_KEEP=1 keeps the work folder with every run's output.
#
# A run is
#   right     exit 0 and the result checked: get-all's CSV and the preset backup equal
#             those of a run without faults, the simulator's flash (its --state file)
#             holds the uploaded image, board-info prints what a clean run prints, the
#             module reports the firmware activated and its links are still there;
#             the main window's Get All read every value and shows the module's;
#   failed    a non-zero exit with a message ("zarvox5-cli: ..." or an ERROR line);
#   false     exit 0 but the result is wrong or missing (failure reported as success);
#             for the window also any exit: a row shown as read from the module whose
#             value is not the module's;
#   hung      still running after FAULT_TIMEOUT seconds;
#   silent    a non-zero exit without a message, or killed by a signal (a crash);
#   unchecked exit 0 but the simulator crashed on its way out, so its state file that
#             would show the result is missing (counted apart; the simulator's fault).
set -u

runs=${1:-2}
build=${BUILD:-build}
timeout_s=${FAULT_TIMEOUT:-60}
links=${FAULT_LINKS:-serial midi}
ops=${FAULT_OPS:-connect get-all upload backup activate window-get-all}
faults=${FAULT_FAULTS:-drop corrupt nak silence lost reboot act-reboot act-lost act-corrupt}
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$root/$build/cli/zarvox5-cli
sim=$root/$build/sim/zarvox5-sim
window=$root/$build/tests/ui/window_get_all_run
[[ -x $cli && -x $sim ]] || { echo "faults.sh: build zarvox5-cli and zarvox5-sim in $build first" >&2; exit 2; }
[[ " $ops " != *" window-get-all "* || -x $window ]] ||
  { echo "faults.sh: build window_get_all_run (tests/ui) in $build first" >&2; exit 2; }
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: scripts/faults.sh [RUNS]" >&2; exit 2; }

port="Zarvox MIDI F$$"
export ZARVOX_MIDI_API=jack
me=faults.sh
keep=${FAULT_KEEP:-0}
# shellcheck source=scripts/sim_session.sh
source "$root/scripts/sim_session.sh"

# The simulator with its state file, over the serial link at the cable's own speed, so that a
# fault lands where it would on a real line.
start_link_sim() {
  local link=$1
  shift
  if [[ $link == serial ]]; then start_sim serial --baud 57600 --state "$work/state" "$@"; else start_sim midi --state "$work/state" "$@"; fi
}

# Stops the simulator so that it writes its --state file. A pulled cable may have
# ended it already.
stop_sim() {
  kill -TERM "$sim_pid" 2>/dev/null
  for _ in $(seq 100); do
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  local rc=$?
  sim_pid=
  # Exit codes past 128 are signals: the simulator crashed (a SIGTERM stop ends with 0).
  sim_crashed=0
  if ((rc > 128)); then
    sim_crashed=1
    sim_crashes=$((sim_crashes + 1))
    echo "faults.sh: the simulator ended with signal $((rc - 128))" >&2
    # A client that died mid-period can leave the server stalled for the next run.
    [[ -n $jack_pid ]] && restart_jack
  fi
}
sim_crashes=0

# Starts the simulator; over MIDI a server left stalled by a crashed client is
# replaced once.
start_sim_or_retry() {
  start_link_sim "$@" && return 0
  [[ $1 == midi ]] || return 1
  stop_sim
  restart_jack
  start_link_sim "$@"
}

restart_jack() {
  kill -TERM "$jack_pid" 2>/dev/null
  wait "$jack_pid" 2>/dev/null
  jack_restarts=$((jack_restarts + 1))
  start_jack
}
jack_restarts=0

link_args() { if [[ $1 == serial ]]; then echo "--serial $work/tty"; else echo "--midi F$$"; fi; }

# Runs OP over LINK under the time-out; leaves out.txt, err.txt and the result file.
run_cli() {
  local op=$1 link=$2
  rm -f "$work/result"
  local args limit=$timeout_s
  [[ $op == activate ]] && limit=$((timeout_s + 90))
  case $op in
    connect) args=(board-info) ;;
    get-all) args=(get-all -o "$work/result") ;;
    upload) args=(upload "$work/image.bin" --block "$upload_block") ;;
    backup) args=(backup-presets 3 -o "$work/result") ;;
    activate) args=(update firmware "$work/firmware.bin" --activate) ;;
    window-get-all)
      # shellcheck disable=SC2046
      QT_QPA_PLATFORM=offscreen timeout -k 5 "$timeout_s" "$window" $(link_args "$link") -o "$work/result" \
        >"$work/out.txt" 2>"$work/err.txt"
      return
      ;;
  esac
  # shellcheck disable=SC2046
  timeout -k 5 "$limit" "$cli" $(link_args "$link") "${args[@]}" >"$work/out.txt" 2>"$work/err.txt"
}

# The window's rows that it shows as read from the module, with values not the module's
# (the clean run's): "number,value" lines of the result against the reference.
wrong_fresh_rows() {
  local link=$1
  join -t, -j1 <(grep ',fresh$' "$work/result" | cut -d, -f1,2 | sort -t, -k1,1) \
    <(cut -d, -f1,2 "$work/ref-window-get-all-$link" | sort -t, -k1,1) | awk -F, '$2 != $3' | head -5
}

# Bytes of the simulator's data flash from OFFSET, COUNT long, out of its state file:
# magic, format version, section sizes (u32 LE), parameters, EEPROM, flash.
flash_bytes() {
  local sizes params eeprom header=32
  sizes=$(od -An -tu4 -j12 -N8 "$work/state") || return 1
  read -r params eeprom <<<"$sizes"
  tail -c +$((header + params + eeprom + $1 + 1)) "$work/state" | head -c "$2"
}

# 0 when the run's result is exactly right.
verify() {
  local op=$1 link=$2
  case $op in
    connect) cmp -s "$work/out.txt" "$work/ref-connect-$link" ;;
    get-all) cmp -s "$work/result" "$work/ref-get-all-$link" ;;
    backup) cmp -s "$work/result" "$work/ref-backup-$link" ;;
    activate) grep -q "firmware activated" "$work/sim.err" && ! grep -q "links lost during the restart" "$work/sim.err" ;;
    window-get-all) cmp -s "$work/result" "$work/ref-window-get-all-$link" ;;
    upload) [[ -f $work/state ]] && cmp -s <(flash_bytes $((upload_block * 4096)) "$upload_padded_size") "$work/image.padded" ;;
  esac
}

# A clean run of OP over LINK: the reference result and the bytes the simulator sent;
# once more when the simulator crashed on its way out and did not say.
calibrate() {
  calibrate_once "$@"
  [[ -s $work/bytes-$1-$2 ]] || calibrate_once "$@"
  [[ -s $work/bytes-$1-$2 ]] || { echo "faults.sh: no byte count from the simulator for $1 over $2" >&2; exit 1; }
}

calibrate_once() {
  local op=$1 link=$2
  rm -f "$work/state"
  start_sim_or_retry "$link" --verbose || exit 1
  run_cli "$op" "$link"
  local rc=$?
  stop_sim
  if [[ $rc != 0 ]] || { [[ $op == upload ]] && ! verify upload "$link"; }; then
    echo "faults.sh: $op over $link fails without faults (rc $rc): $(tail -3 "$work/err.txt")" >&2
    exit 1
  fi
  case $op in
    connect) cp "$work/out.txt" "$work/ref-connect-$link" ;;
    get-all | backup | window-get-all) cp "$work/result" "$work/ref-$op-$link" ;;
  esac
  sed -n 's/.*stopped after sending \([0-9]*\) bytes.*/\1/p' "$work/sim.err" | tail -1 >"$work/bytes-$op-$link"
}

# The simulator's options for FAULT at RATE in run RUN of OP over LINK.
fault_args() {
  local fault=$1 rate=$2 run=$3 op=$4 link=$5
  local bytes at=0
  bytes=$(cat "$work/bytes-$op-$link")
  # The count faults strike at a point inside the exchange: RATE% of the bytes a clean
  # run sends, moved by up to 10% from run to run.
  if [[ $rate =~ ^[0-9]+$ ]]; then
    at=$(((bytes * (rate - 10 + (run * 37 + ${#fault} * 11) % 21)) / 100))
    ((at < 1)) && at=1
  fi
  case $fault in
    drop) echo "--drop-rate $rate" ;;
    corrupt) echo "--corrupt-rate $rate" ;;
    nak) echo "--nak-rate $rate" ;;
    silence) echo "--silent-after $at" ;;
    lost) echo "--unplug-after $at" ;;
    reboot) echo "--reboot-after $at --reboot-ms 600000" ;;
    act-reboot) echo "--activation-fault reboot" ;;
    act-lost) echo "--activation-fault lost" ;;
    act-corrupt) echo "--activation-fault corrupt" ;;
  esac
  # The activation's result shows in the module's report of what it did.
  [[ $op == activate ]] && echo "--verbose --activated-firmware 5.60"
  return 0
}

rates_of() {
  case $1 in
    drop | corrupt) echo "0.001 0.01" ;;
    nak) echo "0.1 0.5" ;;
    act-*) echo "once" ;;
    *) echo "20 70" ;;
  esac
}

rate_label() { case $1 in silence | lost | reboot) echo "at $2%" ;; *) echo "$2" ;; esac; }

# Whether FAULT can touch OP over LINK at all.
applies() {
  local fault=$1 op=$2 link=$3
  # NAK answers a value-frame or flash-block read request; only the serial link has
  # them, and neither the connect nor an upload reads that way.
  [[ $fault == nak ]] && { [[ $link == serial && ($op == get-all || $op == backup) ]]; return; }
  # The activation faults strike at the activation only; the activation's own runs are
  # long (a 128 KB upload and the module's 18 s restart), so it runs with these alone.
  [[ $fault == act-* || $op == activate ]] && { [[ $fault == act-* && $op == activate ]]; return; }
  # The window's Get All: a lossy line and a module that falls silent.
  [[ $op == window-get-all ]] && { [[ $fault == drop || $fault == silence ]]; return; }
  return 0
}

# The upload: 2.5 blocks of random bytes, padded to whole blocks with 0xFF in flash.
upload_block=5
head -c 10240 /dev/urandom >"$work/image.bin"
{ cat "$work/image.bin"; head -c $((3 * 4096 - 10240)) /dev/zero | tr '\0' '\377'; } >"$work/image.padded"
upload_padded_size=$((3 * 4096))
# The firmware image an activation takes over: 32 blocks.
head -c 131072 /dev/urandom >"$work/firmware.bin"

[[ " $links " == *" midi "* ]] && start_jack

started=$(date +%s)
declare -A count
rows=()
for op in $ops; do
  for link in $links; do
    calibrate "$op" "$link"
    for fault in $faults; do
      applies "$fault" "$op" "$link" || continue
      for rate in $(rates_of "$fault"); do
        key="$op|$link|$fault|$(rate_label "$fault" "$rate")"
        rows+=("$key")
        for kind in runs right failed false hung silent simcrash; do count[$key|$kind]=0; done
        for run in $(seq "$runs"); do
          rm -f "$work/state"
          # shellcheck disable=SC2046
          start_sim_or_retry "$link" --seed $((run * 7919 + ${#key})) $(fault_args "$fault" "$rate" "$run" "$op" "$link") || exit 1
          run_cli "$op" "$link"
          rc=$?
          stop_sim
          # Without its state file (a crashed simulator writes none) a run cannot be
          # checked; it is set apart, not guessed.
          if ((sim_crashed)) && [[ $rc == 0 && $op == upload ]]; then kind=simcrash
          elif [[ $rc == 124 || $rc == 137 ]]; then kind=hung
          elif [[ $op == window-get-all && -f $work/result && -n $(wrong_fresh_rows "$link") ]]; then kind=false
          elif [[ $rc == 0 ]]; then
            if verify "$op" "$link"; then kind=right; else kind=false; fi
          elif ((rc < 128)) && grep -qE 'zarvox5-cli: |ERROR' "$work/err.txt" "$work/out.txt"; then kind=failed
          else kind=silent
          fi
          count[$key|runs]=$((count[$key|runs] + 1))
          count[$key|$kind]=$((count[$key|$kind] + 1))
          if [[ $kind != right && $kind != failed && $kind != simcrash ]]; then
            echo "[$kind] $op $link $fault $rate run $run (rc $rc): $(tail -2 "$work/err.txt" | tr '\n' ' ')" >&2
            if [[ ${FAULT_KEEP:-0} == 1 ]]; then
              for f in err.txt out.txt sim.err result; do
                [[ -f $work/$f ]] && cp "$work/$f" "$work/$kind-$op-$link-$fault-$rate-$run.$f"
              done
            fi
          fi
        done
      done
    done
  done
done

printf '\n%-14s %-7s %-11s %-8s %5s %6s %7s %6s %5s %7s %9s\n' operation link fault rate runs right failed false hung silent unchecked
total_false=0 total_hung=0 total_silent=0
for key in "${rows[@]}"; do
  IFS='|' read -r op link fault rate <<<"$key"
  printf '%-14s %-7s %-11s %-8s %5d %6d %7d %6d %5d %7d %9d\n' "$op" "$link" "$fault" "$rate" "${count[$key|runs]}" \
    "${count[$key|right]}" "${count[$key|failed]}" "${count[$key|false]}" "${count[$key|hung]}" "${count[$key|silent]}" \
    "${count[$key|simcrash]}"
  total_false=$((total_false + count[$key|false]))
  total_hung=$((total_hung + count[$key|hung]))
  total_silent=$((total_silent + count[$key|silent]))
done
echo
echo "Left out: nak over MIDI (the module refuses no SysEx read), and nak for connect and upload (no frame reads)."
echo "The activation runs with the act-* faults only, the window's Get All with drop and silence only."
echo "Runs: $runs each; time-out ${timeout_s}s; $(($(date +%s) - started))s in all."
echo "False successes: $total_false, hung: $total_hung, silent failures or crashes: $total_silent."
echo "Simulator crashes: $sim_crashes; JACK servers replaced: $jack_restarts."
((total_false + total_hung + total_silent == 0))
