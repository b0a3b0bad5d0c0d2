#!/usr/bin/env bash
# Renders the application icon's PNGs from its SVG drawings into hicolor/:
# 16 from the 16-pixel drawing, 22 and 24 from the 24-pixel one (22 without
# its one-pixel margin), 32 and up from the full drawing, which is also the
# scalable icon and the window icon compiled into the program
# (resources/org.vantory.Vantory.svg).
# Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
id=org.vantory.Vantory

render() { # size source [viewBox]
  local size=$1 source=$2 out="$here/hicolor/${1}x${1}/apps"
  mkdir -p "$out"
  if [ $# -ge 3 ]; then
    sed "s/viewBox=\"[^\"]*\"/viewBox=\"$3\"/; s/width=\"24\" height=\"24\"/width=\"$size\" height=\"$size\"/" \
      "$here/$source" | rsvg-convert -w "$size" -h "$size" -o "$out/$id.png"
  else
    rsvg-convert -w "$size" -h "$size" -o "$out/$id.png" "$here/$source"
  fi
}

render 16 "$id-small.svg"
render 22 "$id-24.svg" "1 1 22 22"
render 24 "$id-24.svg"
for size in 32 48 64 128 256 512; do
  render "$size" "../../resources/$id.svg"
done
