#!/bin/sh
# Installs what is missing, builds the program (not the tests, so a first start is quick),
# and starts the monitor from its program folder.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh -DQORVINMON_BUILD_TESTS=OFF
cd build/program
exec ./qorvinmon
