// Writes enhanced metafiles (".emf") and Windows metafiles (".wmf", plain or
// with the placeable header) record by record, for the clip art drawn at
// build time and for the benchmarks. Coordinates are pixels of a w x h
// picture: the EMF reference device has one pixel per millimetre, so the
// picture's frame is (0, 0, w * 100, h * 100) in hundredths of a millimetre.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace mfwrite {

struct Pt {
    int x, y;
};

// Low byte first, whatever the host's order. Only the low 16 bits are kept, so a negative
// coordinate cast to unsigned survives as two's complement: -5 is stored as FB FF.
inline void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// GDI values the records carry.
enum : uint32_t {
    kPsSolid = 0, kPsDash = 1, kPsDot = 2, kPsDashDot = 3, kPsNull = 5, kPsUserStyle = 7,
    kPsEndcapRound = 0x000, kPsEndcapSquare = 0x100, kPsEndcapFlat = 0x200,
    kPsJoinRound = 0x0000, kPsJoinBevel = 0x1000, kPsJoinMiter = 0x2000, kPsGeometric = 0x10000,
    kBsSolid = 0, kBsNull = 1, kBsHatched = 2,
    kHsHorizontal = 0, kHsVertical = 1, kHsFDiagonal = 2, kHsBDiagonal = 3, kHsCross = 4, kHsDiagCross = 5,
    kAlternate = 1, kWinding = 2,
    // The high bit marks a stock object, which needs no create record: such a value goes straight
    // to Select.
    kStockNullBrush = 0x80000005u, kStockNullPen = 0x80000008u,
};

// Red sits in the lowest byte, so rgb(240, 170, 20) is 0x14AAF0. Each part must be 0..255, or it
// spills into its neighbour.
inline uint32_t rgb(int r, int g, int b) { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16); }

// Collects an enhanced metafile in b_, in playback order. The create calls return handle indices
// for Select and Delete, the drawing calls return the writer so they chain, and Finish closes the
// stream and fills in the header totals. A drawing record uses whatever pen, brush and fill mode
// were selected before it.
class EmfWriter {
public:
    EmfWriter(int w, int h) : w_(w), h_(h) {
        // These 27 words make the 108-byte header. Bytes, records and handles stay zero at offsets
        // 48, 52 and 56 until Finish knows them. The device is 1000 pixels, 1000 mm and 1000000
        // micrometres each way, which gives the one pixel per millimetre.
        const uint32_t head[] = {1, 108, 0, 0, uint32_t(w - 1), uint32_t(h - 1), 0, 0, uint32_t(w * 100),
                                 uint32_t(h * 100), 0x464D4520, 0x10000, 0, 0, 0, 0, 0, 0, 1000, 1000, 1000,
                                 1000, 0, 0, 0, 1000000, 1000000};
        for (uint32_t v : head)
            put32(b_, v);
    }
    int Records() const { return records_; }

    // Objects: each gets the next handle index, which the call returns.
    uint32_t Pen(uint32_t style, int width, uint32_t colour) {
        const uint32_t ih = next_++;
        rec(38, {ih, style, uint32_t(width), 0, colour});
        return ih;
    }
    // An extended pen: geometric styles, caps, joins, a hatched pen brush, or
    // a user dash pattern.
    uint32_t ExtPen(uint32_t style, int width, uint32_t brushStyle, uint32_t colour, uint32_t hatch = 0,
                    const std::vector<uint32_t>& dashes = {}) {
        const uint32_t ih = next_++;
        // The four zeros after the handle are the offsets and sizes of a brush bitmap, which these
        // pens do not have. The dash count is written even when it is 0, and the dash lengths
        // follow it directly.
        std::vector<uint32_t> f{ih, 0, 0, 0, 0, style, uint32_t(width), brushStyle, colour, hatch,
                                uint32_t(dashes.size())};
        f.insert(f.end(), dashes.begin(), dashes.end());
        rec(95, f);
        return ih;
    }
    uint32_t Brush(uint32_t style, uint32_t colour, uint32_t hatch = 0) {
        const uint32_t ih = next_++;
        rec(39, {ih, style, colour, hatch});
        return ih;
    }
    // The create call must come first in the stream. Writing Select(Pen(...)) ensures that,
    // because the argument is evaluated before Select appends its own record.
    EmfWriter& Select(uint32_t ih) { return rec(37, {ih}); }
    EmfWriter& Delete(uint32_t ih) { return rec(40, {ih}); }
    EmfWriter& FillMode(uint32_t mode) { return rec(19, {mode}); }

