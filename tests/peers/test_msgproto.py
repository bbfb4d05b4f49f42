"""Cross-check of the Python reference codec (msgproto) with the host's C++ codec.

Each direction is tried on the same vectors: the C++ side encodes and Python decodes, and the reverse;
with the same XOR start key both must produce the same bytes. The C++ side is driven through the
msgcodec_vector_tool named by MSGCODEC_VECTOR_TOOL; CTest sets it.
"""

import os
import random
import struct
import subprocess
import tempfile
import unittest
import zlib

import msgproto as mp

ALL = mp.FLAG_XOR | mp.FLAG_SUBSTITUTION | mp.FLAG_COMPRESSION


def text_like(n, seed):
    rng = random.Random(seed)
    words = [b'"player":', b'"seat":', b'"card":', b"true", b"null", b"{", b"}", b",", b"[", b"]"]
    out = bytearray()
    while len(out) < n:
        out += rng.choice(words)
        if rng.random() < 0.3:
            out += str(rng.randrange(1000)).encode()
    return bytes(out[:n])


def random_bytes(n, seed):
    return random.Random(seed).randbytes(n)


def message(payload, flags=0, message_id=0x2001, header_length=8, reserved=0x5A):
    extra = bytes(range(0xE8, 0xE8 + header_length - 8))
    length = (header_length + len(payload)) & 0xFFFF  # a long packet's length field is not used
    header = struct.pack("<HHBBBB", length, message_id, 0, flags, reserved, header_length)
    return header + extra + payload


# (name, message) pairs that both codecs must treat alike.
def socket_vectors():
    vectors = [("ping", mp.build_ping(0x12345678, 42))]
    for flags in (0, mp.FLAG_XOR, mp.FLAG_SUBSTITUTION, mp.FLAG_COMPRESSION, ALL, ALL | 0x30):
        for size in (0, 1, 255, 256, 257, 1000, 8184):
            for kind, payload in (("text", text_like(size, size)), ("random", random_bytes(size, size))):
                vectors.append(("flags %#x %s %d" % (flags, kind, size), message(payload, flags)))
    vectors.append(("long header", message(text_like(3000, 5), ALL | mp.FLAG_LONG_HEADER, header_length=12)))
    vectors.append(("random beyond scratch", message(random_bytes(9000, 9), ALL)))
    return vectors


class VectorTool:
    """One run of the C++ tool over a batch of request lines."""

    def __init__(self):
        self.path = os.environ.get("MSGCODEC_VECTOR_TOOL")

    def run(self, lines):
        result = subprocess.run([self.path], input="\n".join(lines) + "\n", capture_output=True, text=True,
                                timeout=120, check=True)
        answers = result.stdout.splitlines()
        assert len(answers) == len(lines), result.stderr
        return answers


