"""End to end: the real program under Xvfb with a fixture script set, checked from outside."""

import os
import queue
import re
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from xsession import XSession  # noqa: E402

HOST = os.environ.get("HOST_PROGRAM", "")
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture")
TITLE = "沐禾棋牌PC版"


class HostProcess:
    """The host running in the fixture folder, its output lines collected on a thread."""

    def __init__(self, session, args, data_home):
        env = session.env()
        env["XDG_DATA_HOME"] = data_home
        self.proc = subprocess.Popen([HOST] + args, cwd=FIXTURE, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True)
        self.lines = []
        self._queue = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self._queue.put(line.rstrip("\n"))
        self._queue.put(None)

    def wait_for(self, pattern, timeout=20):
        deadline = time.monotonic() + timeout
        for line in self.lines:
            if re.search(pattern, line):
                return line
        while time.monotonic() < deadline:
            try:
                line = self._queue.get(timeout=0.1)
            except queue.Empty:
                continue
            if line is None:
                return None
            self.lines.append(line)
            if re.search(pattern, line):
                return line
        return None

    def finish(self, timeout=20):
        code = self.proc.wait(timeout=timeout)
        self.wait_for(r"\Z(?!x)", timeout=1)  # drain what is left
        return code

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self.proc.stdout.close()

    def output(self):
        return "\n".join(self.lines)


@unittest.skipUnless(HOST, "HOST_PROGRAM is not set")
class StartupTest(unittest.TestCase):
    def setUp(self):
        self.data_home = tempfile.TemporaryDirectory()
        self.addCleanup(self.data_home.cleanup)

    def test_window_order_events_and_clean_exit(self):
        with XSession() as session:
            host = HostProcess(session, ["winWidth=800,winHeight=600,layout=2"], self.data_home.name)
            try:
                window = session.find_window(TITLE)
                self.assertIsNotNone(window, "no window titled %s\n%s" % (TITLE, host.output()))
                self.assertIsNotNone(host.wait_for("E2E first frame"), host.output())

                name = session.run("xprop", "-id", window, "_NET_WM_NAME").stdout
                self.assertIn('"%s"' % TITLE, name)
                hints = session.run("xprop", "-id", window, "WM_NORMAL_HINTS").stdout
                self.assertIn("minimum size: 800 by 600", hints)
                self.assertIn("maximum size: 800 by 600", hints)
                info = session.run("xwininfo", "-id", window).stdout
                self.assertRegex(info, r"Width: 800\b")
                self.assertRegex(info, r"Height: 600\b")

                session.run("xdotool", "windowminimize", window)
                self.assertIsNotNone(host.wait_for("E2E event game_on_hide", timeout=10), host.output())
                time.sleep(0.3)
                session.run("xdotool", "windowactivate", window)
                self.assertIsNotNone(host.wait_for("E2E event game_on_show", timeout=10), host.output())
                code = host.finish()
            finally:
                host.stop()
        out = host.output()
        self.assertEqual(code, 0, out)
        self.assertIn("E2E order script/jsb_prepare.js | hooks | script/jsb_boot.js | main.js", out)
        self.assertNotIn("modules before prepare", out)
        self.assertIn('E2E args {"layout":"2","winHeight":"600","winWidth":"800"}', out)
        self.assertIn("E2E size 800x600", out)
        self.assertRegex(out, r"GL context: red 8 green 8 blue 8 alpha 8 depth 24 stencil 8")
        # No frame runs in the background: the count is the same at hide and at show.
        hidden = int(re.search(r"game_on_hide frames=(\d+)", out).group(1))
        shown = int(re.search(r"game_on_show frames=(\d+)", out).group(1))
        self.assertEqual(hidden, shown, out)
        self.assertLess(out.index("game_on_hide"), out.index("game_on_show"))
        self.assertIn("[DispatchMsgNode::startDispatch]", out)

    def test_default_window_size(self):
        with XSession() as session:
            host = HostProcess(session, [], self.data_home.name)
            try:
                window = session.find_window(TITLE)
                self.assertIsNotNone(window, host.output())
                self.assertIsNotNone(host.wait_for("E2E first frame"), host.output())
                info = session.run("xwininfo", "-id", window).stdout
                self.assertRegex(info, r"Width: 1280\b")
                self.assertRegex(info, r"Height: 720\b")
            finally:
                host.stop()

    def test_sizes_that_make_no_window_end_with_an_error(self):
        with XSession() as session:
            for args in (["winWidth=0,winHeight=600"], ["winWidth=abc,winHeight=600"],
                         ["winWidth=99999999999,winHeight=600"], ["winWidth=-5,winHeight=600"]):
                host = HostProcess(session, args, self.data_home.name)
                code = host.finish()
                host.stop()
                self.assertNotEqual(code, 0, args)
                self.assertIn("cannot open a window", host.output(), args)

    def test_no_display_is_a_clear_error(self):
        env = dict(os.environ, XDG_DATA_HOME=self.data_home.name)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        done = subprocess.run([HOST], cwd=FIXTURE, env=env, capture_output=True, text=True, timeout=20)
        self.assertNotEqual(done.returncode, 0)
        self.assertRegex(done.stdout + done.stderr, r"(?i)display")


if __name__ == "__main__":
    unittest.main()
