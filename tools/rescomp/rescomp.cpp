// lh_rescomp: compiles a resource file (docs/platform-resources.md) into a C++
// source that defines the library's resource block.
//
//   lh_rescomp <input.lhres> <output.cpp> [<depfile>]
//
// Errors name the file and line and make the tool exit with status 1, so a
// mistake in a resource file fails the build.
#include "resource_format_p.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using namespace lh::win32::res;

namespace {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Tok { Word, Number, String, Open, Close, Bar, End };

struct Token {
    Tok kind;
    std::string text;  // word, string contents, or the number as written
    int64_t number = 0;
    int line = 0;
};

// Windows' numbers for the style names a dialog may use.
const std::map<std::string, uint32_t>& constants() {
    static const std::map<std::string, uint32_t> table = {
        {"WS_OVERLAPPED", 0x00000000},  {"WS_POPUP", 0x80000000},     {"WS_CHILD", 0x40000000},
        {"WS_MINIMIZE", 0x20000000},    {"WS_VISIBLE", 0x10000000},   {"WS_DISABLED", 0x08000000},
        {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000},
        {"WS_CAPTION", 0x00C00000},     {"WS_BORDER", 0x00800000},    {"WS_DLGFRAME", 0x00400000},
        {"WS_VSCROLL", 0x00200000},     {"WS_HSCROLL", 0x00100000},   {"WS_SYSMENU", 0x00080000},
        {"WS_THICKFRAME", 0x00040000},  {"WS_GROUP", 0x00020000},     {"WS_TABSTOP", 0x00010000},
        {"WS_MINIMIZEBOX", 0x00020000}, {"WS_MAXIMIZEBOX", 0x00010000},
        {"WS_EX_DLGMODALFRAME", 0x00000001}, {"WS_EX_TOPMOST", 0x00000008}, {"WS_EX_TRANSPARENT", 0x00000020},
        {"WS_EX_TOOLWINDOW", 0x00000080}, {"WS_EX_WINDOWEDGE", 0x00000100}, {"WS_EX_CLIENTEDGE", 0x00000200},
        {"WS_EX_STATICEDGE", 0x00020000}, {"WS_EX_CONTROLPARENT", 0x00010000}, {"WS_EX_LAYERED", 0x00080000},
        {"DS_ABSALIGN", 0x01},          {"DS_SYSMODAL", 0x02},        {"DS_SETFONT", 0x40},
        {"DS_MODALFRAME", 0x80},        {"DS_NOIDLEMSG", 0x100},      {"DS_SETFOREGROUND", 0x200},
        {"DS_3DLOOK", 0x04},            {"DS_FIXEDSYS", 0x08},        {"DS_NOFAILCREATE", 0x10},
        {"DS_CONTROL", 0x400},          {"DS_CENTER", 0x800},         {"DS_CENTERMOUSE", 0x1000},
        {"BS_PUSHBUTTON", 0x0},         {"BS_DEFPUSHBUTTON", 0x1},    {"BS_CHECKBOX", 0x2},
        {"BS_AUTOCHECKBOX", 0x3},       {"BS_RADIOBUTTON", 0x4},      {"BS_3STATE", 0x5},
        {"BS_AUTO3STATE", 0x6},         {"BS_GROUPBOX", 0x7},         {"BS_USERBUTTON", 0x8},
        {"BS_AUTORADIOBUTTON", 0x9},    {"BS_OWNERDRAW", 0xB},        {"BS_LEFTTEXT", 0x20},
        {"BS_BITMAP", 0x80},            {"BS_ICON", 0x40},            {"BS_FLAT", 0x8000},
        {"BS_MULTILINE", 0x2000},       {"BS_NOTIFY", 0x4000},
        {"ES_LEFT", 0x0},               {"ES_CENTER", 0x1},           {"ES_RIGHT", 0x2},
        {"ES_MULTILINE", 0x4},          {"ES_UPPERCASE", 0x8},        {"ES_LOWERCASE", 0x10},
        {"ES_PASSWORD", 0x20},          {"ES_AUTOVSCROLL", 0x40},     {"ES_AUTOHSCROLL", 0x80},
        {"ES_NOHIDESEL", 0x100},        {"ES_READONLY", 0x800},       {"ES_WANTRETURN", 0x1000},
        {"ES_NUMBER", 0x2000},
        {"SS_LEFT", 0x0},               {"SS_CENTER", 0x1},           {"SS_RIGHT", 0x2},
        {"SS_ICON", 0x3},               {"SS_BLACKRECT", 0x4},        {"SS_GRAYRECT", 0x5},
        {"SS_WHITERECT", 0x6},          {"SS_BLACKFRAME", 0x7},       {"SS_SIMPLE", 0xB},
        {"SS_LEFTNOWORDWRAP", 0xC},     {"SS_OWNERDRAW", 0xD},        {"SS_BITMAP", 0xE},
        {"SS_ETCHEDHORZ", 0x10},        {"SS_ETCHEDVERT", 0x11},      {"SS_ETCHEDFRAME", 0x12},
        {"SS_NOTIFY", 0x100},           {"SS_CENTERIMAGE", 0x200},    {"SS_NOPREFIX", 0x80},
        {"SS_SUNKEN", 0x1000},          {"SS_ENDELLIPSIS", 0x4000},   {"SS_PATHELLIPSIS", 0x8000},
        {"LBS_NOTIFY", 0x1},            {"LBS_SORT", 0x2},            {"LBS_NOREDRAW", 0x4},
        {"LBS_MULTIPLESEL", 0x8},       {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_OWNERDRAWVARIABLE", 0x20},
        {"LBS_HASSTRINGS", 0x40},       {"LBS_USETABSTOPS", 0x80},    {"LBS_NOINTEGRALHEIGHT", 0x100},
        {"LBS_EXTENDEDSEL", 0x800},     {"LBS_DISABLENOSCROLL", 0x1000}, {"LBS_NOSEL", 0x4000},
        {"CBS_SIMPLE", 0x1},            {"CBS_DROPDOWN", 0x2},        {"CBS_DROPDOWNLIST", 0x3},
        {"CBS_OWNERDRAWFIXED", 0x10},   {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40},
        {"CBS_SORT", 0x100},            {"CBS_HASSTRINGS", 0x200},    {"CBS_NOINTEGRALHEIGHT", 0x400},
        {"VFT_APP", 0x1},               {"VFT_DLL", 0x2},             {"VS_FF_DEBUG", 0x1},
        {"VS_FF_PRERELEASE", 0x2},      {"VOS_NT_WINDOWS32", 0x40004},
    };
    return table;
}

class Lexer {
public:
    Lexer(std::string text, std::string file) : text_(std::move(text)), file_(std::move(file)) {}

    [[noreturn]] void fail(int line, const std::string& message) const {
        throw Error(file_ + ":" + std::to_string(line) + ": " + message);
    }

    Token next() {
        skipBlanks();
        Token t{Tok::End, {}, 0, line_};
        if (pos_ >= text_.size())
            return t;
        char c = text_[pos_];
        if (c == '{' || c == '}' || c == '|') {
            ++pos_;
            t.kind = c == '{' ? Tok::Open : c == '}' ? Tok::Close : Tok::Bar;
            t.text = std::string(1, c);
            return t;
        }
        if (c == '"')
            return stringToken();
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-')
            return numberToken();
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = pos_;
            while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
                ++pos_;
            t.kind = Tok::Word;
            t.text = text_.substr(start, pos_ - start);
            return t;
        }
        fail(line_, std::string("unexpected character '") + c + "'");
    }

private:
    void skipBlanks() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
                ++pos_;
            } else if (c == '#') {
                while (pos_ < text_.size() && text_[pos_] != '\n')
                    ++pos_;
            } else {
                break;
            }
        }
    }

    Token numberToken() {
        Token t{Tok::Number, {}, 0, line_};
        size_t start = pos_;
        if (text_[pos_] == '-')
            ++pos_;
        while (pos_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        t.text = text_.substr(start, pos_ - start);
        const char* s = t.text.c_str();
        bool negative = *s == '-';
        std::string digits = negative ? t.text.substr(1) : t.text;
        int base = digits.size() > 2 && (digits[1] == 'x' || digits[1] == 'X') && digits[0] == '0' ? 16 : 10;
        std::string body = base == 16 ? digits.substr(2) : digits;
        if (body.empty() || body.find_first_not_of(base == 16 ? "0123456789abcdefABCDEF" : "0123456789") !=
                                std::string::npos || body.size() > (base == 16 ? 8u : 10u))
            fail(line_, "bad number '" + t.text + "'");
        t.number = std::strtoll(body.c_str(), nullptr, base);
        if (negative)
            t.number = -t.number;
        if (t.number > 0xFFFFFFFFll || t.number < -0x80000000ll)
            fail(line_, "number out of range '" + t.text + "'");
        return t;
    }

    Token stringToken() {
        Token t{Tok::String, {}, 0, line_};
        ++pos_;
        while (true) {
            if (pos_ >= text_.size() || text_[pos_] == '\n')
                fail(t.line, "unterminated string");
            char c = text_[pos_++];
            if (c == '"')
                break;
            if (c != '\\') {
                t.text += c;
                continue;
            }
            if (pos_ >= text_.size())
                fail(t.line, "unterminated string");
            char e = text_[pos_++];
            switch (e) {
            case 'n': t.text += '\n'; break;
            case 't': t.text += '\t'; break;
            case 'r': t.text += '\r'; break;
            case '\\': t.text += '\\'; break;
            case '"': t.text += '"'; break;
            case 'x': {
                if (pos_ + 2 > text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[pos_])) ||
                    !std::isxdigit(static_cast<unsigned char>(text_[pos_ + 1])))
                    fail(line_, "\\x needs two hex digits");
                t.text += static_cast<char>(std::stoi(text_.substr(pos_, 2), nullptr, 16));
                pos_ += 2;
                break;
            }
            default: fail(line_, std::string("unknown escape \\") + e);
            }
        }
        return t;
    }

    std::string text_;
    std::string file_;
    size_t pos_ = 0;
    int line_ = 1;
};

