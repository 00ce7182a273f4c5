#!/usr/bin/python3
"""Search and replace as a user types them, side by side with other editors, in a 24x80
pseudo-terminal.

  bench/search_compare.py --vexil build-release/vexil [--base OLD-VEXIL] [--big F]
                          [--medium F] [--runs 3] [--peers kak,vim]
                          [--only literal,isearch,magic,replace]

Every time is the user's: from the first key of the command to its result on the screen,
the keys sent as typed, so the time holds whatever the editor waits for before it acts
(the Escape that ends a pattern, say).
literal  open the big file, search forward for the marker on its last line: from the
         search key to the marker on screen (grep -F on the file is the floor)
isearch  the marker typed into incremental-search, started untimed (vexil alone)
magic    the same for the pattern [a-z]+ing$ in a copy whose last line ends in "closing"
         (vexil in MAGIC mode, set untimed; vim's /[a-z]\\+ing$, kak's /[a-z]+ing$)
replace  replace every "aqua" with "seawater" in a copy of the medium file without
         questions: from the first key of the command to the count of substitutions, each
         prompt answered once it shows (vexil's M-R, vim's :%s), against sed on the file
--base runs a second vexil binary (an older build, say) in the same run, named vexil-base;
vexil-esc0 is the first binary with ESCDELAY=0, no wait after the Escape that ends a
pattern: what the search and the redraw of the match take alone.
A peer that is not installed is left out and said so. Files are made (100 MB and 10 MB of
syllable words) when not given. Prints the median of the runs and the ratios of the vexil
binaries to each other and to each peer measured in the same run.
"""
import argparse, os, re, shutil, statistics, subprocess, sys, time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptydrive import run
import compare_load

