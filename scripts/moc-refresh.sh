#!/usr/bin/env bash
# Brings the build files of <build dir> up to date and has moc run again for every target whose
# moc settings changed since moc last ran for it. A file added to a folder reaches the build
# through the folder's glob, but a target's moc step watches only the files it saw before: a new
# QObject header would get no moc and its target would fail to link.
set -euo pipefail
build=$1
cmake --build "$build" --target build.ninja >/dev/null
find "$build" -path '*/CMakeFiles/*_autogen.dir/AutogenInfo.json' -print0 |
    while IFS= read -r -d '' info; do
        dir=$(dirname "$info")
        stamp=$(dirname "$(dirname "$dir")")/$(basename "$dir" .dir)/timestamp
        if [ -f "$stamp" ] && [ "$info" -nt "$stamp" ]; then
            rm -f "$stamp"
        fi
    done
