#!/usr/bin/python3
"""Search and replace side by side with other editors, in a 24x80 pseudo-terminal.

  bench/search_compare.py --vexil build-release/vexil [--big F] [--medium F] [--runs 3]
                          [--peers vim,kak] [--only literal,magic,replace]

literal  open the big file, search forward for the marker on its last line: the time from
         the search keys to the marker on screen (grep -F on the file is the floor)
isearch  the same with the marker typed into incremental-search (vexil alone)
magic    the same for the pattern [a-z]+ing$ in a copy whose last line ends in "closing"
         (vexil in MAGIC mode, vim's /[a-z]\\+ing$, kak's /[a-z]+ing$)
replace  replace every "aqua" with "seawater" in the medium file without questions: the
         time from the last key to the count on the message line, against sed on the file
Files are made (100 MB and 10 MB of syllable words) when not given. Prints the median of
the runs and vexil's ratio to each peer measured in the same run.
"""
import argparse, os, re, shutil, statistics, subprocess, sys, time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptydrive import run
import compare_load

MARK = "THE-LAST-LINE-MARKER"
QUIT = {"vexil": b"\x18\x03", "vexil-noesc": b"\x18\x03", "vim": b"\x1b:q!\r", "kak": b"\x1b:q!\r"}
START = {
    "vexil": lambda b, f: [b, f],
    "vexil-noesc": lambda b, f: [b, f],
    "vim": lambda b, f: ["vim", "-u", "NONE", "-N", "-n", f],
    "kak": lambda b, f: ["kak", "-n", f],
}
SEARCH = {  # (keys before the clock starts, keys timed)
    "literal": {
        "vexil": (b"", b"\x13" + MARK.encode() + b"\x1b"),
        # ^L right after the Escape that ends the pattern: the key decoder need not wait
        # to see whether the Escape starts a function key's sequence
        "vexil-noesc": (b"", b"\x13" + MARK.encode() + b"\x1b\x0c"),
        "vim": (b"", b"/" + MARK.encode() + b"\r"),
        "kak": (b"", b"/" + MARK.encode() + b"\r"),
    },
    "isearch": {  # the marker typed into incremental-search, which starts untimed
        "vexil": (b"\x18s", MARK.encode()),
    },
    "magic": {
        "vexil": (b"\x18mmagic\r", b"\x13[a-z]+ing$\x1b"),
        "vexil-noesc": (b"\x18mmagic\r", b"\x13[a-z]+ing$\x1b\x0c"),
        "vim": (b"", b"/[a-z]\\+ing$\r"),
        "kak": (b"", b"/[a-z]+ing$\r"),
    },
}


def median(xs):
    xs = [x for x in xs if x == x]
    return statistics.median(xs) if xs else float("nan")


def timed(cmd, runs):
    ts = []
    for _ in range(runs):
        t0 = time.monotonic()
        subprocess.run(cmd, shell=True, stdout=subprocess.DEVNULL)
        ts.append(time.monotonic() - t0)
    return median(ts)


def search(name, binary, path, kind, runs):
    before, keys = SEARCH[kind][name]
    first = open(path).readline().split()
    first = re.escape(first[0]) if first else "."
    ts, ok = [], True
    for _ in range(runs):
        steps = [("wait", first, 60), ("quiet", 200, 60)]
        if before:
            steps += [("send", before), ("quiet", 200, 10)]
        steps += [("mark", "go"), ("send", keys), ("wait", "^ *" + MARK, 120), ("mark", "found"),
                  ("send", QUIT[name])]
        r = run(START[name](binary, path), steps, exit_timeout=30)
        ok = ok and r["ok"]
        ts.append(r["marks"].get("found", float("nan")) - r["marks"].get("go", 0))
    return ok, median(ts)


def replace(binary, path, old, new, runs):
    """Replace-all in a copy of path with a last line "OLD last"; the time to the count on
    the message line, and (^L sent after the Escape, so that the key decoder does not wait)
    to the replaced last line on screen, where the point ends."""
    n = int(subprocess.run(f"grep -o {old} {path} | wc -l", shell=True, capture_output=True,
                           text=True).stdout) + 1
    copy = path + ".vexil"
    res = {}
    for variant, end, done in (("with-esc", b"\x1b", rf"{n} substitutions"),
                               ("noesc", b"\x1b\x0c", rf"^{new} last")):
        ts, ok = [], True
        for _ in range(runs):
            shutil.copyfile(path, copy)
            with open(copy, "a") as f:
                f.write(f"{old} last\n")
            first = next(w for w in open(copy).read(4096).split())
            steps = [("wait", re.escape(first), 60), ("quiet", 200, 60), ("send", b"\x1br"),
                     ("quiet", 100, 5), ("send", old.encode() + b"\x1b"), ("quiet", 100, 5),
                     ("mark", "go"), ("send", new.encode() + end), ("wait", done, 300),
                     ("mark", "done"), ("send", b"\x18\x03n")]
            r = run([binary, copy], steps, exit_timeout=30)
            ok = ok and r["ok"]
            ts.append(r["marks"].get("done", float("nan")) - r["marks"].get("go", 0))
        res[variant] = (ok, median(ts))
    os.remove(copy)
    sed = timed(f"sed 's/{old}/{new}/g' {path} > {path}.sed", runs)
    os.remove(path + ".sed")
    return res, sed, n


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--vexil", required=True)
    ap.add_argument("--big")
    ap.add_argument("--medium")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--peers", default="vim,kak")
    ap.add_argument("--only", default="literal,isearch,magic,replace")
    a = ap.parse_args()
    peers = [p for p in a.peers.split(",") if p and shutil.which(p)]
    big = a.big or "/tmp/vexil-search-100mb.txt"
    medium = a.medium or "/tmp/vexil-search-10mb.txt"
    for path, mb in ((big, 100), (medium, 10)):
        if not os.path.exists(path):
            compare_load.make_file(path, mb)
    only = a.only.split(",")
    for kind in ("literal", "isearch", "magic"):
        if kind not in only:
            continue
        path = big
        if kind == "magic":
            path = big + ".ing"
            if not os.path.exists(path):
                shutil.copyfile(big, path)
                with open(path, "a") as f:
                    f.write(MARK + " closing\n")
        floor = timed(f"grep -c -F {MARK} {path}", a.runs)
        print(f"{kind}: {path} ({os.path.getsize(path)} bytes); grep -F {floor:.3f}s")
        res = {}
        names = [n for n in ["vexil", "vexil-noesc"] + peers if n in SEARCH[kind]]
        for name in names:
            ok, t = search(name, a.vexil, path, kind, a.runs)
            res[name] = t
            print(f"  {name:6s} ok={ok} {t:.3f}s")
        for p in peers:
            if p in res:
                print(f"  vexil/{p}: {res['vexil'] / res[p]:.2f}; without the Escape wait "
                      f"{res['vexil-noesc'] / res[p]:.2f}")
        sys.stdout.flush()
    if "replace" in only:
        res, sed, n = replace(a.vexil, medium, "aqua", "seawater", a.runs)
        print(f"replace: {n} occurrences of aqua in {medium}; sed {sed:.3f}s")
        for variant, (ok, t) in res.items():
            print(f"  vexil {variant:8s} ok={ok} {t:.3f}s vexil/sed: {t / sed:.2f}")


if __name__ == "__main__":
    main()