@unittest.skipUnless(os.environ.get("MSGCODEC_VECTOR_TOOL"), "MSGCODEC_VECTOR_TOOL not set (CTest sets it)")
class CrossCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tool = VectorTool()
        cls.same_zlib = cls.tool.run(["version"])[0] == zlib.ZLIB_RUNTIME_VERSION

    def test_socket_codec_both_ways(self):
        vectors = socket_vectors()
        keys = [random.Random(i).randrange(256) for i in range(len(vectors))]
        answers = self.tool.run(["encode %d %s" % (k, m.hex()) for k, (_, m) in zip(keys, vectors)])
        cpp_encoded = []
        for (name, m), key, answer in zip(vectors, keys, answers):
            with self.subTest(name):
                status, _, hex_bytes = answer.partition(" ")
                self.assertEqual(status, "ok")
                encoded = bytes.fromhex(hex_bytes)
                cpp_encoded.append(encoded)
                py_encoded = mp.encode(m, key)
                if self.same_zlib or not encoded[5] & mp.FLAG_COMPRESSION:
                    self.assertEqual(encoded, py_encoded)
                storage = max(mp.MAX_RECEIVED_MESSAGE, len(m))
                self.assertEqual(mp.decode(encoded, storage), mp.decode(py_encoded, storage))
                self.assertEqual(mp.decode(encoded, storage)[8:], m[8:], "payload restored")
        # And back: what Python encoded, C++ decodes to what Python decodes.
        py_encoded = [mp.encode(m, k) for k, (_, m) in zip(keys, vectors)]
        storages = [max(mp.MAX_RECEIVED_MESSAGE, len(e)) for e in py_encoded]
        answers = self.tool.run(["decode %d %s" % (s, e.hex()) for s, e in zip(storages, py_encoded)])
        for (name, _), e, s, answer in zip(vectors, py_encoded, storages, answers):
            with self.subTest(name):
                self.assertEqual(answer, "ok " + mp.decode(e, s).hex())

    def test_damaged_messages_fail_on_both_sides(self):
        packed = bytearray(mp.encode(message(text_like(3000, 1), mp.FLAG_COMPRESSION)))
        packed[30] ^= 0xFF
        bad_header = bytearray(mp.encode(message(b"abcdefgh", mp.FLAG_XOR), 1))
        bad_header[7] = 7
        too_big = message(zlib.compress(bytes(9000)), mp.FLAG_ENCODED | mp.FLAG_COMPRESSION)
        vectors = [("corrupt zlib", bytes(packed)), ("header length 7", bytes(bad_header)),
                   ("decompresses past 8192", too_big)]
        answers = self.tool.run(["decode 8192 %s" % m.hex() for _, m in vectors])
        for (name, m), answer in zip(vectors, answers):
            with self.subTest(name):
                self.assertEqual(answer, "failed")
                with self.assertRaises(mp.ProtocolError):
                    mp.decode(m)

    def packet_vectors(self):
        return [
            ("plain", message(random_bytes(13000, 1)), 0),
            ("scrambled", message(random_bytes(40000, 2), message_id=0xFFFF),
             mp.FLAG_XOR | mp.FLAG_SUBSTITUTION),
            ("compressed", message(text_like(200000, 3)), ALL),
            ("compression dropped", message(random_bytes(20000, 4)), ALL),
            ("long header", message(text_like(9000, 5), header_length=20), ALL | mp.FLAG_LONG_HEADER),
        ]

    def test_fragments_cpp_to_python(self):
        vectors = self.packet_vectors()
        answers = self.tool.run(["pack %d %d %s" % (flags, 77, m.hex()) for _, m, flags in vectors])
        for (name, m, flags), answer in zip(vectors, answers):
            with self.subTest(name):
                words = answer.split()
                self.assertEqual(words[0], "ok")
                fragments = [bytes.fromhex(w) for w in words[1:]]
                random.Random(name).shuffle(fragments)
                delivered = self.reassemble_in_python(fragments)
                expected = mp.fragment_message(m, flags, 77, fragments[0][-28:-12])
                if self.same_zlib:
                    self.assertEqual(sorted(fragments), sorted(expected), "the same bytes on the wire")
                self.assertEqual(delivered, self.reassemble_in_python(expected))
                self.assertEqual(delivered[8:], m[8:])

    def test_fragments_python_to_cpp(self):
        vectors = self.packet_vectors()
        lines, expected = [], []
        for name, m, flags in vectors:
            fragments = mp.fragment_message(m, flags)
            random.Random(name).shuffle(fragments)
            lines.append("reassemble " + " ".join(f.hex() for f in fragments))
            expected.append(self.reassemble_in_python(fragments))
        for (name, m, _), want, answer in zip(vectors, expected, self.tool.run(lines)):
            with self.subTest(name):
                self.assertEqual(answer, "complete " + want.hex())
                self.assertEqual(want[:2], b"\0\0")
                self.assertEqual(want[8:], m[8:])

    def test_bad_fragment_sequences_agree(self):
        fragments = mp.fragment_message(message(random_bytes(20000, 6)), mp.FLAG_XOR)
        wrapped = bytearray(fragments[1])
        struct.pack_into("<I", wrapped, len(wrapped) - 4, 715828)  # index * 6000 wraps 32 bits
        resized = bytearray(fragments[1])
        struct.pack_into("<I", resized, len(resized) - 8, 20001)
        cases = [("missing piece", fragments[:-1]),
                 ("repeated piece", fragments[:2] + fragments[1:2] + fragments[3:]),
                 ("wrapping index", [fragments[0], bytes(wrapped)] + fragments[2:]),
                 ("assembled size differs", [fragments[0], bytes(resized)] + fragments[2:])]
        answers = self.tool.run(["reassemble " + " ".join(f.hex() for f in seq) for _, seq in cases])
        for (name, seq), answer in zip(cases, answers):
            with self.subTest(name):
                self.assertTrue(answer.startswith("none"), answer)
                self.assertIsNone(self.reassemble_in_python(seq))

    @staticmethod
    def reassemble_in_python(fragments):
        r = mp.Reassembler()
        for f in fragments:
            out = r.add(f)
            if out is not None:
                return out
        return None


class Tables(unittest.TestCase):
    def test_a_damaged_table_file_is_refused(self):
        with open(mp.TABLES_PATH, encoding="utf-8") as f:
            text = f.read()
        first = text.index("0x") + 2  # the first encode byte: a copy of another breaks the permutation
        damaged = text[:first] + ("00" if text[first:first + 2] != "00" else "01") + text[first + 2:]
        with tempfile.NamedTemporaryFile("w", suffix=".inc", delete=False) as out:
            out.write(damaged)
        try:
            with self.assertRaises(mp.ProtocolError):
                mp.load_tables(out.name)
        finally:
            os.unlink(out.name)


if __name__ == "__main__":
    unittest.main()
