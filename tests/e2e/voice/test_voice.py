"""End to end: the voice road of a script through the real program under Xvfb, on the simulated voice
service: login, recording, playback, upload, playback of the URL, download, then a clean exit."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "support"))
from xsession import XSession  # noqa: E402

HOST = os.environ.get("HOST_PROGRAM", "")
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture")


@unittest.skipUnless(HOST, "HOST_PROGRAM is not set")
class VoiceRoadTest(unittest.TestCase):
    def test_login_record_play_upload_download_and_exit(self):
        with tempfile.TemporaryDirectory() as data_home, XSession() as session:
            env = session.env()
            env["XDG_DATA_HOME"] = data_home
            done = subprocess.run([HOST, "winWidth=320,winHeight=240"], cwd=FIXTURE, env=env,
                                  capture_output=True, text=True, timeout=90)
            out = done.stdout + done.stderr
            self.assertEqual(done.returncode, 0, out)
            self.assertIn("E2E voice done", out)
            self.assertNotIn("E2E voice failed", out)
            steps = [line.split("E2E voice step ", 1)[1] for line in out.splitlines() if "E2E voice step " in line]
            self.assertEqual([s.split(" ")[0] for s in steps],
                             ["login", "recorded", "played", "uploaded", "played", "downloaded"], out)
            # About half a second of recording (the service starts and stops it when it reads the commands,
            # which a loaded machine may delay), in whole 20 ms frames.
            recorded_ms = int(steps[1].split(" ")[1])
            self.assertGreaterEqual(recorded_ms, 300)
            self.assertEqual(recorded_ms % 20, 0)
            texts = [line.split("E2E voice text ", 1)[1] for line in out.splitlines() if "E2E voice text " in line]
            events = [json.loads(t) for t in texts]
            self.assertEqual(events[0]["name"], "YVSDK_LOGIN_COMPLETED")
            stop = next(e for e in events if e["name"] == "YVSDK_STOP_RECORD")
            self.assertTrue(stop["path"].startswith(data_home + "/"), stop["path"])
            self.assertTrue(stop["path"].endswith("/imsdk/path/test.amr"), stop["path"])
            self.assertTrue(os.path.isfile(stop["path"]))
            saved = steps[5].split(" ", 1)[1]
            self.assertEqual(os.path.getsize(saved), os.path.getsize(stop["path"]))


if __name__ == "__main__":
    unittest.main()
