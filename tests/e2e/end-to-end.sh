#!/bin/sh
# A user's road from outside the process, under Xvfb: the kaltro command on
# three files, the template typed, Enter, the box ticked, Save, a name typed
# into the real save panel; the script must be written byte for byte and
# run by the shell in the files' folder.
# usage: end-to-end.sh BIN_DIR ARTEFACT_DIR
set -eu
bin=$(cd "$1" && pwd)
mkdir -p "$2"
artefacts=$(cd "$2" && pwd)
work=$(mktemp -d)
. "$(dirname "$0")/../support/xsession.sh"
trap 'stop_x_session; cat "$work/kaltro.log" >&2 2>/dev/null; rm -rf "$work"' EXIT
start_x_session

folder="$work/my files"
mkdir -p "$folder"
for name in "two words.txt" "it's.txt" "x{1,2}.txt"; do
	: >"$folder/$name"
done

# From another folder, as a file manager would start it.
cd /
"$bin/kaltro" "$folder/two words.txt" "$folder/it's.txt" "$folder/x{1,2}.txt" >"$work/kaltro.log" 2>&1 &
kaltro=$!
window=$(window_named '^Kaltro$' "$kaltro")

# The Output field, then the check box, then Save (panel view coordinates).
click_at "$window" 150 19
xdotool type --delay 10 'printf "%s|%s\n" "$PWD" %F >> ran.txt'
xdotool key Return
# The picture shows the box ticked.
box=20x20+11+47
unticked=$(pixels "$window" "$box")
click_at "$window" 30 57
wait_until 10 shows_other "$window" "$box" "$unticked" || fail "the check box did not change"
xdotool windowactivate --sync "$window"
import -window "$window" "$artefacts/kaltro-window.png"
save_as "$window" 'script.sh'

expected="$work/expected.sh"
printf '#!/bin/sh\n\n' >"$expected"
for escaped in 'two\ words.txt' "it\\'s.txt" 'x\{1,2\}.txt'; do
	printf 'printf "%%s|%%s\\n" "$PWD" %s >> ran.txt\n' "$escaped" >>"$expected"
done
wait_until 10 cmp -s "$expected" "$folder/script.sh" || {
	diff "$expected" "$folder/script.sh" >&2 || true
	fail "the script is not as expected"
}

ran="$work/ran.txt"
printf '%s|two words.txt\n%s|it'"'"'s.txt\n%s|x{1,2}.txt\n' "$folder" "$folder" "$folder" >"$ran"
wait_until 10 cmp -s "$ran" "$folder/ran.txt" || {
	diff "$ran" "$folder/ran.txt" >&2 || true
	fail "the shell did not run the script in the files' folder"
}

# The close box ends the window, and with it the command.
close_kaltro "$kaltro" 10
echo "end to end: ok"
