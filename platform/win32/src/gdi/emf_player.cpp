// The enhanced-metafile record reader: each record checked against its own
// size before a field is read, then handed to the canvas.
#include "gdi_p.h"
#include "metafile_canvas_p.h"
#include "metafile_p.h"

#include <cmath>
#include <cstring>

namespace lh::win32 {

namespace {

// One record's bytes; reads outside them answer 0, and handlers check `has` first.
struct Record {
    // The bytes are borrowed, not copied, so a Record is valid only while the metafile buffer or
    // the caller's record it points into stays alive.
    const uint8_t* p;
    std::size_t n;
    // Written so that it cannot wrap: `off + len` is never formed, and `n - off` is taken only
    // once `off <= n` holds. With n = 28, has(24, 4) is true and has(25, 4) is false, while an
    // offset near the top of the range simply fails the first test.
    bool has(std::size_t off, std::size_t len) const { return off <= n && len <= n - off; }
    // Copied with memcpy because record offsets come from the data and need not be aligned for a
    // uint32_t.
    uint32_t u32(std::size_t off) const {
        uint32_t v = 0;
        if (has(off, 4))
            std::memcpy(&v, p + off, 4);
        return v;
    }
    int32_t i32(std::size_t off) const { return static_cast<int32_t>(u32(off)); }
    // Builds the value from its low byte first and then reinterprets the sign, so the bytes FE FF
    // give 0xFFFE and come out as -2.
    int16_t i16(std::size_t off) const {
        return has(off, 2) ? static_cast<int16_t>(p[off] | (p[off + 1] << 8)) : int16_t(0);
    }
    float f32(std::size_t off) const {
        float f = 0;
        if (has(off, 4))
            std::memcpy(&f, p + off, 4);
        return f;
    }
    RECT rect(std::size_t off) const { return {i32(off), i32(off + 4), i32(off + 8), i32(off + 12)}; }
    POINT point(std::size_t off) const { return {i32(off), i32(off + 4)}; }
};

// Most values follow by counting, so the order is part of the format: inserting or removing a name
// shifts everything after it up to the next pinned value. GDICOMMENT is pinned to 70 because
// ABORTPATH ends the run before it at 68. playRecord also relies on the 16-bit poly records
// standing in the same order as their 32-bit forms.
enum : uint32_t {
    POLYBEZIER = 2, POLYGON, POLYLINE, POLYBEZIERTO, POLYLINETO, POLYPOLYLINE, POLYPOLYGON, SETWINDOWEXTEX,
    SETWINDOWORGEX, SETVIEWPORTEXTEX, SETVIEWPORTORGEX, SETBRUSHORGEX, EOF_ = 14, SETPIXELV, SETMAPPERFLAGS,
    SETMAPMODE, SETBKMODE, SETPOLYFILLMODE, SETROP2, SETSTRETCHBLTMODE, SETTEXTALIGN, SETCOLORADJUSTMENT,
    SETTEXTCOLOR, SETBKCOLOR, OFFSETCLIPRGN, MOVETOEX, SETMETARGN, EXCLUDECLIPRECT, INTERSECTCLIPRECT,
    SCALEVIEWPORTEXTEX, SCALEWINDOWEXTEX, SAVEDC, RESTOREDC, SETWORLDTRANSFORM, MODIFYWORLDTRANSFORM, SELECTOBJECT,
    CREATEPEN, CREATEBRUSHINDIRECT, DELETEOBJECT, ANGLEARC, ELLIPSE, RECTANGLE, ROUNDRECT, ARC, CHORD, PIE,
    SELECTPALETTE, CREATEPALETTE, SETPALETTEENTRIES, RESIZEPALETTE, REALIZEPALETTE, EXTFLOODFILL, LINETO, ARCTO,
    POLYDRAW, SETARCDIRECTION, SETMITERLIMIT, BEGINPATH, ENDPATH, CLOSEFIGURE, FILLPATH, STROKEANDFILLPATH,
    STROKEPATH, FLATTENPATH, WIDENPATH, SELECTCLIPPATH, ABORTPATH, GDICOMMENT = 70, FILLRGN, FRAMERGN, INVERTRGN,
    PAINTRGN, EXTSELECTCLIPRGN, BITBLT, STRETCHBLT, MASKBLT, PLGBLT, SETDIBITSTODEVICE, STRETCHDIBITS,
    EXTCREATEFONTINDIRECTW, EXTTEXTOUTA, EXTTEXTOUTW, POLYBEZIER16, POLYGON16, POLYLINE16, POLYBEZIERTO16,
    POLYLINETO16, POLYPOLYLINE16, POLYPOLYGON16, POLYDRAW16, CREATEMONOBRUSH, CREATEDIBPATTERNBRUSHPT,
    EXTCREATEPEN, POLYTEXTOUTA, POLYTEXTOUTW, SETICMMODE, CREATECOLORSPACE, SETCOLORSPACE, DELETECOLORSPACE,
    SETLAYOUT = 115,
};

// Set in a SELECTOBJECT index when the rest of the number names a stock object instead of a slot
// of the metafile's table: 0x80000005 means stock object 5.
constexpr uint32_t kStockFlag = 0x80000000u;
constexpr uint32_t kGeometricPen = 0x00010000u;

// Points of a poly record: a count at `countAt`, the points right behind it (or at `pointsAt`).
bool readPoints(const Record& r, std::size_t countAt, std::size_t pointsAt, uint64_t count, bool small,
                std::vector<POINT>& out) {
    // A 16-bit point takes two 2-byte coordinates, a 32-bit point two 4-byte ones.
    std::size_t each = small ? 4 : 8;
    (void)countAt;
    // The room left is divided rather than the count multiplied, so a huge count cannot overflow.
    // The test comes before the resize, which keeps a false count from causing a large allocation.
    // With n = 44, pointsAt = 28 and small points, 16 / 4 allows at most four points.
    if (pointsAt > r.n || count > (r.n - pointsAt) / each)
        return false;
    out.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::size_t at = pointsAt + i * each;
        out[i] = small ? POINT{r.i16(at), r.i16(at + 2)} : r.point(at);
    }
    return true;
}

// Skips the bounding rectangle at offset 8, takes the count at 24 and the points from 28 on. A
// count of zero succeeds with an empty list, so the canvas methods may be given no points.
bool readPoly(const Record& r, bool small, std::vector<POINT>& out) {
    if (!r.has(24, 4))
        return false;
    return readPoints(r, 24, 28, r.u32(24), small, out);
}

// Reads the number of polygons at 24, the total number of points at 28, then one count for each
// polygon, then the points of all polygons in one run. When it returns false, `counts` may already
// have been changed and must not be used.
bool readPolyPoly(const Record& r, bool small, std::vector<POINT>& pts, std::vector<int>& counts) {
    if (!r.has(24, 8))
        return false;
    uint64_t polys = r.u32(24), total = r.u32(28);
    // The check above proved that n is at least 32, so the subtraction cannot wrap.
    if (polys > (r.n - 32) / 4)
        return false;
    uint64_t sum = 0;
    counts.resize(static_cast<std::size_t>(polys));
    for (std::size_t i = 0; i < counts.size(); ++i) {
        uint32_t c = r.u32(32 + i * 4);
        // Refusing a count above the total here, and a differing sum below, guarantees that
        // walking `pts` by `counts` ends exactly at its end. Counts 3 and 4 need a total of 7.
        if (c > total)
            return false;
        counts[i] = static_cast<int>(c);
        sum += c;
    }
    if (sum != total)
        return false;
    // The points start behind the counts, so their place depends on how many polygons there are:
    // two polygons put them at 32 + 8 = 40.
    return readPoints(r, 28, 32 + static_cast<std::size_t>(polys) * 4, total, small, pts);
}

// Reads a block of region data that starts at `off`: a header giving its own length and, 8 bytes
// in, the number of rectangles, which follow the header at 16 bytes each. The caller's `size`
// limits the whole block, so with size 64 and a 32-byte header at most two rectangles are
// accepted.
bool readRegion(const Record& r, std::size_t off, uint32_t size, std::vector<RECT>& rects) {
    if (size < 32 || !r.has(off, size))
        return false;
    uint32_t headerSize = r.u32(off), count = r.u32(off + 8);
    // The header length is compared with `size` before it is subtracted, so the division works on
    // a true remainder.
    if (headerSize < 32 || headerSize > size || count > (size - headerSize) / 16)
        return false;
    rects.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        rects[i] = r.rect(off + headerSize + std::size_t(i) * 16);
    return true;
}

// A DIB given by offsets and sizes within the record.
bool recordDib(const Record& r, std::size_t offBmiAt, UINT usage, RecordDib& dib) {
    // Four consecutive fields give the header's offset and size, then the bits' offset and size,
    // with both offsets counted from the start of the record. Callers must have checked that the
    // fields themselves lie in the record, because a field outside it would read as 0.
    uint32_t offBmi = r.u32(offBmiAt), cbBmi = r.u32(offBmiAt + 4), offBits = r.u32(offBmiAt + 8),
             cbBits = r.u32(offBmiAt + 12);
    if (!r.has(offBmi, cbBmi) || !r.has(offBits, cbBits))
        return false;
    return readRecordDib(r.p + offBmi, cbBmi, r.p + offBits, cbBits, usage, dib);
}

std::u16string utf16At(const Record& r, std::size_t off, uint32_t units) {
    std::u16string s;
    // A range outside the record gives an empty string, not a shortened one, so a caller can
    // detect it by comparing the length with `units`.
    if (off > r.n || units > (r.n - off) / 2)
        return s;
    s.resize(units);
    for (uint32_t i = 0; i < units; ++i)
        s[i] = static_cast<char16_t>(r.p[off + i * 2] | (r.p[off + i * 2 + 1] << 8));
    return s;
}

// A face name of UTF-16 units to UTF-8, cut at whole characters to fit LOGFONTA.
void faceName(const std::u16string& face, char out[LF_FACESIZE]) {
    std::string s;
    for (std::size_t i = 0; i < face.size() && face[i] != 0; ++i) {
        char32_t c = face[i];
        // A high surrogate counts as half of a pair only if a low one follows: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate is left as it is and takes
        // the three-byte branch below.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < face.size() && face[i + 1] >= 0xDC00 && face[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (face[i + 1] - 0xDC00);
            ++i;
        }
        std::string u;
        if (c < 0x80) {
            u += static_cast<char>(c);
        } else if (c < 0x800) {
            u += static_cast<char>(0xC0 | (c >> 6));
            u += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            u += static_cast<char>(0xE0 | (c >> 12));
            u += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            u += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            u += static_cast<char>(0xF0 | (c >> 18));
            u += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            u += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            u += static_cast<char>(0x80 | (c & 0x3F));
        }
        // One byte stays reserved for the terminator, leaving 31. A name of three-byte characters
        // is therefore cut after ten of them, 30 bytes, since an eleventh would need 33.
        if (s.size() + u.size() > LF_FACESIZE - 1)
            break;
        s += u;
    }
    // Clearing the whole array first both terminates the name and leaves no stray bytes behind it.
    std::memset(out, 0, LF_FACESIZE);
    std::memcpy(out, s.data(), s.size());
}

