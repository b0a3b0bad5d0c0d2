#!/usr/bin/env bash
# Starts the application ($VANTORY_APP) with a private home whose history
# holds two scans of one folder, made with vantory-scan ($VANTORY_SCAN) before
# and after changing it: a folder grown, one added, a file deleted and one
# with markup in its name grown. The result files are left without records,
# so the history takes them back at start, dated by their files.
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/vantory-a11y-home-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
data="$home/data/Vantory"
folder="$home/folder"
mkdir -p "$data" "$folder/Music" "$folder/Downloads"
head -c 3000 /dev/zero >"$folder/Music/a.flac"
head -c 500 /dev/zero >"$folder/Downloads/old.iso"
head -c 500 /dev/zero >"$folder/old.iso"
head -c 100 /dev/zero >"$folder/<b>notes<i>.txt"
"$VANTORY_SCAN" --archive "$data/11111111-1111-4111-8111-111111111111.archive" "$folder" >/dev/null
head -c 9000 /dev/zero >"$folder/Music/b.flac"
rm "$folder/old.iso"
mkdir "$folder/Videos"
head -c 1200 /dev/zero >"$folder/Videos/clip.mp4"
head -c 300 /dev/zero >"$folder/<b>notes<i>.txt"
"$VANTORY_SCAN" --archive "$data/22222222-2222-4222-8222-222222222222.archive" "$folder" >/dev/null
touch -d "2026-12-01 10:00" "$data/11111111-1111-4111-8111-111111111111.archive"
touch -d "2027-01-01 10:00" "$data/22222222-2222-4222-8222-222222222222.archive"
"$VANTORY_APP" &
pid=$!
trap 'kill $pid 2>/dev/null; rm -rf "$home"' EXIT TERM
wait $pid
