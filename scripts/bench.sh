#!/usr/bin/env bash
# Builds without sanitizers and prints the benchmarks' ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${ZARVOX_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DZARVOX_BENCH=ON
cmake --build "$build" -j"$(nproc)" --target serial_bench midi_bench midi_input_bench get_all_bench window_bench find_bench live_burst_bench upload_bench panel_bench backup_bench update_bench zarvox5-sim zarvox5-cli
"$build/bench/serial_bench"
"$build/bench/midi_bench"
# The same at a period common on desktops.
"$build/bench/midi_bench" 1000 256
"$build/bench/midi_input_bench"
"$build/bench/get_all_bench"
"$build/bench/window_bench"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/find_bench"
"$build/bench/live_burst_bench"
"$build/bench/upload_bench"
"$build/bench/backup_bench"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/panel_bench"
# Firmware update and activation; the module restarts in the 18 s the activation waits.
"$build/bench/update_bench"
