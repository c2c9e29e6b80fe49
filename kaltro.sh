#!/bin/sh
# Installs what building needs, builds the kaltro command and the add-on,
# and opens the Kaltro window on the files given.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

"$here/scripts/install-deps" build
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$(nproc)" --target kaltro kaltro_addon >/dev/null

exec "$here/build/bin/kaltro" "$@"
