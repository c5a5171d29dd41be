#!/usr/bin/env python3
"""Writes a small animated movie (.swf) from a JSON description.

  swfmake.py DESCRIPTION.json OUT.swf

The description names the stage ("size" in pixels, "rate" in frames per second, "frames",
"background" colour), the "shapes" and the "layers" that show them. A shape is a "circle"
(radius) or a "path" ("M x y", "L x y", "Q cx cy x y", "Z", in pixels around the shape's own
origin), with a "fill" (colour, or {"radial": [[ratio 0-255, colour], ...], "radius": r}) and
an optional "line" ([width, colour]). Colours are "#rrggbb" or "#rrggbbaa". A layer shows one
shape; its "keys" give x, y, scale, rotation (degrees, clockwise) and alpha (0-1) at some
frames (0-based), eased in between (or, with "ease": "linear" on the layer, at an even pace);
a value a key leaves out keeps the one before. A movie loops when its last key of each layer
equals the first. A layer's "filters" draw effects around its shape: {"shadow": colour,
"distance", "angle" (degrees), "blur"} and {"glow": colour, "blur"}, each with an optional
"strength" (default 1).
"""
import json
import math
import re
import struct
import sys
import zlib

TWIPS = 20


class Bits:
    def __init__(self):
        self.data = bytearray()
        self.used = 0

    def ub(self, value, bits):
        for i in range(bits - 1, -1, -1):
            if self.used == 0:
                self.data.append(0)
            if (value >> i) & 1:
                self.data[-1] |= 0x80 >> self.used
            self.used = (self.used + 1) & 7

    def sb(self, value, bits):
        self.ub(value & ((1 << bits) - 1), bits)

    def align(self):
        self.used = 0

    def u8(self, value):
        self.align()
        self.data.append(value & 255)

    def u16(self, value):
        self.u8(value)
        self.u8(value >> 8)

    def u32(self, value):
        self.u16(value & 0xFFFF)
        self.u16(value >> 16)


def SignedBits(*values):
    """Bits a signed field needs to hold every value."""
    return max(2, *(int(v).bit_length() + 1 for v in values))


def Rect(w, x0, x1, y0, y1):
    w.align()
    bits = SignedBits(x0, x1, y0, y1)
    w.ub(bits, 5)
    for v in (x0, x1, y0, y1):
        w.sb(v, bits)
    w.align()


def Matrix(w, a=1.0, b=0.0, c=0.0, d=1.0, tx=0, ty=0):
    """x' = a x + c y + tx, y' = b x + d y + ty."""
    w.align()
    fixed = [round(v * 65536) for v in (a, d, b, c)]
    hasScale = (a, d) != (1.0, 1.0)
    hasRotate = (b, c) != (0.0, 0.0)
    w.ub(hasScale, 1)
    if hasScale:
        bits = SignedBits(*fixed[:2])
        w.ub(bits, 5)
        w.sb(fixed[0], bits)
        w.sb(fixed[1], bits)
    w.ub(hasRotate, 1)
    if hasRotate:
        bits = SignedBits(*fixed[2:])
        w.ub(bits, 5)
        w.sb(fixed[2], bits)
        w.sb(fixed[3], bits)
    bits = SignedBits(tx, ty)
    w.ub(bits, 5)
    w.sb(tx, bits)
    w.sb(ty, bits)
    w.align()


def Colour(text):
    m = re.fullmatch(r'#([0-9a-fA-F]{6})([0-9a-fA-F]{2})?', text)
    if not m:
        raise ValueError(f'bad colour {text!r}')
    rgb = bytes.fromhex(m.group(1))
    return (*rgb, int(m.group(2), 16) if m.group(2) else 255)


def Tag(code, body):
    if len(body) < 63:
        return struct.pack('<H', code << 6 | len(body)) + bytes(body)
    return struct.pack('<HI', code << 6 | 0x3F, len(body)) + bytes(body)


