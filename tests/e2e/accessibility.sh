#!/bin/sh
# The window and its alerts as a screen reader sees them: a D-Bus session
# of the test's own with the AT-SPI bus in it, Kaltro under Xvfb, and
# accessibility.py reading and pressing through AT-SPI.
# usage: accessibility.sh BIN_DIR
set -eu
if [ "${KALTRO_OWN_SESSION_BUS:-}" != 1 ]; then
	KALTRO_OWN_SESSION_BUS=1 exec dbus-run-session -- sh "$0" "$@"
fi
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
. "$here/../support/xsession.sh"
trap 'stop_x_session; cat "$work/kaltro.log" >&2 2>/dev/null; rm -rf "$work"' EXIT
start_x_session
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/at-spi.log" 2>&1 &
# Qt turns its bridge on when the bus says a screen reader is there.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset NO_AT_BRIDGE
export XDG_RUNTIME_DIR="$work"
# The system's Python: pyatspi comes as a Debian package.
python=/usr/bin/python3
: >"$work/one.txt"

"$bin/kaltro" "$work/one.txt" >"$work/kaltro.log" 2>&1 &
kaltro=$!
window_named '^Kaltro$' "$kaltro" >/dev/null
"$python" "$here/accessibility.py" window || fail "the window, as AT-SPI shows it"
close_kaltro "$kaltro" 10

# No file given: the alert alone.
"$bin/kaltro" >"$work/kaltro.log" 2>&1 &
kaltro=$!
"$python" "$here/accessibility.py" alert || fail "the empty selection's alert, as AT-SPI shows it"
wait_for_exit "$kaltro" 10
echo "accessibility: ok"
