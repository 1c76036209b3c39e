#!/usr/bin/env python3
"""Compares two PNG pictures pixel by pixel.

Usage: compare-pictures.py EXPECTED ACTUAL
       compare-pictures.py --self-test PICTURE

Exit status 0 when both have the same size and every pixel the same
colour (the game draws the same frame the same, byte for byte, on this
kind of machine), 1 when they differ (the count of differing pixels and
the box round them are printed), 2 when a file is not a PNG this reads.
--self-test checks the comparison itself on PICTURE: the picture matches
itself and fails with one 16 x 16 block changed.

Reads 8-bit greyscale, RGB and RGBA pictures without interlacing, which is
what the game's --frame-out writes.
"""
import struct
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 6: 4}


class NotPicture(Exception):
    pass


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """Returns (width, height, channels, rows), rows a list of bytearrays."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise NotPicture(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise NotPicture(f"{path}: cut short in its {kind!r} chunk")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise NotPicture(f"{path}: no header chunk")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace != 0:
        raise NotPicture(f"{path}: depth {depth}, colour type {colour}, interlace {interlace}: not read here")
    channels = CHANNELS[colour]
    try:
        raw = zlib.decompress(idat)
    except zlib.error as error:
        raise NotPicture(f"{path}: {error}")
    stride = width * channels
    if len(raw) != height * (stride + 1):
        raise NotPicture(f"{path}: {len(raw)} bytes of pixels for {width} x {height}")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = row[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                row[x] = (row[x] + paeth(left, up, corner)) & 0xFF
            elif kind != 0:
                raise NotPicture(f"{path}: row {y} has filter {kind}")
        rows.append(row)
        previous = row
    return width, height, channels, rows


def write_png(path, width, height, channels, rows):
    colour = {v: k for k, v in CHANNELS.items()}[channels]

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw)))
        f.write(chunk(b"IEND", b""))


def differences(expected, actual):
    """Returns None when the pictures match, else a sentence saying how they differ."""
    (w1, h1, c1, rows1), (w2, h2, c2, rows2) = expected, actual
    if (w1, h1) != (w2, h2):
        return f"{w2} x {h2} where {w1} x {h1} was expected"
    if c1 != c2:
        return f"{c2} channels where {c1} were expected"
    count, box = 0, None
    for y in range(h1):
        if rows1[y] == rows2[y]:
            continue
        for x in range(w1):
            if rows1[y][x * c1:(x + 1) * c1] != rows2[y][x * c1:(x + 1) * c1]:
                count += 1
                box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y),
                                                         max(box[2], x), max(box[3], y))
    if count == 0:
        return None
    return f"{count} pixels differ, within ({box[0]}, {box[1]}) to ({box[2]}, {box[3]})"


def self_test(path):
    import tempfile
    import os
    picture = read_png(path)
    if differences(picture, picture) is not None:
        print(f"self-test: {path} does not match itself")
        return 1
    width, height, channels, rows = picture
    changed = [bytearray(row) for row in rows]
    x0, y0 = width // 2 - 8, height // 2 - 8
    for y in range(y0, y0 + 16):
        for x in range(x0 * channels, (x0 + 16) * channels):
            changed[y][x] ^= 0x80
    with tempfile.TemporaryDirectory() as work:
        again = os.path.join(work, "changed.png")
        write_png(again, width, height, channels, changed)
        found = differences(picture, read_png(again))
    if found is None or not found.startswith("256 pixels differ"):
        print(f"self-test: a 16 x 16 block changed in {path} was not found ({found})")
        return 1
    print(f"self-test: {path} matches itself; with a 16 x 16 block changed: {found}")
    return 0


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "--self-test":
            return self_test(argv[2])
        if len(argv) != 3:
            print(__doc__.strip(), file=sys.stderr)
            return 2
        found = differences(read_png(argv[1]), read_png(argv[2]))
    except (OSError, NotPicture) as error:
        print(f"compare-pictures: {error}", file=sys.stderr)
        return 2
    if found is None:
        return 0
    print(f"{argv[2]}: {found} from {argv[1]}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
