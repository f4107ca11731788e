#!/usr/bin/env python3
"""Writes the seed corpus of the skinned-UI library's fuzz targets: layout
texts, small skin pictures, and whole skins (length, layout, image archive)
with every control kind."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(w, h, bits=24, colour=(200, 120, 40)):
    if bits == 24:
        stride = (w * 3 + 3) & ~3
        row = bytes(colour[::-1]) * w + b'\0' * (stride - w * 3)
        palette = b''
    else:  # 8-bit with a four-colour palette
        stride = (w + 3) & ~3
        row = bytes(i % 4 for i in range(w)) + b'\0' * (stride - w)
        palette = b''.join(bytes((c, 255 - c, c // 2, 0)) for c in (0, 80, 160, 240))
    pixels = row * h
    offset = 14 + 40 + len(palette)
    head = b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bits, 0, len(pixels), 2835, 2835, 4 if bits == 8 else 0, 0)
    return head + info + palette + pixels


def archive(files):
    """The image file: entry count at 108, 268-byte entries (name, offset, size) from 120."""
    head = bytearray(120)
    struct.pack_into('<I', head, 108, len(files))
    table = b''
    data = b''
    base = 120 + 268 * len(files)
    for name, content in files:
        table += name.encode().ljust(260, b'\0') + struct.pack('<II', base + len(data), len(content))
        data += content
    return bytes(head) + table + data


LAYOUT = b'''<?xml version="1.0" encoding="UTF-8"?>
<skin>
  <font face="Arial" height="-12"/>
  <screen name="s1" width="120" height="90" caption="One" background="bg.bmp" slice="2,2,2,2" drag="1">
    <button name="ok" rect="10,10,60,30" caption="OK" flags="default">
      <image state="normal" file="btn.bmp" slice="3,3,3,3"/>
      <image state="hover" file="pal.bmp"/>
    </button>
    <check name="c" rect="10,40,60,56" caption="Check"><image state="normal" file="pal.bmp"/></check>
    <radio name="r" rect="64,40,110,56" caption="Radio" group="g"><image file="pal.bmp"/></radio>
    <static name="t" rect="10,60,110,74" caption="Text" color="#434343"/>
    <edit name="e" rect="10,76,60,88" fill="#FFFFFF"><image file="btn.bmp" slice="2,2,2,2"/></edit>
    <combo name="cb" rect="64,76,110,88" arrow-width="10"><arrow state="normal" file="pal.bmp"/></combo>
    <scrollbar name="sb" rect="100,0,110,40" orientation="vertical" button-length="8" thumb-length="10">
      <dec file="pal.bmp"/><inc file="pal.bmp"/><track file="btn.bmp" slice="2,2,2,2"/><thumb file="pal.bmp"/>
    </scrollbar>
    <picture name="p" rect="70,10,90,30"><image file="bg.bmp"/></picture>
  </screen>
  <screen name="s2" width="60" height="40" caption="Two" color="#F2F1F0"/>
</skin>
'''


def write(folder, name, data):
    path = os.path.join(HERE, 'corpus', folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), 'wb') as f:
        f.write(data)


def main():
    images = [('bg.bmp', bmp(12, 9)), ('btn.bmp', bmp(8, 8, colour=(40, 40, 200))), ('pal.bmp', bmp(6, 5, 8))]
    write('layout', 'controls.ui', LAYOUT)
    write('layout', 'minimal.ui', b'<skin><screen name="a" width="10" height="10"/></skin>')
    write('image', 'rgb24.bmp', images[0][1])
    write('image', 'pal8.bmp', images[2][1])
    write('skin', 'controls.skin', struct.pack('<I', len(LAYOUT)) + LAYOUT + archive(images))
    write('skin', 'no_images.skin', struct.pack('<I', len(LAYOUT)) + LAYOUT + archive([]))


if __name__ == '__main__':
    main()
