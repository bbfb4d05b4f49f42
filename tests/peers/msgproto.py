"""Reference implementation of the game-server message protocol, for test peers.

Messages carry a little-endian 8-byte header (longer with the long-header flag): length u16, id u16,
key u8, flags u8, reserved u8, header length u8. The payload goes through zlib compression, byte
substitution and a rolling XOR, in that order, and comes back in reverse. Long messages travel as
fragments of 6000-byte pieces with a 28-byte trailer. This module is written from the protocol's rules on
its own (the XOR walks its key step by step) and shares only the substitution tables with the C++ host,
read from Classes/Common/protocol/MsgCodecTables.inc, so that a peer built on it checks the host independently.
"""

import os
import random
import re
import struct
import uuid
import zlib

HEADER_SIZE = 8
MAX_RECEIVED_MESSAGE = 8192
SCRATCH_SIZE = 8192
PIECE_SIZE = 6000
TRAILER_SIZE = 28
MIN_FRAGMENT_LENGTH = HEADER_SIZE + TRAILER_SIZE
PING_ID = 0xFFFF
PING_SIZE = 16

FLAG_FRAGMENT = 0x01
FLAG_XOR = 0x02
FLAG_SUBSTITUTION = 0x04
FLAG_COMPRESSION = 0x08
FLAG_ENCODED = 0x40
FLAG_LONG_HEADER = 0x80

TABLES_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Classes", "Common",
                           "protocol", "MsgCodecTables.inc")


class ProtocolError(ValueError):
    """A message that the protocol's rules refuse."""


def load_tables(path=TABLES_PATH):
    """Returns (encode, decode) as 256-byte bytes objects, checked against the rule the pair must keep."""
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"//[^\n]*", "", f.read())
    groups = re.findall(r"\{([^{}]*)\}", text)
    if len(groups) != 2:
        raise ProtocolError("%s: expected two tables, found %d" % (path, len(groups)))
    tables = []
    for group in groups:
        values = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{2})", group)]
        if len(values) != 256:
            raise ProtocolError("%s: a table has %d bytes, not 256" % (path, len(values)))
        tables.append(bytes(values))
    encode_table, decode_table = tables
    if sorted(encode_table) != list(range(256)):
        raise ProtocolError("%s: the encode table is not a permutation" % path)
    if any((~decode_table[encode_table[b]]) & 0xFF != b for b in range(256)):
        raise ProtocolError("%s: NOT decode[encode[b]] == b does not hold" % path)
    return encode_table, decode_table


ENCODE_TABLE, DECODE_TABLE = load_tables()
RESTORE_TABLE = bytes((~DECODE_TABLE[b]) & 0xFF for b in range(256))


def header_fields(message):
    """(length, id, key, flags, reserved, header_length) of a message's first 8 bytes."""
    return struct.unpack_from("<HHBBBB", message, 0)


def is_reassembled_id(message_id):
    return message_id == PING_ID or (message_id >> 12) == 2


def _xor_forward(payload, start_key):
    key = start_key
    for i in range(len(payload)):
        payload[i] ^= key
        key ^= i % 256
    return key


def _xor_backward(payload, final_key):
    key = final_key
    for i in range(len(payload) - 1, -1, -1):
        key ^= i % 256
        payload[i] ^= key


def scramble(payload, flags, start_key):
    """Substitution then XOR over a bytearray in place; returns the final key."""
    if flags & FLAG_SUBSTITUTION:
        payload[:] = payload.translate(ENCODE_TABLE)
    if flags & FLAG_XOR:
        return _xor_forward(payload, start_key)
    return start_key


def unscramble(payload, flags, final_key):
    if flags & FLAG_XOR:
        _xor_backward(payload, final_key)
    if flags & FLAG_SUBSTITUTION:
        payload[:] = payload.translate(RESTORE_TABLE)


def _encode_payload(header, payload, flags, start_key, keep_compressed):
    """Compresses (when keep_compressed(len, packed len) allows), substitutes and XORs a payload; writes the
    final key into header byte 4. Returns the encoded payload and the flags that apply to it."""
    if payload:
        if flags & FLAG_COMPRESSION:
            packed = zlib.compress(bytes(payload))
            if keep_compressed(len(payload), len(packed)):
                payload = bytearray(packed)
            else:
                flags &= ~FLAG_COMPRESSION
        if start_key is None:
            start_key = random.randrange(256)
        final_key = scramble(payload, flags, start_key)
        if flags & FLAG_XOR:
            header[4] = final_key
    return payload, flags


