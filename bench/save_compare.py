#!/usr/bin/python3
"""Saving a big file as typed: open a copy, change its first character, save; the time runs
from the save key to the editor's message that the file was written. Vexil (and an older
vexil with --base) beside vim in the same run, runs alternating.

  bench/save_compare.py --vexil build-release/vexil [--base OLD] --file F [--runs 5]
"""
import argparse, os, shutil, statistics, sys, tempfile
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptydrive import run

EDITORS = {  # argv, change, save key, the message once written, quit
    "vexil": (lambda b, f: [b, f], b"x", b"\x18\x13", r"\[Wrote \d+ lines?\]", b"\x18\x03"),
    "vim": (lambda b, f: ["vim", "-u", "NONE", "-N", "-n", f], b"ix\x1b", b":w\r", r"written",
            b":q!\r"),
}


def once(kind, binary, src, tmp):
    argv_of, change, save, written, quit_keys = EDITORS[kind]
    path = os.path.join(tmp, "saved.txt")
    shutil.copyfile(src, path)
    r = run(argv_of(binary, path), [("quiet", 100, 60), ("send", change), ("quiet", 100, 10),
                                    ("mark", "key"), ("send", save), ("wait", written, 120),
                                    ("mark", "done"), ("send", quit_keys)], exit_timeout=30)
    os.unlink(path)
    m = r["marks"]
    return m["done"] - m["key"] if r["ok"] else float("nan")


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--vexil", required=True)
    ap.add_argument("--base")
    ap.add_argument("--file", required=True)
    ap.add_argument("--runs", type=int, default=5)
    a = ap.parse_args()
    runs = [("vexil", a.vexil)] + ([("base", a.base)] if a.base else []) + [("vim", "vim")]
    times = {name: [] for name, _ in runs}
    with tempfile.TemporaryDirectory() as tmp:
        for _ in range(a.runs):
            for name, binary in runs:
                times[name].append(once("vim" if name == "vim" else "vexil", binary, a.file, tmp))
    med = {name: statistics.median(t) for name, t in times.items()}
    for name, t in times.items():
        print(f"{name:6} save shown {med[name]:.3f}s  {[round(x, 3) for x in t]}")
    print(f"vexil / vim {med['vexil'] / med['vim']:.2f}" +
          (f"   vexil / base {med['vexil'] / med['base']:.2f}" if a.base else ""))


if __name__ == "__main__":
    main()
