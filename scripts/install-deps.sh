#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need (Debian packages).
# Does nothing when everything is there already.
set -euo pipefail
packages=(g++ cmake make libgtest-dev libgmock-dev googletest libbenchmark-dev clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi
