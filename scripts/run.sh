#!/usr/bin/env bash
# Installs what is needed, builds, starts the simulated module and talks to it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=${ZARVOX_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)" --target zarvox5-sim zarvox5-cli

link=$(mktemp -d)/zarvox-tty
"$build/sim/zarvox5-sim" --serial-link "$link" --owner "Demo Studio" &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done

cli="$build/cli/zarvox5-cli"
echo "--- the module's identity"
"$cli" --serial "$link" cmd "254?"
"$cli" --serial "$link" cmd "9990?"
echo "--- sixteen values from #1000 in one frame"
"$cli" --serial "$link" values 1000 16