class Parser {
public:
    Parser(Lexer& lexer, fs::path folder) : lex_(lexer), folder_(std::move(folder)) { advance(); }

    std::vector<WrittenEntry> parseFile() {
        while (tok_.kind != Tok::End) {
            std::string kind = word("a resource kind");
            if (kind == "strings")
                parseStrings();
            else if (kind == "cursor")
                addImage(TypeCursor, key(), true);
            else if (kind == "icon")
                addImage(TypeIcon, key(), false);
            else if (kind == "bitmap")
                addImage(TypeBitmap, key(), false);
            else if (kind == "dialog")
                parseDialog();
            else if (kind == "menu")
                parseMenu();
            else if (kind == "version")
                parseVersion();
            else if (kind == "data")
                parseData();
            else if (kind == "exports")
                parseExports();
            else if (kind == "language")
                parseLanguage();
            else
                lex_.fail(line_, "unknown resource kind '" + kind + "'");
        }
        return std::move(entries_);
    }

    const std::vector<std::string>& dependencies() const { return dependencies_; }

private:
    void advance() {
        line_ = tok_.line;
        tok_ = lex_.next();
    }

    [[noreturn]] void expected(const std::string& what) {
        lex_.fail(tok_.line, "expected " + what + (tok_.kind == Tok::End ? " at end of file" : ", found '" + tok_.text + "'"));
    }

