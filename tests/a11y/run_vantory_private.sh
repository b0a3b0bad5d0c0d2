#!/usr/bin/env bash
# Starts the application ($VANTORY_APP) with a private home, so that a test
# run never reads or writes the user's own settings, history or results.
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/vantory-a11y-home-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
# VANTORY_APP_ARGS (a folder to scan, say) go to it as its arguments.
# shellcheck disable=SC2086
"$VANTORY_APP" ${VANTORY_APP_ARGS:-} &
pid=$!
trap 'kill $pid 2>/dev/null; rm -rf "$home"' EXIT TERM
wait $pid