MARK = "THE-LAST-LINE-MARKER"
OLD, NEW = "aqua", "seawater"
QUIT = {"vexil": b"\x18\x03", "vim": b"\x1b:q!\r", "kak": b"\x1b:q!\r"}
LEAVE_CHANGED = {"vexil": b"\x18\x03y", "vim": b"\x1b:q!\r"}  # without saving
PEER_ARGV = {
    "vim": lambda f: ["vim", "-u", "NONE", "-N", "-n", f],
    "kak": lambda f: ["kak", "-n", f],
}
SEARCH = {  # kind -> editor -> (keys before the clock starts, keys timed)
    "literal": {
        "vexil": (b"", b"\x13" + MARK.encode() + b"\x1b"),
        "vim": (b"", b"/" + MARK.encode() + b"\r"),
        "kak": (b"", b"/" + MARK.encode() + b"\r"),
    },
    "isearch": {
        "vexil": (b"\x18s", MARK.encode()),
    },
    "magic": {
        "vexil": (b"\x18mmagic\r", b"\x13[a-z]+ing$\x1b"),
        "vim": (b"", b"/[a-z]\\+ing$\r"),
        "kak": (b"", b"/[a-z]+ing$\r"),
    },
}
# Replace-all: (prompt steps: keys and the prompt that must show before the next keys, the
# last step's regex being the sign of the end).
REPLACE = {
    "vexil": lambda n: [(b"\x1br", r"Replace"), (OLD.encode() + b"\x1b", r"with"),
                        (NEW.encode() + b"\x1b", rf"{n} substitutions")],
    "vim": lambda n: [(f":%s/{OLD}/{NEW}/g\r".encode(), rf"{n} substitutions on \d+ lines")],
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


def first_word(path):
    words = open(path).read(4096).split()
    return re.escape(words[0]) if words else "."


def search(kind, editor, argv, path, runs, env=None):
    before, keys = SEARCH[kind][editor]
    ts, ok = [], True
    for _ in range(runs):
        steps = [("wait", first_word(path), 60), ("quiet", 200, 60)]
        if before:
            steps += [("send", before), ("quiet", 200, 10)]
        steps += [("mark", "go"), ("send", keys), ("wait", "^ *" + MARK, 120), ("mark", "found"),
                  ("send", QUIT[editor])]
        r = run(argv, steps, env=env, exit_timeout=30)
        ok = ok and r["ok"]
        ts.append(r["marks"].get("found", float("nan")) - r["marks"].get("go", 0))
    return ok, median(ts)


def replace(editor, argv_of, path, n, runs):
    copy = f"{path}.{editor}-{os.getpid()}"
    ts, ok = [], True
    for _ in range(runs):
        shutil.copyfile(path, copy)
        steps = [("wait", first_word(copy), 60), ("quiet", 200, 60), ("mark", "go")]
        for keys, shows in REPLACE[editor](n):
            steps += [("send", keys), ("wait", shows, 300)]
        steps += [("mark", "done"), ("send", LEAVE_CHANGED[editor])]
        r = run(argv_of(copy), steps, exit_timeout=30)
        ok = ok and r["ok"]
        ts.append(r["marks"].get("done", float("nan")) - r["marks"].get("go", 0))
    os.remove(copy)
    return ok, median(ts)


def ratios(res, others):
    """vexil's time over each other's; the other vexil binary's over the peers'."""
    for v in ("vexil", "vexil-base"):
        if v not in res:
            continue
        parts = [f"{v}/{o} {res[v] / res[o]:.2f}" for o in others
                 if o in res and o != v and not (v == "vexil-base" and o.startswith("vexil"))]
        if parts:
            print("  " + "; ".join(parts))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--vexil", required=True)
    ap.add_argument("--base", help="another vexil binary, run as vexil-base")
    ap.add_argument("--big")
    ap.add_argument("--medium")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--peers", default="kak,vim")
    ap.add_argument("--only", default="literal,isearch,magic,replace")
    a = ap.parse_args()
    vexils = {"vexil": a.vexil}
    if a.base:
        vexils["vexil-base"] = a.base
    peers = []
    for p in a.peers.split(","):
        if p and shutil.which(p):
            peers.append(p)
        elif p:
            print(f"{p} is not installed: left out")
    big = a.big or "/tmp/vexil-search-100mb.txt"
    medium = a.medium or "/tmp/vexil-search-10mb.txt"
    for path, mb in ((big, 100), (medium, 10)):
        if not os.path.exists(path):
            compare_load.make_file(path, mb)
    only = a.only.split(",")

    def argv(name, path):
        if name == "vexil-esc0":
            name = "vexil"
        return [vexils[name], path] if name in vexils else PEER_ARGV[name](path)

    def editor(name):
        return "vexil" if name.startswith("vexil") else name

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
        for name in list(vexils) + ["vexil-esc0"] + peers:
            if editor(name) not in SEARCH[kind]:
                continue
            # vexil-esc0: the same binary without the Escape delay, the search and the redraw alone
            env = {"ESCDELAY": "0"} if name == "vexil-esc0" else None
            ok, t = search(kind, editor(name), argv(name, path), path, a.runs, env)
            res[name] = t
            print(f"  {name:10s} ok={ok} {t:.3f}s")
        ratios(res, list(vexils) + ["vexil-esc0"] + peers)
        sys.stdout.flush()
    if "replace" in only:
        n = int(subprocess.run(f"grep -o {OLD} {medium} | wc -l", shell=True, capture_output=True,
                               text=True).stdout)
        sed = timed(f"sed 's/{OLD}/{NEW}/g' {medium} > {medium}.sed", a.runs)
        os.remove(medium + ".sed")
        print(f"replace: {n} occurrences of {OLD} in {medium}; sed {sed:.3f}s")
        res = {"sed": sed}
        for name in list(vexils) + [p for p in peers if p in REPLACE]:
            ok, t = replace(editor(name), lambda f, name=name: argv(name, f), medium, n, a.runs)
            res[name] = t
            print(f"  {name:10s} ok={ok} {t:.3f}s")
        ratios(res, list(vexils) + peers + ["sed"])


if __name__ == "__main__":
    main()
