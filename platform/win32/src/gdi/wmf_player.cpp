// The Windows-metafile record reader: 16-bit records, parameters in reverse
// order, objects in the lowest free slot of the metafile's table; played
// through the same canvas as enhanced records.
#include "metafile_canvas_p.h"
#include "metafile_p.h"

#include <cstring>

namespace lh::win32 {

namespace {

// One record: its bytes from the 6-byte record header on; word i is parameter i.
struct WRecord {
    // Points into the metafile's own bytes, so a record must not outlive them.
    const uint8_t* p;
    std::size_t n;
    // n must be at least 6 or the subtraction wraps; playWindowsRecords checks this before it
    // builds a record.
    std::size_t words() const { return (n - 6) / 2; }
    bool has(std::size_t count) const { return words() >= count; }
    // Reads a little-endian signed word, so the bytes FE FF give -2. A word past the end reads as
    // 0 instead of touching memory outside the record.
    int16_t w(std::size_t i) const {
        std::size_t at = 6 + i * 2;
        return at + 2 <= n ? static_cast<int16_t>(p[at] | (p[at + 1] << 8)) : int16_t(0);
    }
    uint16_t uw(std::size_t i) const { return static_cast<uint16_t>(w(i)); }
    // The low word comes first: 0x5678 followed by 0x1234 gives 0x12345678.
    uint32_t dw(std::size_t i) const { return uw(i) | (uint32_t(uw(i + 1)) << 16); }
    // Does no bounds check; callers pair it with has() or bytesFrom().
    const uint8_t* bytesAt(std::size_t word) const { return p + 6 + word * 2; }
    std::size_t bytesFrom(std::size_t word) const { return 6 + word * 2 <= n ? n - 6 - word * 2 : 0; }
};

// The metafile's object table: which slots hold an object.
struct Slots {
    std::vector<bool> used;
    // The lowest free slot, taken; -1 when the table is full.
    int take() {
        // Later records name objects by slot number, so numbering has to follow the writer's. If
        // slots 0 to 2 are used and 1 is deleted, the next object gets 1 again.
        for (std::size_t i = 0; i < used.size(); ++i)
            if (!used[i]) {
                // Marked before the caller has built its object, so a creation that fails still
                // uses up its number.
                used[i] = true;
                return static_cast<int>(i);
            }
        return -1;
    }
};

// A packed DIB: header, colour table and rows in one run of bytes.
bool packedDib(const uint8_t* p, std::size_t size, UINT usage, RecordDib& out) {
    // `size` counts the bytes left in the record. Each later subtraction relies on the check
    // before it: biSize is bounded first, then the table against what remains.
    if (size < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    if (h.biSize < sizeof h || h.biSize > size)
        return false;
    // A zero biClrUsed means a full table for the depth: 8 bits give 256 entries or 1024 bytes, 1
    // bit gives 2 entries or 8 bytes. Depths above 8 count no entries.
    uint64_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1ull << h.biBitCount)) : 0;
    // The 12 bytes are the three colour masks that follow a plain 40-byte header; longer headers
    // hold the masks inside themselves.
    uint64_t table = colours * 4 + (h.biCompression == BI_BITFIELDS && h.biSize == sizeof h ? 12 : 0);
    if (colours > 256 || table > size - h.biSize)
        return false;
    std::size_t info = h.biSize + static_cast<std::size_t>(table);
    return readRecordDib(p, info, p + info, size - info, usage, out);
}

// The words 40, 30, 20, 10 become left 10, top 20, right 30, bottom 40. The caller has checked
// that four words exist from `first` on.
RECT boxAt(const WRecord& r, std::size_t first) {
    // Parameters run bottom, right, top, left.
    return {r.w(first + 3), r.w(first + 2), r.w(first + 1), r.w(first)};
}

// Points are stored x before y, unlike the reversed single parameters. The count is checked
// against the record before the list is sized, so a false count cannot cause a large allocation.
bool points(const WRecord& r, std::size_t at, std::size_t count, std::vector<POINT>& out) {
    if (!r.has(at + count * 2))
        return false;
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = {r.w(at + i * 2), r.w(at + i * 2 + 1)};
    return true;
}

// Widens each byte to the code unit of the same value, with no code page applied: 0xE9 becomes
// U+00E9.
std::u16string ansi(const uint8_t* p, std::size_t n) {
    std::u16string s;
    s.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        s.push_back(static_cast<char16_t>(p[i]));
    return s;
}

bool extTextOut(MetaCanvas& c, const WRecord& r) {
    if (!r.has(4))
        return false;
    int y = r.w(0), x = r.w(1);
    std::size_t count = r.uw(2);
    UINT options = r.uw(3);
    std::size_t at = 4;
    RECT rc{};
    // The rectangle is in the record only when one of these two options is set, and the string
    // moves from word 4 to word 8 with it. Its words run left, top, right, bottom, so boxAt does
    // not fit here.
    bool withRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    if (withRect) {
        if (!r.has(8))
            return false;
        rc = {r.w(4), r.w(5), r.w(6), r.w(7)};
        at = 8;
    }
    if (r.bytesFrom(at) < count)
        return false;
    std::u16string s = ansi(r.bytesAt(at), count);
    // The string is padded to a whole word: 5 characters after a rectangle fill words 8 to 10, and
    // the advances start at word 11.
    std::size_t dxAt = at + (count + 1) / 2;
    std::vector<int> dx;
    // Advances are used only when there is one for each character; otherwise the text is still
    // drawn, with no advances passed.
    if (count && r.has(dxAt + count)) {
        for (std::size_t i = 0; i < count; ++i)
            dx.push_back(r.w(dxAt + i));
    }
    c.text(x, y, options, withRect ? &rc : nullptr, s, dx.empty() ? nullptr : &dx);
    return true;
}

bool createFont(MetaCanvas& c, Slots& slots, const WRecord& r) {
    // Five words of metrics and eight single-byte fields make nine words. The face name after them
    // may be missing.
    if (!r.has(9))
        return false;
    int slot = slots.take();
    if (slot < 0)
        return false;
    auto o = std::make_shared<MetaObject>();
    o->kind = MetaObject::Kind::Font;
    LOGFONTA& lf = o->font;
    lf.lfHeight = r.w(0);
    lf.lfWidth = r.w(1);
    lf.lfEscapement = r.w(2);
    lf.lfOrientation = r.w(3);
    lf.lfWeight = r.w(4);
    const uint8_t* b = r.bytesAt(5);
    lf.lfItalic = b[0];
    lf.lfUnderline = b[1];
    lf.lfStrikeOut = b[2];
    lf.lfCharSet = b[3];
    lf.lfOutPrecision = b[4];
    lf.lfClipPrecision = b[5];
    lf.lfQuality = b[6];
    lf.lfPitchAndFamily = b[7];
    // The name ends at a zero, at the end of the record or at LF_FACESIZE - 1 bytes, which leaves
    // room for a terminator.
    std::size_t faceBytes = std::min<std::size_t>(r.bytesFrom(9), LF_FACESIZE - 1);
    const uint8_t* face = r.bytesAt(9);
    std::size_t len = 0;
    while (len < faceBytes && face[len] != 0)
        ++len;
    std::memcpy(lf.lfFaceName, face, len);
    return c.putObject(static_cast<std::size_t>(slot), o);
}

// Answers true when a record was carried out or is deliberately ignored, and false when it is too
// short, unusable or unknown. False does not mean nothing changed: a creation record may already
// have taken its slot. Parameters are stored last first, so word 0 is the final argument of the
// matching GDI call.
bool playRecord(MetaCanvas& c, Slots& slots, uint16_t fn, const WRecord& r) {
    std::vector<POINT> pts;
    switch (fn) {
    case 0x0201:  // SETBKCOLOR
    case 0x0209:  // SETTEXTCOLOR
        if (!r.has(2))
            return false;
        if (fn == 0x0201)
            c.setBkColour(r.dw(0));
        else
            c.setTextColour(r.dw(0));
        return true;
    case 0x0102:  // SETBKMODE
    case 0x0103:  // SETMAPMODE
    case 0x0104:  // SETROP2
    case 0x0106:  // SETPOLYFILLMODE
    case 0x0107:  // SETSTRETCHBLTMODE
    case 0x012E:  // SETTEXTALIGN
    case 0x0127:  // RESTOREDC
    {
        if (!r.has(1))
            return false;
        int v = r.w(0);
        switch (fn) {
        case 0x0102:
            c.setBkMode(v);
            break;
        case 0x0103:
            // The window is mapped onto the frame, so only the scaling modes apply.
            if (v == MM_ANISOTROPIC || v == MM_ISOTROPIC)
                c.setMapMode(v);
            break;
        case 0x0104:
            c.setRop2(v);
            break;
        case 0x0106:
            c.setPolyFillMode(v);
            break;
        case 0x0107:
            c.setStretchMode(v);
            break;
        case 0x012E:
            c.setTextAlign(r.uw(0));
            break;
        default:
            c.restore(v);
            break;
        }
        return true;
    }
    case 0x020B:  // SETWINDOWORG
    case 0x020C:  // SETWINDOWEXT
    case 0x020F:  // OFFSETWINDOWORG
    case 0x0213:  // LINETO
    case 0x0214:  // MOVETO
    case 0x0220:  // OFFSETCLIPRGN
    {
        if (!r.has(2))
            return false;
        // y comes first: a LINETO with the words 20, 10 draws to (10, 20).
        int y = r.w(0), x = r.w(1);
        switch (fn) {
        case 0x020B:
            c.setWindowOrg(x, y);
            break;
        case 0x020C:
            c.setWindowExt(x, y);
            break;
        case 0x020F:
            c.offsetWindowOrg(x, y);
            break;
        case 0x0213:
            c.lineTo(x, y);
            break;
        case 0x0214:
            c.moveTo(x, y);
            break;
        default:
            c.offsetClip(x, y);
            break;
        }
        return true;
    }
    case 0x020D:  // SETVIEWPORTORG
    case 0x020E:  // SETVIEWPORTEXT
    case 0x0211:  // OFFSETVIEWPORTORG
    case 0x0412:  // SCALEVIEWPORTEXT
        // The player owns the viewport: it is the destination.
        return true;
    case 0x0410:  // SCALEWINDOWEXT
        if (!r.has(4))
            return false;
        // Reading the four words backwards restores the order x numerator, x denominator, y
        // numerator, y denominator.
        c.scaleWindowExt(r.w(3), r.w(2), r.w(1), r.w(0));
        return true;
    case 0x0415:  // EXCLUDECLIPRECT
    case 0x0416:  // INTERSECTCLIPRECT
    case 0x0418:  // ELLIPSE
    case 0x041B:  // RECTANGLE
        if (!r.has(4))
            return false;
        if (fn == 0x0415)
            c.excludeClip(boxAt(r, 0));
        else if (fn == 0x0416)
            c.intersectClip(boxAt(r, 0));
        else if (fn == 0x0418)
            c.ellipse(boxAt(r, 0));
        else
            c.rectangle(boxAt(r, 0));
        return true;
    case 0x061C:  // ROUNDRECT
        if (!r.has(6))
            return false;
        // Words 0 and 1 hold the corner height and width, so the box starts at word 2.
        c.roundRect(boxAt(r, 2), r.w(1), r.w(0));
        return true;
    case 0x0817:  // ARC
    case 0x081A:  // PIE
    case 0x0830:  // CHORD
        if (!r.has(8))
            return false;
        // The two radial points fill words 0 to 3, the end point before the start point, and the
        // box follows from word 4.
        c.arc(fn == 0x0817 ? ArcKind::Arc : fn == 0x081A ? ArcKind::Pie : ArcKind::Chord, boxAt(r, 4),
              {r.w(3), r.w(2)}, {r.w(1), r.w(0)});
        return true;
    case 0x0324:  // POLYGON
    case 0x0325:  // POLYLINE
        if (!r.has(1) || !points(r, 1, static_cast<std::size_t>(r.uw(0)), pts))
            return false;
        if (fn == 0x0324)
            c.polygon(pts);
        else
            c.polyline(pts);
        return true;
    case 0x0538: {  // POLYPOLYGON
        if (!r.has(1))
            return false;
        // The polygon count is followed by one point count per polygon and then all points in one
        // run. Two polygons of 3 and 4 points put the first point at word 3 and need 3 + 14 = 17
        // words.
        std::size_t polys = r.uw(0), total = 0;
        if (!r.has(1 + polys))
            return false;
        std::vector<int> counts;
        for (std::size_t i = 0; i < polys; ++i) {
            counts.push_back(r.uw(1 + i));
            total += r.uw(1 + i);
        }
        if (!points(r, 1 + polys, total, pts))
            return false;
        c.polyPolygon(pts, counts);
        return true;
    }
    case 0x041F:  // SETPIXEL
        if (!r.has(4))
            return false;
        c.setPixel(r.w(3), r.w(2), r.dw(0));
        return true;
    case 0x0521: {  // TEXTOUT
        if (!r.has(1))
            return false;
        // Here the string precedes the position. Five characters take words 1 to 3, which leaves y
        // in word 4 and x in word 5.
        std::size_t count = r.uw(0), words = (count + 1) / 2;
        if (!r.has(1 + words + 2))
            return false;
        c.text(r.w(1 + words + 1), r.w(1 + words), 0, nullptr, ansi(r.bytesAt(1), count), nullptr);
        return true;
    }
    case 0x0A32:  // EXTTEXTOUT
        return extTextOut(c, r);
    case 0x02FA: {  // CREATEPENINDIRECT
        if (!r.has(5))
            return false;
        int slot = slots.take();
        if (slot < 0)
            return false;
        auto o = std::make_shared<MetaObject>();
        o->kind = MetaObject::Kind::Pen;
        o->penStyle = r.uw(0);
        // The width is stored as a point whose x counts; word 2 is the unused y, so the colour
        // starts at word 3.
        o->penWidth = r.w(1);
        o->penCosmetic = false;
        // Keeps red, green and blue and drops the top byte, which in a COLORREF selects palette
        // forms.
        o->colour = r.dw(3) & 0x00FFFFFF;
        return c.putObject(static_cast<std::size_t>(slot), o);
    }
    case 0x02FC: {  // CREATEBRUSHINDIRECT
        if (!r.has(4))
            return false;
        int slot = slots.take();
        if (slot < 0)
            return false;
        LOGBRUSH lb{r.uw(0), r.dw(1) & 0x00FFFFFF, r.uw(3)};
        // Other styles expect a handle or pointer in lbHatch, which a 16-bit word from a file
        // cannot provide, so they fall back to the plain colour.
        if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED)
            lb.lbStyle = BS_SOLID;
        auto o = std::make_shared<MetaObject>();
        o->kind = MetaObject::Kind::Brush;
        o->brush = CreateBrushIndirect(&lb);
        return o->brush && c.putObject(static_cast<std::size_t>(slot), o);
    }
    case 0x02FB:  // CREATEFONTINDIRECT
        return createFont(c, slots, r);
    case 0x0142: {  // DIBCREATEPATTERNBRUSH
        int slot = slots.take();
        if (slot < 0)
            return false;
        // The slot is taken even when the pattern cannot be used, as the writer counted it.
        c.putObject(static_cast<std::size_t>(slot), std::make_shared<MetaObject>());
        RecordDib dib;
        if (!r.has(2) || !packedDib(r.bytesAt(2), r.bytesFrom(2), DIB_RGB_COLORS, dib))
            return false;
        void* bits = nullptr;
        HBITMAP bm = CreateDIBSection(nullptr, dib.bitmapInfo(), DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bm)
            return false;
        // A top-down DIB has a negative biHeight, while the row count passed here has to be
        // positive.
        SetDIBits(nullptr, bm, 0, static_cast<UINT>(std::abs(dib.header().biHeight)), dib.bits.data(),
                  dib.bitmapInfo(), DIB_RGB_COLORS);
        auto o = std::make_shared<MetaObject>();
        o->kind = MetaObject::Kind::Brush;
        o->brush = CreatePatternBrush(bm);
        // The bitmap serves only to make the brush and is released whether or not that worked. On
        // success the brush then replaces the placeholder in the slot.
        DeleteObject(bm);
        return o->brush && c.putObject(static_cast<std::size_t>(slot), o);
    }
    case 0x00F7:  // CREATEPALETTE
    case 0x01F9:  // CREATEPATTERNBRUSH
    case 0x06FF: {  // CREATEREGION
        // Not played; the slot is taken so later indices stay right.
        int slot = slots.take();
        if (slot >= 0)
            c.putObject(static_cast<std::size_t>(slot), std::make_shared<MetaObject>());
        return false;
    }
    case 0x012D:  // SELECTOBJECT
        return r.has(1) && c.selectObject(r.uw(0));
    case 0x01F0:  // DELETEOBJECT
        // Refuses a number outside the table or a slot that is already free. Clearing the mark
        // lets take() hand the number out again.
        if (!r.has(1) || r.uw(0) >= slots.used.size() || !slots.used[r.uw(0)])
            return false;
        slots.used[r.uw(0)] = false;
        c.deleteObject(r.uw(0));
        return true;
    case 0x001E:  // SAVEDC
        c.save();
        return true;
    case 0x061D:  // PATBLT
        if (!r.has(6))
            return false;
        // The raster operation fills words 0 and 1, followed by height, width, y and x.
        c.patBlt(r.w(5), r.w(4), r.w(3), r.w(2), r.dw(0));
        return true;
    case 0x0F43: {  // STRETCHDIB
        RecordDib dib;
        // Words 0-1 are the raster operation, 2 the colour usage, 3-6 the source box and 7-10 the
        // destination, each box stored height first; the DIB starts at word 11.
        if (!r.has(11) || !packedDib(r.bytesAt(11), r.bytesFrom(11), r.uw(2), dib))
            return false;
        c.stretchDib(r.w(10), r.w(9), r.w(8), r.w(7), r.w(6), r.w(5), r.w(4), r.w(3), dib.bitmapInfo(),
                     dib.bits.data(), DIB_RGB_COLORS, r.dw(0));
        return true;
    }
    case 0x0B41: {  // DIBSTRETCHBLT
        // The form without a bitmap has one extra word before the destination, which therefore
        // sits in words 7-10 instead of 6-9.
        if (r.words() == 11) {  // no bitmap: a pattern fill
            c.patBlt(r.w(10), r.w(9), r.w(8), r.w(7), r.dw(0));
            return true;
        }
        RecordDib dib;
        if (!r.has(10) || !packedDib(r.bytesAt(10), r.bytesFrom(10), DIB_RGB_COLORS, dib))
            return false;
        c.stretchDib(r.w(9), r.w(8), r.w(7), r.w(6), r.w(5), r.w(4), r.w(3), r.w(2), dib.bitmapInfo(),
                     dib.bits.data(), DIB_RGB_COLORS, r.dw(0));
        return true;
    }
    case 0x0940: {  // DIBBITBLT
        // As with DIBSTRETCHBLT, the form without a bitmap has an extra word, moving the
        // destination from words 4-7 to 5-8.
        if (r.words() == 9) {
            c.patBlt(r.w(8), r.w(7), r.w(6), r.w(5), r.dw(0));
            return true;
        }
        RecordDib dib;
        if (!r.has(8) || !packedDib(r.bytesAt(8), r.bytesFrom(8), DIB_RGB_COLORS, dib))
            return false;
        // The record stores one size, used for both source and destination, so the copy is not
        // scaled by itself.
        int w = r.w(5), h = r.w(4);
        c.stretchDib(r.w(7), r.w(6), w, h, r.w(3), r.w(2), w, h, dib.bitmapInfo(), dib.bits.data(), DIB_RGB_COLORS,
                     r.dw(0));
        return true;
    }
    case 0x0626:  // ESCAPE: comments and printer escapes
    case 0x0105:  // SETRELABS
    case 0x0231:  // SETMAPPERFLAGS
        return true;
    default:
        return false;
    }
}

}  // namespace

