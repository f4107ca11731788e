#!/usr/bin/env python3
"""Writes the seed corpus of the metafile fuzz targets: small enhanced and
Windows metafiles that reach every kind of record the player knows."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def f32(v):
    return struct.unpack('<I', struct.pack('<f', v))[0]


class Emf:
    def __init__(self, w, h, handles=8):
        self.recs = []
        self.w, self.h, self.handles = w, h, handles

    def rec(self, kind, *fields, raw=b''):
        body = b''.join(struct.pack('<I', v & 0xFFFFFFFF) for v in fields) + raw
        body += b'\0' * (-len(body) % 4)
        self.recs.append(struct.pack('<II', kind, 8 + len(body)) + body)
        return self

    def poly(self, kind, pts, small=False):
        data = struct.pack('<4iI', 0, 0, 0, 0, len(pts))
        for x, y in pts:
            data += struct.pack('<hh' if small else '<ii', x, y)
        return self.rec(kind, raw=data)

    def bytes(self):
        self.rec(14, 0, 16, 20)
        body = b''.join(self.recs)
        head = struct.pack('<II4i4iIIIIHHIIIiiiiIIIii', 1, 108, 0, 0, self.w - 1, self.h - 1, 0, 0,
                           self.w * 100, self.h * 100, 0x464D4520, 0x10000, 108 + len(body), len(self.recs) + 1,
                           self.handles, 0, 0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0, 1000000, 1000000)
        return head + body


def dib(w, h, bpp, bits):
    return struct.pack('<IiiHHIIiiII', 40, w, h, 1, bpp, 0, 0, 0, 0, 0, 0), bits


def emf_shapes():
    e = Emf(48, 48)
    e.rec(39, 1, 0, 0x0000FF, 0).rec(37, 1)
    e.rec(38, 2, 0, 3, 0, 0xFF0000).rec(37, 2)
    e.rec(43, 2, 2, 20, 20).rec(42, 22, 2, 46, 20).rec(44, 2, 22, 20, 46, 6, 6)
    e.rec(45, 22, 22, 46, 46, 46, 22, 22, 22).rec(46, 22, 22, 46, 46, 46, 30, 22, 46)
    e.rec(47, 10, 10, 40, 40, 40, 10, 10, 10).rec(55, 5, 5, 30, 30, 30, 5, 5, 5)
    e.rec(41, 24, 24, 10, f32(0), f32(270))
    e.poly(86, [(1, 1), (40, 5), (10, 44)], True).poly(87, [(0, 47), (47, 0)], True)
    e.poly(85, [(2, 40), (10, 0), (30, 47), (46, 4)], True).poly(3, [(5, 5), (20, 9), (9, 20)])
    e.rec(27, 3, 3).poly(6, [(30, 3), (30, 30)]).poly(5, [(20, 20), (25, 40), (40, 25)])
    e.rec(91, raw=struct.pack('<4iII', 0, 0, 0, 0, 2, 8) + struct.pack('<2I', 4, 4) +
          struct.pack('<16h', 2, 2, 40, 2, 40, 40, 2, 40, 10, 10, 30, 10, 30, 30, 10, 30))
    e.rec(15, 47, 47, 0x00FF00).rec(54, 47, 0)
    return e.bytes()


def emf_state():
    e = Emf(48, 48)
    e.rec(33).rec(17, 8).rec(9, 100, 100).rec(11, 48, 48).rec(10, -10, -10).rec(12, 2, 2)
    e.rec(35, f32(0.8), f32(0.3), f32(-0.3), f32(0.8), f32(10), f32(0))
    e.rec(36, f32(1), 0, 0, f32(1), f32(3), f32(1), 2)
    e.rec(39, 1, 0, 0x00FF00, 0).rec(37, 1).rec(43, 0, 0, 50, 50).rec(34, -1)
    e.rec(17, 2).rec(12, 0, 47).rec(43, 10, 10, 200, 200).rec(17, 1)
    e.rec(30, 4, 4, 40, 40).rec(29, 10, 10, 20, 20).rec(26, 2, 2)
    e.rec(75, 48, 5, raw=struct.pack('<IIII4i4i', 32, 1, 1, 16, 0, 0, 24, 24, 0, 0, 24, 24))
    e.rec(59).rec(27, 5, 5).rec(54, 40, 5).rec(54, 20, 40).rec(61).rec(60).rec(63, 0, 0, 0, 0)
    e.rec(59).rec(42, 5, 5, 40, 40).rec(60).rec(67, 1).rec(75, 0, 5)
    e.rec(59).poly(4, [(1, 1), (30, 30), (1, 30)]).rec(60).rec(64, 0, 0, 0, 0)
    e.rec(59).rec(43, 1, 1, 9, 9).rec(68)
    e.rec(95, 3, 0, 0, 0, 0, 0x10000, 4, 0, 0xFF00FF, 0, 0).rec(37, 3).rec(27, 0, 0).rec(54, 47, 47)
    e.rec(37, 0x80000004).rec(37, 0x80000008).rec(43, 30, 30, 40, 40).rec(40, 3).rec(40, 1)
    e.rec(18, 1).rec(19, 2).rec(20, 7).rec(21, 3).rec(22, 24).rec(24, 0x123456).rec(25, 0x654321)
    e.rec(57, 2).rec(70, 4, raw=b'test').rec(0x7777, 1, 2, 3)
    return e.bytes()


def emf_pen_extremes():
    # Pens as wide as a record can say: a geometric pen of 2^32 - 1 and 2^31, a plain pen
    # of INT_MIN and INT_MAX, each drawing a line.
    e = Emf(16, 16)
    e.rec(95, 1, 0, 0, 0, 0, 0x10000, 0xFFFFFFFF, 0, 0x0000FF, 0, 0).rec(37, 1).rec(27, 1, 1).rec(54, 14, 3)
    e.rec(95, 2, 0, 0, 0, 0, 0x10000, 0x80000000, 0, 0x00FF00, 0, 0).rec(37, 2).rec(54, 3, 14)
    e.rec(38, 3, 0, 0x80000000, 0, 0xFF0000).rec(37, 3).rec(54, 8, 8)
    e.rec(38, 4, 0, 0x7FFFFFFF, 0, 0x00FFFF).rec(37, 4).rec(54, 1, 14)
    return e.bytes()


def emf_text_and_bitmaps():
    e = Emf(48, 48)
    face = 'DejaVu Sans'.encode('utf-16-le').ljust(64, b'\0')
    e.rec(82, 1, -12, 0, 0, 0, 400, raw=bytes(8) + face).rec(37, 1).rec(24, 0xFF0000)
    s = 'Hi!'.encode('utf-16-le')
    text = struct.pack('<4iIff', 0, 0, 0, 0, 1, 1, 1) + struct.pack('<iiIIIiiiiI', 2, 2, 3, 76, 4, 0, 0, 40, 20, 88)
    e.rec(84, raw=text + s + b'\0' + bytes(1) + struct.pack('<3i', 7, 7, 7))
    head, bits = dib(2, 2, 24, bytes([0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0]))
    sd = struct.pack('<4i', 0, 0, 0, 0) + struct.pack('<6i', 2, 20, 0, 0, 2, 2) + struct.pack(
        '<IIIIII', 80, 40, 120, 16, 0, 0x00CC0020) + struct.pack('<ii', 16, 16)
    e.rec(81, raw=sd + head + bits)
    head8, bits8 = dib(2, 2, 8, bytes([0, 1, 0, 0, 1, 0, 0, 0]))
    pal = bytes([0, 0, 255, 0, 255, 0, 0, 0])
    head8 = head8[:32] + struct.pack('<I', 2) + head8[36:]
    e.rec(94, 2, 0, 32, 48, 80, 8, raw=head8 + pal + bits8).rec(37, 2).rec(43, 30, 30, 46, 46)
    bb = struct.pack('<4i', 0, 0, 0, 0) + struct.pack('<4iI2i', 20, 20, 8, 8, 0x00CC0020, 0, 0) + \
        struct.pack('<6f', 1, 0, 0, 1, 0, 0) + struct.pack('<IIIIII', 0, 0, 100, 40, 140, 16)
    e.rec(76, raw=bb + head + bits)
    e.rec(76, raw=struct.pack('<4i', 0, 0, 0, 0) + struct.pack('<4iI2i', 1, 1, 4, 4, 0x00F00021, 0, 0) +
          bytes(24) + bytes(24))
    return e.bytes()


class Wmf:
    def __init__(self, objects=4):
        self.recs = []
        self.objects = objects

    def rec(self, fn, *params, raw=b''):
        body = b''.join(struct.pack('<H', v & 0xFFFF) for v in params) + raw
        body += b'\0' * (len(body) % 2)
        self.recs.append(struct.pack('<IH', 3 + len(body) // 2, fn) + body)
        return self

    def bytes(self, box=None, inch=0):
        self.rec(0)
        body = b''.join(self.recs)
        size = (18 + len(body)) // 2
        data = struct.pack('<HHHIHIH', 1, 9, 0x300, size, self.objects, 0, 0) + body
        if box is None:
            return data
        return struct.pack('<IH4hHIH', 0x9AC6CDD7, 0, *box, inch, 0, 0) + data


def wmf_shapes():
    w = Wmf()
    w.rec(0x0103, 8).rec(0x020B, 0, 0).rec(0x020C, 100, 100)
    w.rec(0x02FC, 0, 0x00FF, 0, 0).rec(0x012D, 0).rec(0x02FA, 0, 2, 0, 0xFF00, 0).rec(0x012D, 1)
    w.rec(0x041B, 60, 60, 20, 20).rec(0x0418, 90, 90, 50, 50).rec(0x061C, 10, 10, 95, 40, 70, 5)
    w.rec(0x0817, 40, 90, 40, 60, 60, 95, 20, 55).rec(0x081A, 5, 5, 5, 30, 30, 30, 5, 5)
    w.rec(0x0830, 5, 5, 5, 30, 30, 30, 5, 5).rec(0x0324, 3, 1, 1, 50, 10, 20, 60)
    w.rec(0x0325, 3, 0, 0, 99, 50, 0, 99).rec(0x0538, 2, 3, 3, 0, 0, 10, 0, 5, 9, 20, 20, 30, 20, 25, 30)
    w.rec(0x0214, 3, 3).rec(0x0213, 90, 90).rec(0x041F, 0xFF, 0, 50, 50)
    w.rec(0x001E).rec(0x0416, 50, 50, 10, 10).rec(0x0415, 30, 30, 20, 20).rec(0x0220, 2, 2)
    w.rec(0x041B, 99, 99, 0, 0).rec(0x0127, -1 & 0xFFFF)
    w.rec(0x01F0, 0).rec(0x02FC, 2, 0xFF00, 0, 3).rec(0x012D, 0).rec(0x0102, 1).rec(0x041B, 80, 80, 60, 60)
    w.rec(0x020F, 5, 5).rec(0x0410, 1, 2, 1, 2).rec(0x0104, 7).rec(0x0106, 2).rec(0x0107, 3)
    w.rec(0x0201, 0xFF, 0xFF).rec(0x0209, 0, 0xFF).rec(0x00F7, 0x300, 0).rec(0x4242, 1)
    return w.bytes()


def wmf_text_and_bitmaps(placeable):
    w = Wmf()
    w.rec(0x020B, 0, 0).rec(0x020C, 48, 48)
    w.rec(0x02FB, -12 & 0xFFFF, 0, 0, 0, 700, raw=bytes(8) + b'DejaVu Serif\0')
    w.rec(0x012D, 0).rec(0x0209, 0, 0xFF).rec(0x012E, 24)
    w.rec(0x0521, 2, raw=b'Hi' + struct.pack('<hh', 20, 2))
    w.rec(0x0A32, 30, 2, 3, 4, 0, 20, 40, 40, raw=b'abc\0' + struct.pack('<3h', 6, 6, 6))
    head, bits = dib(2, 2, 24, bytes([0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0]))
    w.rec(0x0F43, 0x0020, 0x00CC, 0, 2, 2, 0, 0, 10, 10, 30, 30, raw=head + bits)
    w.rec(0x0B41, 0x0020, 0x00CC, 2, 2, 0, 0, 8, 8, 0, 30, raw=head + bits)
    w.rec(0x0940, 0x0020, 0x00CC, 0, 0, 2, 2, 40, 40, raw=head + bits)
    w.rec(0x0142, 5, 0, raw=head + bits).rec(0x012D, 1).rec(0x041B, 47, 47, 40, 0)
    w.rec(0x061D, 0x0021, 0x00F0, 4, 4, 44, 44).rec(0x0626, 15, 4, raw=b'abcd')
    if placeable:
        return w.bytes((0, 0, 48, 48), 96)
    return w.bytes()


def main():
    out = {
        'emf/shapes.emf': emf_shapes(),
        'emf/state_paths_clip.emf': emf_state(),
        'emf/text_bitmaps.emf': emf_text_and_bitmaps(),
        'emf/pen_extremes.emf': emf_pen_extremes(),
        'wmf/shapes.wmf': wmf_shapes(),
        'wmf/text_bitmaps.wmf': wmf_text_and_bitmaps(False),
        'wmf/placeable.wmf': wmf_text_and_bitmaps(True),
    }
    for name, data in out.items():
        path = os.path.join(HERE, 'corpus', name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
