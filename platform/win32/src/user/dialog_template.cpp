// Binary dialog templates (DLGTEMPLATE and DLGTEMPLATEEX, as Windows documents
// them) read into the dialog model that the dialog manager builds from. Strings
// are UTF-16 and become UTF-8; the ordinal classes 0x80..0x85 become their names.
#include "dialog_p.h"

#include <cstring>

namespace lh::win32 {

namespace {

// Decodes a packed binary template field by field into a res::Dialog. dialogModelFromTemplate
// drives a TemplateReader, a cursor whose reads answer false when they would pass the limit; the
// first failed read ends the conversion with nullopt, so a half-filled model is not handed out.
// The fields carry no tags, so they must be read in exactly the stored order, which differs
// between the two formats. The header comes first, then the font when the style announces one,
// then the controls.
constexpr uint16_t kOrdinalMark = 0xFFFF;
// Bounds the search for a string's terminator, which matters most when no limit was given: text()
// fails once this many characters have gone by without a zero.
constexpr std::size_t kMaxTemplateText = 4096;

class TemplateReader {
public:
    TemplateReader(const uint8_t* base, std::size_t limit) : base_(base), limit_(limit) {}

    // A limit of 0 means unbounded. Comparing n with the bytes left, instead of pos_ + n with the
    // limit, keeps a huge n from wrapping around.
    bool fits(std::size_t n) const { return limit_ == 0 || (pos_ <= limit_ && n <= limit_ - pos_); }
    bool word(uint16_t& out) { return take(&out, 2); }
    bool dword(uint32_t& out) { return take(&out, 4); }
    bool shortValue(int32_t& out) {
        int16_t v = 0;
        if (!take(&v, 2))
            return false;
        out = v;
        return true;
    }
    // Rounds the position up to a multiple of four: 18 becomes 20, while 20 stays. The position
    // counts from base_, not from the memory address.
    bool align4() {
        std::size_t to = (pos_ + 3) & ~static_cast<std::size_t>(3);
        if (limit_ && to > limit_)
            return false;
        pos_ = to;
        return true;
    }
    // A zero-terminated UTF-16 string, as UTF-8.
    bool text(std::string& out) {
        out.clear();
        for (std::size_t n = 0; n < kMaxTemplateText; ++n) {
            uint16_t u = 0;
            if (!word(u))
                return false;
            if (u == 0)
                return true;
            uint32_t cp = u;
            // A high half takes the next unit with it: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. With a wrong partner the two units become one U+FFFD; with a zero
            // as partner the string ends and the half is dropped.
            if (u >= 0xD800 && u < 0xDC00) {
                uint16_t low = 0;
                if (!word(low))
                    return false;
                if (low == 0)
                    return true;
                cp = (low >= 0xDC00 && low < 0xE000) ? 0x10000 + ((u - 0xD800u) << 10) + (low - 0xDC00u) : 0xFFFD;
            } else if (u >= 0xDC00 && u < 0xE000) {
                cp = 0xFFFD;
            }
            appendUtf8(out, cp);
        }
        return false;
    }
    // A string or, after 0xFFFF, an ordinal (given back as "#n").
    bool textOrOrdinal(std::string& out, uint16_t& ordinal) {
        ordinal = 0;
        uint16_t first = 0;
        // Remembered so that a first unit other than the mark can be read again as the first
        // character of the string.
        std::size_t at = pos_;
        if (!word(first))
            return false;
        if (first == kOrdinalMark) {
            if (!word(ordinal))
                return false;
            out = "#" + std::to_string(ordinal);
            return true;
        }
        pos_ = at;
        return text(out);
    }
    bool skip(std::size_t n) {
        if (!fits(n))
            return false;
        pos_ += n;
        return true;
    }

private:
    bool take(void* out, std::size_t n) {
        if (!fits(n))
            return false;
        // Copied as bytes because a 32-bit field may start at an address that is not a multiple of
        // four.
        std::memcpy(out, base_ + pos_, n);
        pos_ += n;
        return true;
    }
    static void appendUtf8(std::string& s, uint32_t cp) {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    const uint8_t* base_;
    std::size_t limit_;
    std::size_t pos_ = 0;
};

// Ordinals outside the six known ones keep the "#n" form that textOrOrdinal gave them.
std::string ordinalClass(uint16_t ordinal) {
    switch (ordinal) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return "#" + std::to_string(ordinal);
    }
}

}  // namespace

std::optional<res::Dialog> dialogModelFromTemplate(const void* dialogTemplate, std::size_t limit) {
    if (!dialogTemplate)
        return std::nullopt;
    TemplateReader r(static_cast<const uint8_t*>(dialogTemplate), limit);
    res::Dialog d;
    uint16_t version = 0, signature = 0, count = 0;
    if (!r.word(version) || !r.word(signature))
        return std::nullopt;
    // The extended form holds the words 1 and 0xFFFF where the classic form has its style, so both
    // are looked at first and the reader then starts again from the beginning.
    bool extended = version == 1 && signature == kOrdinalMark;
    r = TemplateReader(static_cast<const uint8_t*>(dialogTemplate), limit);
    if (extended) {
        uint32_t helpId = 0;
        // The skip passes the two words already tested. The help id is read only to move on, and
        // the extended style comes before the style, the reverse of the classic order.
        if (!r.skip(4) || !r.dword(helpId) || !r.dword(d.exStyle) || !r.dword(d.style))
            return std::nullopt;
    } else if (!r.dword(d.style) || !r.dword(d.exStyle)) {
        return std::nullopt;
    }
    uint16_t ordinal = 0;
    std::string className;
    if (!r.word(count) || !r.shortValue(d.x) || !r.shortValue(d.y) || !r.shortValue(d.cx) || !r.shortValue(d.cy) ||
        !r.textOrOrdinal(d.menu, ordinal) || !r.textOrOrdinal(className, ordinal) || !r.text(d.caption))
        return std::nullopt;
    d.className = className;
    if (d.menu == "#0")
        d.menu.clear();
    // The font fields exist only when this bit is set; reading them without it would eat the start
    // of the first control.
    if (d.style & DS_SETFONT) {
        uint16_t points = 0;
        if (!r.word(points))
            return std::nullopt;
        if (extended && !r.skip(4))  // weight, italic, character set
            return std::nullopt;
        if (!r.text(d.fontName))
            return std::nullopt;
        d.fontSize = points;
    }
    for (uint16_t i = 0; i < count; ++i) {
        res::DialogControl c;
        // Controls are padded to four bytes, and the strings before them can end on any even
        // position.
        if (!r.align4())
            return std::nullopt;
        if (extended) {
            uint32_t helpId = 0, id = 0;
            if (!r.dword(helpId) || !r.dword(c.exStyle) || !r.dword(c.style) || !r.shortValue(c.x) ||
                !r.shortValue(c.y) || !r.shortValue(c.cx) || !r.shortValue(c.cy) || !r.dword(id))
                return std::nullopt;
            c.id = static_cast<int32_t>(id);
        } else {
            uint16_t id = 0;
            if (!r.dword(c.style) || !r.dword(c.exStyle) || !r.shortValue(c.x) || !r.shortValue(c.y) ||
                !r.shortValue(c.cx) || !r.shortValue(c.cy) || !r.word(id))
                return std::nullopt;
            // The classic id has 16 bits and is sign-extended, so 0xFFFF becomes -1, the same
            // value an extended template stores in 32 bits.
            c.id = static_cast<int16_t>(id);
        }
        uint16_t classOrdinal = 0, textOrdinal = 0, extra = 0;
        // The last word is the byte length of the control's creation data, which is passed over
        // and does not reach the model.
        if (!r.textOrOrdinal(c.className, classOrdinal) || !r.textOrOrdinal(c.text, textOrdinal) || !r.word(extra) ||
            !r.skip(extra))
            return std::nullopt;
        if (classOrdinal)
            c.className = ordinalClass(classOrdinal);
        d.controls.push_back(std::move(c));
    }
    return d;
}

}  // namespace lh::win32
