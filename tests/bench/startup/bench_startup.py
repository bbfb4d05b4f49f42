"""Time from process start to the first frame, and peak memory: the host on a minimal script set against a
bare GLFW window plus a SpiderMonkey context (BareStart.cpp). The two run alternately, each pair in turns
of order, so that both see the machine at the same moments; the ratios are host / bare.
Usage: bench_startup.py HOST BARE [RUNS]"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from xsession import XSession  # noqa: E402

MAIN = """cc.director.getScheduler().scheduleUpdate({update: function () {
  cc.log("first frame"); cc.director.end(); }}, 0, false);"""


def run_to_line(cmd, cwd, env, line=b"first frame"):
    """Seconds until the line is printed, and the process's peak resident memory in KiB."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    elapsed = float("nan")
    for out in proc.stdout:
        if line in out:
            elapsed = time.perf_counter() - start
            break
    proc.stdout.read()
    _, _, usage = os.wait4(proc.pid, 0)
    proc.returncode = 0
    return elapsed, usage.ru_maxrss


def main():
    host, bare = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    with tempfile.TemporaryDirectory() as game, tempfile.TemporaryDirectory() as data, XSession() as x:
        os.makedirs(os.path.join(game, "script"))
        for name in ("script/jsb_prepare.js", "script/jsb_boot.js"):
            open(os.path.join(game, name), "w").close()
        with open(os.path.join(game, "main.js"), "w") as f:
            f.write(MAIN)
        env = x.env()
        env["XDG_DATA_HOME"] = data
        results = {"host": [], "bare": []}
        sides = [("host", [host]), ("bare", [bare])]
        for i in range(runs):
            for label, cmd in sides if i % 2 == 0 else reversed(sides):
                results[label].append(run_to_line(cmd, game, env))
        for label, name in (("host", "host"), ("bare", "bare window + context")):
            times = [t for t, _ in results[label]]
            rss = [r for _, r in results[label]]
            print(f"{name:24s} median {statistics.median(times) * 1000:7.1f} ms  "
                  f"min {min(times) * 1000:7.1f} ms  max {max(times) * 1000:7.1f} ms  "
                  f"max RSS median {statistics.median(rss) / 1024:6.1f} MiB  ({runs} runs)")

        def ratio(index):
            return (statistics.median(v[index] for v in results["host"]) /
                    statistics.median(v[index] for v in results["bare"]))

        print(f"host / bare: time to first frame {ratio(0):.3f}x, max RSS {ratio(1):.3f}x")


if __name__ == "__main__":
    main()
