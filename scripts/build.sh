#!/bin/sh
# Configures and builds into ./build; the program folder is build/program. Arguments are
# further cmake options (the run command leaves the tests out, the test command puts them in).
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build --parallel "$(nproc)"
