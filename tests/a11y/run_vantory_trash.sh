#!/usr/bin/env bash
# Starts the application ($VANTORY_APP) with a private home in $VANTORY_A11Y_WORK
# and a fresh fixture folder there, which it scans at once (vantory FOLDER):
# big.bin (5000 bytes), keep.txt (3000), Sub/inner.txt (1000).
set -eu
work=${VANTORY_A11Y_WORK:?}
rm -rf "$work"
mkdir -p "$work/fixture/Sub" "$work/home"
head -c 5000 /dev/zero > "$work/fixture/big.bin"
head -c 3000 /dev/zero > "$work/fixture/keep.txt"
head -c 1000 /dev/zero > "$work/fixture/Sub/inner.txt"
home="$work/home"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
"$VANTORY_APP" "$work/fixture" &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT TERM
wait $pid
