#!/usr/bin/python3
"""Opening a big file and jumping to its last line, with the view settings on and off.

  bench/view_load.py --vexil build-release/vexil --base OLD --file F [--runs 5]

F must end in the line THE-LAST-LINE-MARKER (bench/compare_load.py makes such a file). OLD runs with no start-up file; vexil runs with one that turns on $softwrap,
$linenums and $hlmatch, so that the last line shows after its number. Runs alternate between
the two; it prints the median seconds until the last line is on the screen and the ratio.
"""
import argparse, os, statistics, sys, tempfile
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptydrive import run

MARK = "THE-LAST-LINE-MARKER"
VEXILRC = "set $softwrap TRUE\nset $linenums TRUE\nset $hlmatch TRUE\n"


def once(binary, path, home):
    r = run([binary, path], [("quiet", 50, 60), ("send", b"\x1b>"), ("wait", r"^ *\d* ?" + MARK, 120),
                             ("mark", "end"), ("send", b"\x18\x03")], env={"HOME": home},
            exit_timeout=30)
    return r["marks"].get("end", float("nan")) if r["ok"] else float("nan")


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--vexil", required=True)
    ap.add_argument("--base", required=True)
    ap.add_argument("--file", required=True)
    ap.add_argument("--runs", type=int, default=5)
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as on, tempfile.TemporaryDirectory() as off:
        with open(os.path.join(on, ".vexilrc"), "w") as f:
            f.write(VEXILRC)
        base, new = [], []
        for _ in range(a.runs):
            base.append(once(a.base, a.file, off))
            new.append(once(a.vexil, a.file, on))
    b, n = statistics.median(base), statistics.median(new)
    print(f"base            last line shown {b:.3f}s  {base}")
    print(f"wrap+gutter+hl  last line shown {n:.3f}s  {new}")
    print(f"ratio {n / b:.3f}")


if __name__ == "__main__":
    main()
