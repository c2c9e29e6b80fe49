#!/bin/sh
# Installs what building needs, builds the kaltro command and the add-on,
# and opens the Kaltro window on the files given. Says what it does on
# standard error, with the build's progress; a failing step shows its
# whole output.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build="$here/build"

say() { printf 'kaltro.sh: %s\n' "$*" >&2; }

say "checking the packages that building needs (installs what is missing)"
"$here/scripts/install-deps" build

if [ ! -f "$build/build.ninja" ]; then
	say "configuring the build in $build"
else
	say "checking the build's configuration in $build"
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log" 2>&1; then
	cat "$log" >&2
	say "configuring failed"
	exit 1
fi

say "building kaltro and its add-on with $(nproc) jobs"
# Ninja shows its progress on one line in a terminal and line by line
# elsewhere; its errors stay on screen.
if ! cmake --build "$build" -j "$(nproc)" --target kaltro kaltro_addon >&2; then
	say "building failed"
	exit 1
fi

say "opening the window"
exec "$build/bin/kaltro" "$@"
