#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UBSan, and runs each.
#   scripts/fuzz.sh            every target once over its corpus (a regression run)
#   scripts/fuzz.sh SECONDS    every target SECONDS long, two at a time; new inputs are kept in
#                              build-fuzz/corpus/NAME, findings in build-fuzz/findings/NAME
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-0}
bash scripts/setup.sh clang libclang-rt-dev

build=${ZARVOX_FUZZ_BUILD:-build-fuzz}
targets=(sysex_receive serial_link editor_files values_csv config_script)
cmake --preset fuzz -B "$build"
cmake --build "$build" -j"${ZARVOX_FUZZ_BUILD_JOBS:-2}" --target "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run() {
  local name=$1 fuzzer="$build/fuzz/fuzz_$1"
  if [ "$seconds" -eq 0 ]; then
    "$fuzzer" -runs=0 "fuzz/corpus/$name" >"$build/fuzz_$name.log" 2>&1
  else
    mkdir -p "$build/corpus/$name" "$build/findings/$name"
    "$fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$name/" "$build/corpus/$name" "fuzz/corpus/$name" >"$build/fuzz_$name.log" 2>&1
  fi
}

failed=0
pids=()
names=()
for name in "${targets[@]}"; do
  run "$name" &
  pids+=($!)
  names+=("$name")
  # Two at a time: the machine is shared.
  if [ ${#pids[@]} -eq 2 ]; then
    for i in 0 1; do wait "${pids[$i]}" || { echo "FAILED: ${names[$i]} (see $build/fuzz_${names[$i]}.log)"; failed=1; }; done
    pids=()
    names=()
  fi
done
for i in "${!pids[@]}"; do wait "${pids[$i]}" || { echo "FAILED: ${names[$i]} (see $build/fuzz_${names[$i]}.log)"; failed=1; }; done

for name in "${targets[@]}"; do
  echo "--- $name: $(grep -E '^#[0-9]+[[:space:]]+(DONE|INITED)' "$build/fuzz_$name.log" | tail -1)"
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$build/fuzz_$name.log" || true
done
exit $failed