    std::string word(const std::string& what) {
        if (tok_.kind != Tok::Word)
            expected(what);
        std::string w = tok_.text;
        advance();
        return w;
    }
    std::string string(const std::string& what) {
        if (tok_.kind != Tok::String)
            expected(what);
        std::string s = tok_.text;
        advance();
        return s;
    }
    int64_t number(const std::string& what) {
        if (tok_.kind != Tok::Number)
            expected(what);
        int64_t n = tok_.number;
        advance();
        return n;
    }
    void open() {
        if (tok_.kind != Tok::Open)
            expected("'{'");
        advance();
    }
    bool closing() {
        if (tok_.kind == Tok::End)
            expected("'}'");
        if (tok_.kind != Tok::Close)
            return false;
        advance();
        return true;
    }
    // A number or names of constants joined by '|'.
    uint32_t flags() {
        uint32_t v = 0;
        do {
            if (tok_.kind == Tok::Bar)
                advance();
            if (tok_.kind == Tok::Number) {
                v |= static_cast<uint32_t>(number("a number"));
            } else if (tok_.kind == Tok::Word) {
                auto it = constants().find(tok_.text);
                if (it == constants().end())
                    lex_.fail(tok_.line, "unknown constant '" + tok_.text + "'");
                v |= it->second;
                advance();
            } else {
                expected("a number or a constant");
            }
        } while (tok_.kind == Tok::Bar);
        return v;
    }
    // A resource id (a number 1..65535) or name (a string).
    Key key() {
        Key k;
        if (tok_.kind == Tok::String) {
            k.text = string("a name");
            if (k.text.empty() || k.text[0] == '#')
                lex_.fail(line_, "a resource name must not be empty or start with '#'");
        } else {
            int64_t n = number("an id or a name");
            if (n < 1 || n > 0xFFFF)
                lex_.fail(line_, "resource ids run from 1 to 65535");
            k.number = static_cast<uint32_t>(n);
        }
        return k;
    }

