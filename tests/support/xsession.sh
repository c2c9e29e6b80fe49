# Sourced by the tests under Xvfb: a private X server with a window
# manager, so that windows get a real close box, and helpers to drive it.
# The sourcing script sets $work (a scratch folder); it may define its own
# fail() after sourcing, to show more of what went wrong.

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

# x_screen, if set, is the screen's WIDTHxHEIGHTxDEPTH.
start_x_session() {
	# Xvfb picks a free display itself, so tests side by side never share one.
	rm -f "$work/display"
	Xvfb -displayfd 9 -screen 0 "${x_screen:-1024x768x24}" -nolisten tcp 9>"$work/display" >"$work/xvfb.log" 2>&1 &
	xvfb_pid=$!
	wait_until 10 test -s "$work/display" || fail "Xvfb did not start"
	DISPLAY=":$(cat "$work/display")"
	export DISPLAY
	unset WAYLAND_DISPLAY QT_QPA_PLATFORM
	# Templates a window remembers stay with the test.
	XDG_STATE_HOME="$work/state"
	export XDG_STATE_HOME
	# With no session bus named, libdbus forks to have dbus-launch start
	# one; in a sanitized build that child can spin before its exec, and
	# Qt's accessibility bridge, waiting on it, holds the first window
	# back for good. A bus that is not there is what such a test means.
	DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=$work/no-session-bus}
	export DBUS_SESSION_BUS_ADDRESS
	wait_until 10 xdpyinfo || fail "Xvfb does not answer on $DISPLAY"
	# Under load openbox now and then fails to connect at once.
	for attempt in 1 2 3; do
		openbox >>"$work/openbox.log" 2>&1 &
		wm_pid=$!
		wait_until 10 wmctrl -m && return 0
		kill "$wm_pid" 2>/dev/null || true
		wait "$wm_pid" 2>/dev/null || true
	done
	fail "the window manager did not start"
}

# Whatever the test left running goes too (a kaltro whose window never
# came), so that a failure ends the test instead of waiting on it.
stop_x_session() {
	kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true
	pkill -P $$ 2>/dev/null || true
	wait 2>/dev/null || true
}

# wait_until SECONDS COMMAND...: runs the command every 0.1 s until it succeeds.
wait_until() {
	tries=$(($1 * 10))
	shift
	while ! "$@" >/dev/null 2>&1; do
		tries=$((tries - 1))
		[ "$tries" -gt 0 ] || return 1
		sleep 0.1
	done
}

# A file manager that a test starts with setsid, with the D-Bus session
# it runs in and the services that session starts, is the process group
# fm_group names. stop_file_manager ends that group: TERM, then KILL for
# what is left after 5 s.
fm_group=""
stop_file_manager() {
	[ -n "$fm_group" ] || return 0
	kill -TERM "-$fm_group" 2>/dev/null || true
	wait_until 5 sh -c "! kill -0 -$fm_group" || kill -KILL "-$fm_group" 2>/dev/null || true
	fm_group=""
}

# A file manager answers only once it has listed its folder: waits until
# process PID (named WHAT in the failure) has used no CPU for a second.
#   wait_until_idle PID WHAT
wait_until_idle() {
	last=-1
	for tick in $(seq 1 240); do
		now=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
		[ "$now" = "$last" ] && return 0
		last=$now
		sleep 1
	done
	fail "$2 never became idle"
}

# The id of the one visible window whose title matches, waiting for it.
# With PID, the process that should show it: if the window never comes,
# the failure says whether that process still runs, and where each of its
# threads is.
#   window_named TITLE [PID]
window_named() {
	# A sanitized build on a loaded machine may take a while to its first window.
	if ! wait_until 30 xdotool search --onlyvisible --name "$1"; then
		[ -z "${2:-}" ] || show_process "$2"
		echo "windows on $DISPLAY:" >&2
		xwininfo -root -tree 2>&1 | grep -v '"": ("" "")\|has no name' | head -n 40 >&2 || true
		fail "no window named $1"
	fi
	xdotool search --onlyvisible --name "$1" | head -n 1
}

# show_process PID: whether the process still runs, and if so what it has
# started, what it has open and the stack of each of its threads.
show_process() {
	if ended "$1"; then
		echo "process $1 has ended" >&2
		return 0
	fi
	echo "process $1 still runs; its children, open files and threads:" >&2
	ps -o pid,stat,args --ppid "$1" >&2 || true
	ls -l "/proc/$1/fd" >&2 || true
	gdb -batch -p "$1" -ex 'thread apply all bt' 2>&1 | grep -v '^\[New LWP\|^Download' | head -n 200 >&2 || true
}

# focused WINDOW: true while the window has the keyboard focus.
focused() {
	[ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# click_at WINDOW X Y: a left click at a point of the window's content. The
# window has the focus first (the window manager gives it to one that has
# just opened; any other is activated), so that keys typed right after the
# click go where it put the focus: from there X and Qt keep the click and
# the keys in order.
click_at() {
	focused "$1" || xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
	wait_until 10 focused "$1" || fail "window $1 does not take the focus"
	xdotool mousemove --window "$1" "$2" "$3" click 1
}

# pixels WINDOW AREA: a checksum of what the window shows in AREA, given as
# WIDTHxHEIGHT+X+Y of its content.
pixels() {
	import -window "$1" -crop "$2" +repage -depth 8 rgb:- 2>/dev/null | md5sum
}

# shows_other WINDOW AREA CHECKSUM: true once the area shows something other
# than what CHECKSUM (from pixels) stands for.
shows_other() {
	[ "$(pixels "$1" "$2")" != "$3" ]
}

# save_as WINDOW NAME: presses the Kaltro window's Save button, then types
# the name into the save panel and confirms it.
save_as() {
	click_at "$1" 237 123
	panel=$(window_named 'Save')
	xdotool windowactivate --sync "$panel" 2>/dev/null || true
	xdotool type --delay 10 "$2"
	xdotool key Return
}

# ended PID: true once the process has ended.
ended() {
	! kill -0 "$1" 2>/dev/null
}

# wait_for_exit PID SECONDS: waits for the process to end; gives its status.
wait_for_exit() {
	wait_until "$2" ended "$1" || fail "process $1 did not end"
	wait "$1"
}

# close_kaltro PID SECONDS: presses the Kaltro window's close box; the
# command must then end with status 0.
close_kaltro() {
	wmctrl -c Kaltro
	status=0
	wait_for_exit "$1" "$2" || status=$?
	[ "$status" -eq 0 ] || fail "kaltro ended with status $status"
}