// A NaN or infinity read from a record would spread into every coordinate transformed later, so
// the transform records are refused unless all six values pass.
bool finite(const XformD& x) {
    return std::isfinite(x.m11) && std::isfinite(x.m12) && std::isfinite(x.m21) && std::isfinite(x.m22) &&
           std::isfinite(x.dx) && std::isfinite(x.dy);
}

XformD xformAt(const Record& r, std::size_t off) {
    return {r.f32(off), r.f32(off + 4), r.f32(off + 8), r.f32(off + 12), r.f32(off + 16), r.f32(off + 20)};
}

// Plays both text records, whose fixed fields end at byte 76. The string and the spacing array are
// found through offsets from the start of the record, and each must lie wholly inside it,
// otherwise nothing is drawn.
bool text(MetaCanvas& c, const Record& r, bool wide) {
    if (!r.has(36, 40))
        return false;
    POINT ref = r.point(36);
    uint32_t chars = r.u32(44), offString = r.u32(48), options = r.u32(52), offDx = r.u32(72);
    RECT rc = r.rect(56);
    std::u16string s;
    if (wide) {
        s = utf16At(r, offString, chars);
    } else if (r.has(offString, chars)) {
        // Each byte of the narrow form becomes one UTF-16 unit of the same value; no code page is
        // applied here.
        for (uint32_t i = 0; i < chars; ++i)
            s.push_back(static_cast<char16_t>(r.p[offString + i]));
    }
    // Both readers leave the string empty when its range does not fit, so a length mismatch means
    // bad offsets. A count of zero passes, which still lets the canvas handle a call that has only
    // a rectangle.
    if (s.size() != chars)
        return false;
    std::vector<int> dx;
    // An offset of zero means that the record gives no spacing, and the canvas then gets a null
    // pointer. Otherwise one 32-bit advance is needed for each character.
    if (offDx != 0 && chars != 0) {
        if (!r.has(offDx, std::size_t(chars) * 4))
            return false;
        for (uint32_t i = 0; i < chars; ++i)
            dx.push_back(r.i32(offDx + std::size_t(i) * 4));
    }
    // The rectangle field is present in any case but has meaning only with one of these options.
    // The pointers handed over refer to locals, so they hold only for the duration of the call.
    bool withRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    c.text(ref.x, ref.y, options, withRect ? &rc : nullptr, s, dx.empty() ? nullptr : &dx);
    return true;
}