def encode(message, start_key=None):
    """The socket codec: returns the encoded message. Raises ProtocolError for a length field below 8 or,
    with the long-header flag, a header length below 8 or above the length field."""
    m = bytearray(message)
    length, _, _, flags, _, byte7 = header_fields(m)
    h = byte7 if flags & FLAG_LONG_HEADER else HEADER_SIZE
    if length < HEADER_SIZE or h < HEADER_SIZE or h > length or length > len(m):
        raise ProtocolError("cannot encode: length %d, header length %d" % (length, h))
    if flags & FLAG_ENCODED:
        return bytes(m[:length])
    m[7] = h
    # The socket codec keeps compression only when it strictly shrinks the payload within its scratch.
    payload, flags = _encode_payload(m, m[h:length], flags, start_key,
                                     lambda n, packed: packed < n and packed <= SCRATCH_SIZE)
    m[5] = flags | FLAG_ENCODED
    out = m[:h] + payload
    struct.pack_into("<H", out, 0, len(out))
    return bytes(out)


def decode(message, storage=MAX_RECEIVED_MESSAGE):
    """The socket codec's decoder: returns the decoded message (as many bytes as its length field says).
    Raises ProtocolError where the host's Decode reports failure."""
    m = bytearray(message)
    length, _, key, flags, _, h = header_fields(m)
    if not flags & FLAG_ENCODED:
        return bytes(m[:length])
    if h < HEADER_SIZE or length < h or length > min(storage, len(m)):
        raise ProtocolError("cannot decode: length %d, header length %d" % (length, h))
    payload = m[h:length]
    if payload:
        unscramble(payload, flags, key)
        if flags & FLAG_COMPRESSION:
            room = min(SCRATCH_SIZE, storage - h)
            payload = bytearray(_uncompress(bytes(payload), room))
    m[5] = flags & ~FLAG_ENCODED
    out = m[:h] + payload
    struct.pack_into("<H", out, 0, len(out))
    return bytes(out)


def _uncompress(data, room):
    """zlib's uncompress with an output bound: a stream that is damaged, incomplete or longer than room
    is refused."""
    d = zlib.decompressobj()
    try:
        out = d.decompress(data, room)
    except zlib.error as e:
        raise ProtocolError("corrupt compressed payload: %s" % e)
    if not d.eof:
        raise ProtocolError("compressed payload is incomplete or larger than %d bytes" % room)
    return out


def build_ping(tick, last_ping_ms):
    """The unencoded ping; encode() turns it into its wire form."""
    return struct.pack("<HHBBBBII", PING_SIZE, PING_ID, 0, 0, 0, HEADER_SIZE, tick & 0xFFFFFFFF,
                       last_ping_ms & 0xFFFFFFFF)


def ping_reply(decoded_ping):
    """A server's unencoded answer to a decoded ping: the same id and the tick echoed in bytes 8..11."""
    tick = decoded_ping[8:12]
    if len(tick) != 4:
        raise ProtocolError("ping too short")
    return struct.pack("<HHBBBB", 16, PING_ID, 0, 0, 0, HEADER_SIZE) + tick + bytes(4)


class EncodedPacket:
    """A long message encoded as one unit, ready to be cut: data is header plus encoded payload, length
    the message's length before encoding, key the 16-byte packet key."""

    def __init__(self, data, length, key):
        self.data = data
        self.length = length
        self.key = key