    void add(uint32_t type, Key name, std::vector<uint8_t> data, int line) {
        add(Key{type, {}}, std::move(name), std::move(data), line);
    }
    void add(Key type, Key name, std::vector<uint8_t> data, int line) {
        auto text = [](const Key& k) {
            std::string t = "#";
            return k.text.empty() ? t += std::to_string(k.number) : k.text;
        };
        std::string id = text(type) + "/" + text(name) + "/" + std::to_string(language_);
        for (auto& ch : id)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (!seen_.insert(id).second)
            lex_.fail(line, "resource defined twice");
        entries_.push_back({std::move(type), std::move(name), std::move(data), language_});
    }

    // language <id> | language neutral: the language of the blocks that follow
    // (neutral, 0, until the first such line).
    void parseLanguage() {
        if (tok_.kind == Tok::Word && tok_.text == "neutral") {
            advance();
            language_ = 0;
            return;
        }
        int64_t id = number("a language id or neutral");
        if (id < 0 || id > 0xFFFF)
            lex_.fail(line_, "language ids run from 0 to 65535");
        language_ = static_cast<uint16_t>(id);
    }

    void parseStrings() {
        open();
        while (!closing()) {
            int line = tok_.line;
            int64_t id = number("a string id");
            if (id < 0 || id > 0xFFFF)
                lex_.fail(line, "string ids run from 0 to 65535");
            std::string text = string("the string's text");
            add(TypeString, Key{static_cast<uint32_t>(id), {}}, {text.begin(), text.end()}, line);
        }
    }

    uint32_t color() {
        if (tok_.kind == Tok::Word && tok_.text == "none") {
            advance();
            return 0;
        }
        if (tok_.kind != Tok::Number || tok_.text.rfind("0x", 0) != 0)
            expected("a colour 0xRRGGBB, 0xAARRGGBB or none");
        bool withAlpha = tok_.text.size() == 10;
        auto v = static_cast<uint32_t>(number("a colour"));
        return withAlpha ? v : (0xFF000000u | (v & 0xFFFFFF));
    }

    void addImage(uint32_t type, Key name, bool hotSpotAllowed) {
        int line = line_;
        open();
        Image image;
        std::map<char, uint32_t> palette;
        std::vector<std::string> rows;
        std::optional<uint32_t> transparent;
        while (!closing()) {
            std::string field = word("hotspot, colors, pixels, file or transparent");
            if (field == "hotspot" && hotSpotAllowed) {
                image.hotX = static_cast<int32_t>(number("x"));
                image.hotY = static_cast<int32_t>(number("y"));
            } else if (field == "colors") {
                open();
                while (!closing()) {
                    std::string ch = string("a one-character pixel name");
                    if (ch.size() != 1)
                        lex_.fail(line_, "pixel names are one character");
                    palette[ch[0]] = color();
                }
            } else if (field == "pixels") {
                open();
                while (!closing())
                    rows.push_back(string("a row of pixels"));
            } else if (field == "transparent") {
                transparent = color() & 0xFFFFFF;
            } else if (field == "file") {
                readBmp(string("a file name"), image);
            } else {
                lex_.fail(line_, "unknown field '" + field + "'");
            }
        }
        if (!rows.empty()) {
            if (!image.pixels.empty())
                lex_.fail(line, "an image has pixels or a file, not both");
            image.width = static_cast<uint32_t>(rows[0].size());
            image.height = static_cast<uint32_t>(rows.size());
            for (auto& row : rows) {
                if (row.size() != image.width)
                    lex_.fail(line, "pixel rows differ in length");
                for (char ch : row) {
                    auto it = palette.find(ch);
                    if (it == palette.end())
                        lex_.fail(line, std::string("pixel '") + ch + "' has no colour");
                    image.pixels.push_back(it->second);
                }
            }
        }
        if (image.width == 0 || image.height == 0 || image.width > kMaxImageSide || image.height > kMaxImageSide)
            lex_.fail(line, "an image needs 1 to 1024 pixels each way");
        if (transparent)
            for (auto& p : image.pixels)
                if ((p & 0xFFFFFF) == *transparent)
                    p = 0;
        if (image.hotX < 0 || image.hotY < 0 || static_cast<uint32_t>(image.hotX) >= image.width ||
            static_cast<uint32_t>(image.hotY) >= image.height)
            lex_.fail(line, "the hot spot lies outside the image");
        add(type, std::move(name), encodeImage(image), line);
    }