bool stretchDibits(MetaCanvas& c, const Record& r) {
    if (!r.has(0, 80))
        return false;
    RecordDib dib;
    UINT usage = r.u32(64);
    if (!recordDib(r, 48, usage, dib))
        return false;
    // The record's order differs from the call's: the destination size is stored last, at 72 and
    // 76, behind the source rectangle at 32 to 44 and the raster operation at 68.
    c.stretchDib(r.i32(24), r.i32(28), r.i32(72), r.i32(76), r.i32(32), r.i32(36), r.i32(40), r.i32(44),
                 dib.bitmapInfo(), dib.bits.data(), usage, r.u32(68));
    return true;
}

bool setDibitsToDevice(MetaCanvas& c, const Record& r) {
    if (!r.has(0, 76))
        return false;
    RecordDib dib;
    UINT usage = r.u32(64);
    if (!recordDib(r, 48, usage, dib))
        return false;
    // Only whole bitmaps: a band of scan lines would need its own origin.
    uint32_t start = r.u32(68), lines = r.u32(72);
    // biHeight is negative for a top-down bitmap, hence the absolute value: -100 still needs 100
    // lines. readRecordDib has already limited the height, so abs cannot overflow.
    if (start != 0 || lines != static_cast<uint32_t>(std::abs(dib.header().biHeight)))
        return false;
    // The record stores a single size, used for both source and destination, so the shared stretch
    // call copies without scaling.
    int w = r.i32(40), h = r.i32(44);
    c.stretchDib(r.i32(24), r.i32(28), w, h, r.i32(32), r.i32(36), w, h, dib.bitmapInfo(), dib.bits.data(), usage,
                 SRCCOPY);
    return true;
}

