#!/usr/bin/env python3
"""Writes the seed corpus of the platform layer's fuzz targets: shortcuts,
".ini" files and registry stores reaching each kind of item their readers
know. The version seeds (corpus/version/*.o) are the test libraries' compiled
resource blocks: lh_rescomp's output for platform/win32/tests/libs/*.lhres,
compiled with `g++ -c -Os` and stripped."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CLSID = bytes([0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46])


def utf16(s):
    return struct.pack('<H', len(s)) + s.encode('utf-16-le')


def link(base=b'', suffix=b'', relative='', workdir='', idlist=b'', unicode_strings=True):
    flags = 0x80 if unicode_strings else 0
    if idlist:
        flags |= 0x1
    if base:
        flags |= 0x2
    if relative:
        flags |= 0x8
    if workdir:
        flags |= 0x10
    head = struct.pack('<I', 0x4C) + CLSID + struct.pack('<I', flags) + b'\0' * (0x4C - 24)
    out = head
    if idlist:
        out += struct.pack('<H', len(idlist) + 2) + idlist + b'\0\0'
    if base:
        header = 28
        base_off = header + 17
        suffix_off = base_off + len(base) + 1
        size = suffix_off + len(suffix) + 1
        info = struct.pack('<7I', size, header, 1, header, base_off, 0, suffix_off)
        volume = struct.pack('<4I', 17, 3, 0x1234, 16) + b'\0'
        info += volume + base + b'\0' + suffix + b'\0'
        out += info
    for text in (relative, workdir):
        if text:
            out += utf16(text)
    return out


def write(folder, name, data):
    path = os.path.join(HERE, 'corpus', folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), 'wb') as f:
        f.write(data)


def main():
    item = struct.pack('<H', 6) + b'\x31\0\0\0'
    write('lnk', 'local_path.lnk', link(b'Z:\\home\\ann\\Pictures\\', b'a.jpg'))
    write('lnk', 'relative.lnk', link(relative='..\\b.png', workdir='Z:\\tmp'))
    write('lnk', 'idlist_only.lnk', link(idlist=item))
    write('lnk', 'everything.lnk', link(b'Z:\\', b'photos\\c.tif', '.\\c.tif', 'Z:\\photos', item))
    write('ini', 'sections.ini', b'[USER]\r\nVIEWMODE=3\r\nLASTFOLDER=Z:\\home\\ann\r\n\r\n[TransferFile]\r\n'
          b'TotalNum=2\r\n0=Z:\\a.jpg\r\n1=Z:\\b.jpg\r\n; comment\r\n')
    write('ini', 'odd.ini', b'key before any section\n[ spaced ]\n = empty name\nk=v=w\n[unterminated\n\xef\xbb\xbf[bom]\nx=\xc3\xa9\n')
    write('registry', 'store.reg', b'LHREG1\n[Software\\Brelvix\\Lumenharbor]\n@=sz:"C:\\\\Photos"\n'
          b'"Count"=dword:0000001a\n"Blob"=hex(3):01,ff\n[Software\\Brelvix\\Lumenharbor\\5.0]\n'
          b'"Name%5D"=sz:"%22quoted%22"\n"Multi"=hex(7):61,00,62,00,00\n')
    write('registry', 'damaged.reg', b'LHREG1\n[Software\n"x"=dword:zz\n[A\\B\\C\\D]\n"q"=hex(4):01\n"r"=sz:"unterminated\n')


if __name__ == '__main__':
    main()
