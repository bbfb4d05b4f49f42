#!/usr/bin/env python3
"""Writes the extraction benchmark's archive: about 50 MB in 2,000 files of mixed sizes (mostly small, some
of a few hundred kilobytes, a few of megabytes) in 40 folders, half text-like and compressible, half
random, deflated. Deterministic: the same archive on every run.

Usage: make_bench_archive.py OUTPUT
"""
import random
import sys
import zipfile

FILES = 2000
TOTAL = 50 * 1024 * 1024


def sizes(rng):
    raw = []
    for i in range(FILES):
        roll = rng.random()
        raw.append(rng.randint(200, 16000) if roll < 0.85 else
                   rng.randint(50000, 400000) if roll < 0.98 else rng.randint(1000000, 3000000))
    scale = TOTAL / sum(raw)
    return [max(1, int(s * scale)) for s in raw]


def main():
    rng = random.Random(20261222)
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(400)]
    with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=6) as archive:
        for index, size in enumerate(sizes(rng)):
            if index % 2 == 0:
                chunks, length = [], 0
                while length < size:
                    word = rng.choice(words) + b" "
                    chunks.append(word)
                    length += len(word)
                data = b"".join(chunks)[:size]
            else:
                data = rng.randbytes(size)
            archive.writestr("folder%02d/file%04d.dat" % (index % 40, index), data)


if __name__ == "__main__":
    main()
