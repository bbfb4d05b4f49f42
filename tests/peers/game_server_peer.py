"""A game server on 127.0.0.1 for the client socket's tests, driven line by line through its stdin.

It listens on an ephemeral port and prints "PORT <n>" first. Every connection it accepts gets a number
(1, 2, ...); a reader thread splits what the client sends by the length fields, decodes each message with
the reference codec (msgproto) and records it, and answers pings unless told not to. Each command line
gets one answer line, "OK ..." or "ERR <reason>", written when the command has taken effect.

Commands (numbers are decimal unless said otherwise):
  accept [seconds]              wait for the next connection        -> OK <client>
  send <client> <item>... [hold=<n>]
                                send the items' bytes in one write; with hold, the last n bytes wait
                                for "release"
  release <client>              send what "hold" kept back
  oob <client> <hex>            send bytes as urgent (out-of-band) data
  fin <client>                  end the stream (FIN) and stop answering
  reset <client>                abort the connection (RST)
  stopread <client> / resumeread <client>
                                stop and resume reading (lets the client's sends back up)
  pings on|off                  answer pings (default on), for every connection
  wait <client> <count> [seconds]
                                wait until that many messages were recorded  -> OK <recorded>
  received <client> [digest]    the recorded messages in order: OK <n> <id>:<flags>:<payload hex> ...
                                (ids and flags in hex; with digest, <length>:<crc32 hex> for the payload)
  refuse-port                   a port on which connecting is refused       -> OK <port>
  hang-port                     a port on which a connection attempt hangs  -> OK <port>
  quit

Items: raw:<hex> (bytes as given); msg:<id>:<flags>[:<payload>[:<key>]] (a message built and encoded
with the reference codec; id and flags hex, key decimal); frag:<id>:<flags>:<payload>[:<order>] (a long
message cut into fragments, sent in the given order of indices, e.g. 2,0,1; default index order). A
payload is hex, or *<n>: n pattern bytes, byte i being i % 251.
"""

import os
import socket
import struct
import sys
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import msgproto  # noqa: E402

HOST = "127.0.0.1"
# Messages from the client are bounded by their 16-bit length field only.
CLIENT_MESSAGE_STORAGE = 0x10000


def pattern(n):
    return bytes(i % 251 for i in range(n))


def parse_payload(text):
    if text.startswith("*"):
        return pattern(int(text[1:]))
    return bytes.fromhex(text)


def build_message(message_id, flags, payload):
    header = struct.pack("<HHBBBB", msgproto.HEADER_SIZE + len(payload), message_id, 0, flags, 0,
                         msgproto.HEADER_SIZE)
    return header + payload


def item_bytes(item):
    kind, _, rest = item.partition(":")
    fields = rest.split(":")
    if kind == "raw":
        return bytes.fromhex(rest)
    if kind == "msg":
        payload = parse_payload(fields[2]) if len(fields) > 2 and fields[2] else b""
        key = int(fields[3]) if len(fields) > 3 else None
        return msgproto.encode(build_message(int(fields[0], 16), int(fields[1], 16), payload), key)
    if kind == "frag":
        flags = int(fields[1], 16)
        message = build_message(int(fields[0], 16) & 0xFFFF, 0, parse_payload(fields[2]))
        pieces = msgproto.fragment_message(message, flags)
        order = [int(i) for i in fields[3].split(",")] if len(fields) > 3 else range(len(pieces))
        return b"".join(pieces[i] for i in order)
    raise ValueError("unknown item %r" % item)


class Connection:
    def __init__(self, number, sock, peer):
        self.number = number
        self.sock = sock
        self.peer = peer
        self.messages = []      # decoded (or, when undecodable, raw) messages in arrival order
        self.held = b""
        self.reading = threading.Event()
        self.reading.set()
        self.send_lock = threading.Lock()
        self.ended = False
        self.reader = threading.Thread(target=self._read_loop, daemon=True)
        self.reader.start()

    def send(self, data):
        with self.send_lock:
            self.sock.sendall(data)

    def _read_loop(self):
        pending = b""
        while True:
            self.reading.wait()
            try:
                chunk = self.sock.recv(65536)
            except OSError:
                return
            if not chunk:
                return
            pending += chunk
            while len(pending) >= msgproto.HEADER_SIZE:
                length = struct.unpack_from("<H", pending, 0)[0]
                if length < msgproto.HEADER_SIZE or length > len(pending):
                    if length < msgproto.HEADER_SIZE:
                        self.peer.record(self, pending)  # unframeable: record the rest as it came
                        pending = b""
                    break
                message, pending = pending[:length], pending[length:]
                self._handle(message)

    def _handle(self, message):
        try:
            decoded = msgproto.decode(message, CLIENT_MESSAGE_STORAGE)
        except msgproto.ProtocolError:
            decoded = message
        _, message_id, _, flags, _, _ = msgproto.header_fields(decoded)
        if message_id == msgproto.PING_ID and not flags & msgproto.FLAG_FRAGMENT and self.peer.answer_pings \
                and not self.ended:
            try:
                self.send(msgproto.encode(msgproto.ping_reply(decoded)))
            except (OSError, msgproto.ProtocolError):
                pass
        # Recorded after the reply went out, so a test that waits for the record finds the reply sent.
        self.peer.record(self, decoded)


