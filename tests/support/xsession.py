"""A private X display for tests and sample runs: Xvfb on a free display number with a window manager
(openbox), so windows can be iconified and restored as on a desktop."""

import os
import shutil
import subprocess
import time


def _free_display():
    for number in range(90, 200):
        if not os.path.exists(f"/tmp/.X{number}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return number
    raise RuntimeError("no free X display number between :90 and :199")


class XSession:
    """Context manager: starts Xvfb and openbox, and stops both on exit."""

    def __init__(self, width=1920, height=1080):
        self.size = (width, height)
        self.display = None
        self._procs = []

    def __enter__(self):
        if shutil.which("Xvfb") is None:
            raise RuntimeError("Xvfb is not installed (scripts/install-deps installs it)")
        number = _free_display()
        self.display = f":{number}"
        xvfb = subprocess.Popen(
            ["Xvfb", self.display, "-screen", "0", f"{self.size[0]}x{self.size[1]}x24", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._procs.append(xvfb)
        deadline = time.monotonic() + 10
        while not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            if xvfb.poll() is not None or time.monotonic() > deadline:
                self.__exit__(None, None, None)
                raise RuntimeError(f"Xvfb did not start on {self.display}")
            time.sleep(0.05)
        if shutil.which("openbox"):
            self._procs.append(subprocess.Popen(["openbox"], env=self.env(), stdout=subprocess.DEVNULL,
                                                stderr=subprocess.DEVNULL))
            time.sleep(0.5)
        return self

    def env(self, base=None):
        env = dict(os.environ if base is None else base)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def run(self, *args, timeout=10):
        return subprocess.run(list(args), env=self.env(), capture_output=True, text=True, timeout=timeout)

    def find_window(self, name, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.run("xdotool", "search", "--name", name)
            ids = found.stdout.split()
            if ids:
                return ids[0]
            time.sleep(0.1)
        return None

    def __exit__(self, *exc):
        for proc in reversed(self._procs):
            proc.terminate()
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
        self._procs.clear()
        return False