// Plays both block transfers. They share their layout up to byte 100, and the stretching form adds
// the source's width and height at 100 and 104, which is why it must be 8 bytes longer.
bool bitBlt(MetaCanvas& c, const Record& r, bool stretch) {
    if (!r.has(0, stretch ? 108 : 100))
        return false;
    int x = r.i32(24), y = r.i32(28), w = r.i32(32), h = r.i32(36);
    DWORD rop = r.u32(40);
    // Offset 88 holds the size of the bitmap header. Zero means the record has no source, so only
    // the brush and the destination take part.
    if (r.u32(88) == 0) {
        c.patBlt(x, y, w, h, rop);
        return true;
    }
    // The source's own transform is taken as identity: writers put the source 1:1.
    RecordDib dib;
    UINT usage = r.u32(80);
    if (!recordDib(r, 84, usage, dib))
        return false;
    // Without stretching the source has the destination's size.
    int ws = stretch ? r.i32(100) : w, hs = stretch ? r.i32(104) : h;
    c.stretchDib(x, y, w, h, r.i32(44), r.i32(48), ws, hs, dib.bitmapInfo(), dib.bits.data(), usage, rop);
    return true;
}

// Turns the bitmap stored in a record into a pattern brush and puts it in the object table. Every
// step that can fail comes before putObject, so a refused record leaves the slot unchanged.
bool patternBrush(MetaCanvas& c, const Record& r, bool mono) {
    if (!r.has(0, 32))
        return false;
    uint32_t index = r.u32(8);
    UINT usage = r.u32(12);
    RecordDib dib;
    // Slot 0 is refused as in the other creating records. readRecordDib accepts only
    // DIB_RGB_COLORS, so a brush marked DIB_PAL_COLORS has to be passed under that value to get
    // through.
    if (index == 0 || !recordDib(r, 16, usage == DIB_PAL_COLORS ? DIB_RGB_COLORS : usage, dib))
        return false;
    if (mono && dib.header().biBitCount != 1)
        return false;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, dib.bitmapInfo(), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bm)
        return false;
    SetDIBits(nullptr, bm, 0, static_cast<UINT>(std::abs(dib.header().biHeight)), dib.bits.data(), dib.bitmapInfo(),
              DIB_RGB_COLORS);
    auto o = std::make_shared<MetaObject>();
    o->kind = MetaObject::Kind::Brush;
    o->brush = CreatePatternBrush(bm);
    // The bitmap served only to make the brush. Deleting it before the brush is tested releases it
    // on the failing path too.
    DeleteObject(bm);
    if (!o->brush)
        return false;
    return c.putObject(index, o);
}

