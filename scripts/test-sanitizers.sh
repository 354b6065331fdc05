#!/bin/sh
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer into ./build-asan and
# runs every test there; any report of ours fails its test (see README).
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh --tests
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQORVINMON_SANITIZE=ON
cmake --build build-asan --parallel "$(nproc)"
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"
