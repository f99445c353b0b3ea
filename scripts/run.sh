#!/usr/bin/env bash
# Installs what is needed, builds, starts the simulated module and opens the desktop
# program on it; without a display, talks to the module from the command line instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=${ZARVOX_BUILD:-build}
display="${DISPLAY:-}${WAYLAND_DISPLAY:-}"
targets=(zarvox5-sim zarvox5-cli)
[ -n "$display" ] && targets+=(zarvox5-configurator)
# A build folder that exists keeps its build type.
build_type=()
[ -f "$build/CMakeCache.txt" ] || build_type=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
cmake -S . -B "$build" -G Ninja "${build_type[@]}"
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

# The serial side always; the MIDI side too when a JACK server runs (never start one here).
sim_args=(--owner "Demo Studio")
if JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1; then
  sim_args+=(--midi --api jack)
fi
link=$(mktemp -d)/zarvox-tty
"$build/sim/zarvox5-sim" --serial-link "$link" "${sim_args[@]}" &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done

if [ -n "$display" ]; then
  echo "--- zarvox5-configurator: click Connect; the device dialog lists the simulated module's"
  echo "    serial port $link (tick \"Use FTDI device instead of MIDI SysEx\")"
  ZARVOX_SERIAL_PORTS="$link${ZARVOX_SERIAL_PORTS:+:$ZARVOX_SERIAL_PORTS}" "$build/app/zarvox5-configurator"
  exit
fi

echo "No display (DISPLAY and WAYLAND_DISPLAY are empty): the command-line demo instead of the desktop program."
cli="$build/cli/zarvox5-cli"
echo "--- the module's identity"
"$cli" --serial "$link" cmd "254?"
"$cli" --serial "$link" cmd "9990?"
echo "--- sixteen values from #1000 in one frame"
"$cli" --serial "$link" values 1000 16
