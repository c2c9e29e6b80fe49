#!/bin/sh
# ./kaltro.sh, in a copy of the checkout with a stand-in cmake: it says what
# it does, in order, lets the build's progress through, and shows a failing
# step's own output with a word on which step failed.
# usage: kaltro-sh.sh SOURCE_DIR
set -eu
source=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
	echo "FAIL: $*" >&2
	echo "--- what kaltro.sh printed" >&2
	cat "$work/err" >&2 2>/dev/null || true
	exit 1
}

mkdir -p "$work/tree/scripts" "$work/bin"
cp "$source/kaltro.sh" "$work/tree/"
cp "$source/scripts/install-deps" "$work/tree/scripts/"
# Nothing is missing here: the stand-in answers for every package.
cat >"$work/bin/dpkg-query" <<'STAND_IN'
#!/bin/sh
printf 'install ok installed'
STAND_IN
cat >"$work/bin/cmake" <<'STAND_IN'
#!/bin/sh
case "$1" in
	--build)
		[ "$FAKE_CMAKE" = build-fails ] && { echo "error: compile failed"; exit 1; }
		echo "[1/2] Building CXX object kaltro.o"
		echo "[2/2] Linking CXX executable bin/kaltro"
		mkdir -p "$2/bin"
		printf '#!/bin/sh\necho "kaltro ran with: $*"\n' >"$2/bin/kaltro"
		chmod +x "$2/bin/kaltro" ;;
	*)
		[ "$FAKE_CMAKE" = configure-fails ] && { echo "CMake Error: boom"; exit 1; }
		echo "-- Configuring done" ;;
esac
STAND_IN
chmod +x "$work/bin/dpkg-query" "$work/bin/cmake"
PATH="$work/bin:$PATH"
export PATH

FAKE_CMAKE=ok sh "$work/tree/kaltro.sh" one two >"$work/out" 2>"$work/err" || fail "a good build failed"
grep -qx "kaltro ran with: one two" "$work/out" || fail "the window's command did not get the files"
said=$(grep '^kaltro.sh: ' "$work/err" | sed 's/ in .*//; s/ with [0-9]* jobs//')
expected="kaltro.sh: checking the packages that building needs (installs what is missing)
kaltro.sh: configuring the build
kaltro.sh: building kaltro and its add-on
kaltro.sh: opening the window"
[ "$said" = "$expected" ] || fail "the steps said are not as expected"
grep -q '^\[2/2\] Linking' "$work/err" || fail "the build's progress was not shown"
grep -q 'Configuring done' "$work/err" && fail "a good configuration's output was shown"

for case in "configure-fails|CMake Error: boom|configuring failed" \
	"build-fails|error: compile failed|building failed"; do
	how=${case%%|*}
	rest=${case#*|}
	error=${rest%%|*}
	step=${rest#*|}
	rm -rf "$work/tree/build"
	if FAKE_CMAKE=$how sh "$work/tree/kaltro.sh" one >"$work/out" 2>"$work/err"; then
		fail "$how: kaltro.sh succeeded"
	fi
	grep -qF "$error" "$work/err" || fail "$how: the step's own error is not shown"
	grep -qx "kaltro.sh: $step" "$work/err" || fail "$how: no word on the failed step"
	[ -s "$work/out" ] && fail "$how: the window was opened anyway"
done
echo "kaltro.sh: ok"
