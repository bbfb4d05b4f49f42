"""HTTP and HTTPS test server on 127.0.0.1 for the host's HTTP transfers and file downloader.

Usage: http_server.py [LISTENER]...   with each LISTENER "plain" or "tls:<cert.pem>:<key.pem>"
(default: one plain listener). Every listener takes an ephemeral port; the first stdout line is
"PORT <port> [<port>...]", one port per listener in the order given. All listeners share one state
(held bodies, connection count, request log). Connections are kept alive (HTTP/1.1) unless a route
closes them; each connection runs on a thread of its own.

Stdin commands (one answer line each; end of stdin stops the server):
  release <key>      let the bodies held under <key> go on             -> OK
  connections        the number of open connections                    -> OK <n>
  quit               stop                                              -> OK

Bodies named "pattern" are generated as they are sent, never held whole: byte i of the body is i % 251
(for a range request, byte i of the whole body still is i % 251).

Routes (any method unless said; query values are URL-encoded; sizes in bytes):
  /status/<code>[?body=<text>][&reason=<text>]
                     that status and reason phrase (default: Python's, empty for unknown codes) with the
                     body given (Content-Length set) or none (Content-Length: 0; 1xx, 204, 304 have none)
  /redirect/<code>?to=<location>[&header=<name>][&nolocation=1][&body=<text>]
                     a redirect with that code; <location> as given (absolute or relative); <name>
                     spells the header (default "Location", e.g. "LOCATION"); nolocation leaves it out
  /chain/<n>[?code=<code>][&end=<path>]
                     n redirects in a row (/chain/<n-1> ... /chain/0), each with the body "hop <n>"; /chain/0
                     answers 200 "chain end", or redirects to <end> when given
  /loop[?code=<code>]
                     redirects to itself forever
  /echo              200, text/plain: the request line, each header line as received, an empty line, then
                     the request body
  /upload            200, application/octet-stream: the raw request body; header X-Expect carries the
                     request's Expect header (Python answers "Expect: 100-continue" with 100 Continue first)
  /continue[?body=<text>]
                     an explicit "100 Continue" interim response, then 200 with the body (default "continued")
  /chunked[?pieces=<n>][&size=<bytes per piece>][&trailers=1][&truncate=1]
                     chunked pattern body of n pieces (default 3 of 1000); trailers adds "X-Trailer: done" and
                     "X-Checksum: 251" after the last chunk; truncate closes before the last chunk
  /slow?size=<n>[&piece=<p>][&delay=<ms>][&wait=<ms>]
                     waits <wait> ms before answering, then sends n pattern bytes in pieces of p (default 1024)
                     with <delay> ms (default 50) between pieces
  /sleep?ms=<n>      waits n ms, then answers 200 "slept"
  /truncated?length=<n>[&send=<m>]
                     announces Content-Length n, sends m pattern bytes (default n/2), closes the connection
  /drop[?after=headers]
                     closes the connection without an answer, or after the headers of a 1000-byte body
  /headers?add=<Name: value>[&add=...][&body=<text>]
                     200 with those header lines exactly as given (duplicates and odd quotes included)
  /raw?data=<bytes>  writes the given bytes as the whole response and closes the connection
  /bytes?size=<n>[&nolength=1][&chunked=1][&status=<code>][&type=<media type>]
                     n pattern bytes; nolength sends no Content-Length and ends the body by closing; chunked
                     uses chunked coding; honours "Range: bytes=<a>-[<b>]" with 206 (and 416 past the end)
  /empty             200 with an empty body
  /file?size=<n>     n pattern bytes from a file, sent with sendfile (Range honoured as for /bytes)
  /hold?key=<k>[&size=<n>][&send=<m>]
                     Content-Length n (default 1000), sends m bytes (default 0), then waits until <k> is
                     released (stdin "release <k>" or /release?key=<k>) before the rest; never released, it
                     is a stall
  /release?key=<k>   releases <k>; 200 "released"
  /connections       200: the number of open connections other than this one
  /requests          200: the request lines served so far, one a line (these two routes not counted)
"""

import os
import socket
import ssl
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

HOST = "127.0.0.1"
PATTERN_PERIOD = 251
PATTERN_BLOCK = bytes(i % PATTERN_PERIOD for i in range(PATTERN_PERIOD * 1024))


