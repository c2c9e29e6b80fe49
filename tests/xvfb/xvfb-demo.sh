#!/bin/sh
# The kits' demo window under its own Xvfb, with openbox as window manager,
# driven with xdotool from outside the process: the window opens at its
# frame, typed text reaches the handler only with Enter or a button press,
# the check box and the buttons are seen, and the close box ends the
# window's thread and the program with status 0.
# usage: xvfb-demo.sh DEMO_PROGRAM
set -eu
demo=$1
work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
demo_pid=""
. "$(dirname "$0")/../support/xsession.sh"

fail() {
	echo "FAIL: $*" >&2
	echo "--- demo output" >&2
	cat "$work/out.txt" >&2 2>/dev/null || true
	echo "--- demo errors" >&2
	cat "$work/err.txt" >&2 2>/dev/null || true
	echo "--- openbox" >&2
	cat "$work/openbox.log" >&2 2>/dev/null || true
	exit 1
}

cleanup() {
	for pid in $demo_pid $wm_pid $xvfb_pid; do
		kill "$pid" 2>/dev/null || true
	done
	for pid in $demo_pid $wm_pid $xvfb_pid; do
		wait "$pid" 2>/dev/null || true
	done
	rm -rf "$work"
}
trap cleanup EXIT

output_has() { grep -qxF "$1" "$work/out.txt"; }

start_x_session

"$demo" 200 150 501 291 >"$work/out.txt" 2>"$work/err.txt" &
demo_pid=$!
wait_until 20 xdotool search --onlyvisible --name '^Kits Demo$' || fail "the window did not open"
window=$(xdotool search --onlyvisible --name '^Kits Demo$' | head -n 1)

# The content area: 301 x 141 in inclusive edges is 302 x 142 pixels.
info=$(xwininfo -id "$window")
x=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
width=$(echo "$info" | sed -n 's/.*Width: *//p')
height=$(echo "$info" | sed -n 's/.*Height: *//p')
[ "$x,$y ${width}x$height" = "200,150 302x142" ] || fail "window at $x,$y ${width}x$height, not 200,150 302x142"

xdotool windowactivate --sync "$window" 2>/dev/null || true
# The field (box at 8,7; field at 5,5; entry right of the divider at 40).
xdotool mousemove --window "$window" 150 19 click 1
xdotool type --delay 20 'echo hello'
xdotool key Return
wait_until 10 output_has "output: echo hello" || fail "Enter did not commit the text"
# The keys reach the window in order: a line for the typing alone would
# have come first.
[ "$(cat "$work/out.txt")" = "output: echo hello" ] || fail "typing alone reached the handler"

# Typed, then Save pressed: the text is committed before the press.
xdotool type --delay 20 ' again'
xdotool mousemove --window "$window" 237 123 click 1
wait_until 10 output_has "button: Save" || fail "the Save press was not seen"
expected=$(printf 'output: echo hello\noutput: echo hello again\nbutton: Save')
[ "$(cat "$work/out.txt")" = "$expected" ] || fail "not committed before the press"

xdotool mousemove --window "$window" 30 57 click 1
wait_until 10 output_has "run: 1" || fail "the check box was not seen"
xdotool mousemove --window "$window" 115 123 click 1
wait_until 10 output_has "button: About" || fail "the About press was not seen"

# The close box, as the window manager delivers it.
wmctrl -i -c "$window"
wait_until 20 output_has "window thread ended: yes" || fail "the window's thread did not end"
status=0
wait "$demo_pid" || status=$?
demo_pid=""
[ "$status" -eq 0 ] || fail "the demo ended with status $status"
echo "PASS"
