#!/usr/bin/env python3
"""Reference implementation of the native ciphers, for the tests: written on its own from the same rules
as the C++ code, standard library only, so that the two agreeing means something.

Covers the device-code derivation, the block cipher (with the tables read from BlockCipherTables.h, the
one place they are written down), the lenient base64 decoder, RC4, the string token cipher and the
role-data cipher. Run as a command, every argument and every result is hexadecimal text, so the callers
need no quoting:

    ciphers_reference.py digest md5|sha1 <hex data>
    ciphers_reference.py device-code <hex block of 32 bytes>
    ciphers_reference.py block encrypt|decrypt <hex key> <hex data>
    ciphers_reference.py token-encode <hex text> <hex key> <expiry> <now>
    ciphers_reference.py token-decode <hex token> <hex key> <now>
    ciphers_reference.py role-pad <seed>
    ciphers_reference.py role-encode <hex text> <hex key> <hex pad>
    ciphers_reference.py role-decode <hex encoded text> <hex key>
"""

import hashlib
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES_HEADER = os.path.join(HERE, "..", "..", "Classes", "Common", "crypto",
                             "BlockCipherTables.h")

ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


# --- digests and the device code -------------------------------------------------------------------

def md5_hex(data: bytes) -> str:
    return hashlib.md5(data).hexdigest()


def device_code(block: bytes) -> bytes:
    """The 42-byte buffer: 40 upper-case hex characters of SHA-1(MD5(block) overlaid with block) + 2 zeros."""
    assert len(block) == 32
    mixed = bytearray(42)
    mixed[0:16] = hashlib.md5(block).digest()
    for i in range(32):
        mixed[10 + i] ^= block[i]
    return hashlib.sha1(bytes(mixed)).hexdigest().upper().encode() + b"\0\0"


# --- block cipher ----------------------------------------------------------------------------------

def load_tables(path=TABLES_HEADER):
    text = open(path, encoding="utf-8").read()
    tables = {}
    for name, body in re.findall(r"(k\w+)\[\d+\]\s*=\s*\{([^}]*)\}", text):
        tables[name] = [int(v) for v in re.findall(r"\d+", body)]
    return tables


