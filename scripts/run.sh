#!/usr/bin/env bash
# Builds Vantory and starts it. Arguments go to the application.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/build.sh"
build_dir=${BUILD_DIR:-$top/build}
if [ -x "$build_dir/vantory" ]; then
  exec "$build_dir/vantory" "$@"
fi
exec "$build_dir/vantory-scan" "${@:-$HOME}"
