#!/bin/sh
# Builds the Debian package as the README says and checks it with dpkg-deb:
# its control fields, the packages it depends on (those of its libraries,
# and Qt's two platform plugins, which are loaded by name), its exact
# contents, and that the unpacked files run and find one another where
# they lie; then lintian, on which any error or warning fails. Installs
# nothing.
#   check-package.sh SOURCE-FOLDER TREE JOBS VERSION SUMMARY QT-PLUGIN-FOLDER
set -eu
source=$1 tree=$2 jobs=$3 version=$4 summary=$5 plugins=$6

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

deb=$("$source/scripts/make-package" "$tree" "$jobs")
[ -f "$deb" ] || fail "make-package named no package: '$deb'"
[ "$(basename "$deb")" = "kaltro_${version}_$(dpkg --print-architecture).deb" ] || fail "named $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kaltro ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
field Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' || fail "Maintainer: $(field Maintainer)"
[ "$(field Description | head -n 1)" = "$summary" ] || fail "Description: $(field Description)"
# The long description: lines each begun with a space, none too long.
field Description | sed 1d | grep -q . || fail "no long description"
field Description | sed 1d | grep -qv '^ ' && fail "a description line not begun with a space"
field Description | awk 'length > 80 { bad = 1 } END { exit !bad }' && fail "a description line over 80 columns"

# Depends: one name per entry, versions dropped.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
needs() {
	echo "$depends" | grep -qx "$1" || fail "Depends lacks $1 ($2): $(field Depends)"
}
needs libc6 "every program"
needs libstdc++6 "every program"
needs libxcb1 "the display probe of the kits' library"
needs libqt6widgets6 "the display library"
needs libfontconfig1 "the display library"
# The platform plugins are loaded by name; whoever ships them here must be named.
for plugin in libqxcb.so libqwayland-generic.so; do
	owner=$(dpkg -S "$plugins/platforms/$plugin" | sed 's/:.*//')
	needs "$owner" "Qt's platform plugin $plugin"
done
echo "$depends" | grep -q -- '-dev$' && fail "Depends names a development package: $(field Depends)"
# The Python bindings that lift the argument limit are suggested.
[ "$(field Suggests)" = "python3-nautilus, nemo-python, python3-caja, thunarx-python, gir1.2-thunarx-3.0" ] \
	|| fail "Suggests: $(field Suggests)"
# No maintainer scripts: the private libraries need no ldconfig.
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -Eq 'postinst|postrm|preinst|prerm' \
	&& fail "maintainer scripts: $(dpkg-deb --ctrl-tarfile "$deb" | tar -t | tr '\n' ' ')"

# Exactly these files, with these modes and owners.
listing=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort)
expected=$(sort <<'EOF'
-rwxr-xr-x root/root ./usr/bin/kaltro
-rwxr-xr-x root/root ./usr/lib/kaltro/Kaltro
-rw-r--r-- root/root ./usr/lib/kaltro/libkaltro_command.so
-rw-r--r-- root/root ./usr/lib/kaltro/libkaltro_kits.so
-rw-r--r-- root/root ./usr/lib/kaltro/libkaltro_qt_display.so
-rw-r--r-- root/root ./usr/lib/kaltro/libkaltro_thunar_actions.so
-rw-r--r-- root/root ./usr/share/doc/kaltro/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/kaltro/copyright
-rw-r--r-- root/root ./usr/share/man/man1/kaltro.1.gz
-rw-r--r-- root/root ./usr/share/nemo/actions/kaltro.nemo_action
-rw-r--r-- root/root ./usr/share/kio/servicemenus/kaltro.desktop
-rw-r--r-- root/root ./usr/share/file-manager/actions/kaltro.desktop
-rw-r--r-- root/root ./usr/share/nautilus-python/extensions/kaltro.py
-rw-r--r-- root/root ./usr/share/nemo-python/extensions/kaltro.py
-rw-r--r-- root/root ./usr/share/caja-python/extensions/kaltro.py
-rw-r--r-- root/root ./usr/share/thunarx-python/extensions/kaltro.py
EOF
)
[ "$listing" = "$expected" ] || fail "the package holds:
$listing
expected:
$expected"
# Every file is listed in md5sums, so dpkg can verify and remove it.
dpkg-deb -I "$deb" md5sums | awk '{ print "./" $2 }' | sort > "$tree/md5sums-files"
echo "$listing" | awk '{ print $3 }' | sort | diff - "$tree/md5sums-files" >/dev/null || fail "md5sums does not list every file"

