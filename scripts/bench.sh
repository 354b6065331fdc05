#!/bin/sh
# Installs what is missing (fping too, for comparison), builds, and runs every benchmark.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
if ! command -v fping >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends fping
fi
sh scripts/build.sh
for bench in build/bench/*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$bench"
done
