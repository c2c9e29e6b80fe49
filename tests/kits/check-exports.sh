#!/bin/sh
# check-exports.sh LIBRARY PATTERN: fails if LIBRARY exports a name (as
# nm -C shows it) that the extended regular expression PATTERN matches,
# or exports nothing at all.
set -eu
names=$(nm -D --defined-only -C "$1" | sed 's/^[0-9a-f]* [A-Za-z] //')
[ -n "$names" ] || { echo "$1 exports nothing" >&2; exit 1; }
leaked=$(printf '%s\n' "$names" | grep -E -e "$2" || true)
[ -z "$leaked" ] || { printf '%s exports what it keeps for itself:\n%s\n' "$1" "$leaked" >&2; exit 1; }
