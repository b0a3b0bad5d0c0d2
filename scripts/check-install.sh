#!/usr/bin/env bash
# Builds Vantory as a packager does (Release, every target), installs it and
# checks the installation: the installed files against data/installed-files.txt
# (into a prefix with blanks, and staged with DESTDIR), the desktop entry (its
# program found without PATH), the metainfo, the man pages and their options,
# the manual's links, the installed vantory-scan against the build's, a moved
# installation, scripts/uninstall.sh on an empty and on a used prefix; then the .deb:
# cpack, lintian, apt-get install, the installed programs running, removal.
# RELEASE_BUILD_DIR (default build-release) is the Release build folder;
# BUILD_DIR (default build) the test build whose vantory-scan is compared.
# CHECK_DEB=0 leaves out the .deb steps that need root.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"

release=${RELEASE_BUILD_DIR:-$top/build-release}
test_build=${BUILD_DIR:-$top/build}
id=org.vantory.Vantory
work=$(mktemp -d "${TMPDIR:-/tmp}/vantory install XXXXXX")
vantory_pid=
cleanup() {
  if [ -n "$vantory_pid" ]; then kill "$vantory_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-install: $*" >&2; exit 1; }
step() { echo "-- $*"; }

step "Release build ($release)"
cmake -S "$top" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTORY_WERROR=ON >/dev/null
cmake --build "$release" --parallel "${BUILD_JOBS:-$(nproc)}" | tail -n 1