// Plays one record; false when it is not played (unknown, or too short for its fields).
bool playRecord(MetaCanvas& c, uint32_t type, const Record& r) {
    std::vector<POINT> pts;
    std::vector<int> counts;
    switch (type) {
    case POLYBEZIER:
    case POLYGON:
    case POLYLINE:
    case POLYBEZIERTO:
    case POLYLINETO:
    case POLYBEZIER16:
    case POLYGON16:
    case POLYLINE16:
    case POLYBEZIERTO16:
    case POLYLINETO16: {
        // The 16-bit forms all have higher numbers than the 32-bit forms listed here, so one
        // comparison tells them apart.
        bool small = type >= POLYBEZIER16;
        if (!readPoly(r, small, pts))
            return false;
        // Moves a 16-bit type onto its 32-bit twin so that one switch serves both: POLYLINE16 is
        // 87, and 87 - 85 + 2 = 4, which is POLYLINE.
        switch (small ? type - POLYBEZIER16 + POLYBEZIER : type) {
        case POLYBEZIER:
            c.polyBezier(pts);
            break;
        case POLYGON:
            c.polygon(pts);
            break;
        case POLYLINE:
            c.polyline(pts);
            break;
        case POLYBEZIERTO:
            c.polyBezierTo(pts);
            break;
        default:
            c.polylineTo(pts);
            break;
        }
        return true;
    }
    case POLYPOLYLINE:
    case POLYPOLYGON:
    case POLYPOLYLINE16:
    case POLYPOLYGON16: {
        bool small = type >= POLYPOLYLINE16;
        if (!readPolyPoly(r, small, pts, counts))
            return false;
        if (type == POLYPOLYGON || type == POLYPOLYGON16)
            c.polyPolygon(pts, counts);
        else
            c.polyPolyline(pts, counts);
        return true;
    }
    case SETWINDOWEXTEX:
    case SETWINDOWORGEX:
    case SETVIEWPORTEXTEX:
    case SETVIEWPORTORGEX:
    case MOVETOEX:
    case LINETO:
    case OFFSETCLIPRGN: {
        // These records all consist of two 32-bit values at offset 8, so one length check covers
        // the group. The inner default stands for OFFSETCLIPRGN alone; a type added to the outer
        // list needs its own case inside.
        if (!r.has(8, 8))
            return false;
        int x = r.i32(8), y = r.i32(12);
        switch (type) {
        case SETWINDOWEXTEX:
            c.setWindowExt(x, y);
            break;
        case SETWINDOWORGEX:
            c.setWindowOrg(x, y);
            break;
        case SETVIEWPORTEXTEX:
            c.setViewportExt(x, y);
            break;
        case SETVIEWPORTORGEX:
            c.setViewportOrg(x, y);
            break;
        case MOVETOEX:
            c.moveTo(x, y);
            break;
        case LINETO:
            c.lineTo(x, y);
            break;
        default:
            c.offsetClip(x, y);
            break;
        }
        return true;
    }
    case SETMAPMODE:
    case SETBKMODE:
    case SETPOLYFILLMODE:
    case SETROP2:
    case SETSTRETCHBLTMODE:
    case SETTEXTALIGN:
    case SETTEXTCOLOR:
    case SETBKCOLOR:
    case SETARCDIRECTION:
    case RESTOREDC:
    case SELECTCLIPPATH: {
        // The same arrangement for records with one 32-bit value, where the inner default stands
        // for SELECTCLIPPATH.
        if (!r.has(8, 4))
            return false;
        uint32_t v = r.u32(8);
        switch (type) {
        case SETMAPMODE:
            c.setMapMode(static_cast<int>(v));
            break;
        case SETBKMODE:
            c.setBkMode(static_cast<int>(v));
            break;
        case SETPOLYFILLMODE:
            c.setPolyFillMode(static_cast<int>(v));
            break;
        case SETROP2:
            c.setRop2(static_cast<int>(v));
            break;
        case SETSTRETCHBLTMODE:
            c.setStretchMode(static_cast<int>(v));
            break;
        case SETTEXTALIGN:
            c.setTextAlign(v);
            break;
        case SETTEXTCOLOR:
            c.setTextColour(v);
            break;
        case SETBKCOLOR:
            c.setBkColour(v);
            break;
        case SETARCDIRECTION:
            c.setArcDirection(static_cast<int>(v));
            break;
        case RESTOREDC:
            // The cast brings back the sign of a relative level: 0xFFFFFFFF becomes -1, the most
            // recently saved state.
            c.restore(static_cast<int>(v));
            break;
        default:
            c.selectClipPath(static_cast<int>(v));
            break;
        }
        return true;
    }
    case SETPIXELV:
        if (!r.has(8, 12))
            return false;
        c.setPixel(r.i32(8), r.i32(12), r.u32(16));
        return true;
    case EXCLUDECLIPRECT:
    case INTERSECTCLIPRECT:
        if (!r.has(8, 16))
            return false;
        if (type == EXCLUDECLIPRECT)
            c.excludeClip(r.rect(8));
        else
            c.intersectClip(r.rect(8));
        return true;
    case SCALEVIEWPORTEXTEX:
    case SCALEWINDOWEXTEX:
        if (!r.has(8, 16))
            return false;
        if (type == SCALEVIEWPORTEXTEX)
            c.scaleViewportExt(r.i32(8), r.i32(12), r.i32(16), r.i32(20));
        else
            c.scaleWindowExt(r.i32(8), r.i32(12), r.i32(16), r.i32(20));
        return true;
    case SAVEDC:
        c.save();
        return true;
    case SETWORLDTRANSFORM: {
        if (!r.has(8, 24))
            return false;
        XformD x = xformAt(r, 8);
        if (!finite(x))
            return false;
        c.setWorld(x);
        return true;
    }
    case MODIFYWORLDTRANSFORM: {
        if (!r.has(8, 28))
            return false;
        XformD x = xformAt(r, 8);
        if (!finite(x))
            return false;
        // The mode lies behind the 24 bytes of the matrix. The canvas may refuse it, and that
        // answer decides whether the record counts as played.
        return c.modifyWorld(x, static_cast<int>(r.u32(32)));
    }
    case SELECTOBJECT: {
        if (!r.has(8, 4))
            return false;
        uint32_t index = r.u32(8);
        if (index & kStockFlag)
            return c.selectStock(static_cast<int>(index & ~kStockFlag));
        return c.selectObject(index);
    }
    case DELETEOBJECT:
        return r.has(8, 4) && c.deleteObject(r.u32(8));
    case CREATEPEN: {
        if (!r.has(8, 20) || r.u32(8) == 0)
            return false;
        auto o = std::make_shared<MetaObject>();
        o->kind = MetaObject::Kind::Pen;
        o->penStyle = static_cast<int>(r.u32(12));
        // The width is stored as a point; its x at 16 is used and the y at 20 is passed over,
        // which puts the colour at 24.
        o->penWidth = r.i32(16);
        o->penCosmetic = false;
        // Only the three colour bytes are kept, since the top byte of a COLORREF can carry palette
        // flags.
        o->colour = r.u32(24) & 0x00FFFFFF;
        return c.putObject(r.u32(8), o);
    }
    case EXTCREATEPEN: {
        if (!r.has(8, 44) || r.u32(8) == 0)
            return false;
        auto o = std::make_shared<MetaObject>();
        o->kind = MetaObject::Kind::Pen;
        uint32_t style = r.u32(28);
        o->penStyle = static_cast<int>(style & PS_STYLE_MASK);
        // A pen whose brush is null draws nothing, whatever line style the record names, so it
        // becomes a null pen.
        if (r.u32(36) == BS_NULL)
            o->penStyle = PS_NULL;
        o->penWidth = r.u32(32);
        o->penCosmetic = (style & kGeometricPen) == 0;
        o->colour = r.u32(40) & 0x00FFFFFF;
        o->extended = true;
        o->extStyle = style;
        o->extBrushStyle = r.u32(36);
        o->extHatch = r.u32(44);
        if (r.has(48, 4)) {
            // Dash entries as far as the record holds them (16 at most are used).
            uint32_t n = std::min<uint32_t>(r.u32(48), 16);
            // The loop stops at the count or at the end of the record, whichever comes first. A
            // count of 4 in a record of 60 bytes yields the two entries at 52 and 56.
            for (uint32_t i = 0; i < n && r.has(52 + std::size_t(i) * 4, 4); ++i)
                o->extEntries.push_back(r.u32(52 + std::size_t(i) * 4));
        }
        return c.putObject(r.u32(8), o);
    }
    case CREATEBRUSHINDIRECT: {
        if (!r.has(8, 16) || r.u32(8) == 0)
            return false;
        LOGBRUSH lb{r.u32(12), r.u32(16) & 0x00FFFFFF, r.u32(20)};
        // Pattern styles need a bitmap that this record does not hold, so anything other than
        // solid, null or hatched is drawn as a solid brush of the same colour.
        if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED)
            lb.lbStyle = BS_SOLID;
        auto o = std::make_shared<MetaObject>();
        o->kind = MetaObject::Kind::Brush;
        o->brush = CreateBrushIndirect(&lb);
        o->hasLogBrush = true;
        o->logBrush = lb;
        return o->brush && c.putObject(r.u32(8), o);
    }
    case CREATEDIBPATTERNBRUSHPT:
    case CREATEMONOBRUSH:
        return patternBrush(c, r, type == CREATEMONOBRUSH);
    case EXTCREATEFONTINDIRECTW: {
        // The 96 bytes cover the slot index, the font fields from 12 to 39 and 32 UTF-16 units of
        // the face name up to 104. The direct reads of r.p below depend on this check, because
        // they do not go through the bounded readers.
        if (!r.has(8, 96) || r.u32(8) == 0)
            return false;
        auto o = std::make_shared<MetaObject>();
        o->kind = MetaObject::Kind::Font;
        LOGFONTA& lf = o->font;
        lf.lfHeight = r.i32(12);
        lf.lfWidth = r.i32(16);
        lf.lfEscapement = r.i32(20);
        lf.lfOrientation = r.i32(24);
        lf.lfWeight = r.i32(28);
        lf.lfItalic = r.p[32];
        lf.lfUnderline = r.p[33];
        lf.lfStrikeOut = r.p[34];
        lf.lfCharSet = r.p[35];
        lf.lfOutPrecision = r.p[36];
        lf.lfClipPrecision = r.p[37];
        lf.lfQuality = r.p[38];
        lf.lfPitchAndFamily = r.p[39];
        faceName(utf16At(r, 40, LF_FACESIZE), lf.lfFaceName);
        return c.putObject(r.u32(8), o);
    }
    case CREATEPALETTE:
        // Palettes are not played; the slot is taken so later indices stay right.
        if (r.has(8, 4) && r.u32(8) != 0)
            c.putObject(r.u32(8), std::make_shared<MetaObject>());
        // Reported as not played even when the slot was taken, so the record counts as skipped.
        return false;
    case ANGLEARC:
        if (!r.has(8, 20))
            return false;
        c.angleArc(r.i32(8), r.i32(12), r.u32(16), r.f32(20), r.f32(24));
        return true;
    case ELLIPSE:
    case RECTANGLE:
        if (!r.has(8, 16))
            return false;
        if (type == ELLIPSE)
            c.ellipse(r.rect(8));
        else
            c.rectangle(r.rect(8));
        return true;
    case ROUNDRECT:
        if (!r.has(8, 24))
            return false;
        c.roundRect(r.rect(8), r.i32(24), r.i32(28));
        return true;
    case ARC:
    case CHORD:
    case PIE:
    case ARCTO:
        if (!r.has(8, 32))
            return false;
        if (type == ARCTO)
            c.arcTo(r.rect(8), r.point(24), r.point(32));
        else
            c.arc(type == ARC ? ArcKind::Arc : type == CHORD ? ArcKind::Chord : ArcKind::Pie, r.rect(8), r.point(24),
                  r.point(32));
        return true;
    case BEGINPATH:
        c.beginPath();
        return true;
    case ENDPATH:
        c.endPath();
        return true;
    case CLOSEFIGURE:
        c.closeFigure();
        return true;
    case FILLPATH:
        c.fillPath();
        return true;
    case STROKEANDFILLPATH:
        c.strokeAndFillPath();
        return true;
    case STROKEPATH:
        c.strokePath();
        return true;
    case ABORTPATH:
        c.abortPath();
        return true;
    case SETMITERLIMIT: {
        if (!r.has(8, 4))
            return false;
        // Written as a float; a small integer written in its place reads as a tiny float.
        float f = r.f32(8);
        uint32_t n = r.u32(8);
        // Tries the value as a float, then as an integer, then falls back to 10. An integer 10
        // reads as a float far below 1, so the second test picks it up and gives 10.0; a stored 0
        // fails both and also ends as 10.0.
        c.setMiterLimit(std::isfinite(f) && f >= 1 ? f : n >= 1 && n <= 1000 ? static_cast<float>(n) : 10.0f);
        return true;
    }
    case FLATTENPATH:  // paths are kept flat already
    case GDICOMMENT:
    case SETBRUSHORGEX:
    case SETMAPPERFLAGS:
    case SETICMMODE:
    case SETMETARGN:
        // These count as played although the canvas is not called.
        return true;
    case EXTSELECTCLIPRGN: {
        if (!r.has(8, 8))
            return false;
        uint32_t size = r.u32(8);
        int mode = static_cast<int>(r.u32(12));
        std::vector<RECT> rects;
        // Size 0 means no region data follows, which readRegion would refuse for being under 32
        // bytes. It is accepted only together with RGN_COPY and reaches the canvas as an empty
        // list.
        if (size == 0 && mode == RGN_COPY) {
            c.selectClipRegion(rects, mode);
            return true;
        }
        if (!readRegion(r, 16, size, rects))
            return false;
        c.selectClipRegion(rects, mode);
        return true;
    }
    case FILLRGN: {
        std::vector<RECT> rects;
        if (!r.has(24, 8) || !readRegion(r, 32, r.u32(24), rects))
            return false;
        c.fillRegion(rects, r.u32(28));
        return true;
    }
    case PAINTRGN: {
        std::vector<RECT> rects;
        if (!r.has(24, 4) || !readRegion(r, 28, r.u32(24), rects))
            return false;
        c.paintRegion(rects);
        return true;
    }
    case BITBLT:
    case STRETCHBLT:
        return bitBlt(c, r, type == STRETCHBLT);
    case STRETCHDIBITS:
        return stretchDibits(c, r);
    case SETDIBITSTODEVICE:
        return setDibitsToDevice(c, r);
    case EXTTEXTOUTA:
    case EXTTEXTOUTW:
        return text(c, r, type == EXTTEXTOUTW);
    default:
        // An unknown record is only reported; playback goes on with the next one.
        return false;
    }
}

}  // namespace

