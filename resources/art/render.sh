#!/usr/bin/env bash
# Renders the row icons and the button backgrounds from their SVG sources into
# resources/, each at its own size and at twice that size as name@2x.png.
# Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail

art="$(cd "$(dirname "$0")" && pwd)"
out="$(dirname "$art")"

# source svg -> image name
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
  rsvg-convert --zoom 1 -o "$out/$name.png" "$art/$source.svg"
  rsvg-convert --zoom 2 -o "$out/$name@2x.png" "$art/$source.svg"
done
