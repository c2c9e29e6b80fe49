#!/bin/sh
# How many selected files the real Dolphin or PCManFM-Qt hands to kaltro
# through the entry of kaltro's per-user install, under Xvfb: COUNT files,
# each path 32 bytes long, are selected with Ctrl+A and "Kaltro..." is
# chosen from their context menu. The stand-in image installed with kaltro
# records what it got. Prints for each COUNT whether all files arrived,
# and if not, the windows then shown. Screenshots of the context menu and
# of a failure go to OUT: the keys that choose "Kaltro..." count from the
# bottom of the menu that Debian 12 shows.
#   argument-limit.sh dolphin|pcmanfm-qt BIN-DIR LIB-DIR TEST-IMAGE OUT COUNT...
# With "bisect" for the counts, LOW (which works) and HIGH (which fails)
# are narrowed down to neighbours.
#   argument-limit.sh FM BIN-DIR LIB-DIR TEST-IMAGE OUT bisect LOW HIGH
set -eu
fm=$1
bin=$(cd "$2" && pwd) lib=$(cd "$3" && pwd) test_image=$4 out=$5
shift 5
case $fm in
	dolphin) class=dolphin ;;
	pcmanfm-qt) class=pcmanfm-qt ;;
	*) echo "usage: $0 dolphin|pcmanfm-qt BIN-DIR LIB-DIR TEST-IMAGE OUT COUNT..." >&2; exit 2 ;;
esac
mkdir -p "$out"
# A short scratch folder, so that its paths can be 32 bytes long.
work=$(mktemp -d /tmp/kXXXX)
. "$(dirname "$0")/../support/xsession.sh"
trap 'stop_file_manager; stop_x_session; rm -rf "$work"' EXIT
trap 'exit 143' TERM

for program in "$fm" dbus-run-session xdotool; do
	command -v "$program" >/dev/null || fail "$program is missing"
done

mkdir -p "$work/bin" "$work/lib/kaltro" "$work/home" "$work/f"
cp "$bin/kaltro" "$work/bin/"
cp "$lib"/libkaltro_*.so "$work/lib/kaltro/"
cp "$test_image" "$work/lib/kaltro/Kaltro"
export HOME="$work/home" XDG_DATA_DIRS=/usr/share XDG_CONFIG_DIRS=/etc/xdg
"$work/bin/kaltro" --install-file-manager-entries >"$work/install.log"

start_x_session
export KALTRO_TEST_RECORD="$work/record"

listed=0
# Makes the folder hold files 1 to COUNT: "/tmp/kXXXX/f/" and a name of
# 19 bytes, 32 bytes in all.
fill() {
	if [ "$1" -gt "$listed" ]; then
		(cd "$work/f" && seq -f 'photo-%09g.jpg' $((listed + 1)) "$1" | xargs touch)
	elif [ "$1" -lt "$listed" ]; then
		(cd "$work/f" && seq -f 'photo-%09g.jpg' $(($1 + 1)) "$listed" | xargs rm -f)
	fi
	listed=$1
}

# The visible windows but the file manager's own, by name.
other_windows() {
	for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
		[ "$id" = "$window" ] && continue
		name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
		[ -n "$name" ] && echo "$name"
	done | sort -u | paste -sd '|'
}

# try COUNT: true if kaltro got all COUNT files.
try() {
	count=$1
	fill "$count"
	stop_file_manager
	rm -f "$work/record"
	PATH=/usr/bin:/bin setsid dbus-run-session -- "$fm" "$work/f" >"$work/fm.log" 2>&1 &
	fm_group=$!
	wait_until 30 xdotool search --onlyvisible --class "$class" || fail "no $fm window"
	window=$(xdotool search --onlyvisible --class "$class" | head -n 1)
	fm_pid=$(xdotool getwindowpid "$window")
	wait_until_idle "$fm_pid" "$fm"
	# The same layout, whatever the file manager remembered.
	xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" 1000 740
	sleep 1
	wait_until_idle "$fm_pid" "$fm"
	xdotool windowactivate --sync "$window" 2>/dev/null || true
	prepare
	# The first file, then all of them, then the context menu on the first.
	xdotool mousemove --window "$window" "$item_x" "$item_y" click 1
	sleep 0.5
	xdotool key ctrl+a
	sleep 0.5
	xdotool mousemove --window "$window" "$item_x" "$item_y" click 3
	sleep 1
	import -window root "$out/$fm-$count-menu.png"
	choose_kaltro
	if wait_until 20 test -s "$work/record"; then
		got=$(tr '\0' '\n' <"$work/record" | grep -c '^ref=' || true)
		echo "$fm, $count files: kaltro got $got"
		[ "$got" -eq "$count" ]
		return
	fi
	import -window root "$out/$fm-$count.png"
	cp "$work/fm.log" "$out/$fm-$count.log"
	echo "$fm, $count files: kaltro got nothing; windows shown: $(other_windows)"
	xdotool key Escape
	return 1
}

case $fm in
dolphin)
	item_x=500 item_y=400
	# The details view: a row wherever the file list is.
	prepare() {
		xdotool key ctrl+3
		sleep 1
	}
	choose_kaltro() {
		# Up from no item goes to the last: Properties, then "Kaltro...".
		xdotool key Up Up Return
	}
	;;
pcmanfm-qt)
	prepare() {
		:
	}
	# The first file of the icon view.
	item_x=205 item_y=167
	choose_kaltro() {
		# Properties, Compress, then "Kaltro...".
		xdotool key Up Up Up Return
	}
	;;
esac

if [ "$1" = bisect ]; then
	low=$2 high=$3
	while [ $((high - low)) -gt 1 ]; do
		middle=$(((low + high) / 2))
		if try "$middle"; then low=$middle; else high=$middle; fi
	done
	echo "$fm: $low files work, $high fail"
	exit 0
fi
for count in "$@"; do
	try "$count" || true
done