// Checks a device-independent bitmap and copies it into a fixed layout: a 40-byte header, then
// masks or colour table. `out` is written only after every check has passed, so a refused bitmap
// leaves it as it was.
bool readRecordDib(const uint8_t* info, std::size_t infoSize, const uint8_t* bits, std::size_t bitsSize, UINT usage,
                   RecordDib& out) {
    if (usage != DIB_RGB_COLORS || infoSize < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, info, sizeof h);
    // Keeping biSize within infoSize also makes the later `infoSize - h.biSize` free of
    // wrap-around.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > infoSize || h.biPlanes != 1)
        return false;
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    bool fields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !(fields && (bpp == 16 || bpp == 32)))
        return false;
    // Headers longer than 40 bytes carry the masks inside: 52 bytes at least.
    if (fields && h.biSize > sizeof(BITMAPINFOHEADER) && h.biSize < sizeof(BITMAPINFOHEADER) + 12)
        return false;
    // The height is widened before it is negated, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    int64_t width = h.biWidth, height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        return false;
    // A biClrUsed of 0 stands for the full table, so 8 bits per pixel gives 256 entries. The limit
    // of 256 is what makes the fixed-size table below large enough.
    uint64_t colours = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) : 0;
    if (colours > 256)
        return false;
    // Bit-field masks follow a 40-byte header; longer headers carry them inside.
    uint64_t extra = fields && h.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0;
    uint64_t tableBytes = extra + colours * 4;
    if (tableBytes > infoSize - h.biSize)
        return false;
    // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 units, so
    // 32 bytes.
    uint64_t stride = ((uint64_t(width) * bpp + 31) / 32) * 4, rows = stride * uint64_t(height);
    if (rows > bitsSize || rows > kMaxBitmapBytes)
        return false;
    // Sized for the largest case, header plus masks plus 256 colours, 1076 bytes, so anyone
    // reading a full table stays inside the buffer; the unused part is zero.
    std::size_t full = sizeof(BITMAPINFOHEADER) + 12 + 256 * 4;
    out.info.assign(full / 4, 0);
    auto* dst = reinterpret_cast<uint8_t*>(out.info.data());
    std::memcpy(dst, &h, sizeof h);
    // The copy keeps a 40-byte header, with its masks and table right behind it.
    reinterpret_cast<BITMAPINFOHEADER*>(dst)->biSize = sizeof(BITMAPINFOHEADER);
    std::memcpy(dst + sizeof(BITMAPINFOHEADER), info + h.biSize, static_cast<std::size_t>(tableBytes));
    // In a longer header the masks lie within it at offset 40, so the copy above missed them. Bit
    // fields occur only at 16 and 32 bits, where there is no colour table to overwrite.
    if (fields && h.biSize > sizeof(BITMAPINFOHEADER))
        std::memcpy(dst + sizeof(BITMAPINFOHEADER), info + sizeof(BITMAPINFOHEADER), 12);
    // Stores the resolved count, so a 0 in the source becomes the real number of entries.
    if (bpp <= 8)
        reinterpret_cast<BITMAPINFOHEADER*>(dst)->biClrUsed = static_cast<DWORD>(colours);
    out.bits.assign(static_cast<std::size_t>((rows + 3) / 4), 0);
    std::memcpy(out.bits.data(), bits, static_cast<std::size_t>(rows));
    return true;
}

