#!/bin/sh
# A selection too large for any command line: a million files handed to
# kaltro through --from-file open the window, and one save writes the
# whole script, one line per file in order.
# usage: million.sh BIN_DIR
set -eu
bin=$(cd "$1" && pwd)
count=1000000
# On tmpfs where there is one: a million files on disk would take long.
# The folder's name holds this shell's PID: a run that was killed (a
# timeout kills with no chance to clean up) leaves its million files
# behind, and the next run takes them away once that PID is gone.
scratch=/dev/shm
for stale in "$scratch"/kaltro-million-*.*; do
	[ -d "$stale" ] || continue
	pid=${stale##*/kaltro-million-}
	kill -0 "${pid%%.*}" 2>/dev/null || rm -rf "$stale"
done
# A tmpfs holds as many files as it has inodes; too few left, and /tmp serves.
free=$(df -Pi "$scratch" 2>/dev/null | awk 'NR == 2 { print $4 }')
[ -d "$scratch" ] && [ -w "$scratch" ] && [ "${free:-0}" -gt $((count + 10000)) ] || scratch=${TMPDIR:-/tmp}
work=$(mktemp -d "$scratch/kaltro-million-$$.XXXXXX")
. "$(dirname "$0")/../support/xsession.sh"
fail() {
	echo "FAIL: $*" >&2
	cat "$work/kaltro.log" >&2 2>/dev/null || true
	exit 1
}
trap 'stop_x_session; rm -rf "$work"' EXIT
# Interrupted, the test still takes its files away.
trap 'exit 1' INT TERM HUP
start_x_session

folder="$work/files"
mkdir "$folder"
(cd "$folder" && seq 1 "$count" | sed 's/^/f/' | xargs touch)
seq 1 "$count" | sed "s|^|$folder/f|" | tr '\n' '\0' >"$work/list"

"$bin/kaltro" --from-file "$work/list" >"$work/kaltro.log" 2>&1 &
kaltro=$!
wait_until 120 xdotool search --onlyvisible --name '^Kaltro$' || fail "the window did not open"
window=$(window_named '^Kaltro$' "$kaltro")

click_at "$window" 150 19
xdotool type --delay 10 'echo %N %F'
xdotool key Return
save_as "$window" 'all.sh'

# The header, then "echo N fN" for every N in order.
expected="$work/expected.sh"
{ printf '#!/bin/sh\n\n'; seq 1 "$count" | sed 's/.*/echo & f&/'; } >"$expected"
wait_until 120 cmp -s "$expected" "$folder/all.sh" || {
	cmp "$expected" "$folder/all.sh" >&2 || true
	fail "the script does not hold a line for every file"
}

close_kaltro "$kaltro" 30
echo "a million files: ok"
