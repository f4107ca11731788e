// Enhanced metafiles written record by record in tests: a header, records of 32-bit fields or
// raw bytes, poly records, and the end record with the header's totals patched in.
#pragma once

#include "win32/gdi.h"
#include "win32/metafile.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace lh::emftest {

inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline uint32_t fbits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// Writes an enhanced metafile whose device has 1 pixel per millimetre, so a frame of
// w x h pixels is (0, 0, w * 100, h * 100) and plays 1:1 into (0, 0, w, h).
struct EmfWriter {
    std::vector<uint8_t> b;
    uint32_t records = 1;
    EmfWriter(int w, int h, uint16_t handles = 8) {
        std::vector<uint32_t> head{1, 108, 0, 0, uint32_t(w - 1), uint32_t(h - 1), 0, 0, uint32_t(w * 100),
                                   uint32_t(h * 100), ENHMETA_SIGNATURE, 0x10000, 0, 0,
                                   handles, 0, 0, 0, 1000, 1000, 1000, 1000, 0, 0, 0, 1000000, 1000000};
        for (uint32_t v : head)
            put32(b, v);
    }
    EmfWriter& rec(uint32_t type, const std::vector<uint32_t>& fields) {
        put32(b, type);
        put32(b, static_cast<uint32_t>(8 + fields.size() * 4));
        for (uint32_t v : fields)
            put32(b, v);
        ++records;
        return *this;
    }
    // A record of raw bytes (padded to 4).
    EmfWriter& raw(uint32_t type, std::vector<uint8_t> bytes) {
        while (bytes.size() % 4)
            bytes.push_back(0);
        put32(b, type);
        put32(b, static_cast<uint32_t>(8 + bytes.size()));
        b.insert(b.end(), bytes.begin(), bytes.end());
        ++records;
        return *this;
    }
    // Poly records: bounds, count, points (32- or 16-bit).
    EmfWriter& poly(uint32_t type, const std::vector<POINT>& pts, bool small = false) {
        std::vector<uint8_t> d(16, 0);
        put32(d, static_cast<uint32_t>(pts.size()));
        for (const POINT& p : pts) {
            if (small) {
                put16(d, static_cast<uint16_t>(p.x));
                put16(d, static_cast<uint16_t>(p.y));
            } else {
                put32(d, static_cast<uint32_t>(p.x));
                put32(d, static_cast<uint32_t>(p.y));
            }
        }
        return raw(type, d);
    }
    std::vector<uint8_t> finish() {
        rec(EMR_EOF, {0, 16, 20});
        std::vector<uint8_t> out = b;
        auto patch = [&](std::size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
        patch(48, static_cast<uint32_t>(out.size()));
        patch(52, records);
        return out;
    }
};

// Record numbers used below.
enum : uint32_t {
    POLYBEZIER = 2, POLYGON = 3, POLYLINE = 4, SETWINDOWEXTEX = 9, SETWINDOWORGEX = 10, SETVIEWPORTEXTEX = 11,
    SETVIEWPORTORGEX = 12, SETMAPMODE = 17, SETBKMODE = 18, SETPOLYFILLMODE = 19, SETTEXTCOLOR = 24,
    MOVETOEX = 27, EXCLUDECLIPRECT = 29, INTERSECTCLIPRECT = 30, SAVEDC = 33, RESTOREDC = 34,
    SETWORLDTRANSFORM = 35, MODIFYWORLDTRANSFORM = 36, SELECTOBJECT = 37, CREATEPEN = 38,
    CREATEBRUSHINDIRECT = 39, DELETEOBJECT = 40, ELLIPSE = 42, RECTANGLE = 43, ROUNDRECT = 44, ARC = 45,
    CHORD = 46, PIE = 47, LINETO = 54, BEGINPATH = 59, ENDPATH = 60, CLOSEFIGURE = 61, FILLPATH = 62,
    STROKEANDFILLPATH = 63, STROKEPATH = 64, SELECTCLIPPATH = 67, ABORTPATH = 68, EXTSELECTCLIPRGN = 75, BITBLT = 76,
    STRETCHDIBITS = 81, EXTCREATEFONTINDIRECTW = 82, EXTTEXTOUTW = 84, POLYBEZIER16 = 85, POLYGON16 = 86,
    POLYLINE16 = 87, POLYPOLYGON16 = 91, EXTCREATEPEN = 95,
};
constexpr uint32_t kStock = 0x80000000u;

inline uint32_t u(int v) { return static_cast<uint32_t>(v); }

}  // namespace lh::emftest
