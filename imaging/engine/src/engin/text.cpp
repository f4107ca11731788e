// Text blocks: creation, references, duplication, deletion and properties.
// Several blocks (a layer's and its reduced copies') share one text record,
// which is freed with the last of them.
#include "text_p.h"

#include <algorithm>
#include <cstring>

using namespace qim;

namespace {

// Manages text blocks as light handles on a shared record that holds font, text, colours and
// caches. The record lists the header of each block that uses it in refs: creating or referencing
// a block adds an entry, deleting one removes it, and the last removal frees the record.
// Duplication makes a separate record instead. Properties are read and written by number, and a
// write drops the caches it makes stale, for every block on that record. The rectangle belongs to
// the single block.
constexpr int32_t kRefGrowth = 10;

QimTextBlockData* textData(QimBlockInfo* b) { return reinterpret_cast<QimTextBlockData*>(b); }

// Checks the font as well as the record, so callers can read font bytes without a test of their
// own. The block itself must not be null.
QimTextRecord* requireRecord(QimBlockInfo* b) {
    QimTextRecord* r = textData(b)->record;
    if (!r || !r->font)
        qimThrow(QERR_INTERNAL);
    return r;
}

// The record stores no capacity; it is derived from the size of the heap block, and is 0 before
// the first reference.
int32_t refCapacity(QimTextRecord* r) {
    return r->refs ? int32_t(qimHeapSize(nullptr, r->refs) / sizeof(QimBlockHeader*)) : 0;
}

void addReference(QimTextRecord* r, QimBlockInfo* block) {
    if (r->refCount >= refCapacity(r)) {
        // Grows ten slots at a time: if the array holds exactly 10, the eleventh reference asks
        // for 20. refs is assigned after the call returns, so a throw leaves the old array in
        // place.
        const uint32_t bytes = uint32_t(sizeof(QimBlockHeader*)) * uint32_t(refCapacity(r) + kRefGrowth);
        r->refs = static_cast<QimBlockHeader**>(r->refs ? qimHeapReAlloc(nullptr, r->refs, bytes)
                                                        : qimHeapAlloc(nullptr, bytes));
    }
    r->refs[r->refCount++] = qimBlockHandle(block);
}

QimBlockInfo* newTextBlock(const RECT& rect) {
    QimBlockInfo* b = qimCreateBlock(sizeof(QimBlockInfo), 0);
    b->kind = QBK_TEXT;
    b->rect = rect;
    return b;
}

// n matters only when freeBlocks is set; otherwise just the array goes and its blocks stay alive.
void freeGlyphArray(QimGlyph* g, int32_t n, bool freeBlocks) {
    if (!g)
        return;
    if (freeBlocks)
        for (int32_t i = 0; i < n; ++i)
            qimDeleteBlock(g[i].block);
    qimHeapFree(nullptr, g);
}

void freeRecord(QimTextRecord* r) {
    dropGlyphCaches(r);
    qimHeapFree(nullptr, r->font);
    qimHeapFree(nullptr, r->text);
    dropRenderCache(r);
    qimHeapFree(nullptr, r->refs);
    qimHeapFree(nullptr, r);
}

// The font is allocated here so that requireRecord accepts the record from the start, while text
// stays null until property 64 is set.
QimTextRecord* newRecord() {
    auto* r = static_cast<QimTextRecord*>(qimHeapAlloc(nullptr, sizeof(QimTextRecord)));
    std::memset(r, 0, sizeof(QimTextRecord));
    guarded(
        [&] {
            r->font = static_cast<uint8_t*>(qimHeapAlloc(nullptr, QIM_FONT_BYTES));
            std::memset(r->font, 0, QIM_FONT_BYTES);
            r->font[23] = 1;   // lfCharSet: DEFAULT_CHARSET
            r->font[25] = 16;  // lfClipPrecision: left-handed angles
        },
        [&] { qimHeapFree(nullptr, r); });
    r->flags = QTF_WRAP | QTF_VERTICAL;
    r->wrap = 800;
    r->shadowOpacity = 255;
    return r;
}

qimStr* copyStr(const qimStr* s) {
    if (!s)
        return nullptr;
    // One unit for the count, the text units and one terminator, two bytes each: 5 units take 14
    // bytes.
    const uint32_t bytes = 2u * s[0] + 4u;
    auto* c = static_cast<qimStr*>(qimHeapAlloc(nullptr, bytes));
    std::memcpy(c, s, bytes);
    return c;
}

// Reads a 32-bit value from a property's data when it holds one.
bool readWord(const void* data, int32_t size, int32_t& v) {
    if (!data || size < 4)
        return false;
    std::memcpy(&v, data, 4);
    return true;
}

// Null means the id is not a plain 32-bit field, which both property functions treat as unknown.
// Id 54 is here for reading; its writes are handled apart because they are clamped.
int32_t* wordProperty(QimTextRecord* r, int32_t id) {
    switch (id) {
    case 33: return &r->prop33;
    case 34: return &r->prop34;
    case 35: return &r->spacing;
    case 36: return &r->flags;
    case 40: return reinterpret_cast<int32_t*>(&r->color);
    case 48: return &r->wrap;
    case 53: return reinterpret_cast<int32_t*>(&r->shadowColor);
    case 54: return &r->shadowOpacity;
    default: return nullptr;
    }
}

LONG* fontWord(QimTextRecord* r, int32_t id) {
    // lfHeight, lfWidth at 0 and 4; lfWeight at 16.
    switch (id) {
    case 2: return reinterpret_cast<LONG*>(r->font);
    case 3: return reinterpret_cast<LONG*>(r->font + 4);
    case 4: return reinterpret_cast<LONG*>(r->font + 16);
    default: return nullptr;
    }
}

size_t faceLength(QimTextRecord* r) {
    const char* f = reinterpret_cast<const char*>(r->font + QIM_FACE_OFFSET);
    return strnlen(f, QIM_FACE_BYTES);
}

// Copies min(size, n) bytes into the caller's buffer; answers the full size n.
int32_t answer(void* buf, int32_t size, const void* value, int32_t n) {
    if (buf && size > 0)
        std::memcpy(buf, value, size_t(std::min(size, n)));
    return n;
}

}  // namespace

