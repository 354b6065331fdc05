#!/bin/sh
# Installs what is missing (the test tools and servers too), checks the format of the
# sources, builds with warnings as errors, and runs every test.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh --tests
sh scripts/check-format.sh
sh scripts/build.sh -DQORVINMON_BUILD_TESTS=ON -DQORVINMON_WERROR=ON
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
