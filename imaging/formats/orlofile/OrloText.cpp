/*
 * Converts text both ways between the library's text objects and the engine's text blocks, which
 * hold the same string, font, colour, alignment, shadow and wrap width in different forms. Strings
 * pass through the UTF-8 and UTF-16 helpers, because the library keeps bytes and the engine 16-bit
 * units behind a length unit. Both converters reach the object's fields through LockedText and
 * delete their half-built result when a step throws. On success the caller receives the new block
 * or handle.
 */
#include "OrloFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orlofile {

namespace {

// Text-block property ids.
constexpr int32_t kFace = 1, kHeight = 2, kWidth = 3, kWeight = 4, kItalic = 5;
constexpr int32_t kStyle = 32, kProp33 = 33, kLayout = 36, kShadow = 38, kColor = 40, kWrapLength = 48,
                  kText = 64;
// Layout flags of text blocks.
constexpr int32_t kWrap = 0x1, kLeft = 0x10, kRight = 0x20, kCenter = 0x40;

void setInt(QimBlockInfo* b, int32_t id, int32_t v) { qimSetTextBlkProperty(b, id, &v, 4); }
int32_t getInt(QimBlockInfo* b, int32_t id) {
    int32_t v = 0;
    qimGetTextBlkProperty(b, id, &v, 4);
    return v;
}

// The locked block of a text object, unlocked when the scope ends.
struct LockedText {
    HGLOBAL h;
    OrloTextObject* o;
    // Throwing from the constructor means the destructor does not run, so a lock that failed is
    // not undone.
    explicit LockedText(HGLOBAL text) : h(text), o(static_cast<OrloTextObject*>(BrxMemLock(text))) {
        if (!o)
            qimThrow(QERR_NOMEMORY);
    }
    ~LockedText() { BrxMemUnlock(h); }
    LockedText(const LockedText&) = delete;
    LockedText& operator=(const LockedText&) = delete;
};

}  // namespace

