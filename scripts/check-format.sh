#!/bin/sh
# Fails when a tracked C++ source differs from what clang-format (the repo's .clang-format,
# Debian's clang-format that install-deps.sh --tests brings) makes of it, and names the
# places. Outside a git checkout, the sources of the source folders are checked instead.
set -eu
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
else
    find monitor ctlregfix packaging tests -name '*.cpp' -o -name '*.h' \
        | tr '\n' '\0' | xargs -0 clang-format --dry-run -Werror
fi
