#!/usr/bin/python3
"""Syntax colouring side by side: vexil against vim (syntax on), nano (its shipped syntax
files) and kakoune (its defaults) on C files, and vexil's plain typing against another
vexil binary, all in one run.

  bench/syntax_compare.py VEXIL [BASE-VEXIL] [--runs 3] [--only vexil,vim,nano,kak]

  page    a 10 MB C file: 50 page downs from the top, each waited for (first output, then
          150 ms of silence): bytes and time to the last byte per page down, medians
  type    the same file: a burst of 20,000 characters typed at once inside a function (at
          the start of the first line of its body): the time until the last character is
          on the screen, the time until the output settles, and the bytes written
  keys    the same place: 100 letters typed one at a time, each waited for: the time to
          the first and to the last byte of each key's output, and its bytes (medians)
  open    a 100 MB C file: the time from start until its last line is on the screen
  plain   BASE-VEXIL beside VEXIL: a 20,000-character burst into an empty text file
BASE-VEXIL (a build without colouring) is measured in the other tests too, as "base".

The C files repeat one source written for this benchmark. Needs python3-pyte and
/work/shared/tools (ptybench.py, peers.py, bench_typing.py) or BENCH_TOOLS naming them.
"""
import argparse, os, shutil, statistics, sys, time

TOOLS = os.environ.get("BENCH_TOOLS", "/work/shared/tools")
sys.path.insert(0, TOOLS)
from ptybench import Session  # noqa: E402
import bench_typing  # noqa: E402
import peers  # noqa: E402

DIR = "/tmp/bench/syntax"
MARK = "THE_LAST_LINE_MARKER"

SOURCE = r'''/* A small ring buffer of samples, with the statistics a monitor
 * asks for: the mean, the extremes and a count of values over a limit.
 */
#include <stdio.h>
#include <stdlib.h>
#define RING_SIZE 64

struct ring {
    double value[RING_SIZE];
    int head, count;
};

static void ring_put(struct ring* r, double v) {
    r->value[r->head] = v;
    r->head = (r->head + 1) % RING_SIZE;
    if (r->count < RING_SIZE) r->count++;
}

static double ring_mean(const struct ring* r) {
    double sum = 0.0;
    for (int i = 0; i < r->count; i++)
        sum += r->value[i];
    return r->count ? sum / r->count : 0.0;  // nothing yet: zero
}

static int over_limit(const struct ring* r, double limit) {
    int n = 0;
    for (int i = 0; i < r->count; i++)
        if (r->value[i] > limit) n++;
    return n;
}

int report(const struct ring* r) {
    printf("mean %.2f, over: %d \"high\"\n", ring_mean(r), over_limit(r, 0.75));
    return 0;
}

'''

EDITORS = {
    # argv for a file, keys to page down, keys to the start of line 14 (the first line of
    # ring_put's body), keys to the end
    "vexil": (lambda v, f: [v, f], b"\x16", b"\x0e" * 13, b"\x1b>"),
    "vim": (lambda v, f: ["vim", "-u", "NONE", "-N", "-n", "-c", "syntax on", f], b"\x06",
            b"13ji", b"G"),
    "nano": (lambda v, f: ["nano", "--rcfile=" + DIR + "/nanorc", f], b"\x16",
             b"\x1b[B" * 13, b"\x1b/"),
    "kak": (lambda v, f: ["kak", f], b"\x06", b"13ji", b"ge"),
}


def make_c(path, mb):
    if os.path.exists(path) and os.path.getsize(path) >= mb * 1_000_000:
        return path
    with open(path, "w") as f:
        n = 0
        while n < mb * 1_000_000:
            f.write(SOURCE)
            n += len(SOURCE)
        f.write("int " + MARK + " = 1;\n")
    return path


