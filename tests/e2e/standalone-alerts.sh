#!/bin/sh
# The alerts a user meets without a selection, under Xvfb from outside: the
# add-on image run as a program shows its About alert and ends with status
# 0 once OK is pressed, whatever its arguments; the kaltro command with no
# file shows "No files selected." and ends with status 0 after OK.
# usage: standalone-alerts.sh BIN_DIR IMAGE ARTEFACT_DIR
set -eu
bin=$(cd "$1" && pwd)
image=$2
mkdir -p "$3"
artefacts=$(cd "$3" && pwd)
work=$(mktemp -d)
. "$(dirname "$0")/../support/xsession.sh"
trap 'stop_x_session; rm -rf "$work"' EXIT
start_x_session

# alert_then_ok STATUS TITLE PNG COMMAND...: the command must show an alert
# with the title, stay until OK is pressed, then end with the status.
alert_then_ok() {
	expected=$1
	title=$2
	png=$3
	shift 3
	"$@" >"$work/out.log" 2>&1 &
	pid=$!
	alert=$(window_named "^$title\$" "$pid")
	import -window "$alert" "$artefacts/$png"
	# The alert has been up for the photograph: the command is still there,
	# and so is its alert.
	kill -0 "$pid" 2>/dev/null || fail "$* ended with its alert up"
	xdotool search --onlyvisible --name "^$title\$" >/dev/null || fail "$* took its alert down by itself"
	xdotool windowactivate --sync "$alert" 2>/dev/null || true
	xdotool key Return
	status=0
	wait_for_exit "$pid" 10 || status=$?
	[ "$status" -eq "$expected" ] || fail "$* ended with status $status"
}

alert_then_ok 0 'About\.\.\.' image-about.png "$image"
alert_then_ok 0 'About\.\.\.' image-about-args.png "$image" --some -args "$work"
alert_then_ok 0 'Alert' no-files.png "$bin/kaltro"
alert_then_ok 1 'Kaltro' missing-file.png "$bin/kaltro" "$work/missing"
grep -q "^kaltro: '$work/missing': No such file or directory\$" "$work/out.log" ||
	fail "the problem is not on standard error: $(cat "$work/out.log")"
echo "standalone alerts: ok"