listed() { # root: the files and links below it, one relative path a line
  (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
}
expected=$(LC_ALL=C sort "$top/data/installed-files.txt")

step "install into a prefix with blanks"
prefix="$work/prefix with blanks/usr"
cmake --install "$release" --prefix "$prefix" >/dev/null
diff -u <(echo "$expected") <(listed "$prefix") ||
  fail "the installed files differ from data/installed-files.txt (- listed, + installed)"
echo "$(listed "$prefix" | wc -l) files, as listed"

step "staged install (DESTDIR)"
DESTDIR="$work/stage" cmake --install "$release" --prefix /usr >/dev/null
diff -u <(echo "$expected") <(listed "$work/stage/usr") || fail "the staged install differs from the list"
[ "$(ls "$work/stage")" = usr ] || fail "the staged install wrote outside its prefix: $(ls "$work/stage")"

step "desktop entry"
out=$(desktop-file-validate "$prefix/share/applications/$id.desktop" 2>&1) || true
[ -z "$out" ] || { echo "$out"; fail "desktop-file-validate reports the above"; }
grep -qx "StartupWMClass=Vantory" "$prefix/share/applications/$id.desktop" || fail "StartupWMClass is not the window's class"
# The menu entry works without the prefix's bin on PATH: below any prefix
# but the system's it names the program by its full path, quoted in Exec.
entry="$prefix/share/applications/$id.desktop"
grep -qxF "TryExec=$prefix/bin/vantory" "$entry" || fail "TryExec does not name $prefix/bin/vantory: $(grep TryExec "$entry")"
grep -qxF "Exec=\"$prefix/bin/vantory\" %U" "$entry" || fail "Exec does not start $prefix/bin/vantory: $(grep '^Exec' "$entry")"
grep -qx "MimeType=inode/directory;" "$entry" || fail "the entry does not offer to open folders"
staged_entry="$work/stage/usr/share/applications/$id.desktop"
grep -qx "Exec=vantory %U" "$staged_entry" && grep -qx "TryExec=vantory" "$staged_entry" ||
  fail "the entry for /usr does not name the program as Debian's entries do"
out=$(desktop-file-validate "$staged_entry" 2>&1) || true
[ -z "$out" ] || { echo "$out"; fail "desktop-file-validate reports the above on the entry for /usr"; }
# What a menu does with the entry, with nothing of the prefix on PATH.
tryexec=$(sed -n 's/^TryExec=//p' "$entry")
(PATH=/usr/bin:/bin; [ -x "$tryexec" ] && "$tryexec" --version >/dev/null) ||
  fail "the entry's program does not run without the prefix on PATH"

step "metainfo"
check_appstream() { # appstreamcli arguments; passes only without any report
  local out
  out=$(appstreamcli "$@" 2>&1) || { echo "$out"; fail "appstreamcli $1 fails"; }
  if grep -qE '^[EWI]: ' <<<"$out"; then echo "$out"; fail "appstreamcli $1 reports the above"; fi
}
check_appstream validate --no-net --strict "$prefix/share/metainfo/$id.metainfo.xml"
check_appstream validate-tree --no-net --strict "$work/stage"
grep -q "<release version=\"$("$release/vantory-scan" --version | cut -d' ' -f2)\"" \
  "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metainfo's release is not the build's version"
grep -q '<url type="homepage">https://' "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metainfo has no home page"
[ "$(grep -c '<screenshot[ >]' "$prefix/share/metainfo/$id.metainfo.xml")" -ge 1 ] || fail "the metainfo has no screenshot"

step "man pages"
for page in "$prefix"/share/man/man1/*.1.gz; do
  mandoc -T lint -W warning "$page" || fail "mandoc reports the above in $(basename "$page")"
done
rendered() { mandoc -T ascii "$prefix/share/man/man1/$1.1.gz" | sed 's/.\x08//g'; }
options() { # the options a program's --help lists
  "$@" --help | grep -oE '^ +(-[a-zA-Z], )?--?[a-z][a-z-]*' | grep -oE -- '--?[a-z][a-z-]*' | sort -u
}
for program in vantory-scan vantory; do
  page=$(rendered "$program")
  for option in $(options "$prefix/bin/$program"); do
    grep -qF -- "$option" <<<"$page" || fail "$program --help lists $option, which its man page lacks"
  done
done
for program in vantory-scan vantory; do
  "$prefix/bin/$program" --version | grep -qx "$program $("$release/vantory-scan" --version | cut -d' ' -f2)" ||
    fail "$program --version is not the build's version"
done

step "manual"
manual="$prefix/share/vantory/manual"
[ -f "$manual/index.html" ] || fail "the manual has no index.html"
for page in "$manual"/*.html; do
  if grep -qiE '<script|src="https?:|href="https?:|@import|url\(' "$page"; then
    fail "$(basename "$page") loads a script or something from the network"
  fi
  for link in $(grep -oE '(href|src)="[^"]*"' "$page" | sed -E 's/^(href|src)="([^"#]*).*/\2/'); do
    [ -z "$link" ] && continue
    [ -f "$manual/$link" ] || fail "$(basename "$page") links to $link, which is not installed"
  done
done
echo "$(ls "$manual"/*.html | wc -l) pages, every link resolves"

step "the installed vantory-scan against the build's"
total() { python3 -c 'import json,sys; print(json.load(sys.stdin)["total"])'; }
installed_total=$("$prefix/bin/vantory-scan" --json "$top/resources" | total)
build_total=$("$test_build/vantory-scan" --json "$top/resources" | total)
[ "$installed_total" = "$build_total" ] || fail "installed total $installed_total, build total $build_total"
echo "total of resources/: $installed_total bytes in both"

step "no build or install path in the programs; a moved installation still runs"
for program in "$prefix"/bin/*; do
  if grep -qaF -e "$top" -e "$prefix" "$program"; then fail "$(basename "$program") holds a fixed path"; fi
done
mv "$work/prefix with blanks" "$work/moved"
"$work/moved/usr/bin/vantory-scan" --json "$top/resources" | total | grep -qx "$build_total" ||
  fail "the moved vantory-scan gives another total"
"$work/moved/usr/bin/vantory" --version >/dev/null || fail "the moved vantory does not run"

step "uninstall: nothing of Vantory left, no folder left empty, the neighbours kept"
fresh="$work/fresh prefix"
cmake --install "$release" --prefix "$fresh" >/dev/null
"$top/scripts/uninstall.sh" "$fresh"
[ -z "$(find "$fresh" -mindepth 1)" ] || { find "$fresh" -mindepth 1; fail "the uninstall left the above"; }
home_local="$work/home/.local"
mkdir -p "$home_local/bin" "$home_local/share/applications" "$home_local/share/icons/hicolor/48x48/apps"
touch "$home_local/bin/other" "$home_local/share/applications/other.desktop" \
  "$home_local/share/icons/hicolor/48x48/apps/other.png"
before=$(cd "$home_local" && find . | LC_ALL=C sort)
cmake --install "$release" --prefix "$home_local" >/dev/null
"$top/scripts/uninstall.sh" "$home_local"
diff -u <(echo "$before") <(cd "$home_local" && find . | LC_ALL=C sort) ||
  fail "the uninstall from a used prefix changed what was there before (- before, + after)"

if [ "${CHECK_DEB:-1}" = 0 ]; then
  echo "(the .deb steps are left out: CHECK_DEB=0)"
  exit 0
fi

step "cpack"
rm -f "$release"/vantory_*.deb
(cd "$release" && cpack -G DEB >/dev/null)
deb=$(ls "$release"/vantory_*.deb)
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends Recommends Suggests
diff -u <(echo "$expected" | sed 's|^|./usr/|') \
  <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort) || fail "the .deb holds other files than the list"

step "lintian"
lintian --fail-on error,warning "$deb" ||
  fail "lintian reports errors or warnings"

step "apt-get install, run, remove"
export DEBIAN_FRONTEND=noninteractive
apt_get=(apt-get -y -q -o DPkg::Lock::Timeout=300)
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" "${apt_get[@]}" install --no-install-recommends "$deb" >/dev/null
/usr/bin/vantory-scan --json "$top/resources" | total | grep -qx "$build_total" || fail "the packaged vantory-scan gives another total"
/usr/bin/vantory --version
home="$work/home"
mkdir -p "$home"/{config,data,cache,runtime}
chmod 700 "$home/runtime"
XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen /usr/bin/vantory >"$work/vantory.log" 2>&1 &
vantory_pid=$!
sleep 4
kill -0 "$vantory_pid" 2>/dev/null || { cat "$work/vantory.log"; fail "the packaged vantory did not keep running"; }
kill "$vantory_pid"
wait "$vantory_pid" 2>/dev/null || true
vantory_pid=
echo "the packaged vantory ran for 4 seconds"
"${sudo_cmd[@]}" "${apt_get[@]}" purge vantory >/dev/null
[ ! -e /usr/bin/vantory ] && [ ! -e /usr/share/vantory ] || fail "files are left after removal"
echo "removed; nothing left"