// Plays a single record on its own. The header and the end record are accepted without drawing.
// The bounds come from the caller's `size`, not from the length stored in the record.
bool playEnhancedRecord(MetaCanvas& canvas, const uint8_t* record, std::size_t size) {
    if (size < 8)
        return false;
    uint32_t type;
    std::memcpy(&type, record, 4);
    if (type == EMR_HEADER || type == EOF_)
        return true;
    return playRecord(canvas, type, Record{record, size});
}

void playEnhancedRecords(MetaCanvas& canvas, const EnhMetaFileObject& mf, PlaybackStats& stats,
                         const RecordVisitor* visit) {
    // The object table must have its slots before the first record that creates or selects an
    // object.
    canvas.resizeObjects(mf.header.nHandles);
    const uint8_t* data = mf.bytes.data();
    std::size_t end = mf.bytes.size(), pos = 0;
    bool first = true;
    while (end - pos >= 8) {
        uint32_t type, size;
        std::memcpy(&type, data + pos, 4);
        std::memcpy(&size, data + pos + 4, 4);
        // A size below 8 would not get past the record's own type and size fields, and 0 would
        // loop for ever. Since a size never exceeds what is left, `end - pos` cannot wrap.
        if (size < 8 || size % 4 != 0 || size > end - pos) {
            stats.truncated = true;
            return;
        }
        Record r{data + pos, size};
        pos += size;
        // With a visitor nothing is played here, and the played and skipped counts stay unchanged.
        // A false answer ends the walk without marking it truncated.
        if (visit) {
            // The visitor decides what is played; it sees the header and the end record too.
            if (!(*visit)(r.p, r.n) || type == EOF_)
                return;
            first = false;
            continue;
        }
        if (first) {
            first = false;
            ++stats.played;  // the header, checked when the metafile was made
            continue;
        }
        if (type == EOF_) {
            ++stats.played;
            return;
        }
        if (playRecord(canvas, type, r))
            ++stats.played;
        else
            ++stats.skipped;
    }
    // Reached only when the bytes run out before an end record, since the other ways out return
    // above. One to seven leftover bytes end up here as well.
    stats.truncated = true;
}

}  // namespace lh::win32
