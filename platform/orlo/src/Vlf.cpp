/*
 * Turns a DocData into one block of bytes and back. writeVlf and readVlf walk the same sequence of
 * fields with nothing in the stream to name them, so a change to one side's order or widths needs
 * the same change in the other. Pictures pass through putDib and getDib as deflated DIBs behind
 * two lengths, and strings through putString and getString behind one. Lengths and counts from the
 * input are checked before memory is taken for them. A version 1 text block goes through
 * fromVersion1, so callers see just the present layout.
 */
#include "Vlf.h"

#include "Codecs.h"

#include <zlib.h>

#include <cmath>
#include <cstring>

namespace orlo {

namespace {

// Version 2 stores text objects as their 176-byte blocks; version 1 stored
// the library's earlier 256-byte layout, still read.
constexpr uint32_t kVersion = 2;

// Filled by memcpy from the file, so member order and widths are the format itself. The members
// before `angle` take 136 bytes, a multiple of 8, so no padding comes before the doubles; they end
// at 160 and `reserved` fills up to 256.
struct TextObjectV1 {
    uint32_t tag;
    int32_t x, y, pointSize;
    LOGFONTA font;
    COLORREF color;
    uint32_t flags;
    int32_t shadowSoftness, shadowDarkness, shadowX, shadowY, shadowOpacity;
    COLORREF shadowColor;
    int32_t shadowOn, smoothEdge, stringBytes, wrapWidth;
    uint32_t string, undoString;
    int32_t flipped;
    double angle, scaleX, scaleY;
    uint8_t reserved[96];
};
static_assert(sizeof(TextObjectV1) == 256);

// The earlier layout's fields in today's block: its scale, turn and flip,
// applied in that order, become the transform.
OrloTextObject fromVersion1(const TextObjectV1& v) {
    OrloTextObject o{};
    o.size = kOrloTextObjectSize;
    o.pointSize = v.pointSize;
    o.font = v.font;
    o.color = v.color;
    // `smoothEdge` alone decides the smooth bit; whatever the old flags held there is masked out
    // first.
    o.flags = (v.flags & ~kOrloTextSmooth) | (v.smoothEdge ? kOrloTextSmooth : 0);
    o.shadowSoftness = v.shadowSoftness;
    o.shadowDarkness = v.shadowDarkness;
    o.shadowX = v.shadowX;
    o.shadowY = v.shadowY;
    o.shadowIntensity = v.shadowOpacity;
    o.shadowColor = v.shadowColor;
    o.shadowOn = v.shadowOn;
    o.x = v.x;
    o.y = v.y;
    o.wrapWidth = v.wrapWidth;
    // A zero, negative or non-finite scale becomes 1, since a zero would flatten the text and a
    // NaN would spread through the matrix.
    const double sx = std::isfinite(v.scaleX) && v.scaleX > 0 ? v.scaleX : 1.0;
    const double sy = std::isfinite(v.scaleY) && v.scaleY > 0 ? v.scaleY : 1.0;
    const double angle = std::isfinite(v.angle) ? v.angle : 0.0;
    const double c = std::cos(angle), s = std::sin(angle), f = v.flipped ? -1.0 : 1.0;
    // The first pair gives the new x, the second the new y, so the flip negates the second pair.
    // Angle 0 with scales 2 and 3, flipped, gives 2, 0, 0, -3.
    o.transform[0] = c * sx;
    o.transform[1] = s * sy;
    o.transform[2] = f * -s * sx;
    o.transform[3] = f * c * sy;
    return o;
}
// Deflate cannot expand data more than about 1032 times; a larger claimed
// size is a broken or hostile file.
constexpr uint64_t kMaxInflateRatio = 1032;

// A null picture is written as two zero lengths, which getDib reads back as absent.
void putDib(Writer& w, const Image* im) {
    if (!im) {
        w.le32(0);
        w.le32(0);
        return;
    }
    Bytes raw = packDib(*im);
    // `len` holds the buffer's capacity going into compress2 and the bytes used coming out, so the
    // stored length must be taken afterwards.
    uLongf len = compressBound(uLong(raw.size()));
    Bytes z(len);
    compress2(z.data(), &len, raw.data(), uLong(raw.size()), 6);
    w.le32(uint32_t(raw.size()));
    w.le32(uint32_t(len));
    w.bytes(z.data(), len);
}

// 0: absent; nullopt: broken.
std::optional<std::optional<Image>> getDib(Reader& r) {
    uint32_t rawLen = r.le32(), zLen = r.le32();
    if (!r.ok()) return std::nullopt;
    // Both lengths must be zero to mean absent; a single zero falls through to the next test and
    // is refused.
    if (!rawLen && !zLen) return std::optional<Image>{};
    // Tested before `raw` is allocated: 100 compressed bytes may claim at most 103200. The product
    // is 64-bit because a large zLen would wrap in 32.
    if (!rawLen || uint64_t(rawLen) > uint64_t(zLen) * kMaxInflateRatio) return std::nullopt;
    // Four bytes a pixel covers row padding even in a picture one pixel wide, and 2048 leaves room
    // for header and palette.
    if (rawLen > uint64_t(kOrloMaxPixels) * 4 + 2048) return std::nullopt;
    const uint8_t* z = r.take(zLen);
    if (!z) return std::nullopt;
    Bytes raw(rawLen);
    uLongf got = rawLen;
    // A stream that inflates to fewer bytes than claimed still returns Z_OK, hence the second
    // test.
    if (uncompress(raw.data(), &got, z, zLen) != Z_OK || got != rawLen) return std::nullopt;
    auto im = unpackDib(raw);
    if (!im) return std::nullopt;
    return std::optional<Image>(std::move(*im));
}

void putString(Writer& w, const std::string& s) {
    w.le32(uint32_t(s.size()));
    w.bytes(s.data(), s.size());
}

// The limit is tested before any bytes are taken, and `s` keeps its old value on failure.
bool getString(Reader& r, std::string& s, size_t limit) {
    uint32_t n = r.le32();
    if (!r.ok() || n > limit) return false;
    const uint8_t* p = r.take(n);
    if (!p) return false;
    s.assign(reinterpret_cast<const char*>(p), n);
    return true;
}

constexpr size_t kMaxText = 1 << 20;

}  // namespace

std::optional<Bytes> writeVlf(const DocData& doc) {
    // Only what the reader accepts is written.
    if (doc.layers.size() > size_t(kOrloLayerSlots) || !sizeAllowed(doc.width, doc.height)) return std::nullopt;
    if (doc.depth != 8 && doc.depth != 24 && doc.depth != 48) return std::nullopt;
    Writer w;
    w.bytes("VLF1", 4);
    w.le32(kVersion);
    // With the magic, version and layer count these make a 36-byte header: depth lies at byte 16
    // and the count at byte 32.
    for (int32_t v : {doc.width, doc.height, doc.depth, doc.resX, doc.resY, doc.active}) w.le32(uint32_t(v));
    w.le32(uint32_t(doc.layers.size()));
    for (const LayerData& l : doc.layers) {
        const tagLAYER& s = l.slot;
        for (int32_t v : {s.x, s.y, s.flag276, s.visible, s.imageOnly, s.flag288, s.opacity, s.type}) w.le32(uint32_t(v));
        w.bytes(s.name, sizeof s.name);
        putDib(w, &l.image);
        putDib(w, l.mask ? &*l.mask : nullptr);
        w.u8(l.text ? 1 : 0);
        if (l.text) {
            // The handles are cleared in a copy, so the document stays as it was and the output
            // does not depend on them.
            OrloTextObject o = l.text->object;
            o.string = 0;
            o.undoString = 0;
            w.bytes(&o, sizeof o);
            putString(w, l.text->text);
            w.u8(l.text->hasUndo ? 1 : 0);
            // Written even when hasUndo is 0, because the reader expects two strings after each
            // text block.
            putString(w, l.text->undo);
        }
        // `l` is a reference into the vector, so its address gives its index; three layers report
        // 33, 66 and 100. A false return drops the output.
        if (!reportProgress(int((&l - doc.layers.data() + 1) * 100 / int(doc.layers.size())))) return std::nullopt;
    }
    return std::move(w.out);
}

std::optional<DocData> readVlf(std::span<const uint8_t> data) {
    Reader r(data);
    const uint8_t* magic = r.take(4);
    if (!magic || std::memcmp(magic, "VLF1", 4)) return std::nullopt;
    const uint32_t version = r.le32();
    if (version != 1 && version != kVersion) return std::nullopt;
    DocData doc;
    doc.width = int32_t(r.le32());
    doc.height = int32_t(r.le32());
    doc.depth = int32_t(r.le32());
    doc.resX = int32_t(r.le32());
    doc.resY = int32_t(r.le32());
    doc.active = int32_t(r.le32());
    uint32_t count = r.le32();
    if (!r.ok() || !sizeAllowed(doc.width, doc.height)) return std::nullopt;
    if (doc.depth != 8 && doc.depth != 24 && doc.depth != 48) return std::nullopt;
    if (count > uint32_t(kOrloLayerSlots)) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
        LayerData l;
        tagLAYER& s = l.slot;
        for (int32_t* v : {&s.x, &s.y, &s.flag276, &s.visible, &s.imageOnly, &s.flag288, &s.opacity, &s.type})
            *v = int32_t(r.le32());
        const uint8_t* name = r.take(sizeof s.name);
        if (!name) return std::nullopt;
        std::memcpy(s.name, name, sizeof s.name);
        // The stored name may fill the whole field, so its last byte is forced to zero.
        s.name[sizeof s.name - 1] = 0;
        auto image = getDib(r);
        // The outer optional is empty for a broken picture, the inner for an absent one. A layer
        // must have an image, while its mask below may be absent.
        if (!image || !*image) return std::nullopt;
        l.image = std::move(**image);
        auto mask = getDib(r);
        if (!mask) return std::nullopt;
        if (*mask) {
            if ((*mask)->bits != 8 || (*mask)->width != l.image.width || (*mask)->height != l.image.height)
                return std::nullopt;
            l.mask = std::move(**mask);
        }
        uint8_t hasText = r.u8();
        if (hasText > 1) return std::nullopt;
        if (hasText) {
            TextData t;
            if (version == 1) {
                TextObjectV1 v1;
                const uint8_t* o = r.take(sizeof v1);
                if (!o) return std::nullopt;
                std::memcpy(&v1, o, sizeof v1);
                t.object = fromVersion1(v1);
            } else {
                const uint8_t* o = r.take(sizeof t.object);
                if (!o) return std::nullopt;
                std::memcpy(&t.object, o, sizeof t.object);
                t.object.size = kOrloTextObjectSize;
            }
            t.object.string = 0;
            t.object.undoString = 0;
            if (!getString(r, t.text, kMaxText)) return std::nullopt;
            uint8_t hasUndo = r.u8();
            if (hasUndo > 1 || !getString(r, t.undo, kMaxText)) return std::nullopt;
            t.hasUndo = hasUndo;
            if (t.text.find('\0') != std::string::npos || t.undo.find('\0') != std::string::npos) return std::nullopt;
            // Derived from the text rather than taken from the file, with one byte for the
            // terminator: "Hello, layers" has 13 characters and gives 14.
            t.object.stringCapacity = int32_t(t.text.size() + 1);
            l.text = std::move(t);
        }
        if (!r.ok()) return std::nullopt;
        doc.layers.push_back(std::move(l));
        if (!reportProgress(int((i + 1) * 100 / count))) return std::nullopt;
    }
    // An active index outside the layers falls back to 0 instead of failing the read: with three
    // layers, 3 becomes 0.
    if (doc.active < 0 || (count && doc.active >= int32_t(count))) doc.active = 0;
    return doc;
}

}  // namespace orlo