namespace {

// Packs each point into one 32-bit value, x in the low half and y in the high half: (3, -1)
// becomes 0xFFFF0003. The casts to uint16_t stop the sign of a negative x from spilling into y.
void putPoints16(std::vector<uint32_t>& out, const std::vector<POINT>& pts) {
    for (std::size_t i = 0; i < pts.size(); i += 2) {
        uint32_t a = static_cast<uint16_t>(pts[i].x) | (uint32_t(static_cast<uint16_t>(pts[i].y)) << 16);
        out.push_back(a);
        if (i + 1 < pts.size())
            out.push_back(static_cast<uint16_t>(pts[i + 1].x) | (uint32_t(static_cast<uint16_t>(pts[i + 1].y)) << 16));
    }
}

// The enhanced record that draws what a Windows shape record draws (same canvas call, same
// values), for callbacks that take shape records over; false for other records.
bool shapeAsEnhanced(uint16_t fn, const WRecord& r, std::vector<uint32_t>& out) {
    auto rect = [&](RECT b) {
        out.insert(out.end(), {static_cast<uint32_t>(b.left), static_cast<uint32_t>(b.top),
                               static_cast<uint32_t>(b.right), static_cast<uint32_t>(b.bottom)});
    };
    // Starts a record with its type and a size of 0; the size is filled in at the end, once the
    // body is complete.
    auto head = [&](uint32_t type) { out = {type, 0}; };
    std::vector<POINT> pts;
    switch (fn) {
    case 0x0213:  // LINETO
        if (!r.has(2))
            return false;
        head(54);
        out.insert(out.end(), {static_cast<uint32_t>(r.w(1)), static_cast<uint32_t>(r.w(0))});
        break;
    case 0x0418:  // ELLIPSE
    case 0x041B:  // RECTANGLE
        if (!r.has(4))
            return false;
        head(fn == 0x0418 ? 42 : 43);
        rect(boxAt(r, 0));
        break;
    case 0x061C:  // ROUNDRECT
        if (!r.has(6))
            return false;
        head(44);
        rect(boxAt(r, 2));
        out.insert(out.end(), {static_cast<uint32_t>(r.w(1)), static_cast<uint32_t>(r.w(0))});
        break;
    case 0x0817:  // ARC
    case 0x081A:  // PIE
    case 0x0830:  // CHORD
        if (!r.has(8))
            return false;
        // The enhanced numbers put chord (46) before pie (47), the reverse of the Windows function
        // codes.
        head(fn == 0x0817 ? 45 : fn == 0x081A ? 47 : 46);
        rect(boxAt(r, 4));
        out.insert(out.end(), {static_cast<uint32_t>(r.w(3)), static_cast<uint32_t>(r.w(2)),
                               static_cast<uint32_t>(r.w(1)), static_cast<uint32_t>(r.w(0))});
        break;
    case 0x0324:  // POLYGON
    case 0x0325:  // POLYLINE
        if (!r.has(1) || !points(r, 1, static_cast<std::size_t>(r.uw(0)), pts))
            return false;
        head(fn == 0x0324 ? 86 : 87);
        // The four zeros stand in the record's bounds field, and the point count follows.
        out.insert(out.end(), {0, 0, 0, 0, static_cast<uint32_t>(pts.size())});
        putPoints16(out, pts);
        break;
    case 0x0538: {  // POLYPOLYGON
        if (!r.has(1))
            return false;
        std::size_t polys = r.uw(0), total = 0;
        if (!r.has(1 + polys))
            return false;
        head(91);
        // Index 6 holds the polygon count and index 7 the total number of points, which is known
        // only after the counts have been added up below.
        out.insert(out.end(), {0, 0, 0, 0, static_cast<uint32_t>(polys), 0});
        for (std::size_t i = 0; i < polys; ++i) {
            out.push_back(r.uw(1 + i));
            total += r.uw(1 + i);
        }
        out[7] = static_cast<uint32_t>(total);
        // Failing here leaves a half-built record in `out`, so callers may read it only after a
        // true result.
        if (!points(r, 1 + polys, total, pts))
            return false;
        putPoints16(out, pts);
        break;
    }
    default:
        return false;
    }
    // The size is in bytes and includes the two leading values: a LINETO has four values, hence
    // 16.
    out[1] = static_cast<uint32_t>(out.size() * 4);
    return true;
}

}  // namespace

