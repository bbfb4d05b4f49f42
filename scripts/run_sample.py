"""Runs the host in samples/ with a few command-line pairs; see scripts/run-sample."""

import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from xsession import XSession  # noqa: E402

TITLE = "沐禾棋牌PC版"


def main():
    program = os.path.abspath(sys.argv[1])
    args = sys.argv[2:] or ["winWidth=960,winHeight=540,seconds=3"]
    samples = os.path.join(ROOT, "samples")
    if os.environ.get("DISPLAY"):
        return subprocess.call([program] + args, cwd=samples)
    print("run-sample: no display; running under a private Xvfb", flush=True)
    with XSession() as session:
        host = subprocess.Popen([program] + args, cwd=samples, env=session.env())
        window = session.find_window(TITLE)
        if window:
            time.sleep(1.0)
            session.run("xdotool", "windowminimize", window)
            time.sleep(0.5)
            session.run("xdotool", "windowactivate", window)
        try:
            return host.wait(timeout=60)
        except subprocess.TimeoutExpired:
            host.kill()
            print("run-sample: the host did not end within 60 s", file=sys.stderr)
            return 1


if __name__ == "__main__":
    sys.exit(main())
