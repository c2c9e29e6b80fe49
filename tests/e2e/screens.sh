#!/bin/sh
# The window on screens of several sizes and scales, under Xvfb: where its
# frame fits the screen it opens exactly there; where it does not, it is
# moved inside the screen at its own size, so that Save can be reached.
# usage: screens.sh BIN_DIR
set -eu
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
. "$(dirname "$0")/../support/xsession.sh"
trap 'stop_x_session; rm -rf "$work"' EXIT
: >"$work/one.txt"

# place WINDOW: "X Y WIDTH HEIGHT" of its content area on the screen.
place() {
	xwininfo -id "$1" | awk '
		/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
		/Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

# at WINDOW PLACE: true while the window's content area is at PLACE.
at() {
	[ "$(place "$1")" = "$2" ]
}

# check SCREEN SCALE X Y WIDTH HEIGHT: the content area the window must get.
check() {
	x_screen=$1
	start_x_session
	QT_SCALE_FACTOR=$2 "$bin/kaltro" "$work/one.txt" >"$work/kaltro.log" 2>&1 &
	kaltro=$!
	window=$(window_named '^Kaltro$' "$kaltro")
	# The window manager may place it a moment after it shows.
	wait_until 10 at "$window" "$3 $4 $5 $6" \
		|| fail "screen $1 at scale $2: the window is at $(place "$window"), not $3 $4 $5 $6"
	# Save, pressed where it is drawn, must open the save panel.
	click_at "$window" $((237 * $2)) $((123 * $2))
	window_named 'Save' >/dev/null
	xdotool key Escape
	close_kaltro "$kaltro" 10
	stop_x_session
}

# Fits: the frame as given, (390, 411) to (691, 552).
check 1024x768x24 1 390 411 302 142
# Too small on both axes: moved left and up to the screen's edges.
check 640x480x24 1 338 338 302 142
# Twice the scale: 604 x 284 pixels from (780, 822) would leave the screen.
check 1024x768x24 2 420 484 604 284
echo "screens: ok"