def CirclePath(r):
    """Eight quadratic arcs: close enough to a circle at any size a stand-by movie needs."""
    k = r / math.cos(math.pi / 8)
    path = [('M', r, 0)]
    for i in range(1, 9):
        mid, end = (i - 0.5) * math.pi / 4, i * math.pi / 4
        path.append(('Q', k * math.cos(mid), k * math.sin(mid), r * math.cos(end), r * math.sin(end)))
    return path


def ParsePath(text):
    tokens = text.replace(',', ' ').split()
    arity = {'M': 2, 'L': 2, 'Q': 4, 'Z': 0}
    path, i = [], 0
    while i < len(tokens):
        op = tokens[i]
        if op not in arity:
            raise ValueError(f'bad path command {op!r}')
        args = [float(t) for t in tokens[i + 1:i + 1 + arity[op]]]
        if len(args) != arity[op]:
            raise ValueError(f'path command {op} lacks numbers')
        path.append((op, *args))
        i += 1 + arity[op]
    return path


def ShapeBody(shapeId, shape):
    path = CirclePath(shape['circle']) if 'circle' in shape else ParsePath(shape['path'])
    points = [(x, y) for _, *xy in path for x, y in zip(xy[0::2], xy[1::2])]
    lineWidth, lineColour = shape.get('line', [0, None])
    pad = lineWidth / 2
    w = Bits()
    w.u16(shapeId)
    Rect(w, *(round(v * TWIPS) for v in (min(p[0] for p in points) - pad, max(p[0] for p in points) + pad,
                                        min(p[1] for p in points) - pad, max(p[1] for p in points) + pad)))
    w.u8(1)
    fill = shape['fill']
    if isinstance(fill, str):
        w.u8(0x00)
        for v in Colour(fill):
            w.u8(v)
    else:
        w.u8(0x12)
        scale = fill['radius'] * TWIPS / 16384
        Matrix(w, scale, 0, 0, scale)
        w.u8(len(fill['radial']))
        for ratio, colour in fill['radial']:
            w.u8(ratio)
            for v in Colour(colour):
                w.u8(v)
    w.u8(1 if lineColour else 0)
    if lineColour:
        w.u16(round(lineWidth * TWIPS))
        for v in Colour(lineColour):
            w.u8(v)
    w.u8(0x11)  # one fill bit, one line bit
    x = y = 0
    start = (0, 0)
    for op, *args in path:
        coords = [round(v * TWIPS) for v in args]
        if op == 'M':
            w.ub(0, 1)
            w.ub(0b01101 if lineColour else 0b00101, 5)  # line style, fill 1, move
            bits = SignedBits(*coords)
            w.ub(bits, 5)
            w.sb(coords[0], bits)
            w.sb(coords[1], bits)
            w.ub(1, 1)
            if lineColour:
                w.ub(1, 1)
            x, y = start = coords
            continue
        if op == 'Z':
            op, coords = 'L', list(start)
            if (x, y) == start:
                continue
        deltas = [coords[i] - (x if i % 2 == 0 else y) for i in range(len(coords))]
        if op == 'Q':
            deltas[2] -= deltas[0]
            deltas[3] -= deltas[1]
        bits = SignedBits(*deltas)
        if bits > 17:
            raise ValueError('edge too long')
        w.ub(1, 1)
        w.ub(op == 'L', 1)
        w.ub(bits - 2, 4)
        if op == 'L':
            w.ub(1, 1)  # general line
        for v in deltas:
            w.sb(v, bits)
        x, y = coords[-2:]
    w.ub(0, 6)
    w.align()
    return w.data


def Eased(keys, frame, name, default, linear=False):
    """The value at frame: keys hold it, and between two keys it eases in and out."""
    known = [(k['frame'], k[name]) for k in keys if name in k]
    if not known:
        return default
    before = [kv for kv in known if kv[0] <= frame]
    after = [kv for kv in known if kv[0] >= frame]
    if not before:
        return after[0][1]
    if not after:
        return before[-1][1]
    (f0, v0), (f1, v1) = before[-1], after[0]
    if f1 == f0:
        return v0
    t = (frame - f0) / (f1 - f0)
    if not linear:
        t = (1 - math.cos(math.pi * t)) / 2
    return v0 + (v1 - v0) * t