class SharedState:
    def __init__(self):
        self.lock = threading.Lock()
        self.open_connections = 0
        self.events = {}
        self.requests = []
        self.files_dir = tempfile.mkdtemp(prefix="http-test-server-")
        self.files = {}

    def event(self, key):
        with self.lock:
            if key not in self.events:
                self.events[key] = threading.Event()
            return self.events[key]

    def release(self, key):
        self.event(key).set()

    def connection_opened(self):
        with self.lock:
            self.open_connections += 1

    def connection_closed(self):
        with self.lock:
            self.open_connections -= 1

    def connections(self):
        with self.lock:
            return self.open_connections

    def log_request(self, line):
        with self.lock:
            self.requests.append(line)

    def request_log(self):
        with self.lock:
            return list(self.requests)

    def pattern_file(self, size):
        with self.lock:
            path = self.files.get(size)
            if path is None:
                path = os.path.join(self.files_dir, "pattern-%d" % size)
                with open(path, "wb") as out:
                    for chunk in pattern_chunks(0, size):
                        out.write(chunk)
                self.files[size] = path
            return path

    def cleanup(self):
        for path in self.files.values():
            try:
                os.unlink(path)
            except OSError:
                pass
        try:
            os.rmdir(self.files_dir)
        except OSError:
            pass


STATE = SharedState()


def pattern_chunks(start, end):
    """The pattern bytes [start, end) in pieces of at most one block, generated as they are asked for."""
    position = start
    while position < end:
        offset = position % PATTERN_PERIOD
        take = min(end - position, len(PATTERN_BLOCK) - offset)
        yield PATTERN_BLOCK[offset:offset + take]
        position += take


