#!/usr/bin/env bash
# A short fuzz run of the archive readers and of the ncdu export reader
# (libFuzzer, clang, AddressSanitizer and UndefinedBehaviorSanitizer): for
# each, first every kept regression input and seed once, then FUZZ_SECONDS
# (default 40) of fuzzing from the seeds. A crash,
# leak, hang or oversized allocation fails the run and leaves the input in
# the work folder; keep it in tests/fuzz/regressions.
# BUILD_DIR (default build-fuzz) chooses the build folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"

build_dir=${BUILD_DIR:-$top/build-fuzz}
seconds=${FUZZ_SECONDS:-40}

CC=clang CXX=clang++ cmake -S "$top" -B "$build_dir" -G Ninja -DVANTORY_FUZZ=ON -DVANTORY_WERROR=ON \
  -DVANTORY_BUILD_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build_dir" --target vantory_archive_fuzzer vantory_ncdu_fuzzer --parallel "$(nproc)"

# fuzz NAME CORPUS REGRESSIONS: one fuzzer's replay and run.
fuzz() {
fuzzer=$build_dir/tests/fuzz/vantory_$1_fuzzer
corpus=$top/tests/fuzz/$2
regressions=$top/tests/fuzz/$3

work=$(mktemp -d "${TMPDIR:-/tmp}/vantory-fuzz-XXXXXX")
mkdir -p "$work/corpus" "$work/artifacts"
cp "$corpus"/* "$work/corpus/"

limits=(-malloc_limit_mb=512 -rss_limit_mb=2048 -timeout=10 -max_len=131072)

kept=$(find "$regressions" "$corpus" -type f ! -name .gitkeep)
echo "$1: replaying $(echo "$kept" | wc -l) regression inputs and seeds"
# shellcheck disable=SC2086
"$fuzzer" "${limits[@]}" $kept 2>"$work/replay.log" ||
  { tail -40 "$work/replay.log"; echo "a kept input breaks the reader (log: $work/replay.log)"; exit 1; }

echo "$1: fuzzing for ${seconds}s"
if ! "$fuzzer" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" 2>"$work/fuzz.log"; then
  tail -60 "$work/fuzz.log"
  echo "the fuzzer found a failing input: $(ls "$work"/artifacts/*)"
  echo "keep it under tests/fuzz/$3 with a name that says what broke"
  exit 1
fi
grep -E "^stat::number_of_executed_units|^Done" "$work/fuzz.log" || true
rm -rf "$work"
}

fuzz archive corpus regressions
fuzz ncdu ncdu-corpus ncdu-regressions
