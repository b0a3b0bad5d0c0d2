#!/usr/bin/env bash
# Runs every test executable of a build once as one whole process, all at
# the same time: CTest runs each case in a process of its own, so state that
# one case leaves behind for the next shows only here. Exits non-zero when
# any executable fails, after printing its failed cases.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-${BUILD_DIR:-$top/build}}
log_dir=$(mktemp -d)
trap 'rm -rf "$log_dir"' EXIT

pids=()
names=()
for test in "$build_dir"/tests/vantory_tests_*; do
  [ -f "$test" ] && [ -x "$test" ] || continue
  name=$(basename "$test")
  platform=offscreen
  # The full-screen tests need their two-screen offscreen desktop.
  [ "$name" = vantory_tests_app_fullscreen ] &&
    platform="offscreen:configfile=$top/tests/app/fullscreen/screens.json"
  QT_QPA_PLATFORM=$platform timeout 900 "$test" --gtest_brief=1 >"$log_dir/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done

status=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    echo "whole run: $name passed ($(grep -E '^\[  PASSED  \]' "$log_dir/$name.log" | head -1))"
  else
    status=1
    echo "whole run: $name FAILED"
    grep -E '^\[  FAILED  \]|Failure$' "$log_dir/$name.log" | head -20
    tail -5 "$log_dir/$name.log"
  fi
done
exit $status
