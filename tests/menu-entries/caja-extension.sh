#!/bin/sh
# The real Caja under Xvfb, with python3-caja: kaltro's per-user install
# gives it the Python extension; COUNT files are selected with Ctrl+A and
# "Kaltro..." is chosen from their context menu. The stand-in image
# installed with kaltro must get every file, whole and in Caja's order.
#   caja-extension.sh test BIN-DIR LIB-DIR TEST-IMAGE COUNT
# With bench, prints for each COUNT the time from that choice to the
# Kaltro window of the real image, once the stand-in saw all files selected.
#   caja-extension.sh bench BIN-DIR LIB-DIR TEST-IMAGE REAL-IMAGE COUNT...
set -eu
mode=$1
bin=$(cd "$2" && pwd) lib=$(cd "$3" && pwd) test_image=$4
shift 4
if [ "$mode" = bench ]; then
	real_image=$1
	shift
fi
work=$(mktemp -d)
. "$(dirname "$0")/../support/xsession.sh"
trap 'stop_file_manager; stop_x_session; rm -rf "$work"' EXIT
# A bench over its time budget ends the script: the same clean-up.
trap 'exit 143' TERM

for program in caja dbus-run-session xdotool; do
	command -v "$program" >/dev/null || fail "$program is missing: scripts/install-deps"
done

# kaltro as an install lays it out, with the stand-in image.
mkdir -p "$work/bin" "$work/lib/kaltro" "$work/home"
cp "$bin/kaltro" "$work/bin/"
cp "$lib"/libkaltro_*.so "$work/lib/kaltro/"
cp "$test_image" "$work/lib/kaltro/Kaltro"
export HOME="$work/home" XDG_DATA_DIRS=/usr/share XDG_CONFIG_DIRS=/etc/xdg
"$work/bin/kaltro" --install-file-manager-entries >"$work/install.log"
grep -qx 'Caja: a Python extension, which takes any number of files' "$work/install.log" \
	|| fail "Caja got no extension (is python3-caja installed?): $(cat "$work/install.log")"

start_x_session
export KALTRO_TEST_RECORD="$work/record"
# GVfs's metadata daemon may not know the device the files lie on (in a
# container, say): Caja then asks it about every file over D-Bus, again
# and again, and is busy with 20,000 files for minutes. The local VFS has
# no metadata to ask for.
export GIO_USE_VFS=local

# Caja's context menu is a window of its own on the root, mapped while
# it is open, and taller than Caja's other small windows there.
menu_open() {
	for id in $(xwininfo -root -children | awk '/\("caja" "Caja"\)/ { print $1 }'); do
		info=$(xwininfo -id "$id")
		echo "$info" | grep -q 'Map State: IsViewable' || continue
		[ "$(echo "$info" | awk '/Height:/ { print $2 }')" -gt 100 ] && return 0
	done
	return 1
}

# Chooses "Kaltro..." from the context menu of all the files: the last item
# but Properties. False if no menu came (Caja may be busy with the folder).
# Writes the time of the choice, in nanoseconds, to $work/chosen.
choose_kaltro() {
	xdotool key ctrl+a
	xdotool mousemove --window "$caja" 230 150 click 3
	if ! wait_until 5 menu_open; then
		xdotool key Escape
		return 1
	fi
	xdotool key Up Up
	date +%s%N >"$work/chosen"
	xdotool key Return
}

# The refs the stand-in image got, one per line.
refs() {
	tr '\0' '\n' <"$work/record" | sed -n 's/^ref=//p'
}

# Opens Caja on COUNT new files and chooses "Kaltro..." until the image
# gets as many files as the folder holds: Caja lists a large folder in
# parts, and Ctrl+A selects what is listed so far.
select_all() {
	count=$1
	folder="$work/files-$count"
	mkdir -p "$folder"
	(cd "$folder" && seq -f 'photo %06g.jpg' 1 "$count" | tr '\n' '\0' | xargs -0 touch)
	stop_file_manager
	# Not a group leader, setsid runs it as the leader of a session and
	# process group of its own, whose id is its own.
	# The system's PATH, as a desktop gives it: with another python3 first
	# on PATH (a Python of its own ran this script), Caja, whose embedded
	# Python looks along PATH for its home, showed the folder empty.
	PATH=/usr/bin:/bin setsid dbus-run-session -- caja --no-desktop "$folder" >"$work/caja.log" 2>&1 &
	fm_group=$!
	wait_until 30 xdotool search --onlyvisible --class Caja || fail "no Caja window"
	caja=$(xdotool search --onlyvisible --class Caja | head -n 1)
	caja_pid=$(xdotool getwindowpid "$caja")
	fm_group=$(ps -o pgid= -p "$caja_pid" | tr -d ' ')
	wait_until_idle "$caja_pid" Caja
	xdotool windowactivate --sync "$caja" 2>/dev/null || true
	xdotool mousemove --window "$caja" 230 150 click 1
	got=0
	for attempt in $(seq 1 8); do
		rm -f "$work/record"
		# Under load a click can go astray: try again.
		if choose_kaltro && wait_until 20 test -s "$work/record"; then
			got=$(refs | wc -l)
			[ "$got" -lt "$count" ] || return 0
		fi
		xdotool key Escape
		sleep 1
	done
	fail "kaltro got $got of $count files: $(tail -n 5 "$work/caja.log")"
}

if [ "$mode" = test ]; then
	count=$1
	select_all "$count"
	# Caja's order here is by name; each path whole, spaces and all.
	seq -f "$work/files-$count|photo %06g.jpg" 1 "$count" >"$work/expected"
	refs >"$work/got"
	cmp -s "$work/expected" "$work/got" || {
		diff "$work/expected" "$work/got" | head >&2
		fail "kaltro did not get the files whole and in Caja's order"
	}
	echo "Caja's Python extension: $count files reached kaltro whole"
	exit 0
fi

for count in "$@"; do
	cp "$test_image" "$work/lib/kaltro/Kaltro"
	select_all "$count"
	cp "$real_image" "$work/lib/kaltro/Kaltro"
	until choose_kaltro; do sleep 1; done
	# Looked for every 10 ms, finer than wait_until.
	tries=6000
	until xdotool search --onlyvisible --name '^Kaltro$' >/dev/null 2>&1; do
		tries=$((tries - 1))
		[ "$tries" -gt 0 ] || fail "no Kaltro window for $count files"
		sleep 0.01
	done
	end=$(date +%s%N)
	echo "Caja, $count files: $(( (end - $(cat "$work/chosen")) / 1000000 )) ms from choosing Kaltro... to its window"
	wmctrl -c Kaltro
	wait_until 10 sh -c "! xdotool search --onlyvisible --name '^Kaltro\$'" || fail "the Kaltro window did not close"
done