    std::vector<uint8_t> readFile(const std::string& name) {
        fs::path path = folder_ / name;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            lex_.fail(line_, "cannot read " + path.string());
        dependencies_.push_back(path.string());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Uncompressed 8-, 24- and 32-bit BMP files.
    void readBmp(const std::string& name, Image& image) {
        auto bytes = readFile(name);
        auto u16 = [&](size_t at) { return static_cast<uint32_t>(bytes[at] | (bytes[at + 1] << 8)); };
        auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
        if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || u32(14) < 40)
            lex_.fail(line_, name + ": not a BMP file");
        auto width = static_cast<int32_t>(u32(18)), height = static_cast<int32_t>(u32(22));
        uint32_t bits = u16(28), compression = u32(30), offset = u32(10);
        bool topDown = height < 0;
        uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(topDown ? -height : height);
        if (width <= 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide || compression != 0 ||
            (bits != 8 && bits != 24 && bits != 32))
            lex_.fail(line_, name + ": only uncompressed 8-, 24- and 32-bit BMP files up to 1024 pixels are read");
        uint64_t stride = ((static_cast<uint64_t>(w) * bits + 31) / 32) * 4;
        if (offset > bytes.size() || stride * h > bytes.size() - offset)
            lex_.fail(line_, name + ": truncated");
        uint32_t colors = u32(46) ? u32(46) : 256;
        size_t paletteAt = 14 + u32(14);
        if (bits == 8 && (colors > 256 || paletteAt + colors * 4 > offset))
            lex_.fail(line_, name + ": bad colour table");
        image.width = w;
        image.height = h;
        image.pixels.assign(static_cast<size_t>(w) * h, 0);
        bool anyAlpha = false;
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* row = bytes.data() + offset + stride * (topDown ? y : h - 1 - y);
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t p;
                if (bits == 8) {
                    uint32_t index = row[x];
                    if (index >= colors)
                        lex_.fail(line_, name + ": pixel outside the colour table");
                    const uint8_t* q = bytes.data() + paletteAt + index * 4;
                    p = 0xFF000000u | (q[2] << 16) | (q[1] << 8) | q[0];
                } else {
                    const uint8_t* q = row + x * (bits / 8);
                    uint32_t alpha = bits == 32 ? q[3] : 0xFF;
                    anyAlpha |= bits == 32 && alpha != 0;
                    p = (alpha << 24) | (q[2] << 16) | (q[1] << 8) | q[0];
                }
                image.pixels[static_cast<size_t>(y) * w + x] = p;
            }
        }
        // A 32-bit file whose alpha bytes are all zero carries no alpha: opaque.
        if (bits == 32 && !anyAlpha)
            for (auto& p : image.pixels)
                p |= 0xFF000000u;
    }

    void rect(int32_t& x, int32_t& y, int32_t& cx, int32_t& cy) {
        x = static_cast<int32_t>(number("x"));
        y = static_cast<int32_t>(number("y"));
        cx = static_cast<int32_t>(number("width"));
        cy = static_cast<int32_t>(number("height"));
    }

    void parseDialog() {
        Key name = key();
        int line = line_;
        open();
        Dialog d;
        while (!closing()) {
            std::string field = word("a dialog field");
            if (field == "caption") d.caption = string("the caption");
            else if (field == "style") d.style = flags();
            else if (field == "exstyle") d.exStyle = flags();
            else if (field == "rect") rect(d.x, d.y, d.cx, d.cy);
            else if (field == "font") {
                d.fontSize = static_cast<int32_t>(number("the font size"));
                d.fontName = string("the font name");
            } else if (field == "menu") d.menu = string("the menu name");
            else if (field == "class") d.className = string("the class name");
            else if (field == "property") {
                std::string k = string("the property name");
                d.properties.emplace_back(k, string("the property value"));
            } else if (field == "control") d.controls.push_back(parseControl());
            else lex_.fail(line_, "unknown dialog field '" + field + "'");
        }
        add(TypeDialog, std::move(name), encodeDialog(d), line);
    }

    DialogControl parseControl() {
        open();
        DialogControl c;
        while (!closing()) {
            std::string field = word("a control field");
            if (field == "class") c.className = string("the class name");
            else if (field == "id") c.id = static_cast<int32_t>(number("the control id"));
            else if (field == "text") c.text = string("the text");
            else if (field == "style") c.style = flags();
            else if (field == "exstyle") c.exStyle = flags();
            else if (field == "rect") rect(c.x, c.y, c.cx, c.cy);
            else if (field == "property") {
                std::string k = string("the property name");
                c.properties.emplace_back(k, string("the property value"));
            } else lex_.fail(line_, "unknown control field '" + field + "'");
        }
        if (c.className.empty())
            lex_.fail(line_, "a control needs a class");
        return c;
    }

    uint32_t menuFlags() {
        uint32_t f = 0;
        while (tok_.kind == Tok::Word && (tok_.text == "grayed" || tok_.text == "disabled" || tok_.text == "checked")) {
            f |= tok_.text == "grayed" ? kMenuGrayed : tok_.text == "disabled" ? kMenuDisabled : kMenuChecked;
            advance();
        }
        return f;
    }

    std::vector<MenuItem> menuItems(uint32_t depth) {
        if (depth > kMaxMenuDepth)
            lex_.fail(line_, "menus nest too deep");
        open();
        std::vector<MenuItem> items;
        while (!closing()) {
            std::string kind = word("item, popup or separator");
            MenuItem item;
            if (kind == "item") {
                item.text = string("the item's text");
                item.id = static_cast<uint32_t>(number("the command id"));
                item.flags = menuFlags();
            } else if (kind == "separator") {
                item.flags = kMenuSeparator;
            } else if (kind == "popup") {
                item.text = string("the popup's text");
                item.flags = kMenuPopup | menuFlags();
                item.items = menuItems(depth + 1);
            } else {
                lex_.fail(line_, "unknown menu entry '" + kind + "'");
            }
            items.push_back(std::move(item));
        }
        return items;
    }

    void parseMenu() {
        Key name = key();
        int line = line_;
        Menu menu;
        menu.items = menuItems(0);
        add(TypeMenu, std::move(name), encodeMenu(menu), line);
    }

    void fourNumbers(uint32_t* out) {
        for (int i = 0; i < 4; ++i) {
            int64_t n = number("a version field");
            if (n < 0 || n > 0xFFFF)
                lex_.fail(line_, "version fields run from 0 to 65535");
            out[i] = static_cast<uint32_t>(n);
        }
    }

    std::pair<uint16_t, uint16_t> languageAndCodePage() {
        std::string s = string("language and code page as 8 hex digits, e.g. \"040904b0\"");
        if (s.size() != 8 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            lex_.fail(line_, "language and code page are 8 hex digits, e.g. \"040904b0\"");
        return {static_cast<uint16_t>(std::stoul(s.substr(0, 4), nullptr, 16)),
                static_cast<uint16_t>(std::stoul(s.substr(4), nullptr, 16))};
    }

    void parseVersion() {
        int line = line_;
        open();
        VersionInfo v;
        while (!closing()) {
            std::string field = word("a version field");
            if (field == "fileversion") fourNumbers(v.fileVersion);
            else if (field == "productversion") fourNumbers(v.productVersion);
            else if (field == "fileflagsmask") v.fileFlagsMask = flags();
            else if (field == "fileflags") v.fileFlags = flags();
            else if (field == "fileos") v.fileOS = flags();
            else if (field == "filetype") v.fileType = flags();
            else if (field == "filesubtype") v.fileSubtype = flags();
            else if (field == "translation") v.translations.push_back(languageAndCodePage());
            else if (field == "strings") {
                VersionStrings table;
                std::tie(table.language, table.codePage) = languageAndCodePage();
                open();
                while (!closing()) {
                    std::string k = tok_.kind == Tok::String ? string("a value name") : word("a value name");
                    table.values.emplace_back(k, string("the value"));
                }
                v.tables.push_back(std::move(table));
            } else lex_.fail(line_, "unknown version field '" + field + "'");
        }
        auto block = encodeVersion(v);
        if (block.size() > 0xFFFF)
            lex_.fail(line, "version information over 64 KB");
        add(TypeVersion, Key{1, {}}, std::move(block), line);
    }

    // exports { <ordinal> "<exported name>" ... }
    void parseExports() {
        open();
        while (!closing()) {
            const int line = tok_.line;
            int64_t ordinal = number("an ordinal");
            if (ordinal < 1 || ordinal > 0xFFFF)
                lex_.fail(line, "ordinals run from 1 to 65535");
            std::string name = string("the exported name");
            if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
                lex_.fail(line, "an exported name is an identifier");
            for (char c : name)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                    lex_.fail(line, "an exported name is an identifier");
            add(Key{0, kExportsType}, Key{static_cast<uint32_t>(ordinal), {}},
                std::vector<uint8_t>(name.begin(), name.end()), line);
        }
    }

    void parseData() {
        Key name = key();
        int line = line_;
        Key type{TypeData, {}};
        if (tok_.kind == Tok::Word && tok_.text == "type") {
            advance();
            type = key();
        }
        open();
        std::vector<uint8_t> data;
        while (!closing()) {
            std::string field = word("text, file or bytes");
            if (field == "text") {
                std::string s = string("the text");
                data.insert(data.end(), s.begin(), s.end());
            } else if (field == "file") {
                auto bytes = readFile(string("a file name"));
                data.insert(data.end(), bytes.begin(), bytes.end());
            } else if (field == "bytes") {
                while (tok_.kind == Tok::Number) {
                    int64_t b = number("a byte");
                    if (b < 0 || b > 255)
                        lex_.fail(line_, "bytes run from 0 to 255");
                    data.push_back(static_cast<uint8_t>(b));
                }
            } else {
                lex_.fail(line_, "unknown data field '" + field + "'");
            }
        }
        add(std::move(type), std::move(name), std::move(data), line);
    }

    Lexer& lex_;
    uint16_t language_ = 0;
    fs::path folder_;
    Token tok_{Tok::End, {}, 0, 1};
    int line_ = 1;
    std::vector<WrittenEntry> entries_;
    std::set<std::string> seen_;
    std::vector<std::string> dependencies_;
};

