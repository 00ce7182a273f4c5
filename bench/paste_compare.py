#!/usr/bin/python3
"""A large bracketed paste, side by side with inserting the same text from a file.

  bench/paste_compare.py --vexil build-release/vexil [--mb 10] [--runs 3] [--peers vim,nano]

For vexil it times a paste of the file's text (as a terminal sends it: line breaks as carriage
returns, between the paste markers) and insert-file of the same file, each followed by the up
arrow, until the file's last line is on screen, and prints the ratio; for each peer that is installed it times the same
paste, and prints vexil's ratio to it. Needs /usr/bin/python3 with python3-pyte.
"""
import argparse, os, select, shutil, statistics, sys, tempfile, time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_load import MARK, make_file
from ptydrive import Session

EDITORS = {  # argv builder, keys to leave without saving
    "vexil": (lambda b, f: [b, f], b"\x1b0\x18\x03"),
    "vim": (lambda b, f: ["vim", "-u", "NONE", "-N", "-n", f], b"\x1b:q!\r"),
    "nano": (lambda b, f: ["nano", "--ignorercfile", f], b"\x18n"),
}

def send_all(s, data):
    """Writes data while reading what the program writes back, so neither side blocks."""
    view = memoryview(data)
    os.set_blocking(s.fd, False)  # a write that would block returns, and output is read
    while view:
        r, w, _ = select.select([s.fd], [s.fd], [], 1.0)
        if r:
            s.pump(0)
        if w:
            try:
                n = os.write(s.fd, view[:65536])
            except BlockingIOError:
                n = 0
            view = view[n:]
    os.set_blocking(s.fd, True)

UP = b"\x1bOA"  # after the text is in, the up arrow brings its last line into view

def timed(argv, keys, quit_keys, timeout=120):
    """Seconds from sending keys (and the up arrow) until MARK is on screen; nan when it
    never shows."""
    work = tempfile.mkdtemp(prefix="vexil-paste-")
    try:
        with Session(argv(os.path.join(work, "new.txt")), rows=24, cols=80, cwd=work) as s:
            s.wait_for(lambda x: False, 0.5)  # let it draw its first screen
            start = time.monotonic()
            send_all(s, keys + UP)
            ok = s.wait(MARK, timeout)
            took = time.monotonic() - start
            s.send(quit_keys)
            s.close(10)
            return took if ok else float("nan")
    finally:
        shutil.rmtree(work, ignore_errors=True)

def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--vexil", required=True)
    ap.add_argument("--mb", type=int, default=10)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--peers", default="vim,nano")
    a = ap.parse_args()
    path = f"/tmp/vexil-paste-{a.mb}mb.txt"
    if not os.path.exists(path):
        make_file(path, a.mb)
    with open(path, "rb") as f:
        text = f.read()
    paste = b"\x1b[200~" + text.replace(b"\n", b"\r") + b"\x1b[201~"
    binary = os.path.abspath(a.vexil)
    argv_of, quit_keys = EDITORS["vexil"]
    vexil_argv = lambda f: argv_of(binary, f)
    lines = text.count(b"\n")
    print(f"text {len(text) / 1e6:.1f} MB, {lines} lines")
    res = {}
    res["vexil paste"] = statistics.median(timed(vexil_argv, paste, quit_keys) for _ in range(a.runs))
    insert = b"\x18\x09" + path.encode() + b"\r"  # ^X^I insert-file
    res["vexil insert-file"] = statistics.median(
        timed(vexil_argv, insert, quit_keys) for _ in range(a.runs))
    peers = [p for p in a.peers.split(",") if p in EDITORS and shutil.which(p)]
    for p in peers:
        argv_p, quit_p = EDITORS[p]
        res[p + " paste"] = statistics.median(
            timed(lambda f: argv_p(None, f), paste, quit_p) for _ in range(a.runs))
    for name, t in res.items():
        print(f"{name:18s} {t:.3f}s")
    print(f"vexil paste / vexil insert-file: {res['vexil paste'] / res['vexil insert-file']:.2f}")
    for p in peers:
        print(f"vexil paste / {p} paste: {res['vexil paste'] / res[p + ' paste']:.4f}")

if __name__ == "__main__":
    main()
