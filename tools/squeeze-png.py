#!/usr/bin/env python3
"""Recompresses PNG pictures for the user guide.

The test probe writes screenshots with uncompressed deflate blocks; this
rewrites their image data with full zlib compression, keeping every other
chunk as it is. Usage: tools/squeeze-png.py SOURCE... DEST_FOLDER
"""
import os
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    pos = len(SIGNATURE)
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def squeeze(data):
    if not data.startswith(SIGNATURE):
        raise ValueError("not a PNG file")
    out = [SIGNATURE]
    image = b""
    for kind, body in chunks(data):
        if kind == b"IDAT":
            image += body
            continue
        if kind == b"IEND":
            out.append(chunk(b"IDAT", zlib.compress(zlib.decompress(image), 9)))
        out.append(chunk(kind, body))
    return b"".join(out)


def main(args):
    if len(args) < 2 or not os.path.isdir(args[-1]):
        sys.exit(__doc__)
    for source in args[:-1]:
        with open(source, "rb") as f:
            data = squeeze(f.read())
        dest = os.path.join(args[-1], os.path.basename(source))
        with open(dest, "wb") as f:
            f.write(data)
        print(f"{dest}: {len(data)} bytes")


if __name__ == "__main__":
    main(sys.argv[1:])
