#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each for the
# given number of seconds (default 60) on a fresh copy of the seed corpus.
# Fails when a target finds a crash, undefined behaviour, a leak, a hang or
# an out-of-memory (inputs are at most 64 KB, so no single allocation may
# exceed 64 MB); the input that did it is kept in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
jobs="${JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"

CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzz_targets

# Undefined behaviour is reported as an error that stops the run.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

status=0
for source in fuzz/*.cpp; do
  name=$(basename "$source" .cpp)
  corpus="build/fuzz/corpus/$name"
  artifacts="build/fuzz/artifacts/$name"
  log="build/fuzz/$name.log"
  rm -rf "$corpus" "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  cp fuzz/corpus/* "$corpus"/
  echo "fuzzing $name for ${seconds}s"
  if "build/fuzz/fuzz/$name" "$corpus" -dict=fuzz/ply.dict \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=64 -max_len=65536 \
      -close_fd_mask=3 -artifact_prefix="$artifacts/" -print_final_stats=1 >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done' "$log" || true
  else
    tail -n 60 "$log"
    echo "fuzz target $name failed; its input is in $artifacts/" >&2
    status=1
  fi
done
exit "$status"
