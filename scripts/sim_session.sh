# Sourced by faults.sh and soak.sh: a work folder, a JACK server of the script's own and the
# simulator on one link, all ended when the script exits.
# The script sets before sourcing: `me` (its name, for messages), `sim` (the simulator),
# `port` (the simulator's MIDI port name), `keep` (1 keeps the work folder).

work=$(mktemp -d "/tmp/zarvox-${me%.sh}.XXXXXX")
jack_pid=
sim_pid=
session_end() {
  [[ -n $sim_pid ]] && kill -TERM "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  [[ -n $jack_pid ]] && kill -TERM "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null
  [[ $keep == 1 ]] && echo "work folder: $work" || rm -rf "$work"
}
trap session_end EXIT
trap 'exit 130' INT TERM

# A JACK server with the dummy backend, as the test fixture starts it; ends the script when
# it does not start.
start_jack() {
  export JACK_DEFAULT_SERVER="zarvox-${me%.sh}-$$" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
  # With no server running, the registry holds only the slots of killed ones: clear them.
  pgrep -x jackd >/dev/null || rm -rf /dev/shm/jack-shm-registry /dev/shm/jack-[0-9]* /dev/shm/jack_sem.* /dev/shm/jack_db-*
  setpriv --pdeathsig TERM -- jackd --no-realtime --sync --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 64 \
    >>"$work/jack.log" 2>&1 &
  jack_pid=$!
  for _ in $(seq 100); do
    jack_lsp >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "$me: the JACK server did not start" >&2
  exit 1
}

# Starts the simulator on LINK (serial: a pseudo-terminal at $work/tty; midi: $port on the
# JACK server) with the options after LINK; 0 once it serves, 1 when it did not start.
start_sim() {
  local link=$1
  shift
  : >"$work/sim.out"
  if [[ $link == serial ]]; then
    "$sim" --serial-link "$work/tty" "$@" >"$work/sim.out" 2>"$work/sim.err" &
  else
    "$sim" --midi "$port" --api jack "$@" >"$work/sim.out" 2>"$work/sim.err" &
  fi
  sim_pid=$!
  local ready='^/'
  [[ $link == midi ]] && ready="^midi: $port"
  for _ in $(seq 200); do
    grep -q "$ready" "$work/sim.out" 2>/dev/null && return 0
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "$me: the simulator did not start on $link: $(cat "$work/sim.err")" >&2
  return 1
}
