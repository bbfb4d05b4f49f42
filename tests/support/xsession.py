"""A private X display for tests and sample runs: Xvfb with a window manager (openbox), so windows can be
iconified and restored as on a desktop. Xvfb picks a free display number itself (-displayfd), so runs that
start at the same time never take the same one."""

import os
import select
import shutil
import subprocess
import time


def _read_display_number(fd, timeout):
    """The number Xvfb writes to fd once it accepts connections, or None when it ends or times out."""
    number = b""
    deadline = time.monotonic() + timeout
    while not number.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return None
        chunk = os.read(fd, 16)
        if not chunk:
            return None
        number += chunk
    return int(number)


class XSession:
    """Context manager: starts Xvfb and openbox, and stops both on exit."""

    def __init__(self, width=1920, height=1080):
        self.size = (width, height)
        self.display = None
        self._procs = []

    def __enter__(self):
        if shutil.which("Xvfb") is None:
            raise RuntimeError("Xvfb is not installed (scripts/install-deps installs it)")
        read_fd, write_fd = os.pipe()
        try:
            xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{self.size[0]}x{self.size[1]}x24",
                 "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = -1
            self._procs.append(xvfb)
            # A slow machine gets ten seconds.
            number = _read_display_number(read_fd, 10)
        finally:
            os.close(read_fd)
            if write_fd >= 0:
                os.close(write_fd)
        if number is None:
            self.__exit__(None, None, None)
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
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
