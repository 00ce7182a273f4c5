#!/usr/bin/python3
"""Page down with long lines wrapped and line numbers shown, side by side with vim and nano.

  bench/view_compare.py --vexil build-release/vexil --file /tmp/bench/medium.txt [--pages 20]

vexil runs with a start-up file that sets $softwrap and $linenums, vim with "wrap number",
nano with -S -l. Each page down is sent only after the previous page is fully drawn (output
came and then stopped for 150 ms), so typeahead folds nothing. Per page it prints the bytes
written and the time from the key to the last output of the redraw (medians over the pages).
"""
import argparse, os, statistics, sys, tempfile, time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptydrive import Session

VEXILRC = "set $softwrap TRUE\nset $linenums TRUE\n"
EDITORS = {  # argv builder, page-down key, keys to quit
    "vexil": (lambda b, f: [b, f], b"\x16", b"\x18\x03"),
    "vim": (lambda b, f: ["vim", "-u", "NONE", "-N", "-n", "-c", "set wrap number", f], b"\x06",
            b":q!\r"),
    "nano": (lambda b, f: ["nano", "--ignorercfile", "-S", "-l", f], b"\x16", b"\x18"),
}


def redraw(s, quiet_s=0.15, timeout=10):
    """Pumps until output came and then none for quiet_s; the seconds to the last output."""
    start, sent = s.bytes, time.monotonic()
    last = sent
    end = sent + timeout
    while time.monotonic() < end:
        before = s.bytes
        got = s.pump(quiet_s)
        if s.bytes > before:
            last = time.monotonic()
        if not got and s.bytes > start:
            break
    return last - sent


def per_page(name, binary, path, pages, home):
    argv_of, key, quit_keys = EDITORS[name]
    with Session(argv_of(binary, path), env={"HOME": home}) as s:
        redraw(s, 0.3, 30)
        sizes, times = [], []
        for _ in range(pages):
            before = s.bytes
            times.append(redraw_after(s, key))
            sizes.append(s.bytes - before)
        s.send(quit_keys)
        s.close(10)
    return statistics.median(sizes), statistics.median(times)


def redraw_after(s, key):
    s.send(key)
    return redraw(s)


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--vexil", required=True)
    ap.add_argument("--file", required=True)
    ap.add_argument("--pages", type=int, default=20)
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as home:
        with open(os.path.join(home, ".vexilrc"), "w") as f:
            f.write(VEXILRC)
        res = {n: per_page(n, a.vexil, a.file, a.pages, home) for n in EDITORS}
    for n, (size, secs) in res.items():
        print(f"{n:6s} bytes per page down {size:7.0f}   time to drawn {secs * 1000:6.1f} ms")
    for peer in ("vim", "nano"):
        print(f"vexil/{peer}: bytes {res['vexil'][0] / res[peer][0]:.2f}, "
              f"time {res['vexil'][1] / res[peer][1]:.2f}")


if __name__ == "__main__":
    main()
