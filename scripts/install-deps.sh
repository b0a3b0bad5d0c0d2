#!/usr/bin/env bash
# Installs the Debian packages Vantory builds, tests and benchmarks with.
# Runs apt-get only when something is missing; needs root (or sudo) then.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # Qt 6: Widgets, DBus, Test (qt6-base-dev), UiTools (qt6-tools-dev), Svg
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-svg-dev
  libgl-dev libqt6opengl6-dev libxkbcommon-dev
  # ncdu's JSON export: a streaming JSON reader and gzip
  rapidjson-dev zlib1g-dev
  # date formatting in the user's locale
  libicu-dev
  # tests
  googletest libgtest-dev libgmock-dev dbus dbus-x11 xvfb xauth imagemagick
  at-spi2-core python3-pyatspi
  # the same window tests on Wayland: a headless compositor and Qt's platform
  weston qt6-wayland
  # the scanner's mount tests make a btrfs image with a nested subvolume
  btrfs-progs
  # fuzzing the archive reader
  clang libclang-rt-14-dev
  # benchmark peers and tools
  ncdu gdu time python3
  # rendering resources/art into the images
  librsvg2-bin
  # driving the window in the screenshot script (tests/window-shots)
  xdotool
  # packaging and checking the installation (scripts/check-install.sh)
  dpkg-dev file desktop-file-utils appstream lintian mandoc
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
