"""The 100 MB display file, and whole-process timing of msgshow beside cat.

  sidebyside.py make FILE
  sidebyside.py time FILE MSGSHOW [MSGSHOW_BEFORE]

Each command is spawned directly with its standard output and error on
/dev/null and timed from spawn to exit; the commands run in turn, one pair
(or triple) after another, so a drift of the machine's speed touches all
alike. RUNS (default 21) pairs are counted after one unmeasured round.
"""
import os
import random
import statistics
import sys
import time

SIZE = 100 * 1024 * 1024


def make(path):
    rng = random.Random(2027)
    # Bytes 32-255 but the backquote, pipe and tilde that start codes.
    alphabet = bytes(b for b in range(32, 256) if b not in (96, 124, 126))
    out = bytearray()
    while len(out) < SIZE:
        n = rng.randint(10, 79)
        out += bytes(rng.choices(alphabet, k=n))
        out += b"\n"
    with open(path, "wb") as f:
        f.write(out)


def run(argv, env):
    devnull = os.open(os.devnull, os.O_RDWR)
    try:
        start = time.perf_counter_ns()
        pid = os.posix_spawn(argv[0], argv, env,
                             file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 0),
                                           (os.POSIX_SPAWN_DUP2, devnull, 1),
                                           (os.POSIX_SPAWN_DUP2, devnull, 2)])
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter_ns() - start
    finally:
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed with {status}")
    return elapsed / 1e6


def timing(path, msgshows):
    env = dict(os.environ, SYSOPKIT_CONSOLE="headless", SYSOPKIT_KEYS="")
    cat = ["/bin/cat", path]
    commands = [("cat", cat)] + [(name, [m, path]) for name, m in
                                  zip(["msgshow", "msgshow before"], msgshows)]
    runs = int(os.environ.get("RUNS", "21"))
    times = {name: [] for name, _ in commands}
    for r in range(runs + 1):
        for name, argv in commands:
            t = run(argv, env)
            if r > 0:
                times[name].append(t)
    for name, _ in commands:
        print(f"{name:16} median {statistics.median(times[name]):8.1f} ms"
              f"  (min {min(times[name]):.1f}, max {max(times[name]):.1f})")
    for name, _ in commands[1:]:
        ratios = [a / b for a, b in zip(times[name], times["cat"])]
        print(f"{name} / cat: median of the pairs {statistics.median(ratios):.2f}")


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        timing(sys.argv[2], sys.argv[3:])
