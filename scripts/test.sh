#!/usr/bin/env bash
# Builds the program and runs every test: a release build with warnings as
# errors, then the same tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short run of each fuzz target.
# JOBS=N sets how many compile and test jobs run at once (default: nproc);
# FUZZ_SECONDS=N the length of the fuzz run (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="${JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "JOBS must be a positive number: $jobs" >&2; exit 2; }

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON >/dev/null
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR=ON \
      -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF >/dev/null
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

if [ -d fuzz ] && command -v clang++ >/dev/null; then
  scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
fi