    // Shapes.
    EmfWriter& Polygon(const std::vector<Pt>& p) { return poly16(86, p); }
    EmfWriter& Polyline(const std::vector<Pt>& p) { return poly16(87, p); }
    // Start point then three points per curve.
    EmfWriter& Bezier(const std::vector<Pt>& p) { return poly16(85, p); }
    // Takes three points per curve and no start point: the first curve starts at the current
    // position, so a MoveTo or another drawing-to call has to precede it.
    EmfWriter& BezierTo(const std::vector<Pt>& p) { return poly16(88, p); }
    EmfWriter& PolyPolygon(const std::vector<std::vector<Pt>>& polys) {
        // The layout is bounds, polygon count, total points, one count per polygon, then the
        // points of all polygons in a row. The sixteen zero bytes take the place of the bounds.
        std::vector<uint8_t> d(16, 0);
        uint32_t total = 0;
        for (const auto& p : polys)
            total += uint32_t(p.size());
        put32(d, uint32_t(polys.size()));
        put32(d, total);
        for (const auto& p : polys)
            put32(d, uint32_t(p.size()));
        for (const auto& p : polys)
            for (const Pt& q : p) {
                put16(d, uint16_t(q.x));
                put16(d, uint16_t(q.y));
            }
        return raw(91, d);
    }
    EmfWriter& Ellipse(int l, int t, int r, int b) { return rec(42, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)}); }
    EmfWriter& Rectangle(int l, int t, int r, int b) {
        return rec(43, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)});
    }
    EmfWriter& RoundRect(int l, int t, int r, int b, int cw, int ch) {
        return rec(44, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b), uint32_t(cw), uint32_t(ch)});
    }
    EmfWriter& MoveTo(int x, int y) { return rec(27, {uint32_t(x), uint32_t(y)}); }
    EmfWriter& LineTo(int x, int y) { return rec(54, {uint32_t(x), uint32_t(y)}); }

    // Paths: everything between the two brackets becomes one path.
    EmfWriter& BeginPath() { return rec(59, {}); }
    EmfWriter& EndPath() { return rec(60, {}); }
    EmfWriter& CloseFigure() { return rec(61, {}); }
    // The rectangle in the three path records is the bounds field; the whole picture is given
    // instead of the path's own extent.
    EmfWriter& FillPath() { return rec(62, {0, 0, uint32_t(w_), uint32_t(h_)}); }
    EmfWriter& StrokeAndFillPath() { return rec(63, {0, 0, uint32_t(w_), uint32_t(h_)}); }
    EmfWriter& StrokePath() { return rec(64, {0, 0, uint32_t(w_), uint32_t(h_)}); }

    // The finished file: end record and the header's totals.
    std::vector<uint8_t> Finish() {
        // The end record is appended to b_ itself, so Finish is to be called once, after the last
        // drawing call. Its 20 bytes, named in the last field, must be in place before the totals
        // are taken.
        rec(14, {0, 16, 20});
        std::vector<uint8_t> out = b_;
        auto patch = [&](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
        patch(48, uint32_t(out.size()));
        patch(52, uint32_t(records_));
        // The handle count includes the reserved index 0, and so equals next_: three created
        // objects leave next_ at 4.
        patch(56, next_);
        return out;
    }

private:
    EmfWriter& rec(uint32_t type, const std::vector<uint32_t>& fields) {
        put32(b_, type);
        // The size covers the type and size words too: a Select with one field is 12 bytes.
        put32(b_, uint32_t(8 + fields.size() * 4));
        for (uint32_t v : fields)
            put32(b_, v);
        ++records_;
        return *this;
    }
    EmfWriter& raw(uint32_t type, std::vector<uint8_t> d) {
        // Record sizes must be multiples of four, so the padding is added before the size is
        // written.
        while (d.size() % 4)
            d.push_back(0);
        put32(b_, type);
        put32(b_, uint32_t(8 + d.size()));
        b_.insert(b_.end(), d.begin(), d.end());
        ++records_;
        return *this;
    }
    EmfWriter& poly16(uint32_t type, const std::vector<Pt>& p) {
        // Starting from the inverted rectangle (w, h, 0, 0) lets the first point inside the
        // picture set all four sides. Points outside widen it further, for example to a left side
        // of -10. An empty list leaves it inverted.
        int l = w_, t = h_, r = 0, b = 0;
        for (const Pt& q : p) {
            l = std::min(l, q.x), t = std::min(t, q.y), r = std::max(r, q.x), b = std::max(b, q.y);
        }
        std::vector<uint8_t> d;
        for (int v : {l, t, r, b})
            put32(d, uint32_t(v));
        put32(d, uint32_t(p.size()));
        for (const Pt& q : p) {
            put16(d, uint16_t(q.x));
            put16(d, uint16_t(q.y));
        }
        return raw(type, d);
    }

    int w_, h_;
    std::vector<uint8_t> b_;
    // Starts at 1 because the header counts as a record.
    int records_ = 1;
    // Index 0 stands for the metafile itself, so objects start at 1.
    uint32_t next_ = 1;
};

