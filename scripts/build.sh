#!/bin/sh
# Configures and builds into ./build; the program folder is build/program. Arguments are
# passed to the configuration (the run command leaves the tests out; scripts/test.sh puts
# them in and adds -DQORVINMON_WERROR=ON).
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build --parallel "$(nproc)"