def FilterRecord(w, effect):
    """A drop shadow (kind 0) or glow (kind 2) record: colour, blur, offset, strength, one pass."""
    kind = 0 if 'shadow' in effect else 2 if 'glow' in effect else None
    if kind is None:
        raise ValueError(f'unknown filter {effect!r}')
    w.u8(kind)
    for v in Colour(effect['shadow' if kind == 0 else 'glow']):
        w.u8(v)
    blur = round(effect.get('blur', 4) * 65536)
    w.u32(blur)
    w.u32(blur)
    if kind == 0:
        w.u32(round(math.radians(effect.get('angle', 45)) * 65536) & 0xFFFFFFFF)
        w.u32(round(effect.get('distance', 4) * 65536) & 0xFFFFFFFF)
    w.u16(round(effect.get('strength', 1) * 256))
    w.u8(0x20 | 1)  # the object drawn over its effect, one pass


def PlaceBody(depth, layer, frame, first, shapeId):
    keys = layer.get('keys', [{'frame': 0}])
    linear = layer.get('ease') == 'linear'
    x, y, scale, turn, alpha = (Eased(keys, frame, name, default, linear) for name, default in
                                (('x', 0), ('y', 0), ('scale', 1), ('rotation', 0), ('alpha', 1)))
    turn = math.radians(turn)
    filters = layer.get('filters', [])
    w = Bits()
    w.u8(0x0C | (0x02 if first else 0x01))  # colour transform, matrix, and character or move
    if filters:
        w.u8(0x01)  # a filter list follows
    w.u16(depth)
    if first:
        w.u16(shapeId)
    cos, sin = scale * math.cos(turn), scale * math.sin(turn)
    Matrix(w, cos, sin, -sin, cos, round(x * TWIPS), round(y * TWIPS))
    mult = max(0, min(256, round(alpha * 256)))
    w.ub(0, 1)  # no add terms
    w.ub(1, 1)
    bits = SignedBits(256, mult)
    w.ub(bits, 4)
    for v in (256, 256, 256, mult):
        w.sb(v, bits)
    w.align()
    if filters:
        w.u8(len(filters))
        for effect in filters:
            FilterRecord(w, effect)
    return w.data


def MakeMovie(description):
    width, height = description['size']
    frames = description['frames']
    shapes = description['shapes']
    ids = {name: i + 1 for i, name in enumerate(shapes)}
    tags = Tag(9, bytes(Colour(description['background'])[:3]))
    for name, shape in shapes.items():
        tags += Tag(32, ShapeBody(ids[name], shape))
    layers = description['layers']
    previous = {}
    for frame in range(frames):
        for depth, layer in enumerate(layers, start=1):
            body = PlaceBody(depth, layer, frame, frame == 0, ids[layer['shape']])
            if body != previous.get(depth):
                tags += Tag(70 if layer.get('filters') else 26, body)
            previous[depth] = body
        tags += Tag(1, b'')
    tags += b'\0\0'
    head = Bits()
    Rect(head, 0, width * TWIPS, 0, height * TWIPS)
    head.u16(round(description['rate'] * 256))
    head.u16(frames)
    body = bytes(head.data) + tags
    return b'CWS' + bytes([8]) + struct.pack('<I', 8 + len(body)) + zlib.compress(body, 9)


def main(args):
    if len(args) != 2:
        sys.exit(__doc__)
    with open(args[0], encoding='utf-8') as f:
        movie = MakeMovie(json.load(f))
    with open(args[1], 'wb') as f:
        f.write(movie)


if __name__ == '__main__':
    main(sys.argv[1:])
