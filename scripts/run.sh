#!/bin/sh
# Installs what is missing, builds, and starts the monitor from its program folder.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh
cd build/program
exec ./qorvinmon
