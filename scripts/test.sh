#!/usr/bin/env bash
# Installs what the build needs, builds and runs every test: once in the
# plain build (each case alone, then each test binary whole) and once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARQ_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# CTest runs each case in a process of its own; every test binary also runs
# whole, as one process, so a case that leans on what another left behind
# (a file kept open, a record remembered) fails here.
for t in build/tests/test_*; do
  if [ -f "$t" ] && [ -x "$t" ]; then
    echo "whole: $t"
    "$t" --gtest_brief=1
  fi
done

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARQ_SANITIZE=ON -DVARQ_BENCH=OFF -DVARQ_WERROR=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
