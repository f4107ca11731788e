#!/usr/bin/env python3
"""Writes the seed corpus of the project file fuzz targets: a few whole and a
few damaged project files (corpus/readers) and layered layout pages
(corpus/layout). Run from this folder: python3 make_corpus.py"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CUR, APP, ABS = 0x63757220, 0x61707020, 0x61627320


def header(module, pages, table):
    return struct.pack('<I32sIIIII24s', 0x41504446, b'Brelvix Project Description File', 1000, module, pages,
                       table, 80, bytes([1, 1, 0]) + bytes(21))


def page_record(number, layers, thumb=0, width=400, height=300, calendar=None):
    size = 40 if calendar is None else 304
    rec = struct.pack('<HHIHHII8sIII', thumb, number, size + 304 * layers, layers, 0, 2835, 2835, bytes(8),
                      width, height, 0 if calendar is None else ABS)
    if calendar is not None:
        rec += calendar.encode().ljust(264, b'\0')
    return rec


def layer(file, source, x, y, name, rotation=0, mirrored=0, zoom=1.0, visible=1):
    return (struct.pack('<HhiiiI4sd4s', file, source, x, y, rotation, mirrored, bytes(4), zoom, bytes(4)) +
            name.encode().ljust(260, b'\0') + bytes([visible]) + bytes(7))


def entry(owned, tag, name):
    return struct.pack('<BBHI', 0, owned, 0, tag) + name.encode().ljust(264, b'\0')


def project(module, pages, entries):
    body = b''
    for p in pages:
        body += p
    table = struct.pack('<I', len(entries)) + b''.join(entries)
    return header(module, len(pages), 80 + len(body)) + body + table


def photo_book():
    page = page_record(1, 3, thumb=3) + \
        layer(1, -1, 10, 10, 'My Photo-1//0//r//Type_NoDel//10,10,50,40', 90, 1, 1.5) + \
        layer(2, 1, 10, 10, 'Mask-1//////Type_Cont//') + \
        layer(2, 2, 0, 0, 'background//////Type_Cont//')
    return project(13, [page], [entry(1, CUR, 'Thumb1.dat'), entry(0, ABS, 'Z:\\photos\\a.jpg'),
                                entry(0, APP, 'Contents\\Fv\\layout.vlf'), entry(1, CUR, 'Thumb1.dat')])


def placeholders():
    page = page_record(1, 4) + \
        layer(1, 0, 0, 0, 'My Photo-1//2//r//Type_NoDel//4,5,30,20') + \
        layer(1, 0, 0, 0, 'Mask-1//////Type_Cont//') + \
        layer(2, 0, 0, 0, 'Caption-1//////Type_NoDel//1,2,x,4') + \
        layer(3, 0, 0, 0, 'clip.EMF')
    return project(13, [page], [entry(0, 0, ''), entry(1, CUR, 'Image1.vlx'), entry(0, ABS, 'Z:\\gone.jpx'),
                                entry(1, ABS, 'Z:\\crafted.emf')])


def calendar():
    pages = [page_record(1, 1, calendar='Z:\\cal\\Jan.vlf') + layer(1, -1, 0, 0, 'background'),
             page_record(2, 1, calendar='') + layer(1, -1, 0, 0, 'Days//////')]
    return project(12, pages, [entry(0, 0, ''), entry(0, ABS, 'Z:\\cal\\bg.bmp')])


def twelve_month():
    # Twelve month pages with the date layers' names and their set numbers,
    # one out of range, and a design folder that tries to leave the content.
    pages = []
    for m in range(1, 13):
        design = '..' if m == 7 else 'Garden'
        tpl = 'Z:\\Lh\\Contents\\Calendar\\12Month\\%s\\%d.VLF' % (design, m)
        pages.append(page_record(m, 5, calendar=tpl) +
                     layer(1, -1, 10, 10, 'My Photo//-1//1//Type_NoDel//10,10,80,80') +
                     layer(2, 0, 100, 10, 'Year//0//7x//Type_Cont') +
                     layer(3, 0, 100, 30, 'Month//0//1//Type_Cont') +
                     layer(4, 0, 100, 50, 'Days//0//99999//Type_Cont') +
                     layer(5, -1, 0, 0, 'background//sky.jpg//1//Type_Cont'))
    return project(12, pages, [entry(0, 0, ''), entry(0, ABS, 'Z:\\cal\\photo.jpg'),
                               entry(0, ABS, 'Z:\\Lh\\Contents\\Calendar\\12Month\\Garden\\cal7\\calyear\\2005.vlf'),
                               entry(0, ABS, 'Z:\\Lh\\Contents\\Calendar\\12Month\\Garden\\cal1\\calmonth\\05.vlf'),
                               entry(0, ABS, 'Z:\\Lh\\Contents\\Calendar\\12Month\\Garden\\cal1\\calweek\\Sn29.vlf'),
                               entry(0, ABS, 'Z:\\cal\\bg\\sky.jpg')])


def damaged(base):
    yield 'truncated', base[:200]
    b = bytearray(base); b[88] = 101; yield 'too_many_layers', bytes(b)
    b = bytearray(base); b[84] = 0; yield 'block_zero', bytes(b)
    b = bytearray(base); struct.pack_into('<I', b, 48, 0x7FFFFFF0); yield 'table_far', bytes(b)
    b = bytearray(base); struct.pack_into('<I', b, struct.unpack_from('<I', base, 48)[0], 4096); yield 'count_4096', bytes(b)
    b = bytearray(base); b[120] = 200; yield 'index_past_table', bytes(b)


def dib(width, height, bits, value):
    row = ((width * bits + 31) // 32) * 4
    colours = 256 if bits == 8 else 0
    head = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, row * height, 2835, 2835, colours, 0)
    table = b''.join(struct.pack('<BBBB', i, i, i, 0) for i in range(colours))
    return head + table + bytes([value]) * (row * height)


def vlf_layer(x, y, name, kind, w, h):
    out = struct.pack('<8i', x, y, 0, 1, 0, 0, 100, kind) + name.encode().ljust(256, b'\0')
    for block in (dib(w, h, 24, 128), dib(w, h, 8, 255)):
        packed = zlib.compress(block)
        out += struct.pack('<II', len(block), len(packed)) + packed
    return out + b'\0'


def layout():
    layers = [vlf_layer(20, 200, 'Caption-1', 0, 80, 16), vlf_layer(20, 60, 'Mask-1', 1, 80, 60),
              vlf_layer(20, 60, 'My Photo-1', 0, 80, 60), vlf_layer(120, 60, 'Mask-12', 1, 40, 40),
              vlf_layer(120, 60, 'My Photo-12//3', 0, 40, 40), vlf_layer(0, 0, 'background', 0, 200, 150)]
    return b'VLF1' + struct.pack('<8i', 2, 200, 150, 24, 2835, 2835, 0, len(layers)) + b''.join(layers)


def crafted_layout():
    # A slot frame far past the picture limits in its name, and a caption
    # far off the page.
    layers = [vlf_layer(5000, -9000, 'Caption-1', 0, 30, 10), vlf_layer(10, 10, 'Mask-1', 1, 50, 40),
              vlf_layer(10, 10, 'My Photo-1//1//r//Type_NoDel//0,0,40000,40000', 0, 50, 40),
              vlf_layer(0, 0, 'background', 0, 120, 90)]
    return b'VLF1' + struct.pack('<8i', 2, 120, 90, 24, 2835, 2835, 0, len(layers)) + b''.join(layers)


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, 'corpus', folder), exist_ok=True)
    with open(os.path.join(HERE, 'corpus', folder, name), 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    book = photo_book()
    write('readers', 'photo_book.prj', book)
    write('readers', 'placeholders.prj', placeholders())
    write('readers', 'calendar.prj', calendar())
    write('readers', 'calendar_twelve_months.prj', twelve_month())
    for name, data in damaged(book):
        write('readers', 'damaged_' + name + '.prj', data)
    write('layout', 'two_slots.vlf', layout())
    write('layout', 'truncated.vlf', layout()[:700])
    write('load_page', 'two_slots.vlf', layout())
    write('load_page', 'crafted_slot.vlf', crafted_layout())
    write('load_page', 'truncated.vlf', layout()[:900])
