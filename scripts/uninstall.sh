#!/usr/bin/env bash
# Removes what `cmake --install … --prefix PREFIX` put there (the files of
# data/installed-files.txt), then every folder of theirs that is left empty,
# up to but not including PREFIX; what else is in those folders stays. Works
# without a build tree, and on both prefixes the README gives:
#   scripts/uninstall.sh ~/.local
#   sudo scripts/uninstall.sh /usr/local
# Your settings and stored scans are not touched (see the README).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 PREFIX" >&2
  exit 2
fi
prefix=${1%/}
[ -n "$prefix" ] || prefix=/
if [ ! -d "$prefix" ]; then
  echo "uninstall: $prefix is not a folder" >&2
  exit 1
fi
prefix=$(cd "$prefix" && pwd -P)

removed=0
folders=()
while IFS= read -r file; do
  [ -n "$file" ] || continue
  path="$prefix/$file"
  if [ -e "$path" ] || [ -L "$path" ]; then
    rm -f -- "$path"
    removed=$((removed + 1))
  fi
  folders+=("$(dirname "$file")")
done <"$top/data/installed-files.txt"

# The deepest folders first, each then its parents, while they are empty.
while IFS= read -r folder; do
  while [ "$folder" != . ] && [ "$folder" != / ]; do
    rmdir -- "$prefix/$folder" 2>/dev/null || break
    folder=$(dirname "$folder")
  done
done < <(printf '%s\n' "${folders[@]}" | LC_ALL=C sort -u -r)

# A list of what opens which types that names the removed entry is rebuilt.
applications="$prefix/share/applications"
if [ -f "$applications/mimeinfo.cache" ] && command -v update-desktop-database >/dev/null; then
  update-desktop-database -q "$applications" || true
fi
echo "removed $removed files from $prefix"
