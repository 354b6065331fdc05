#!/bin/sh
# Configures and builds into ./build; the program folder is build/program. Arguments are
# passed to the configuration (scripts/test.sh adds -DQORVINMON_WERROR=ON).
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build --parallel "$(nproc)"