// A Windows metafile in logical units 0..w x 0..h (anisotropic mapping).
class WmfWriter {
public:
    WmfWriter(int w, int h) : w_(w), h_(h) {
        // Nine 16-bit words: file type, header size in words, version, then the file size, object
        // count and largest record that Plain fills in, and an unused last word.
        for (uint32_t v : {1u, 9u, 0x300u, 0u, 0u, 0u, 0u, 0u, 0u})
            put16(b_, v);
        rec(0x0103, {8});  // MM_ANISOTROPIC
        rec(0x020B, {0, 0});
        // Windows metafile parameters run in reverse of the GDI call, so the height comes before
        // the width.
        rec(0x020C, {uint32_t(h), uint32_t(w)});
    }
    // Objects take the lowest free slot; slots are never freed here.
    uint32_t Pen(uint32_t style, int width, uint32_t colour) {
        // A 32-bit colour is split into two 16-bit parameters, low word first, which makes this
        // record 3 + 5 = 8 words long.
        rec(0x02FA, {style, uint32_t(width), 0, colour & 0xFFFF, colour >> 16});
        return objects_++;
    }
    uint32_t Brush(uint32_t style, uint32_t colour, uint32_t hatch = 0) {
        rec(0x02FC, {style, colour & 0xFFFF, colour >> 16, hatch});
        return objects_++;
    }
    WmfWriter& Select(uint32_t index) { return rec(0x012D, {index}); }
    WmfWriter& Polygon(const std::vector<Pt>& p) {
        std::vector<uint32_t> f{uint32_t(p.size())};
        for (const Pt& q : p) {
            f.push_back(uint32_t(q.x));
            f.push_back(uint32_t(q.y));
        }
        return rec(0x0324, f);
    }
    WmfWriter& Ellipse(int l, int t, int r, int b) {
        // Reversed like the window extent: bottom, right, top, left. Polygon points are the
        // exception and stay x, y.
        return rec(0x0418, {uint32_t(b), uint32_t(r), uint32_t(t), uint32_t(l)});
    }
    WmfWriter& Rectangle(int l, int t, int r, int b) {
        return rec(0x041B, {uint32_t(b), uint32_t(r), uint32_t(t), uint32_t(l)});
    }

    std::vector<uint8_t> Plain() const {
        // The end record and totals go into a copy, so Plain can be called repeatedly and drawing
        // may continue afterwards.
        std::vector<uint8_t> out = b_;
        put32(out, 3);
        put16(out, 0);
        // Sizes in this format count 16-bit words, not bytes. The end record is already included
        // here.
        const uint32_t words = uint32_t(out.size() / 2);
        std::memcpy(out.data() + 6, &words, 4);
        const uint16_t objects = uint16_t(objects_);
        std::memcpy(out.data() + 10, &objects, 2);
        std::memcpy(out.data() + 12, &maxRecord_, 4);
        return out;
    }
    // With the 22-byte placeable header: bounds 0..w x 0..h at `perInch` units an inch.
    std::vector<uint8_t> Placeable(int perInch = 96) const {
        std::vector<uint8_t> head;
        put32(head, 0x9AC6CDD7u);
        put16(head, 0);
        for (int v : {0, 0, w_, h_})
            put16(head, uint32_t(v));
        put16(head, uint32_t(perInch));
        put32(head, 0);
        // The checksum is the exclusive or of the ten words before it, so it must be computed
        // after every other header field is in place.
        uint16_t sum = 0;
        for (size_t i = 0; i + 1 < head.size(); i += 2)
            sum ^= uint16_t(head[i] | (head[i + 1] << 8));
        put16(head, sum);
        std::vector<uint8_t> body = Plain();
        head.insert(head.end(), body.begin(), body.end());
        return head;
    }

private:
    WmfWriter& rec(uint32_t fn, const std::vector<uint32_t>& params) {
        // The size takes two words and the function number one, hence the 3 on top of the
        // parameters.
        const uint32_t words = uint32_t(3 + params.size());
        put32(b_, words);
        put16(b_, fn);
        for (uint32_t v : params)
            put16(b_, v);
        maxRecord_ = std::max(maxRecord_, words);
        return *this;
    }

    int w_, h_;
    std::vector<uint8_t> b_;
    uint32_t objects_ = 0;
    // Starts at the end record's three words, the smallest a record can be, because Plain writes
    // that one without going through rec.
    uint32_t maxRecord_ = 3;
};

}  // namespace mfwrite
