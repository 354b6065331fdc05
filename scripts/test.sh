#!/bin/sh
# Installs what is missing (the test tools and servers too), builds, and runs every test.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh --tests
sh scripts/build.sh -DQORVINMON_BUILD_TESTS=ON
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