def encode_packet(message, flags, start_key=None, packet_key=None):
    """The packet codec's writer: flags come from the caller; adds the fragment flag; compression is kept
    whenever its output fits the payload's own length."""
    m = bytearray(message)
    if len(m) < HEADER_SIZE:
        raise ProtocolError("packet shorter than its header")
    if flags & FLAG_ENCODED:
        raise ProtocolError("packet already encoded")
    flags |= FLAG_FRAGMENT
    h = m[7] if flags & FLAG_LONG_HEADER else HEADER_SIZE
    if h < HEADER_SIZE or h > len(m):
        raise ProtocolError("bad header length %d" % h)
    m[7] = h
    # The packet codec keeps compression whenever it fits the payload's own length.
    payload, flags = _encode_payload(m, m[h:], flags, start_key, lambda n, packed: packed <= n)
    m[5] = flags | FLAG_ENCODED
    key = packet_key if packet_key is not None else uuid.uuid4().bytes
    return EncodedPacket(bytes(m[:h] + payload), len(m), key)


def cut_fragments(packet):
    """The fragments of an encoded packet, in index order."""
    data = packet.data
    h = data[7]
    if len(data) <= h:
        raise ProtocolError("nothing to cut")
    fragments = []
    for index, offset in enumerate(range(h, len(data), PIECE_SIZE)):
        piece = data[offset:offset + PIECE_SIZE]
        trailer = packet.key + struct.pack("<III", len(data), packet.length, index)
        fragment = bytearray(data[:h]) + piece + trailer
        struct.pack_into("<H", fragment, 0, len(fragment))
        fragments.append(bytes(fragment))
    return fragments


def fragment_message(message, flags, start_key=None, packet_key=None):
    return cut_fragments(encode_packet(message, flags, start_key, packet_key))


class _Packet:
    def __init__(self, first, h, total, assembled):
        self.first = first          # (header length, id, flags, total)
        self.header = bytes(0)
        self.buffer = bytearray(assembled)
        self.count = (total - h + PIECE_SIZE - 1) // PIECE_SIZE
        self.received = set()


class Reassembler:
    """Puts fragments together under the same rules as the host: every index counts once, each piece has
    its exact length, all fragments agree with the first, and a message is whole only when its bytes (or
    the decompressed bytes) fill the assembled size exactly. add() returns the delivered message (decoded,
    length field 0, fragment flag cleared) or None."""

    def __init__(self):
        self.packets = {}

    def add(self, fragment):
        if len(fragment) < HEADER_SIZE:
            return None
        length, message_id, _, flags, _, h = header_fields(fragment)
        if length < MIN_FRAGMENT_LENGTH or length > len(fragment):
            return None
        key = bytes(fragment[length - TRAILER_SIZE:length - 12])
        if not flags & FLAG_FRAGMENT or h < HEADER_SIZE or length < h + TRAILER_SIZE:
            self.packets.pop(key, None)
            return None
        total, assembled, index = struct.unpack_from("<III", fragment, length - 12)
        piece = fragment[h:length - TRAILER_SIZE]
        packet = self.packets.get(key)
        if packet is None:
            if total <= h or total > assembled:
                return None
            packet = _Packet((h, message_id, flags, total), h, total, assembled)
            packet.buffer[:h] = fragment[:h]
            self.packets[key] = packet
        elif packet.first != (h, message_id, flags, total) or len(packet.buffer) != assembled:
            del self.packets[key]
            return None
        expected = min(PIECE_SIZE, total - h - index * PIECE_SIZE)
        if index >= packet.count or len(piece) != expected:
            del self.packets[key]
            return None
        if index in packet.received:
            return None
        offset = h + index * PIECE_SIZE
        packet.buffer[offset:offset + len(piece)] = piece
        packet.received.add(index)
        if len(packet.received) < packet.count:
            return None
        del self.packets[key]
        return _decode_assembled(packet.buffer, total)


def _decode_assembled(buffer, total):
    assembled = len(buffer)
    _, _, key, flags, _, h = header_fields(buffer)
    if not flags & FLAG_ENCODED:
        if total != assembled:
            return None
        out = bytearray(buffer)
    else:
        payload = buffer[h:total]
        unscramble(payload, flags, key)
        if flags & FLAG_COMPRESSION:
            try:
                payload = _uncompress(bytes(payload), assembled - h)
            except ProtocolError:
                return None
            if len(payload) != assembled - h:
                return None
        elif total != assembled:
            return None
        out = bytearray(buffer[:h]) + payload
        out[5] = flags & ~FLAG_ENCODED
        struct.pack_into("<H", out, 0, 0)
    out[5] &= ~FLAG_FRAGMENT
    return bytes(out)
