#!/usr/bin/env bash
# Renders the row icons and the button backgrounds from their SVG sources into
# resources/, each at its own size and at two and three times that size as
# name@2x.png and name@3x.png. The buttons draw their SVGs (resources/_vy_but*.svg)
# at the screen's pixels; their PNGs stand in where the SVG cannot be read.
# Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail

art="$(cd "$(dirname "$0")" && pwd)"
out="$(dirname "$art")"

# source svg -> image name
declare -A sources=(
  [folder]="$art/folder.svg"
  [file]="$art/file.svg"
  [trash]="$art/trash.svg"
  [trash_full]="$art/trash_full.svg"
  [button]="$out/_vy_but.svg"
  [button_pressed]="$out/_vy_butp.svg"
)
declare -A images=(
  [folder]=folder
  [file]=file
  [trash]=trash
  [trash_full]=trash_full
  [button]=_vy_but
  [button_pressed]=_vy_butp
)

for source in "${!images[@]}"; do
  name="${images[$source]}"
  rsvg-convert --zoom 1 -o "$out/$name.png" "${sources[$source]}"
  rsvg-convert --zoom 2 -o "$out/$name@2x.png" "${sources[$source]}"
  rsvg-convert --zoom 3 -o "$out/$name@3x.png" "${sources[$source]}"
done
