#!/usr/bin/env bash
# Configures and builds Vantory. BUILD_DIR (default build) and
# VANTORY_SANITIZE=1 (AddressSanitizer and UndefinedBehaviorSanitizer) choose
# the build, BUILD_JOBS the number of compile jobs (default: all cores);
# extra arguments go to cmake's configure step. Warnings are errors here
# (VANTORY_WERROR), as in CI; a plain cmake build leaves them warnings.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"

build_dir=${BUILD_DIR:-$top/build}
sanitize=OFF
if [ "${VANTORY_SANITIZE:-0}" = 1 ]; then sanitize=ON; fi

cmake -S "$top" -B "$build_dir" -G Ninja -DVANTORY_SANITIZE="$sanitize" -DVANTORY_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir" --parallel "${BUILD_JOBS:-$(nproc)}"