namespace qim {

QimTextRecord* recordOf(QimBlockInfo* block) {
    return block && block->kind == QBK_TEXT ? textData(block)->record : nullptr;
}

void dropGlyphCaches(QimTextRecord* r) {
    // List entries share their blocks with the cache; only the cache frees them.
    freeGlyphArray(r->glyphs, 0, false);
    r->glyphs = nullptr;
    // The first unit of cachedChars is the number of cached glyphs, so it must be read before
    // cachedChars is freed below.
    freeGlyphArray(r->cachedGlyphs, r->cachedChars ? r->cachedChars[0] : 0, true);
    r->cachedGlyphs = nullptr;
    qimHeapFree(nullptr, r->cachedChars);
    r->cachedChars = nullptr;
}

void dropRenderCache(QimTextRecord* r) {
    qimDeleteLayer(r->renderCache);
    r->renderCache = nullptr;
}

}  // namespace qim

extern "C" {

// The new block is the record's first reference. A null rect gives an all-zero rectangle.
QimBlockInfo* qimCreateTextBlock(const RECT* rect) {
    QimTextRecord* r = newRecord();
    QimBlockInfo* b = nullptr;
    guarded(
        [&] {
            b = newTextBlock(rect ? *rect : RECT{0, 0, 0, 0});
            textData(b)->record = r;
            addReference(r, b);
        },
        [&] {
            qimDeleteBlock(b);
            freeRecord(r);
        });
    return b;
}

// Copies the block's own data, including its rectangle and record pointer. Later moves of one
// block therefore leave the other's rectangle alone, while font and text changes show in both.
QimBlockInfo* qimReferenceTextBlock(QimBlockInfo* block) {
    QimTextRecord* r = requireRecord(block);
    QimBlockInfo* b = newTextBlock(block->rect);
    std::memcpy(b, block, sizeof(QimTextBlockData));
    guarded([&] { addReference(r, b); },
            [&] {
                // The reference was not entered, so the pointer is cleared before the delete to
                // keep the shared record out of it.
                textData(b)->record = nullptr;
                qimDeleteBlock(b);
            });
    return b;
}

QimBlockInfo* qimTextBlkDuplicate(QimBlockInfo* block) {
    QimTextRecord* src = requireRecord(block);
    auto* r = static_cast<QimTextRecord*>(qimHeapAlloc(nullptr, sizeof(QimTextRecord)));
    std::memcpy(r, src, sizeof(QimTextRecord));
    // The plain fields were copied whole, so each pointer must be cleared before anything can
    // fail: freeRecord would otherwise free the source's memory. The count starts at 0 because
    // addReference raises it.
    r->refCount = 0;
    r->refs = nullptr;
    r->glyphs = nullptr;
    r->cachedChars = nullptr;
    r->cachedGlyphs = nullptr;
    r->renderCache = nullptr;
    r->font = nullptr;
    r->text = nullptr;
    QimBlockInfo* b = nullptr;
    guarded(
        [&] {
            r->font = static_cast<uint8_t*>(qimHeapAlloc(nullptr, QIM_FONT_BYTES));
            std::memcpy(r->font, src->font, QIM_FONT_BYTES);
            r->text = copyStr(src->text);
            b = newTextBlock(block->rect);
            textData(b)->record = r;
            addReference(r, b);
        },
        [&] {
            // Detaches the record from the block so that freeRecord below is the one place that
            // frees it.
            if (b)
                textData(b)->record = nullptr;
            qimDeleteBlock(b);
            freeRecord(r);
        });
    return b;
}

void qimDeleteTextBlock(QimBlockInfo* block) {
    if (!block)
        return;
    QimBlockHeader* h = qimBlockHandle(block);
    if (h->owner)
        qimDetachBlock(block);
    if (QimTextRecord* r = textData(block)->record) {
        int32_t at = 0;
        while (at < r->refCount && r->refs[at] != h)
            ++at;
        if (at == r->refCount)
            qimThrow(QERR_INTERNAL);
        // Closes the gap left by this block: removing index 1 of 4 moves two pointers down.
        std::memmove(r->refs + at, r->refs + at + 1, sizeof(QimBlockHeader*) * size_t(r->refCount - at - 1));
        if (--r->refCount == 0)
            freeRecord(r);
        textData(block)->record = nullptr;
    }
    qimHeapFree(qimGetBlockHeap(), h);
}

// Returns the full size of the value even if buf is null or too short, so a caller can ask for the
// size first. A block that is not text gives -1, an unknown id 0.
int32_t qimGetTextBlkProperty(QimBlockInfo* block, int32_t id, void* buf, int32_t size) {
    if (!block || block->kind != QBK_TEXT)
        return -1;
    QimTextRecord* r = requireRecord(block);
    int32_t v = 0;
    switch (id) {
    case 1:
        return answer(buf, size, r->font + QIM_FACE_OFFSET, int32_t(faceLength(r)));
    case 2:
    case 3:
    case 4:
        v = *fontWord(r, id);
        return answer(buf, size, &v, 4);
    case 5:
        v = r->font[20];  // lfItalic
        return answer(buf, size, &v, 4);
    case 38:
        return answer(buf, size, r->shadow, 8);
    case 49:
        return answer(buf, size, &block->rect.left, 4);
    case 50:
        return answer(buf, size, &block->rect.top, 4);
    case 51:
        v = block->rect.right - block->rect.left;
        return answer(buf, size, &v, 4);
    case 52:
        v = block->rect.bottom - block->rect.top;
        return answer(buf, size, &v, 4);
    case 55:
    case 56: {
        // The rendered size comes from a render, so one is made at the last position when no cache
        // exists.
        if (!r->renderCache) {
            QimLayer* image = nullptr;
            QimLayer* mask = nullptr;
            RenderTextBlock(block, &image, &mask, r->lastX, r->lastY, 0);
        }
        v = id == 55 ? r->renderW : r->renderH;
        return answer(buf, size, &v, 4);
    }
    case 64: {
        if (!r->text)
            qimThrow(QERR_INTERNAL);
        return answer(buf, size, r->text, 2 * r->text[0] + 4);
    }
    default:
        if (int32_t* w = wordProperty(r, id))
            return answer(buf, size, w, 4);
        return 0;
    }
}

// With a null value nothing changes and the size of the property is returned. A 32-bit value
// shorter than 4 bytes is likewise ignored and returns 4. Unknown ids and a completed text write
// return 0.
int32_t qimSetTextBlkProperty(QimBlockInfo* block, int32_t id, const void* value, int32_t size) {
    if (!block || block->kind != QBK_TEXT)
        return 0;
    QimTextRecord* r = requireRecord(block);
    int32_t v = 0;
    int32_t result = 4;
    bool keepRender = false;
    switch (id) {
    case 1: {
        result = int32_t(faceLength(r));
        if (!value)
            return result;
        char* face = reinterpret_cast<char*>(r->font + QIM_FACE_OFFSET);
        // At most 31 bytes, so the name always keeps its terminator.
        const size_t n = std::min<size_t>(size_t(std::max(size, 0)), QIM_FACE_BYTES - 1);
        // Zero-filled, so the whole field can be compared and copied, and a shorter name leaves no
        // tail of the old one.
        char wanted[QIM_FACE_BYTES] = {};
        std::memcpy(wanted, value, strnlen(static_cast<const char*>(value), n));
        if (std::memcmp(face, wanted, QIM_FACE_BYTES) == 0) {
            keepRender = true;
        } else {
            std::memcpy(face, wanted, QIM_FACE_BYTES);
            dropGlyphCaches(r);
        }
        result = int32_t(faceLength(r));
        break;
    }
    case 2:
    case 3:
    case 4:
        if (!readWord(value, size, v))
            return 4;
        if (*fontWord(r, id) == v) {
            keepRender = true;
        } else {
            *fontWord(r, id) = v;
            dropGlyphCaches(r);
        }
        break;
    case 5: {
        if (!readWord(value, size, v))
            return 4;
        // Any positive value means italic; zero and negative values turn it off.
        const uint8_t italic = v > 0 ? 1 : 0;
        if (r->font[20] == italic) {
            keepRender = true;
        } else {
            r->font[20] = italic;
            dropGlyphCaches(r);
        }
        break;
    }
    case 38:
        result = 8;
        if (!value)
            return result;
        if (size < 8)
            return result;
        std::memcpy(r->shadow, value, 8);
        break;
    case 49:
    case 50:
    case 51:
    case 52:
        if (!readWord(value, size, v))
            return 4;
        // Setting left or top keeps the opposite edge, so it changes the size: with left 10 and
        // right 110, left 30 makes the width 80. To move a block and keep its size, set the
        // position first and then width and height.
        if (id == 49)
            block->rect.left = v;
        else if (id == 50)
            block->rect.top = v;
        else if (id == 51)
            block->rect.right = block->rect.left + v;
        else
            block->rect.bottom = block->rect.top + v;
        break;
    case 54:
        if (!readWord(value, size, v))
            return 4;
        r->shadowOpacity = std::clamp(v, 0, 255);
        break;
    case 55:
    // No field is written, but a non-null value still reaches the drop of the render cache below,
    // so the next read renders again.
    case 56:
        if (!value)
            return 4;
        break;  // read only
    case 64: {
        result = r->text ? 2 * r->text[0] + 4 : 4;
        if (!value)
            return result;
        // The stated count is limited by size, less 4 bytes for count and terminator: size 10
        // allows 3 units, and a size below 4 gives an empty text.
        const auto* s = static_cast<const qimStr*>(value);
        // Never more units than the value's size holds.
        const uint16_t count = uint16_t(std::min<int32_t>(s[0], std::max(0, (size - 4) / 2)));
        if (r->text && r->text[0] == count && std::memcmp(r->text + 1, s + 1, size_t(count) * 2) == 0) {
            keepRender = true;
        } else {
            // The new string is complete before the old one is freed, so a failed allocation
            // leaves the text unchanged.
            auto* t = static_cast<qimStr*>(qimHeapAlloc(nullptr, 2u * count + 4u));
            t[0] = count;
            std::memcpy(t + 1, s + 1, size_t(count) * 2);
            t[1 + count] = 0;
            qimHeapFree(nullptr, r->text);
            r->text = t;
            // Only the glyph list depends on the text. Its blocks belong to the glyph cache, which
            // stays because the font is the same.
            qimHeapFree(nullptr, r->glyphs);
            r->glyphs = nullptr;
        }
        result = 0;
        break;
    }
    default:
        if (int32_t* w = wordProperty(r, id)) {
            if (!readWord(value, size, v))
                return 4;
            *w = v;
        } else {
            result = 0;
        }
    }
    // keepRender is set only where a new face, font value, italic flag or text equals the old one.
    // Other writes that get here drop the rendered image without comparing.
    if (!keepRender)
        dropRenderCache(r);
    return result;
}

}  // extern "C"