class Peer:
    def __init__(self):
        self.lock = threading.Condition()
        self.connections = {}
        self.accepted = []
        self.answer_pings = True
        self.keep = []          # sockets behind refuse-port and hang-port
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind((HOST, 0))
        self.listener.listen(64)
        threading.Thread(target=self._accept_loop, daemon=True).start()

    def port(self):
        return self.listener.getsockname()[1]

    def _accept_loop(self):
        number = 0
        while True:
            try:
                sock, _ = self.listener.accept()
            except OSError:
                return
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            number += 1
            connection = Connection(number, sock, self)
            with self.lock:
                self.connections[number] = connection
                self.accepted.append(number)
                self.lock.notify_all()

    def record(self, connection, message):
        with self.lock:
            connection.messages.append(message)
            self.lock.notify_all()

    def connection(self, text):
        with self.lock:
            return self.connections[int(text)]

    # Commands: each returns the text after "OK".

    def cmd_accept(self, seconds="10"):
        with self.lock:
            if not self.lock.wait_for(lambda: self.accepted, float(seconds)):
                raise TimeoutError("no connection")
            return str(self.accepted.pop(0))

    def cmd_send(self, client, *items):
        connection = self.connection(client)
        hold = 0
        if items and items[-1].startswith("hold="):
            hold = int(items[-1][5:])
            items = items[:-1]
        data = b"".join(item_bytes(item) for item in items)
        if hold:
            data, connection.held = data[:-hold], data[-hold:]
        connection.send(data)
        return str(len(data))

    def cmd_release(self, client):
        connection = self.connection(client)
        data, connection.held = connection.held, b""
        connection.send(data)
        return str(len(data))

    def cmd_oob(self, client, hex_bytes):
        connection = self.connection(client)
        with connection.send_lock:
            connection.sock.send(bytes.fromhex(hex_bytes), socket.MSG_OOB)
        return ""

    def cmd_fin(self, client):
        connection = self.connection(client)
        connection.ended = True
        connection.sock.shutdown(socket.SHUT_WR)
        return ""

    def cmd_reset(self, client):
        connection = self.connection(client)
        connection.ended = True
        connection.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        # A descriptor closed while the reader thread waits in recv() stays open until that call
        # returns: wake the reader first, then close, which with a zero linger time sends the reset.
        connection.reading.set()
        connection.sock.shutdown(socket.SHUT_RD)
        connection.reader.join(5)
        connection.sock.close()
        return ""

    def cmd_stopread(self, client):
        self.connection(client).reading.clear()
        return ""

    def cmd_resumeread(self, client):
        self.connection(client).reading.set()
        return ""

    def cmd_pings(self, state):
        self.answer_pings = state == "on"
        return ""

    def cmd_wait(self, client, count, seconds="10"):
        connection = self.connection(client)
        with self.lock:
            self.lock.wait_for(lambda: len(connection.messages) >= int(count), float(seconds))
            return str(len(connection.messages))

    def cmd_received(self, client, form=""):
        connection = self.connection(client)
        with self.lock:
            messages = list(connection.messages)
        parts = [str(len(messages))]
        for m in messages:
            _, message_id, _, flags, _, h = msgproto.header_fields(m)
            payload = m[h:]
            body = "%d:%08x" % (len(payload), zlib.crc32(payload)) if form == "digest" else payload.hex()
            parts.append("%04x:%02x:%s" % (message_id, flags, body))
        return " ".join(parts)

    def cmd_refuse_port(self):
        # Bound but not listening: the system answers every connection attempt with a reset.
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.bind((HOST, 0))
        self.keep.append(sock)
        return str(sock.getsockname()[1])

    def cmd_hang_port(self):
        # A listener that never accepts, with its backlog filled by our own attempts: the system drops
        # further connection requests, so they neither succeed nor fail.
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.bind((HOST, 0))
        sock.listen(0)
        self.keep.append(sock)
        for _ in range(2):
            filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            filler.setblocking(False)
            filler.connect_ex(sock.getsockname())
            self.keep.append(filler)
        time.sleep(0.1)
        return str(sock.getsockname()[1])


def main():
    peer = Peer()
    out = sys.stdout
    out.write("PORT %d\n" % peer.port())
    out.flush()
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "quit":
            break
        handler = getattr(peer, "cmd_" + words[0].replace("-", "_"), None)
        try:
            if handler is None:
                raise ValueError("unknown command %r" % words[0])
            answer = "OK " + handler(*words[1:])
        except Exception as e:  # every failure is the test's to see, as one answer line
            answer = "ERR %s: %s" % (type(e).__name__, e)
        out.write(answer.rstrip() + "\n")
        out.flush()


if __name__ == "__main__":
    main()