std::string cppSource(const std::vector<uint8_t>& block, const std::string& input) {
    std::ostringstream out;
    out << "// Generated by lh_rescomp from " << fs::path(input).filename().string() << "; do not edit.\n"
        << "extern \"C\" {\n"
        << "extern __attribute__((visibility(\"default\"))) const unsigned char " << kDirectorySymbol << "["
        << block.size() << "];\n"
        << "__attribute__((section(\"" << kSectionName << "\"), used, aligned(8)))\n"
        << "const unsigned char " << kDirectorySymbol << "[" << block.size() << "] = {";
    for (size_t i = 0; i < block.size(); ++i) {
        if (i % 16 == 0)
            out << "\n   ";
        out << ' ' << static_cast<unsigned>(block[i]) << ',';
    }
    out << "\n};\n}\n";
    return out.str();
}

void writeIfChanged(const std::string& path, const std::string& text) {
    std::ifstream old(path, std::ios::binary);
    if (old) {
        std::string current((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
        if (current == text)
            return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw Error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: lh_rescomp <input.lhres> <output.cpp> [<depfile>]\n");
        return 2;
    }
    try {
        std::string input = argv[1], output = argv[2];
        std::ifstream in(input, std::ios::binary);
        if (!in)
            throw Error("cannot read " + input);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Lexer lexer(text, input);
        Parser parser(lexer, fs::path(input).parent_path());
        auto block = writeBlock(parser.parseFile());
        writeIfChanged(output, cppSource(block, input));
        if (argc == 4) {
            std::string deps = output + ": " + input;
            for (auto& d : parser.dependencies())
                deps += " " + d;
            writeIfChanged(argv[3], deps + "\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lh_rescomp: %s\n", e.what());
        return 1;
    }
    return 0;
}
