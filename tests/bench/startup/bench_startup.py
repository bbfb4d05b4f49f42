"""Time from process start to the first frame: the host on a minimal script set against a bare GLFW window
plus a SpiderMonkey context. Usage: bench_startup.py HOST BARE [RUNS]"""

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


def time_to_line(cmd, cwd, env, line=b"first frame"):
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    for out in proc.stdout:
        if line in out:
            elapsed = time.perf_counter() - start
            break
    else:
        elapsed = float("nan")
    proc.wait()
    return elapsed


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
        for label, cmd in (("host", [host]), ("bare window + context", [bare])):
            times = [time_to_line(cmd, game, env) for _ in range(runs)]
            print(f"{label:24s} median {statistics.median(times) * 1000:7.1f} ms  "
                  f"min {min(times) * 1000:7.1f} ms  max {max(times) * 1000:7.1f} ms  ({runs} runs)")


if __name__ == "__main__":
    main()
