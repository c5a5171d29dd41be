#!/usr/bin/env python3
"""Turns the SVG pictures of this folder into the program's resources.

  MakeArt.py strip OUT.bmp SIZE SVG CSS [SVG CSS ...]
      one row of SIZE x SIZE images, 32-bit BGRA with premultiplied alpha (for AlphaBlend)
  MakeArt.py icon OUT.ico SVG CSS SIZE [SIZE ...]
      an icon file with one image per size; 256 and larger are stored as PNG

Each SVG is drawn by rsvg-convert with the given stylesheet, which holds the colours.
"""
import struct
import subprocess
import sys
import zlib


def Render(svg, css, size):
    """PNG bytes of the picture drawn at size x size."""
    return subprocess.run(['rsvg-convert', '-w', str(size), '-h', str(size), '-s', css, svg],
                          check=True, stdout=subprocess.PIPE).stdout


def PngChunks(png):
    if png[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG')
    pos = 8
    while pos < len(png):
        length, kind = struct.unpack('>I4s', png[pos:pos + 8])
        yield kind, png[pos + 8:pos + 8 + length]
        pos += 12 + length


def Unfilter(raw, width, height, bpp):
    """Rows of bytes, with the PNG scanline filters undone."""
    stride = width * bpp
    rows, prior, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prior[i]
            c = prior[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif kind != 0:
                raise ValueError('bad PNG filter')
        rows.append(line)
        prior = line
    return rows


def DecodeRgba(png):
    """(width, height, RGBA rows top down) of an 8-bit RGB or RGBA PNG as rsvg-convert writes it."""
    data = b''
    for kind, body in PngChunks(png):
        if kind == b'IHDR':
            width, height, depth, color, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or color not in (2, 6) or interlace:
                raise ValueError('unexpected PNG layout')
        elif kind == b'IDAT':
            data += body
    bpp = 4 if color == 6 else 3
    rows = Unfilter(zlib.decompress(data), width, height, bpp)
    if bpp == 3:
        rows = [bytearray(b for i in range(0, len(r), 3) for b in (*r[i:i + 3], 255)) for r in rows]
    return width, height, rows


def Bgra(rows, premultiply):
    """Bottom-up BGRA pixel bytes, as a DIB stores them."""
    out = bytearray()
    for row in reversed(rows):
        for i in range(0, len(row), 4):
            r, g, b, a = row[i:i + 4]
            if premultiply:
                r, g, b = ((v * a + 127) // 255 for v in (r, g, b))
            out += bytes((b, g, r, a))
    return bytes(out)


def InfoHeader(width, height, pixelBytes):
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, 32, 0, pixelBytes, 2835, 2835, 0, 0)


def WriteStrip(out, size, pairs):
    images = [DecodeRgba(Render(svg, css, size))[2] for svg, css in pairs]
    rows = [b''.join(image[y] for image in images) for y in range(size)]
    pixels = Bgra(rows, premultiply=True)
    header = InfoHeader(size * len(images), size, len(pixels))
    with open(out, 'wb') as f:
        f.write(struct.pack('<2sIHHI', b'BM', 14 + len(header) + len(pixels), 0, 0, 14 + len(header)))
        f.write(header + pixels)


def IconImage(svg, css, size):
    """One icon image: PNG from 256 up, else a DIB of twice the height with its AND mask."""
    png = Render(svg, css, size)
    if size >= 256:
        return png
    _, _, rows = DecodeRgba(png)
    maskStride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(maskStride)
        for x in range(size):
            if row[4 * x + 3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    pixels = Bgra(rows, premultiply=False)
    return InfoHeader(size, 2 * size, len(pixels) + len(mask)) + pixels + bytes(mask)


def WriteIcon(out, svg, css, sizes):
    images = [IconImage(svg, css, size) for size in sizes]
    offset = 6 + 16 * len(images)
    directory = b''
    for size, image in zip(sizes, images):
        side = size if size < 256 else 0
        directory += struct.pack('<BBBBHHII', side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, 'wb') as f:
        f.write(struct.pack('<HHH', 0, 1, len(images)) + directory + b''.join(images))


def main(args):
    if len(args) >= 5 and args[0] == 'strip' and len(args) % 2 == 1:
        WriteStrip(args[1], int(args[2]), list(zip(args[3::2], args[4::2])))
    elif len(args) >= 5 and args[0] == 'icon':
        WriteIcon(args[1], args[2], args[3], [int(s) for s in args[4:]])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main(sys.argv[1:])