class BlockCipher:
    def __init__(self, tables=None):
        t = tables or load_tables()
        self.key_choice = t["kKeyChoice"]
        self.rotations = t["kRotationCounts"]
        self.round_key_choice = t["kRoundKeyChoice"]
        self.initial = t["kInitialPermutation"]
        self.expansion = t["kExpansion"]
        self.boxes = t["kSubstitutionBoxes"]
        self.round_permutation = t["kRoundPermutation"]
        self.final = t["kFinalPermutation"]

    @staticmethod
    def bits_of(data: bytes):
        # bit i is bit (i mod 8) of byte (i div 8), least significant first
        return [(data[i // 8] >> (i % 8)) & 1 for i in range(8 * len(data))]

    @staticmethod
    def bytes_of(bits):
        out = bytearray(len(bits) // 8)
        for i, b in enumerate(bits):
            out[i // 8] |= b << (i % 8)
        return bytes(out)

    @staticmethod
    def choose(bits, table):
        return [bits[p - 1] for p in table]

    def round_keys(self, key: bytes):
        buffer = (key[:16] + bytes(16))[:16]
        joined = self.choose(self.bits_of(buffer[:8]), self.key_choice)
        c, d = joined[:28], joined[28:]
        keys = []
        for n in self.rotations:
            c = c[n:] + c[:n]
            d = d[n:] + d[:n]
            keys.append(self.choose(c + d, self.round_key_choice))
        return keys

    def f(self, half, key):
        x = [a ^ b for a, b in zip(self.choose(half, self.expansion), key)]
        out = []
        for box in range(8):
            s = x[6 * box:6 * box + 6]
            row = 2 * s[0] + s[5]
            column = 8 * s[1] + 4 * s[2] + 2 * s[3] + s[4]
            value = self.boxes[64 * box + 16 * row + column]
            out += [(value >> j) & 1 for j in range(4)]
        return self.choose(out, self.round_permutation)

    def block(self, data: bytes, keys, encrypt: bool) -> bytes:
        bits = self.choose(self.bits_of(data), self.initial)
        left, right = bits[:32], bits[32:]
        if encrypt:
            for k in keys:
                left, right = right, [a ^ b for a, b in zip(left, self.f(right, k))]
        else:
            for k in reversed(keys):
                left, right = [a ^ b for a, b in zip(right, self.f(left, k))], left
        return self.bytes_of(self.choose(left + right, self.final))

    def encrypt(self, data: bytes, key: bytes):
        if not data or not key or len(data) > 512:
            return None
        keys = self.round_keys(key)
        data = data + bytes(-len(data) % 8)
        return b"".join(self.block(data[i:i + 8], keys, True) for i in range(0, len(data), 8))

    def decrypt(self, data: bytes, key: bytes):
        if not data or not key or len(data) > 512 or len(data) % 8:
            return None
        keys = self.round_keys(key)
        return b"".join(self.block(data[i:i + 8], keys, False) for i in range(0, len(data), 8))


# --- base64 and RC4 --------------------------------------------------------------------------------

def base64_encode(data: bytes) -> str:
    out = []
    for i in range(0, len(data), 3):
        chunk = data[i:i + 3]
        n = int.from_bytes(chunk + bytes(3 - len(chunk)), "big")
        chars = [ALPHABET[(n >> s) & 63] for s in (18, 12, 6, 0)]
        out.append("".join(chars[:len(chunk) + 1]) + "=" * (3 - len(chunk)))
    return "".join(out)


def lenient_base64_decode(text: str) -> bytes:
    """Every group of four characters gives three bytes; '=' and foreign characters count as 0."""
    assert len(text) % 4 == 0
    out = bytearray()
    for i in range(0, len(text), 4):
        n = 0
        for ch in text[i:i + 4]:
            n = n << 6 | (ALPHABET.index(ch) if ch in ALPHABET else 0)
        out += n.to_bytes(3, "big")
    return bytes(out)


def rc4(key: bytes, data: bytes) -> bytes:
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    i = j = 0
    out = bytearray()
    for byte in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) % 256])
    return bytes(out)


# --- string token cipher ---------------------------------------------------------------------------

def signed32(value: int) -> int:
    value &= 0xFFFFFFFF
    return value - (1 << 32) if value & 0x80000000 else value


def token_keys(key: bytes):
    digest = md5_hex(key).encode()
    return md5_hex(digest[:16]).encode(), md5_hex(digest[16:]).encode()


def token_encode(text: bytes, key: bytes, expiry: int, now: int) -> str:
    stream, check = token_keys(key)
    now = signed32(now)
    prefix = md5_hex(("0.0001 %d" % now).encode())[-10:].encode()
    field = 0 if expiry == 0 else signed32(now + expiry)
    plain = (b"%010d" % field) + md5_hex(text + check)[:16].encode() + text
    cipher = rc4(stream + md5_hex(stream + prefix).encode(), plain)
    body = base64_encode(cipher).split("=")[0]
    return (prefix.decode() + body).replace("/", "-").replace("+", ",")


def atoi(field: bytes) -> int:
    m = re.match(rb"[ \t\n\v\f\r]*([+-]?)(\d*)", field)
    value = int(m.group(2) or b"0")
    value = -value if m.group(1) == b"-" else value
    return max(-(1 << 31), min((1 << 31) - 1, value))


def token_decode(token: str, key: bytes, now: int) -> bytes:
    """The text of a token, or b"" when it is too short, expired or fails its check."""
    token = token.replace("-", "/").replace(",", "+")
    if len(token) < 10:
        return b""
    stream, check = token_keys(key)
    now = signed32(now)
    rc4_key = stream + md5_hex(stream + token[:10].encode()).encode()
    body = token[10:]
    decoded = lenient_base64_decode(body + "=" * (-len(body) % 4))
    exact = decoded[:len(body) * 6 // 8]
    # The exact bytes first; then the older reading (up to the last non-zero byte), which some stored
    # tokens may need.
    for candidate in (exact, decoded.rstrip(b"\0")):
        plain = rc4(rc4_key, candidate)
        if len(plain) < 26:
            continue
        expiry = atoi(plain[:10])
        if expiry != 0 and signed32(expiry - now) <= 0:
            continue
        payload = plain[26:]
        if plain[10:26] == md5_hex(payload + check)[:16].encode():
            return payload
    return b""


# --- role-data cipher ------------------------------------------------------------------------------

def role_pad(seed: int) -> bytes:
    """srand(seed) and 16 rand() calls of the 32-bit Windows C run time, low byte of each."""
    state = seed & 0xFFFFFFFF
    out = bytearray()
    for _ in range(16):
        state = (state * 214013 + 2531011) & 0xFFFFFFFF
        out.append((state >> 16) & 0x7FFF & 0xFF)
    return bytes(out)


def role_encode(text: bytes, key: bytes, pad: bytes, cipher=None) -> str:
    cipher = cipher or BlockCipher()
    if not text:
        return ""
    out = base64_encode(cipher.encrypt(pad, key))
    out += base64_encode(cipher.encrypt(len(text).to_bytes(8, "little"), key))
    masked = bytes(b ^ pad[i % 15] for i, b in enumerate(text))
    for i in range(0, len(masked), 504):
        out += base64_encode(cipher.encrypt(masked[i:i + 504], key))
    return out


def role_decode(text: str, key: bytes, cipher=None) -> bytes:
    cipher = cipher or BlockCipher()
    if len(text) < 40:
        return b""
    pad = cipher.decrypt(lenient_base64_decode(text[:24])[:16], key)
    length = int.from_bytes(cipher.decrypt(lenient_base64_decode(text[24:36])[:8], key), "little")
    pieces = text[36:]
    if not 1 <= length <= (1 << 31) - 1 or length > len(pieces) // 4 * 3:
        return b""
    out = bytearray()
    while pieces and len(out) < length:
        part, pieces = pieces[:672], pieces[672:]
        if len(part) % 4:
            return b""
        decoded = lenient_base64_decode(part)
        plain = cipher.decrypt(decoded[:len(decoded) // 4 * 4], key)
        if plain is None:
            return b""
        out += plain + bytes(len(decoded) - len(plain))
    out = bytes(b ^ pad[i % 15] for i, b in enumerate(out[:length]))
    return out.split(b"\0")[0]


# --- command line ----------------------------------------------------------------------------------

def main(argv):
    command, args = argv[1], argv[2:]
    unhex = bytes.fromhex
    if command == "digest":
        result = (hashlib.md5 if args[0] == "md5" else hashlib.sha1)(unhex(args[1])).digest()
    elif command == "device-code":
        result = device_code(unhex(args[0]))
    elif command == "block":
        cipher = BlockCipher()
        result = (cipher.encrypt if args[0] == "encrypt" else cipher.decrypt)(unhex(args[2]), unhex(args[1]))
        result = result if result is not None else b""
    elif command == "token-encode":
        result = token_encode(unhex(args[0]), unhex(args[1]), int(args[2]), int(args[3])).encode()
    elif command == "token-decode":
        result = token_decode(unhex(args[0]).decode("latin-1"), unhex(args[1]), int(args[2]))
    elif command == "role-pad":
        result = role_pad(int(args[0]))
    elif command == "role-encode":
        result = role_encode(unhex(args[0]), unhex(args[1]), unhex(args[2])).encode()
    elif command == "role-decode":
        result = role_decode(unhex(args[0]).decode("latin-1"), unhex(args[1]))
    else:
        print("unknown command: " + command, file=sys.stderr)
        return 2
    print(result.hex())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