// Walks the records in file order until the end record, a bad size or a visitor that stops it.
// `mf` must hold at least the 18-byte header, which is read without a check. With both `visit` and
// `direct` given, records go through those callbacks and are not added to played or skipped here.
void playWindowsRecords(MetaCanvas& canvas, const EnhMetaFileObject& mf, PlaybackStats& stats,
                        const RecordVisitor* visit, const std::function<void(const std::function<void()>&)>* direct) {
    const uint8_t* data = mf.bytes.data();
    std::size_t end = mf.bytes.size();
    Slots slots;
    uint16_t objects = static_cast<uint16_t>(data[10] | (data[11] << 8));
    slots.used.assign(objects, false);
    // The canvas table gets the same size as the slot table, so that a number from take() is also
    // an index there.
    canvas.resizeObjects(objects);
    std::size_t pos = 18;
    ++stats.played;  // the header
    // Six bytes are the smallest record: a 4-byte size and a 2-byte function code.
    while (end - pos >= 6) {
        // The size counts 16-bit words. It is doubled in 64 bits because 0x80000000 words would
        // wrap to 0 in 32.
        uint64_t bytes = uint64_t(data[pos] | (data[pos + 1] << 8) | (data[pos + 2] << 16)) |
                         (uint64_t(data[pos + 3]) << 24);
        bytes *= 2;
        uint16_t fn = static_cast<uint16_t>(data[pos + 4] | (data[pos + 5] << 8));
        // A size below 6 could keep the loop from advancing, and one beyond the remaining bytes
        // would read past the buffer. Both end playback, with the earlier records already drawn.
        if (bytes < 6 || bytes > end - pos) {
            stats.truncated = true;
            return;
        }
        WRecord r{data + pos, static_cast<std::size_t>(bytes)};
        // Advancing before the record is played lets the `continue` paths below go straight on to
        // the next one.
        pos += static_cast<std::size_t>(bytes);
        // Function 0 is the end record; it counts as played, and bytes after it are ignored.
        if (fn == 0) {
            ++stats.played;
            return;
        }
        if (visit && direct) {
            // Shape records go to the visitor as their enhanced twins; the rest play here.
            std::vector<uint32_t> twin;
            // A shape record too short to convert also answers false and goes on to the direct
            // path.
            if (shapeAsEnhanced(fn, r, twin)) {
                // The visitor gets a pointer into `twin`, valid only during the call. A false
                // answer stops playback without marking the file as truncated.
                if (!(*visit)(reinterpret_cast<const uint8_t*>(twin.data()), twin.size() * 4))
                    return;
                continue;
            }
            (*direct)([&] { playRecord(canvas, slots, fn, r); });
            continue;
        }
        if (playRecord(canvas, slots, fn, r))
            ++stats.played;
        else
            ++stats.skipped;
    }
    // Reached only when the bytes run out before an end record was seen.
    stats.truncated = true;
}

}  // namespace lh::win32
