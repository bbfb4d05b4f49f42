"""Checks the HTTP test server's own routes with the standard library's client, plain and TLS, so that a
fault of the server is not mistaken for one of the host's HTTP code."""

import http.client
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


class HttpServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.certs = tempfile.TemporaryDirectory()
        subprocess.run([sys.executable, os.path.join(HERE, "make_test_certs.py"), cls.certs.name], check=True)
        d = cls.certs.name
        cls.server = subprocess.Popen(
            [sys.executable, "-u", os.path.join(HERE, "http_server.py"), "plain",
             "tls:%s/server.pem:%s/server.key" % (d, d), "tls:%s/other.pem:%s/other.key" % (d, d)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        words = cls.server.stdout.readline().split()
        assert words[0] == "PORT", words
        cls.plain, cls.tls, cls.other = (int(w) for w in words[1:])

    @classmethod
    def tearDownClass(cls):
        cls.server.stdin.close()
        cls.server.wait(10)
        cls.server.stdout.close()
        cls.certs.cleanup()

    def command(self, line):
        self.server.stdin.write(line + "\n")
        self.server.stdin.flush()
        return self.server.stdout.readline().strip()

    def get(self, path, method="GET", body=None, headers=None, port=None, context=None):
        if context is None:
            connection = http.client.HTTPConnection("127.0.0.1", port or self.plain, timeout=10)
        else:
            connection = http.client.HTTPSConnection("127.0.0.1", port or self.tls, timeout=10, context=context)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response, response.read()
        finally:
            connection.close()

    def test_statuses_with_and_without_body(self):
        for code, query, body, reason in [(404, "?body=gone", b"gone", "Not Found"),
                                          (599, "?reason=Odd", b"", "Odd"),
                                          (201, "", b"", "Created")]:
            response, data = self.get("/status/%d%s" % (code, query))
            self.assertEqual((response.status, response.reason, data), (code, reason, body))

    def test_generated_bodies_and_ranges(self):
        _, data = self.get("/bytes?size=1000")
        self.assertEqual(data, bytes(i % 251 for i in range(1000)))
        response, data = self.get("/file?size=600", headers={"Range": "bytes=500-"})
        self.assertEqual((response.status, data), (206, bytes(i % 251 for i in range(500, 600))))
        response, _ = self.get("/bytes?size=10", headers={"Range": "bytes=10-"})
        self.assertEqual(response.status, 416)
        _, data = self.get("/chunked?pieces=2&size=7&trailers=1")
        self.assertEqual(data, bytes(range(14)))

    def test_echo_and_upload(self):
        _, data = self.get("/echo", "POST", b"body!", {"X-Test": "1"})
        self.assertTrue(data.startswith(b"POST /echo HTTP/1.1\r\n"))
        self.assertIn(b"X-Test: 1\r\n", data)
        self.assertTrue(data.endswith(b"\r\n\r\nbody!"))
        response, data = self.get("/upload", "POST", b"\x00raw\xff")
        self.assertEqual((data, response.getheader("X-Expect")), (b"\x00raw\xff", "none"))

    def test_redirect_headers(self):
        response, _ = self.get("/redirect/307?to=/echo&header=LOCATION")
        self.assertEqual((response.status, response.getheader("LOCATION")), (307, "/echo"))
        response, _ = self.get("/chain/2?code=301")
        self.assertEqual((response.status, response.getheader("Location")), (301, "/chain/1?code=301"))

    def test_tls_is_verified_against_the_test_ca(self):
        trusted = ssl.create_default_context(cafile=os.path.join(self.certs.name, "ca.pem"))
        _, data = self.get("/empty", context=trusted)
        self.assertEqual(data, b"")
        with self.assertRaises(ssl.SSLCertVerificationError):
            self.get("/empty", port=self.other, context=trusted)
        stranger = ssl.create_default_context(cafile=os.path.join(self.certs.name, "stranger-ca.pem"))
        with self.assertRaises(ssl.SSLCertVerificationError):
            self.get("/empty", context=stranger)

    def test_held_body_and_connection_count(self):
        held = socket.create_connection(("127.0.0.1", self.plain))
        held.sendall(b"GET /hold?key=k&size=4&send=1 HTTP/1.1\r\nHost: x\r\n\r\n")
        # Its first body byte shows that the held connection is counted; then the earlier tests'
        # connections, which the server may not have seen close yet, are waited out.
        received = b""
        while b"\r\n\r\n\x00" not in received:
            piece = held.recv(4096)
            self.assertTrue(piece)
            received += piece
        deadline = time.time() + 5
        while self.command("connections") != "OK 1" and time.time() < deadline:
            time.sleep(0.02)
        _, data = self.get("/connections")
        self.assertEqual(data, b"1")
        self.assertEqual(self.command("release k"), "OK")
        while not received.endswith(b"\x00\x01\x02\x03"):
            piece = held.recv(4096)
            self.assertTrue(piece)
            received += piece
        held.close()

    def test_truncated_and_dropped(self):
        with self.assertRaises(http.client.IncompleteRead):
            self.get("/truncated?length=100&send=10")
        with self.assertRaises(http.client.RemoteDisconnected):
            self.get("/drop")


if __name__ == "__main__":
    unittest.main()