std::u16string Utf8ToUtf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const uint8_t c = uint8_t(s[i]);
        // Default for a stray byte or a sequence cut off by the end of the string: one replacement
        // character, then decoding resumes at the next byte.
        uint32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < s.size()) {
            cp = (c & 0x1Fu) << 6 | (uint8_t(s[i + 1]) & 0x3Fu);
            n = 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size()) {
            // Four bits from the lead byte and six from each of the others: E2 82 AC gives 0x20AC.
            cp = (c & 0x0Fu) << 12 | (uint8_t(s[i + 1]) & 0x3Fu) << 6 | (uint8_t(s[i + 2]) & 0x3Fu);
            n = 3;
        } else if ((c >> 3) == 30 && i + 3 < s.size()) {
            cp = (c & 0x07u) << 18 | (uint8_t(s[i + 1]) & 0x3Fu) << 12 | (uint8_t(s[i + 2]) & 0x3Fu) << 6 |
                 (uint8_t(s[i + 3]) & 0x3Fu);
            n = 4;
        }
        i += n;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // Code points above 0xFFFF need a surrogate pair: 0x1F600 leaves 0xF600, which splits
            // into 0xD83D and 0xDE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            // The four-byte form can encode values beyond Unicode's last code point; those are
            // replaced too.
            out += char16_t(cp > 0x10FFFF ? 0xFFFD : cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            // Joins a surrogate pair back into one code point, D83D DE00 into 0x1F600; the extra
            // step of i consumes the second half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
            ++i;
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

QimBlockInfo* TextBlockFromObject(HGLOBAL text, int32_t docW, int32_t docH) {
    char string[512] = {};
    OrloTextGetString(text, string, int(sizeof string));
    const RECT rect{0, 0, docW, docH};
    QimBlockInfo* b = qimCreateTextBlock(&rect);
    try {
        const std::u16string units = Utf8ToUtf16(string);
        // Laid out as a length unit, the text and a closing zero: "AB" is stored as 2, 'A', 'B',
        // 0, which makes 8 bytes.
        std::vector<qimStr> value(units.size() + 2, 0);
        value[0] = uint16_t(units.size());
        std::copy(units.begin(), units.end(), value.begin() + 1);
        qimSetTextBlkProperty(b, kText, value.data(), int32_t(value.size() * 2));

        LockedText t(text);
        const OrloTextObject& o = *t.o;
        // A face name may fill all LF_FACESIZE bytes without a zero; the spare byte lets strlen
        // stop.
        char face[LF_FACESIZE + 1] = {};
        std::memcpy(face, o.font.lfFaceName, LF_FACESIZE);
        qimSetTextBlkProperty(b, kFace, face, int32_t(std::strlen(face)));
        setInt(b, kHeight, o.font.lfHeight);
        setInt(b, kWidth, o.font.lfWidth);
        setInt(b, kWeight, o.font.lfWeight);
        setInt(b, kItalic, o.font.lfItalic);
        setInt(b, kColor, int32_t(o.color));
        // The bold bit is set for a weight of exactly 700; other weights show only in kWeight.
        setInt(b, kStyle, (o.font.lfItalic ? 0x200 : 0) | (o.font.lfWeight == 700 ? 0x100 : 0));
        setInt(b, kProp33, 0);
        int32_t layout = (o.flags & kOrloTextWrap) ? kWrap : 0;
        switch (o.flags & kOrloTextAlignMask) {
        case 0:
        case kOrloTextAlignLeft: layout |= kLeft; break;
        case 1: layout |= kCenter; break;
        case 2: layout |= kRight; break;
        default: break;
        }
        setInt(b, kLayout, layout);
        // Without a shadow the property is left unset, and TextObjectFromBlock reads four zeros as
        // no shadow.
        if (o.shadowOn) {
            const int16_t shadow[4] = {int16_t(o.shadowX), int16_t(o.shadowY), int16_t(o.shadowSoftness), 0};
            qimSetTextBlkProperty(b, kShadow, shadow, int32_t(sizeof shadow));
        }
        if (o.wrapWidth)
            setInt(b, kWrapLength, o.wrapWidth);
    } catch (...) {
        qimDeleteTextBlock(b);
        throw;
    }
    return b;
}

HGLOBAL TextObjectFromBlock(QimBlockInfo* block) {
    std::vector<qimStr> units(kTextBytes / 2, 0);
    qimGetTextBlkProperty(block, kText, units.data(), kTextBytes);
    // The stored length is capped at 1026 / 2 - 2 = 511 units, so a larger value cannot carry the
    // copy past the buffer.
    const size_t count = std::min<size_t>(units[0], kTextBytes / 2 - 2);
    const std::string string = Utf16ToUtf8(std::u16string(units.begin() + 1, units.begin() + 1 + long(count)));

    LOGFONTA font{};
    // One byte short of the field, which was zeroed above, so the face name keeps its terminator.
    qimGetTextBlkProperty(block, kFace, font.lfFaceName, LF_FACESIZE - 1);
    font.lfHeight = getInt(block, kHeight);
    font.lfWidth = getInt(block, kWidth);
    font.lfWeight = getInt(block, kWeight);
    font.lfItalic = uint8_t(getInt(block, kItalic) ? 1 : 0);
    const COLORREF colour = COLORREF(getInt(block, kColor));
    HGLOBAL text = OrloTextNew(0, 0, string.c_str(), 24, &font, colour);
    if (!text)
        qimThrow(QERR_NOMEMORY);
    try {
        LockedText t(text);
        OrloTextObject& o = *t.o;
        // The object gets only two weights: a block weight of 600 becomes 400, while 700 stays.
        o.font.lfWeight = o.font.lfWeight == 700 ? 700 : 400;
        const int32_t layout = getInt(block, kLayout);
        // Wrap and alignment are cleared first, because the bits below are only added and would
        // mix with those already in the new object.
        o.flags &= ~(kOrloTextWrap | kOrloTextAlignMask);
        if (layout & kWrap)
            o.flags |= kOrloTextWrap;
        o.flags |= (layout & kLeft) ? 0u : (layout & kCenter) ? 1u : 2u;
        int16_t shadow[4] = {};
        qimGetTextBlkProperty(block, kShadow, shadow, int32_t(sizeof shadow));
        // Any non-zero value switches the shadow on, so softness alone is enough. The block holds
        // no darkness or intensity, so both are set to 100.
        if (shadow[0] || shadow[1] || shadow[2] || shadow[3]) {
            o.shadowX = shadow[0];
            o.shadowY = shadow[1];
            o.shadowSoftness = shadow[2];
            o.shadowDarkness = 100;
            o.shadowIntensity = 100;
            o.shadowOn = 1;
        }
        o.wrapWidth = getInt(block, kWrapLength);
    } catch (...) {
        // LockedText has already gone out of scope here, so the object is unlocked before it is
        // deleted.
        OrloTextDelete(text);
        throw;
    }
    return text;
}

}  // namespace orlofile
