#!/usr/bin/env python3
"""Makes a small zip archive for the extraction tests from a JSON description on standard input.

Usage: zipmaker.py OUTPUT < spec.json

spec: {"entries": [entry, ...], "patch": {"<index>": patch}, "cut": n, "raw": "text"}
entry: {"name": text | "name_hex": bytes in hex, "data": text | "data_hex": hex | "size": n (a byte pattern),
        "method": "stored" | "deflated" (default), "symlink": true (a Unix link entry whose data is its target),
        "encrypted": true (sets the flag only)}
patch: {"declared_size": n, "crc": n, "flag_or": n}, written into both the local and the central header,
       where zipfile itself would not lie; "corrupt_data": true inverts the middle bytes of the entry's data.
"cut" keeps only the first n bytes of the archive, "cut_fraction" that part of it; "raw" writes the text itself (a file that is no archive).
Names given as hex are written through a placeholder of the same length and then patched in, so that the
archive carries exactly those bytes and no UTF-8 flag.
"""
import json
import struct
import sys
import zipfile


def entry_bytes(entry):
    if "data_hex" in entry:
        return bytes.fromhex(entry["data_hex"])
    if "size" in entry:
        return bytes((i * 7 + i // 251) % 256 for i in range(entry["size"]))
    return entry.get("data", "").encode("utf-8")


def central_entries(blob):
    end = blob.rfind(b"PK\x05\x06")
    count, size, offset = struct.unpack_from("<HII", blob, end + 10)
    at = offset
    for _ in range(count):
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", blob, at + 28)
        local = struct.unpack_from("<I", blob, at + 42)[0]
        yield at, local
        at += 46 + name_length + extra_length + comment_length


def main():
    output = sys.argv[1]
    spec = json.load(sys.stdin)
    if "raw" in spec:
        with open(output, "wb") as out:
            out.write(spec["raw"].encode("utf-8"))
        return
    raw_names = {}
    with zipfile.ZipFile(output, "w") as archive:
        for index, entry in enumerate(spec.get("entries", [])):
            if "name_hex" in entry:
                raw = bytes.fromhex(entry["name_hex"])
                raw_names[index] = raw
                name = "x" * len(raw)
            else:
                name = entry["name"]
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_STORED if entry.get("method") == "stored" else zipfile.ZIP_DEFLATED
            if entry.get("symlink"):
                info.create_system = 3
                info.external_attr = 0o120777 << 16
            elif name.endswith("/"):
                info.external_attr = 0o40755 << 16
            archive.writestr(info, entry_bytes(entry))
    with open(output, "rb") as f:
        blob = bytearray(f.read())
    patches = {int(k): v for k, v in spec.get("patch", {}).items()}
    for index, entry in enumerate(spec.get("entries", [])):
        if entry.get("encrypted"):
            patches.setdefault(index, {})["flag_or"] = patches.get(index, {}).get("flag_or", 0) | 1
    for index, (central, local) in enumerate(central_entries(bytes(blob))):
        patch = patches.get(index, {})
        for header, flag_at, crc_at, usize_at, name_at in ((central, 8, 16, 24, 46), (local, 6, 14, 22, 30)):
            if "flag_or" in patch:
                flag = struct.unpack_from("<H", blob, header + flag_at)[0]
                struct.pack_into("<H", blob, header + flag_at, flag | patch["flag_or"])
            if "crc" in patch:
                struct.pack_into("<I", blob, header + crc_at, patch["crc"])
            if "declared_size" in patch:
                struct.pack_into("<I", blob, header + usize_at, patch["declared_size"])
            if patch.get("corrupt_data") and header == local:
                name_length, extra_length = struct.unpack_from("<HH", blob, local + 26)
                compressed = struct.unpack_from("<I", blob, central + 20)[0]
                start = local + 30 + name_length + extra_length
                for at in range(start + compressed // 4, start + max(compressed * 3 // 4, compressed // 4 + 1)):
                    blob[at] ^= 0xFF
            if index in raw_names:
                raw = raw_names[index]
                blob[header + name_at:header + name_at + len(raw)] = raw
    if "cut" in spec:
        blob = blob[:spec["cut"]]
    if "cut_fraction" in spec:
        blob = blob[:int(len(blob) * spec["cut_fraction"])]
    with open(output, "wb") as out:
        out.write(blob)


if __name__ == "__main__":
    main()
