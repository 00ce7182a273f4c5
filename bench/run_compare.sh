#!/bin/sh
# Whole-process comparison with vim: load a 100 MB file and show its last line (time and
# peak memory), then bytes written per page down in a 10 MB file. Builds the Release
# binary first. Usage: bench/run_compare.sh [runs]
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVEXIL_TESTS=OFF >/dev/null
cmake --build build-release -j8 >/dev/null
if [ ! -f /tmp/vexil-compare-10mb.txt ]; then
  /usr/bin/python3 -c "import sys; sys.path.insert(0, 'bench'); import compare_load; compare_load.make_file('/tmp/vexil-compare-10mb.txt', 10)"
fi
/usr/bin/python3 bench/compare_load.py --vexil build-release/vexil --runs "${1:-3}"
# Each page down waited for on its own (compare_load.py's own count lets typeahead fold them).
/usr/bin/python3 bench/pagedown.py --vexil build-release/vexil --file /tmp/vexil-compare-10mb.txt