unpacked=$tree/unpacked
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
# The entries call the installed command.
for entry in nemo/actions/kaltro.nemo_action kio/servicemenus/kaltro.desktop file-manager/actions/kaltro.desktop; do
	grep -qx 'Exec=/usr/bin/kaltro -- %F' "$unpacked/usr/share/$entry" \
		|| fail "$entry: $(grep '^Exec=' "$unpacked/usr/share/$entry")"
done
for binding in nautilus nemo caja thunarx; do
	grep -qx "KALTRO = '/usr/bin/kaltro'" "$unpacked/usr/share/$binding-python/extensions/kaltro.py" \
		|| fail "the $binding extension does not run /usr/bin/kaltro"
done
# dpkg owns these files: none says that a command wrote it.
grep -rl 'Written by kaltro' "$unpacked/usr/share" && fail "package files claim to be written by kaltro"
# The man page names the add-on image where the package puts it.
zcat "$unpacked/usr/share/man/man1/kaltro.1.gz" | grep -qx '\.B /usr/lib/kaltro/Kaltro' \
	|| fail "the man page does not name /usr/lib/kaltro/Kaltro"
# Each file finds the kits beside it, wherever the package is unpacked,
# and nothing names the tree it was built in.
for file in usr/lib/kaltro/libkaltro_command.so usr/lib/kaltro/Kaltro usr/lib/kaltro/libkaltro_qt_display.so; do
	ldd "$unpacked/$file" | grep -q "libkaltro_kits.so => $unpacked/" || fail "$file does not load the kits beside it"
done
# The program needs libc alone; it loads the command library beside the kits.
needed=$(readelf -d "$unpacked/usr/bin/kaltro" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | tr '\n' ' ')
[ "$needed" = "libc.so.6 " ] || fail "usr/bin/kaltro needs $needed"
[ "$(cd "$unpacked" && ./usr/bin/kaltro --template 'echo %F' --output - | od -An -c | tr -d ' ')" = '#!/bin/sh\n\n' ] \
	|| fail "the unpacked command does not reach its library"
grep -rlF "$tree" "$unpacked" && fail "files name the build tree $tree"
[ "$("$unpacked/usr/bin/kaltro" --version)" = "kaltro $version" ] || fail "the unpacked command does not run"
rm -rf "$unpacked" "$tree/md5sums-files"

# Debian's own checks, and of the informational ones those of the
# hardening flags that it tells for sure (its fortify check also fires on a
# program that calls __memcpy_chk, so fortify is checked here: the programs
# and libraries, built with the same flags, call fortified functions; one
# with no call whose size the compiler knows has none to call).
lintian --version >/dev/null 2>&1 || fail "lintian is missing: scripts/install-deps package"
report=$(lintian --info --display-info --fail-on error,warning "$deb" 2>&1) || fail "lintian:
$report"
echo "$report" | grep -E '^I: kaltro: hardening-no-(bindnow|relro|pie)' && fail "lintian: hardening tags"
dpkg-deb -x "$deb" "$unpacked"
fortified=0
for file in usr/bin/kaltro usr/lib/kaltro/Kaltro usr/lib/kaltro/libkaltro_command.so usr/lib/kaltro/libkaltro_kits.so \
		usr/lib/kaltro/libkaltro_qt_display.so; do
	if nm -D --undefined-only "$unpacked/$file" | grep -q '__[a-z_]*_chk@'; then
		fortified=$((fortified + 1))
	fi
	readelf -d "$unpacked/$file" | grep -q 'FLAGS.*BIND_NOW' || fail "$file is not linked with -z now"
done
[ "$fortified" -ge 3 ] || fail "only $fortified of the programs and libraries call fortified functions"
rm -rf "$unpacked"
echo "ok: $deb"
