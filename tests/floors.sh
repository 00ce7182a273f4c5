#!/usr/bin/env bash
# Checks that every include in src/ points down the floors: text (with editor.hh), host,
# display, input, then edit and files side by side, search, macro, dispatch.  A file includes
# only its own floor and those below, and edit/ and files/ never include each other.  Fails,
# naming the file and line, on each include that breaks this.  Run from the repository root or
# give it the root as its argument.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

find src -name '*.cc' -o -name '*.hh' | sort | xargs awk '
BEGIN {
    n = split("text host display input edit search macro dispatch", order, " ")
    for (i = 1; i <= n; i++) floor[order[i]] = i
    floor["files"] = floor["edit"]
    bad = 0
}
# folder(PATH): the first part of a path under src/ ("text" for "text/line.hh").
function folder(path, dir) {
    dir = path
    sub(/\/.*/, "", dir)
    return dir
}
# floor_of(PATH): the floor of a path under src/, 0 for a folder that is no floor.  editor.hh
# and editor.cc lie with text/; main() in vexil.cc stands above every floor.
function floor_of(path) {
    if (path == "vexil.cc") return n + 1
    if (path !~ /\//) return floor["text"]
    if (folder(path) in floor) return floor[folder(path)]
    return 0
}
FNR == 1 && floor_of(substr(FILENAME, 5)) == 0 {
    printf "%s: %s/ is not one of the floors (add it to tests/floors.sh)\n", FILENAME,
        folder(substr(FILENAME, 5))
    bad = 1
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
    self = substr(FILENAME, 5)
    target = $0
    sub(/^[^"]*"/, "", target)
    sub(/".*/, "", target)
    from = folder(self)
    to = folder(target)
    if (floor_of(target) > floor_of(self)) {
        printf "%s:%d: includes \"%s\", which is a floor up\n", FILENAME, FNR, target
        bad = 1
    } else if ((from == "edit" && to == "files") || (from == "files" && to == "edit")) {
        printf "%s:%d: includes \"%s\", but edit/ and files/ stand side by side\n", FILENAME,
            FNR, target
        bad = 1
    }
}
END { exit bad }
' >&2 || {
    echo "includes run up a floor (a lower floor calls up only through a hook filled at start-up)" >&2
    exit 1
}
