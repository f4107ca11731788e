// Writing and reading the compiled resource block and its records. Every
// reader checks each count and offset against the bytes it was given.
#include "resource_format_p.h"

#include <cstdio>
#include <cstring>

namespace lh::win32::res {

namespace {

// Folds ASCII letters only, so the result does not depend on a locale; bytes above 0x7F must match
// exactly.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if ((x >= 'a' && x <= 'z' ? x - 32 : x) != (y >= 'a' && y <= 'z' ? y - 32 : y))
            return false;
    }
    return true;
}

// Builds a record as a flat byte stream: numbers are little-endian, strings and lists start with a
// u32 count, and nothing is padded or terminated. Reader expects exactly this layout, so the two
// must change together.
class Writer {
public:
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void str(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        out_.insert(out_.end(), s.begin(), s.end());
    }
    void props(const Properties& p) {
        u32(static_cast<uint32_t>(p.size()));
        for (auto& [k, v] : p) {
            str(k);
            str(v);
        }
    }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

// The first failed read clears ok_ for good, though later reads may still return values, so a
// decoder can read a run of fields and check ok() once before using them. pos_ never passes
// data_.size(), which keeps the subtractions in the bounds checks from wrapping.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> data) : data_(data) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == data_.size(); }
    uint32_t u32() {
        if (data_.size() - pos_ < 4) {
            ok_ = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    std::string str() {
        uint32_t n = u32();
        if (!ok_ || n > data_.size() - pos_) {
            ok_ = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(data_.data() + pos_), n);
        pos_ += n;
        return s;
    }
    // A count of records of at least `minSize` bytes each that the rest can hold.
    uint32_t count(size_t minSize) {
        uint32_t n = u32();
        // The product is taken in 64 bits so that a large count cannot wrap. A failed count gives
        // 0, so the caller's loop does not run.
        if (ok_ && static_cast<uint64_t>(n) * minSize > data_.size() - pos_)
            ok_ = false;
        return ok_ ? n : 0;
    }
    Properties props() {
        Properties p;
        uint32_t n = count(8);
        for (uint32_t i = 0; i < n && ok_; ++i) {
            std::string k = str();
            std::string v = str();
            p.emplace_back(std::move(k), std::move(v));
        }
        return p;
    }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

uint32_t readU32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Overwrites bytes that already exist, so out must hold at least at + 4 of them. writeBlock uses
// it to fill in fields once their values are known.
void putU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void putU16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A zero-terminated name at an offset inside the block, or nullopt.
std::optional<std::string> nameAt(std::span<const uint8_t> block, uint32_t offset) {
    if (offset >= block.size())
        return std::nullopt;
    auto* start = block.data() + offset;
    auto* end = static_cast<const uint8_t*>(std::memchr(start, 0, block.size() - offset));
    if (!end)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(start), end - start);
}

}  // namespace

bool Key::matches(const Key& other) const {
    if (text.empty() != other.text.empty())
        return false;
    return text.empty() ? number == other.number : equalIgnoringCase(text, other.text);
}

// The entry size of a block's format, 0 for a format this layer does not read.
static std::size_t entrySizeOf(uint32_t version) {
    return version == kFormatVersion ? kEntrySize : version == 1 ? kEntrySizeV1 : 0;
}

// Works from a bare address with no length, so the caller must pass null or a readable header. The
// result is the size the header states, not yet compared with kHeaderSize.
uint32_t blockSizeAt(const uint8_t* block) {
    if (!block || std::memcmp(block, "LHRS", 4) != 0 || !entrySizeOf(readU32(block + 4)))
        return 0;
    return readU32(block + 12);
}

// The header holds the mark at 0, the version at 4, the entry count at 8 and the total size at 12.
// One bad entry rejects the whole block. Entry data are views into the block, which must outlive
// them; names are copied.
std::optional<std::vector<Entry>> readBlock(std::span<const uint8_t> block) {
    if (block.size() < kHeaderSize || std::memcmp(block.data(), "LHRS", 4) != 0 ||
        !entrySizeOf(readU32(block.data() + 4)) || readU32(block.data() + 12) < kHeaderSize ||
        readU32(block.data() + 12) > block.size())
        return std::nullopt;
    const std::size_t entrySize = entrySizeOf(readU32(block.data() + 4));
    block = block.first(readU32(block.data() + 12));
    uint32_t count = readU32(block.data() + 8);
    // Dividing rather than multiplying keeps a huge count from overflowing, and the check also
    // bounds the reserve below.
    if (count > (block.size() - kHeaderSize) / entrySize)
        return std::nullopt;
    std::vector<Entry> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = block.data() + kHeaderSize + i * entrySize;
        Entry entry;
        // Only the current format stores a language; a version 1 entry keeps the default from
        // Entry.
        if (entrySize == kEntrySize) {
            const uint32_t language = readU32(e + 24);
            if (language > 0xFFFF)
                return std::nullopt;
            entry.language = static_cast<uint16_t>(language);
        }
        entry.type.number = readU32(e);
        entry.name.number = readU32(e + 8);
        for (auto [offset, key] : {std::pair{readU32(e + 4), &entry.type}, std::pair{readU32(e + 12), &entry.name}}) {
            // Offset 0 lies in the header, so it cannot be a name and marks a key that is only a
            // number.
            if (offset == 0)
                continue;
            auto text = nameAt(block, offset);
            if (!text || text->empty())
                return std::nullopt;
            key->text = *text;
        }
        uint32_t offset = readU32(e + 16), size = readU32(e + 20);
        // The subtraction cannot wrap once offset is known to be in range. An offset equal to the
        // block size passes only with size 0.
        if (offset > block.size() || size > block.size() - offset)
            return std::nullopt;
        entry.data = block.subspan(offset, size);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Lays out the header, the entry table, then the names and data of each entry in turn. The table
// is reserved first as zeros, so its fields can be filled in as the offsets become known.
std::vector<uint8_t> writeBlock(const std::vector<WrittenEntry>& entries) {
    std::vector<uint8_t> out(kHeaderSize + entries.size() * kEntrySize, 0);
    std::memcpy(out.data(), "LHRS", 4);
    putU32(out, 4, kFormatVersion);
    putU32(out, 8, static_cast<uint32_t>(entries.size()));
    auto align = [&] {
        while (out.size() % 4)
            out.push_back(0);
    };
    // Returns the offset of the appended name, or 0 for a numeric key, as readBlock expects. The
    // header is already in out, so a real name never lands at 0.
    auto appendName = [&](const Key& key) -> uint32_t {
        if (key.text.empty())
            return 0;
        auto at = static_cast<uint32_t>(out.size());
        out.insert(out.end(), key.text.begin(), key.text.end());
        out.push_back(0);
        return at;
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t e = kHeaderSize + i * kEntrySize;
        const auto& entry = entries[i];
        putU32(out, e, entry.type.number);
        putU32(out, e + 4, appendName(entry.type));
        putU32(out, e + 8, entry.name.number);
        putU32(out, e + 12, appendName(entry.name));
        align();
        putU32(out, e + 16, static_cast<uint32_t>(out.size()));
        // The size leaves out the added zero and the padding: 5 bytes of data are recorded as 5
        // but take up 8.
        putU32(out, e + 20, static_cast<uint32_t>(entry.data.size()));
        putU32(out, e + 24, entry.language);
        out.insert(out.end(), entry.data.begin(), entry.data.end());
        // Text stays zero-terminated in the block, so it can be handed out in place.
        out.push_back(0);
        align();
    }
    // Has to wait until the last entry is appended, since it states the final size.
    putU32(out, 12, static_cast<uint32_t>(out.size()));
    return out;
}

std::vector<uint8_t> encodeImage(const Image& image) {
    Writer w;
    w.u32(image.width);
    w.u32(image.height);
    w.i32(image.hotX);
    w.i32(image.hotY);
    for (uint32_t p : image.pixels)
        w.u32(p);
    return w.take();
}

std::optional<Image> decodeImage(std::span<const uint8_t> data) {
    Reader r(data);
    Image image;
    image.width = r.u32();
    image.height = r.u32();
    image.hotX = r.i32();
    image.hotY = r.i32();
    // ok() is tested first because data.size() - 16 would wrap for a record shorter than its four
    // leading fields. The side limits hold the product down before anything is allocated. A 2 by 3
    // image must be exactly 16 + 24 = 40 bytes.
    if (!r.ok() || image.width == 0 || image.height == 0 || image.width > kMaxImageSide ||
        image.height > kMaxImageSide || data.size() - 16 != static_cast<size_t>(image.width) * image.height * 4)
        return std::nullopt;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (auto& p : image.pixels)
        p = r.u32();
    return image;
}

// The order of the writes is the format: no tags mark the fields, so decodeDialog has to read them
// in the same sequence.
std::vector<uint8_t> encodeDialog(const Dialog& d) {
    Writer w;
    w.str(d.caption);
    w.u32(d.style);
    w.u32(d.exStyle);
    for (int32_t v : {d.x, d.y, d.cx, d.cy})
        w.i32(v);
    w.str(d.fontName);
    w.i32(d.fontSize);
    w.str(d.menu);
    w.str(d.className);
    w.props(d.properties);
    w.u32(static_cast<uint32_t>(d.controls.size()));
    for (auto& c : d.controls) {
        w.str(c.className);
        w.i32(c.id);
        w.str(c.text);
        w.u32(c.style);
        w.u32(c.exStyle);
        for (int32_t v : {c.x, c.y, c.cx, c.cy})
            w.i32(v);
        w.props(c.properties);
    }
    return w.take();
}

std::optional<Dialog> decodeDialog(std::span<const uint8_t> data) {
    Reader r(data);
    Dialog d;
    d.caption = r.str();
    d.style = r.u32();
    d.exStyle = r.u32();
    for (int32_t* v : {&d.x, &d.y, &d.cx, &d.cy})
        *v = r.i32();
    d.fontName = r.str();
    d.fontSize = r.i32();
    d.menu = r.str();
    d.className = r.str();
    d.properties = r.props();
    // That is ten u32 fields: class name length, id, text length, two styles, four coordinates and
    // the property count.
    uint32_t n = r.count(40);  // the smallest control record
    for (uint32_t i = 0; i < n && r.ok(); ++i) {
        DialogControl c;
        c.className = r.str();
        c.id = r.i32();
        c.text = r.str();
        c.style = r.u32();
        c.exStyle = r.u32();
        for (int32_t* v : {&c.x, &c.y, &c.cx, &c.cy})
            *v = r.i32();
        c.properties = r.props();
        d.controls.push_back(std::move(c));
    }
    // Leftover bytes are refused as well as missing ones, so a record must be used up exactly.
    if (!r.ok() || !r.atEnd())
        return std::nullopt;
    return d;
}

namespace {

// Goes depth first: a popup's children follow straight after its text, and kMenuPopup is the only
// sign that they are there. Children of an item without that flag are not written.
void writeMenuItems(Writer& w, const std::vector<MenuItem>& items) {
    w.u32(static_cast<uint32_t>(items.size()));
    for (auto& item : items) {
        w.u32(item.flags);
        w.u32(item.id);
        w.str(item.text);
        if (item.flags & kMenuPopup)
            writeMenuItems(w, item.items);
    }
}

// The top list has depth 0. The limit bounds the recursion, which would otherwise go as deep as
// the nested popups in the data.
bool readMenuItems(Reader& r, std::vector<MenuItem>& items, uint32_t depth) {
    if (depth > kMaxMenuDepth)
        return false;
    uint32_t n = r.count(12);
    for (uint32_t i = 0; i < n && r.ok(); ++i) {
        MenuItem item;
        item.flags = r.u32();
        item.id = r.u32();
        item.text = r.str();
        if ((item.flags & kMenuPopup) && !readMenuItems(r, item.items, depth + 1))
            return false;
        items.push_back(std::move(item));
    }
    return r.ok();
}

}  // namespace

std::vector<uint8_t> encodeMenu(const Menu& menu) {
    Writer w;
    writeMenuItems(w, menu.items);
    return w.take();
}

std::optional<Menu> decodeMenu(std::span<const uint8_t> data) {
    Reader r(data);
    Menu menu;
    if (!readMenuItems(r, menu.items, 0) || !r.atEnd())
        return std::nullopt;
    return menu;
}

namespace {

// A node of the version block: u16 length (node and children), u16 value
// length in bytes, u16 type (1 text, 0 binary), the zero-terminated key, then
// the value and the children, each starting on a 4-byte boundary.
struct VersionNode {
    std::string key;
    uint16_t type = 0;
    std::vector<uint8_t> value;
    std::vector<VersionNode> children;
};

void padTo4(std::vector<uint8_t>& out) {
    while (out.size() % 4)
        out.push_back(0);
}

// Reserves the 6-byte node header, writes the key, value and children, then fills the header in,
// because the length is known only at the end. Padding before the node stays outside its own
// length but counts in its parent's. For "Translation" with a 4-byte value, 6 + 12 makes 18,
// padding brings it to 20, and the length is 24.
void emitNode(std::vector<uint8_t>& out, const VersionNode& node) {
    padTo4(out);
    size_t start = out.size();
    out.resize(start + 6, 0);
    out.insert(out.end(), node.key.begin(), node.key.end());
    out.push_back(0);
    padTo4(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (auto& child : node.children)
        emitNode(out, child);
    putU16(out, start, static_cast<uint16_t>(out.size() - start));
    putU16(out, start + 2, static_cast<uint16_t>(node.value.size()));
    putU16(out, start + 4, node.type);
}

// The terminator counts in the value length, so "1.0" gives 4.
VersionNode textNode(const std::string& key, const std::string& text) {
    VersionNode n{key, 1, {text.begin(), text.end()}, {}};
    n.value.push_back(0);
    return n;
}

}  // namespace

std::vector<uint8_t> encodeVersion(const VersionInfo& info) {
    VersionNode root{"VS_VERSION_INFO", 0, {}, {}};
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            root.value.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto ms = [](const uint32_t* v) { return (v[0] << 16) | (v[1] & 0xFFFF); };
    auto ls = [](const uint32_t* v) { return (v[2] << 16) | (v[3] & 0xFFFF); };
    // The root's value follows the field order of the Win32 VS_FIXEDFILEINFO: 13 numbers, 52
    // bytes, with the file date at the end left as zeros.
    put(0xFEEF04BD);
    put(0x00010000);
    put(ms(info.fileVersion));
    put(ls(info.fileVersion));
    put(ms(info.productVersion));
    put(ls(info.productVersion));
    put(info.fileFlagsMask);
    put(info.fileFlags);
    put(info.fileOS);
    put(info.fileType);
    put(info.fileSubtype);
    put(0);
    put(0);

    VersionNode strings{"StringFileInfo", 1, {}, {}};
    std::vector<std::pair<uint16_t, uint16_t>> translations = info.translations;
    for (auto& table : info.tables) {
        char key[9];
        // Language 0x0409 and code page 0x04B0 give the key "040904b0": eight digits plus the
        // terminator fill the array.
        std::snprintf(key, sizeof key, "%04x%04x", table.language, table.codePage);
        VersionNode t{key, 1, {}, {}};
        for (auto& [name, text] : table.values)
            t.children.push_back(textNode(name, text));
        strings.children.push_back(std::move(t));
        // A list of translations given by the caller is used as it stands. Without one, each
        // string table adds its own pair, in table order.
        if (info.translations.empty())
            translations.emplace_back(table.language, table.codePage);
    }
    if (!strings.children.empty())
        root.children.push_back(std::move(strings));
    if (!translations.empty()) {
        VersionNode var{"VarFileInfo", 1, {}, {}};
        VersionNode tr{"Translation", 0, {}, {}};
        // Each pair is stored as two little-endian 16-bit numbers, language first: 0x0409 and
        // 0x04B0 become 09 04 B0 04.
        for (auto [lang, cp] : translations)
            for (uint16_t v : {lang, cp}) {
                tr.value.push_back(static_cast<uint8_t>(v));
                tr.value.push_back(static_cast<uint8_t>(v >> 8));
            }
        var.children.push_back(std::move(tr));
        root.children.push_back(std::move(var));
    }
    std::vector<uint8_t> out;
    emitNode(out, root);
    return out;
}

}  // namespace lh::win32::res