def env():
    home = os.path.join(DIR, "home")
    os.makedirs(home, exist_ok=True)
    return {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config")}


def start(name, vexil, path):
    s = Session(EDITORS["vexil" if name == "base" else name][0](vexil, path), env=env())
    s.wait(r"A small ring buffer", 60)
    s.quiet(300, 30)
    return s


def pagedown(name, vexil, path, pages=50):
    s = start(name, vexil, path)
    sizes, times = [], []
    for _ in range(pages):
        s.send(EDITORS["vexil" if name == "base" else name][1])
        if not s.settle(150, 10):
            break
        sizes.append(s.bytes - s.bytes_at_send)
        times.append(s.hit_time - s.send_start)
    peers.leave(s, "vexil" if name == "base" else name)
    return statistics.median(sizes), statistics.median(times)


def typing(name, vexil, path, n=20000):
    s = start(name, vexil, path)
    s.send(EDITORS["vexil" if name == "base" else name][2])
    s.settle(200, 5)
    # Upper-case letters are nowhere else in the burst, and escape sequences hold none.
    text = bench_typing.burst_text(n - 2)[:-1] + "QZQ"
    s.send(text.encode())
    ok = s.wait("QZQ", 300)
    shown = s.hit_time - s.send_start if ok else float("nan")
    s.quiet(300, 60)
    settled = s.last_out - s.send_start
    out = s.bytes - s.bytes_at_send
    peers.leave(s, "vexil" if name == "base" else name)
    peers.tidy(path)
    return shown, settled, out


def keys(name, vexil, path, n=100):
    """n letters typed one at a time inside the function, each waited for: the median time
    to the first and to the last output byte of a key, and the median bytes per key."""
    s = start(name, vexil, path)
    s.send(EDITORS["vexil" if name == "base" else name][2])
    s.settle(200, 5)
    first, last, sizes = [], [], []
    for i in range(n):
        s.send(b"abcdefghij"[i % 10:i % 10 + 1])
        if not s.settle(100, 5):
            continue
        first.append(s.first_after_send - s.send_start)
        last.append(s.hit_time - s.send_start)
        sizes.append(s.bytes - s.bytes_at_send)
    peers.leave(s, "vexil" if name == "base" else name)
    peers.tidy(path)
    return statistics.median(first), statistics.median(last), statistics.median(sizes)


def open_end(name, vexil, path):
    keys = EDITORS["vexil" if name == "base" else name]
    s = Session(keys[0](vexil, path), env=env())
    s.wait(r"A small ring buffer", 120)
    s.send(keys[3])
    ok = s.wait(MARK, 120)
    t = s.hit_time - s.t0 if ok else float("nan")
    peers.leave(s, "vexil" if name == "base" else name)
    return t


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vexil")
    ap.add_argument("base", nargs="?")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--only", default="vexil,vim,nano,kak")
    ap.add_argument("--skip", default="", help="tests left out: page,type,keys,open,plain")
    a = ap.parse_args()
    os.makedirs(DIR, exist_ok=True)
    with open(os.path.join(DIR, "nanorc"), "w") as f:
        f.write("include /usr/share/nano/*.nanorc\n")
    names = [n for n in a.only.split(",") if n == "vexil" or shutil.which(n)]
    # The other vexil (plain text: it has no colouring) beside the peers where it is given.
    binary = {n: a.vexil for n in names}
    if a.base:
        names.insert(1, "base")
        binary["base"] = a.base
    ten = make_c(os.path.join(DIR, "ten.c"), 10)
    hundred = make_c(os.path.join(DIR, "hundred.c"), 100)
    med = peers.med
    if "page" not in a.skip:
        print("page down, 10 MB C file (bytes, ms per page; median of runs)")
        for name in names:
            r = [pagedown(name, binary[name], ten) for _ in range(a.runs)]
            print(f"  {name:6} {med([x[0] for x in r]):8.0f} B {med([x[1] for x in r]) * 1000:8.1f} ms")
    if "type" not in a.skip:
        print("20,000 characters typed inside a function, 10 MB C file (shown, settled s; bytes)")
        for name in names:
            work = os.path.join(DIR, f"type-{name}.c")
            shutil.copyfile(ten, work)
            r = [typing(name, binary[name], work) for _ in range(a.runs)]
            os.remove(work)
            print(f"  {name:6} {med([x[0] for x in r]):8.3f} s {med([x[1] for x in r]):8.3f} s "
                  f"{med([x[2] for x in r]):10.0f} B")
    if "keys" not in a.skip:
        print("100 letters typed one at a time inside a function (first, last byte ms; bytes)")
        for name in names:
            work = os.path.join(DIR, f"keys-{name}.c")
            shutil.copyfile(ten, work)
            r = [keys(name, binary[name], work) for _ in range(a.runs)]
            os.remove(work)
            print(f"  {name:6} {med([x[0] for x in r]) * 1000:8.2f} {med([x[1] for x in r]) * 1000:8.2f} "
                  f"{med([x[2] for x in r]):8.0f} B")
    if "open" not in a.skip:
        print("open a 100 MB C file and show its last line (s)")
        for name in names:
            r = [open_end(name, binary[name], hundred) for _ in range(max(1, a.runs - 1))]
            print(f"  {name:6} {peers.spread(r)}")
    if a.base and "plain" not in a.skip:
        print("plain typing burst, 20,000 characters into an empty text file (shown, settled s)")
        os.makedirs(bench_typing.DIR, exist_ok=True)
        for label, binary in (("base", a.base), ("vexil", a.vexil)):
            r = [bench_typing.burst("vexil", binary, 20000) for _ in range(a.runs)]
            print(f"  {label:6} {med([x['shown'] for x in r]):8.3f} s "
                  f"{med([x['settled'] for x in r]):8.3f} s {med([x['out'] for x in r]):8.0f} B "
                  f"ok={all(x['ok'] for x in r)}")


if __name__ == "__main__":
    main()
