#!/usr/bin/env bash
# Renders the windows with real content into docs/screenshots/*.png: offscreen, against
# the simulated module, with settings of its own (yours stay untouched).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=${ZARVOX_BUILD:-build}
build_type=()
[ -f "$build/CMakeCache.txt" ] || build_type=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
cmake -S . -B "$build" -G Ninja "${build_type[@]}" -DZARVOX_SHOTS=ON
cmake --build "$build" -j"$(nproc)" --target zarvox5-sim zarvox5-shots

scratch=$(mktemp -d)
link=$scratch/zarvox-tty
# At the cable's speed, so the upload picture shows a real rate and time left.
"$build/sim/zarvox5-sim" --serial-link "$link" --owner "Demo Studio" --baud 57600 >"$scratch/sim.out" &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done

# A desktop-sized screen: the windows open at their design place and size.
QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/ui/screens/desktop_1920x1080.json" XDG_CONFIG_HOME="$scratch/config" ZARVOX_SERIAL_PORTS="$link" \
  "$build/tests/shots/zarvox5-shots" docs/screenshots "$sim"