def parse_range(header, size):
    """(first, last) inclusive for a "bytes=a-[b]" header, None when absent, "bad" when unsatisfiable."""
    if not header or not header.startswith("bytes="):
        return None
    spec = header[len("bytes="):].split(",")[0].strip()
    first_text, _, last_text = spec.partition("-")
    try:
        if first_text == "":
            length = int(last_text)
            first, last = max(0, size - length), size - 1
        else:
            first = int(first_text)
            last = int(last_text) if last_text else size - 1
    except ValueError:
        return None
    if first >= size or first > last:
        return "bad"
    return first, min(last, size - 1)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "HostTestServer/1.0"
    sys_version = ""

    def setup(self):
        if isinstance(self.request, ssl.SSLSocket):
            try:
                self.request.do_handshake()
            except (ssl.SSLError, OSError):
                self.handshake_failed = True
        super().setup()
        STATE.connection_opened()

    def finish(self):
        try:
            super().finish()
        finally:
            STATE.connection_closed()

    def handle(self):
        if getattr(self, "handshake_failed", False):
            return
        try:
            super().handle()
        except (ConnectionError, ssl.SSLError, OSError):
            pass

    def log_message(self, format, *args):
        pass

    # Every method goes through one dispatcher.
    def do_GET(self):
        self.dispatch()

    do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = do_OPTIONS = do_GET

    def read_request_body(self):
        length = self.headers.get("Content-Length")
        if length is not None:
            return self.rfile.read(int(length))
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            body = bytearray()
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip(), 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return bytes(body)
                body += self.rfile.read(size)
                self.rfile.readline()
        return b""

    def dispatch(self):
        parts = urlsplit(self.path)
        self.query = {k: v for k, v in parse_qs(parts.query, keep_blank_values=True).items()}
        self.body = self.read_request_body()
        segments = [s for s in parts.path.split("/") if s]
        route = segments[0] if segments else ""
        if route not in ("connections", "requests"):
            STATE.log_request(self.requestline)
        handler = getattr(self, "route_" + route, None)
        if handler is None:
            self.answer(404, b"no such route")
            return
        handler(segments[1:])

    def arg(self, name, default=None):
        values = self.query.get(name)
        return values[0] if values else default

    def int_arg(self, name, default):
        value = self.arg(name)
        return int(value) if value not in (None, "") else default

    def write(self, data):
        if self.command != "HEAD":
            self.wfile.write(data)

    def start(self, code, reason=None, headers=(), length=None):
        """Status line and headers; length None leaves Content-Length out."""
        if reason is None:
            reason = self.responses.get(code, ("",))[0]
        lines = ["HTTP/1.1 %d %s" % (code, reason)]
        lines.append("Date: " + self.date_time_string())
        for name, value in headers:
            lines.append("%s: %s" % (name, value))
        if length is not None:
            lines.append("Content-Length: %d" % length)
        self.wfile.write(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))

    def answer(self, code, body=b"", reason=None, headers=(), media="text/plain"):
        all_headers = list(headers)
        if media and body:
            all_headers.append(("Content-Type", media))
        self.start(code, reason, all_headers, len(body))
        self.write(body)

    def send_pattern(self, start, end, delay=0.0, piece=None):
        for chunk in pattern_chunks(start, end):
            if piece is None:
                self.write(chunk)
                continue
            for offset in range(0, len(chunk), piece):
                self.write(chunk[offset:offset + piece])
                if delay:
                    time.sleep(delay)

    def close_now(self):
        self.close_connection = True
        try:
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    # --- statuses and redirects ---

    def route_status(self, rest):
        code = int(rest[0]) if rest else 200
        body = self.arg("body")
        reason = self.arg("reason")
        if 100 <= code < 200 or code in (204, 304):
            self.start(code, reason)
            if code < 200:
                self.close_now()
            return
        self.answer(code, (body or "").encode(), reason)

    def route_redirect(self, rest):
        code = int(rest[0]) if rest else 302
        headers = []
        if not self.arg("nolocation"):
            headers.append((self.arg("header", "Location"), self.arg("to", "/echo")))
        self.answer(code, (self.arg("body") or "").encode(), headers=headers)

    def route_chain(self, rest):
        n = int(rest[0]) if rest else 0
        code = self.int_arg("code", 302)
        end = self.arg("end")
        suffix = "?" + urlsplit(self.path).query if urlsplit(self.path).query else ""
        if n > 0:
            self.answer(code, b"hop %d" % n, headers=[("Location", "/chain/%d%s" % (n - 1, suffix))])
        elif end:
            self.answer(code, b"hop 0", headers=[("Location", end)])
        else:
            self.answer(200, b"chain end")

    def route_loop(self, rest):
        code = self.int_arg("code", 302)
        self.answer(code, b"again", headers=[("Location", self.path)])

    # --- requests seen ---

    def route_echo(self, rest):
        text = self.requestline + "\r\n" + "".join("%s: %s\r\n" % (k, v) for k, v in self.headers.items())
        self.answer(200, text.encode("latin-1") + b"\r\n" + self.body)

    def route_upload(self, rest):
        self.answer(200, self.body, headers=[("X-Expect", self.headers.get("Expect", "none"))],
                    media="application/octet-stream")

    def route_continue(self, rest):
        self.wfile.write(b"HTTP/1.1 100 Continue\r\n\r\n")
        self.answer(200, self.arg("body", "continued").encode())

    # --- bodies ---

    def route_chunked(self, rest):
        pieces = self.int_arg("pieces", 3)
        size = self.int_arg("size", 1000)
        trailers = self.arg("trailers")
        headers = [("Transfer-Encoding", "chunked"), ("Content-Type", "application/octet-stream")]
        if trailers:
            headers.append(("Trailer", "X-Trailer, X-Checksum"))
        self.start(200, headers=headers)
        position = 0
        for _ in range(pieces):
            self.write(b"%x\r\n" % size)
            self.send_pattern(position, position + size)
            self.write(b"\r\n")
            position += size
        if self.arg("truncate"):
            self.close_now()
            return
        self.write(b"0\r\n")
        if trailers:
            self.write(b"X-Trailer: done\r\nX-Checksum: 251\r\n")
        self.write(b"\r\n")

    def route_slow(self, rest):
        time.sleep(self.int_arg("wait", 0) / 1000.0)
        size = self.int_arg("size", 4096)
        self.start(200, headers=[("Content-Type", "application/octet-stream")], length=size)
        self.send_pattern(0, size, self.int_arg("delay", 50) / 1000.0, self.int_arg("piece", 1024))

    def route_sleep(self, rest):
        time.sleep(self.int_arg("ms", 1000) / 1000.0)
        self.answer(200, b"slept")

    def route_truncated(self, rest):
        length = self.int_arg("length", 10000)
        self.start(200, headers=[("Content-Type", "application/octet-stream")], length=length)
        self.send_pattern(0, self.int_arg("send", length // 2))
        self.close_now()

    def route_drop(self, rest):
        if self.arg("after") == "headers":
            self.start(200, headers=[("Content-Type", "application/octet-stream")], length=1000)
        self.close_now()

    def route_headers(self, rest):
        body = self.arg("body", "headers").encode()
        lines = ["HTTP/1.1 200 OK"] + self.query.get("add", []) + ["Content-Length: %d" % len(body)]
        self.wfile.write(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))
        self.write(body)

    def route_raw(self, rest):
        self.wfile.write(self.arg("data", "").encode("latin-1"))
        self.close_now()

    def send_sized(self, size, sender):
        """A 200 of size bytes, or 206/416 for a range request; sender(first, end) writes the bytes."""
        wanted = parse_range(self.headers.get("Range"), size)
        if wanted == "bad":
            self.answer(416, b"", headers=[("Content-Range", "bytes */%d" % size)])
            return
        headers = [("Content-Type", self.arg("type", "application/octet-stream")), ("Accept-Ranges", "bytes")]
        if wanted is None:
            first, end, code = 0, size, self.int_arg("status", 200)
        else:
            first, end, code = wanted[0], wanted[1] + 1, 206
            headers.append(("Content-Range", "bytes %d-%d/%d" % (first, end - 1, size)))
        self.start(code, headers=headers, length=end - first)
        sender(first, end)

    def route_bytes(self, rest):
        size = self.int_arg("size", 1000)
        if self.arg("nolength"):
            self.start(self.int_arg("status", 200), headers=[("Content-Type", "application/octet-stream"),
                                                              ("Connection", "close")])
            self.send_pattern(0, size)
            self.close_now()
        elif self.arg("chunked"):
            self.start(self.int_arg("status", 200), headers=[("Transfer-Encoding", "chunked")])
            for chunk in pattern_chunks(0, size):
                self.write(b"%x\r\n" % len(chunk) + chunk + b"\r\n")
            self.write(b"0\r\n\r\n")
        else:
            self.send_sized(size, self.send_pattern)

    def route_empty(self, rest):
        self.answer(200, b"")

    def route_file(self, rest):
        size = self.int_arg("size", 1000)
        path = STATE.pattern_file(size)

        def sender(first, end):
            if self.command == "HEAD":
                return
            with open(path, "rb") as source:
                self.wfile.flush()
                self.connection.sendfile(source, first, end - first)

        self.send_sized(size, sender)

    def route_hold(self, rest):
        key = self.arg("key", "hold")
        size = self.int_arg("size", 1000)
        send = min(self.int_arg("send", 0), size)
        self.start(200, headers=[("Content-Type", "application/octet-stream")], length=size)
        self.send_pattern(0, send)
        self.wfile.flush()
        event = STATE.event(key)
        while not event.wait(0.1):
            if self.peer_gone():
                self.close_now()
                return
        self.send_pattern(send, size)

    def peer_gone(self):
        """True when the client closed its side (readable with nothing to read)."""
        try:
            self.connection.setblocking(False)
            try:
                data = self.connection.recv(1, socket.MSG_PEEK)
                return data == b""
            except (BlockingIOError, ssl.SSLWantReadError):
                return False
            finally:
                self.connection.setblocking(True)
        except OSError:
            return True

    def route_release(self, rest):
        STATE.release(self.arg("key", "hold"))
        self.answer(200, b"released")

    def route_connections(self, rest):
        self.answer(200, b"%d" % (STATE.connections() - 1))

    def route_requests(self, rest):
        self.answer(200, "".join(line + "\n" for line in STATE.request_log()).encode("latin-1"))


class Server(ThreadingHTTPServer):
    daemon_threads = True
    block_on_close = False
    # Many transfers connect at once; the default backlog of 5 drops their SYNs into second-long retries.
    request_queue_size = 256

    def __init__(self, context):
        self.context = context
        super().__init__((HOST, 0), Handler)

    def get_request(self):
        sock, address = self.socket.accept()
        # Headers and body go out in separate writes: without this, Nagle's algorithm holds the second one
        # back until the client's delayed acknowledgement.
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if self.context is not None:
            # The handshake runs on the connection's own thread (Handler.setup), so a client that never
            # completes it cannot stall the accepting thread.
            sock = self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, address

    def handle_error(self, request, client_address):
        pass


def make_server(spec):
    if spec == "plain":
        return Server(None)
    kind, cert, key = spec.split(":", 2)
    if kind != "tls":
        raise SystemExit("unknown listener " + spec)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return Server(context)


def answer(text):
    """One answer line; a driver that has gone away already is no error."""
    try:
        print(text, flush=True)
    except OSError:
        pass


def main():
    specs = sys.argv[1:] or ["plain"]
    servers = [make_server(spec) for spec in specs]
    for server in servers:
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()
    print("PORT " + " ".join(str(server.server_address[1]) for server in servers), flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "release" and len(words) == 2:
            STATE.release(words[1])
            answer("OK")
        elif words[0] == "connections":
            answer("OK %d" % STATE.connections())
        elif words[0] == "quit":
            answer("OK")
            break
        else:
            answer("ERR unknown command")
    STATE.cleanup()
    os._exit(0)


if __name__ == "__main__":
    main()
