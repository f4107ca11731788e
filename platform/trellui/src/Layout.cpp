// Reading the XML layout file into screens and controls.
#include "Layout.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <set>

namespace trl {

namespace {

// Thrown by fail from any depth of the readers and caught in parseLayout, which adds the "layout:
// " prefix. It must not escape this file, since parseLayout promises not to throw.
struct Failure {
    std::string message;
};

// Renders the element for a message, for example <button name="ok">, or just <button> when it has
// no name attribute.
std::string where(const pugi::xml_node& n) {
    std::string s = "<";
    s += n.name();
    if (auto a = n.attribute("name"))
        s += std::string(" name=\"") + a.value() + "\"";
    return s + ">";
}

// Being noreturn lets boolAttr and stateIndex end with this call and no return value after it.
[[noreturn]] void fail(const pugi::xml_node& n, const std::string& what) { throw Failure{where(n) + ": " + what}; }

// The whole text must be a decimal number within plus or minus kMaxExtent. "12px" stops strtol at
// "p" and is refused, "" leaves end at text and is refused, and an overflowing number comes back
// as the largest long, which the range test rejects. That range also makes the cast to int
// lossless.
int toInt(const pugi::xml_node& n, const char* attr, const char* text) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || v < -kMaxExtent || v > kMaxExtent)
        fail(n, std::string("attribute ") + attr + " is not a number in range: \"" + text + "\"");
    return static_cast<int>(v);
}

// The fallback stands in only for a missing attribute. One that is present but empty goes to toInt
// and fails.
int intAttr(const pugi::xml_node& n, const char* attr, int fallback) {
    auto a = n.attribute(attr);
    return a ? toInt(n, attr, a.value()) : fallback;
}

// The words are matched with case, so "True" is refused, as is an empty value.
bool boolAttr(const pugi::xml_node& n, const char* attr, bool fallback) {
    auto a = n.attribute(attr);
    if (!a)
        return fallback;
    std::string v = a.value();
    if (v == "1" || v == "true" || v == "yes")
        return true;
    if (v == "0" || v == "false" || v == "no")
        return false;
    fail(n, std::string("attribute ") + attr + " is not a flag: \"" + v + "\"");
}

// Splits at commas and insists on exactly count numbers, so callers may index the result without
// checking. A missing attribute reads as "", which gives one empty part that toInt refuses.
std::vector<int> numberList(const pugi::xml_node& n, const char* attr, std::size_t count) {
    std::string v = n.attribute(attr).value();
    std::vector<int> out;
    std::size_t at = 0;
    // The test is <= so that a trailing comma is noticed: for "1,2," the last round starts at the
    // end of the string, takes an empty part and fails in toInt.
    while (at <= v.size()) {
        std::size_t comma = v.find(',', at);
        std::string part = v.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // strtol would skip leading blanks by itself, but toInt refuses anything after the digits,
        // so "10 , 20" needs the trailing blanks removed.
        while (!part.empty() && part.front() == ' ')
            part.erase(part.begin());
        while (!part.empty() && part.back() == ' ')
            part.pop_back();
        out.push_back(toInt(n, attr, part.c_str()));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    if (out.size() != count)
        fail(n, std::string("attribute ") + attr + " needs " + std::to_string(count) + " numbers");
    return out;
}

// Turns #RRGGBB into the 0x00BBGGRR order of Colour. #FF8000 gives r = FF, g = 80, b = 00 and so
// 0x000080FF. A missing attribute leaves the colour unset, which callers can tell from black.
Colour colourAttr(const pugi::xml_node& n, const char* attr) {
    auto a = n.attribute(attr);
    if (!a)
        return std::nullopt;
    const char* v = a.value();
    // The length is fixed here because strtoul would accept shorter or longer digit runs; the test
    // of end below then catches characters that are not hexadecimal.
    if (v[0] != '#' || std::strlen(v) != 7)
        fail(n, std::string("attribute ") + attr + " is not a colour #RRGGBB: \"" + v + "\"");
    char* end = nullptr;
    unsigned long rgb = std::strtoul(v + 1, &end, 16);
    if (*end != 0)
        fail(n, std::string("attribute ") + attr + " is not a colour #RRGGBB: \"" + v + "\"");
    uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r | (g << 8) | (b << 16);
}

// With required set, a missing and an empty attribute are refused alike. The size counts bytes,
// not characters, and the message spells out 259, so it has to change together with kMaxName.
std::string nameAttr(const pugi::xml_node& n, const char* attr, bool required) {
    std::string v = n.attribute(attr).value();
    if (required && v.empty())
        fail(n, std::string("attribute ") + attr + " is missing");
    if (v.size() > kMaxName)
        fail(n, std::string("attribute ") + attr + " is longer than 259 bytes");
    return v;
}

// Without the attribute the margins stay zero. The order is left, top, right, bottom, and the sign
// is tested here because toInt lets negative numbers through.
Margins sliceAttr(const pugi::xml_node& n) {
    Margins m;
    if (n.attribute("slice")) {
        auto v = numberList(n, "slice", 4);
        m = {v[0], v[1], v[2], v[3]};
        if (m.left < 0 || m.top < 0 || m.right < 0 || m.bottom < 0)
            fail(n, "slice margins must not be negative");
    }
    return m;
}

// The slice is read from the same element as the file name, so a screen's background takes its
// margins from the slice attribute on the screen element itself.
ImageRef imageRef(const pugi::xml_node& n, const char* attr = "file") {
    ImageRef r;
    r.file = nameAttr(n, attr, true);
    r.slice = sliceAttr(n);
    return r;
}

// The prefix lets one reader serve both "font-face" on screens and controls and plain "face" on
// the font element. What is absent keeps the value that means inherit.
FontSpec fontAttrs(const pugi::xml_node& n, const char* prefix) {
    FontSpec f;
    std::string p = prefix;
    f.face = nameAttr(n, (p + "face").c_str(), false);
    // LOGFONTA holds 32 bytes for the face name including the terminator.
    if (f.face.size() > 31)
        fail(n, "font face longer than 31 bytes");
    f.height = intAttr(n, (p + "height").c_str(), 0);
    f.weight = intAttr(n, (p + "weight").c_str(), 0);
    // Set only when the attribute exists, so that italic="no" gives 0 and overrides an inherited
    // italic, while no attribute leaves -1.
    if (n.attribute((p + "italic").c_str()))
        f.italic = boolAttr(n, (p + "italic").c_str(), false) ? 1 : 0;
    return f;
}

// Callers use the result directly as an array index, so the order of these names must match the
// Slot enum. Arrays shorter than SlotCount need a check of their own after the call.
int stateIndex(const pugi::xml_node& n, const char* fallback) {
    static const char* names[SlotCount] = {"normal", "hover", "pressed", "disabled", "checked", "checkedhover"};
    std::string s = n.attribute("state") ? n.attribute("state").value() : fallback;
    for (int i = 0; i < SlotCount; ++i)
        if (s == names[i])
            return i;
    fail(n, "unknown state \"" + s + "\"");
}

Box rectAttr(const pugi::xml_node& n) {
    if (!n.attribute("rect"))
        fail(n, "attribute rect is missing");
    auto v = numberList(n, "rect", 4);
    Box b{v[0], v[1], v[2], v[3]};
    // Equal edges pass, so an empty box is allowed. Right and bottom are exclusive: "10,20,110,50"
    // is 100 wide and 30 high.
    if (b.right < b.left || b.bottom < b.top)
        fail(n, "rect must be left,top,right,bottom with right >= left and bottom >= top");
    return b;
}

// Words can only switch a flag on; the defaults in ControlDef are all off, and a missing attribute
// changes nothing.
void readFlags(const pugi::xml_node& n, ControlDef& c) {
    std::string v = n.attribute("flags").value();
    std::size_t at = 0;
    while (at < v.size()) {
        std::size_t sp = v.find(' ', at);
        std::string w = v.substr(at, sp == std::string::npos ? std::string::npos : sp - at);
        // Moved on before the empty word is skipped, otherwise two spaces in a row would loop
        // forever.
        at = sp == std::string::npos ? v.size() : sp + 1;
        if (w.empty())
            continue;
        if (w == "disabled") c.disabled = true;
        else if (w == "hidden") c.hidden = true;
        else if (w == "default") c.isDefault = true;
        else if (w == "cancel") c.isCancel = true;
        else if (w == "notab") c.noTab = true;
        else if (w == "multiline") c.multiline = true;
        else if (w == "readonly") c.readOnly = true;
        else if (w == "password") c.password = true;
        else if (w == "checked") c.checked = true;
        else fail(n, "unknown flag \"" + w + "\"");
    }
}

// The kind is settled first because it decides which attributes and which child elements are
// accepted further down. Any failure leaves through fail, so a half-filled control is not
// returned.
ControlDef readControl(const pugi::xml_node& n) {
    static const std::pair<const char*, Kind> kinds[] = {
        {"button", Kind::Button}, {"static", Kind::Static}, {"picture", Kind::Picture},
        {"edit", Kind::Edit},     {"combo", Kind::Combo},   {"check", Kind::Check},
        {"radio", Kind::Radio},   {"custom", Kind::Custom}, {"scrollbar", Kind::Scroll},
    };
    ControlDef c;
    bool known = false;
    for (auto& [tag, kind] : kinds)
        if (std::strcmp(n.name(), tag) == 0) {
            c.kind = kind;
            known = true;
        }
    if (!known)
        fail(n, "unknown control kind");
    // A control may be named "" on purpose (a caption the module finds by the
    // empty name); only a missing name is an error.
    c.name = nameAttr(n, "name", !n.attribute("name"));
    c.rect = rectAttr(n);
    c.caption = n.attribute("caption").value();
    c.font = fontAttrs(n, "font-");
    // The four entries follow SlotNormal to SlotDisabled; there is no separate text colour for the
    // checked states.
    c.text[0] = colourAttr(n, "color");
    c.text[1] = colourAttr(n, "hover-color");
    c.text[2] = colourAttr(n, "pressed-color");
    c.text[3] = colourAttr(n, "disabled-color");
    c.fill = colourAttr(n, "fill");
    c.format = intAttr(n, "format", -1);
    c.group = nameAttr(n, "group", false);
    c.tab = intAttr(n, "tab", 0);
    c.arrowWidth = intAttr(n, "arrow-width", 0);
    readFlags(n, c);
    // These attributes are looked at for scroll bars only. On other kinds they are ignored rather
    // than refused, and c.scroll keeps its defaults.
    if (c.kind == Kind::Scroll) {
        std::string o = n.attribute("orientation") ? n.attribute("orientation").value() : "vertical";
        if (o != "vertical" && o != "horizontal")
            fail(n, "orientation must be vertical or horizontal");
        c.scroll.vertical = o == "vertical";
        c.scroll.buttonLength = intAttr(n, "button-length", 0);
        c.scroll.thumbLength = intAttr(n, "thumb-length", 16);
        if (c.scroll.buttonLength < 0 || c.scroll.thumbLength < 1)
            fail(n, "button-length must be >= 0 and thumb-length >= 1");
    }
    for (auto child : n.children()) {
        // Comments and text between the elements are passed over.
        if (child.type() != pugi::node_element)
            continue;
        std::string tag = child.name();
        if (tag == "image") {
            // If two image elements name the same state, the later one replaces the earlier.
            c.images[stateIndex(child, "normal")] = imageRef(child);
        } else if (tag == "arrow" && c.kind == Kind::Combo) {
            int s = stateIndex(child, "normal");
            // The arrow array has three slots, so an index above SlotPressed (2) would write past
            // its end.
            if (s > SlotPressed)
                fail(child, "a drop button has the states normal, hover and pressed");
            c.arrow[s] = imageRef(child);
        } else if (c.kind == Kind::Scroll && (tag == "dec" || tag == "inc")) {
            int s = stateIndex(child, "normal");
            (tag == "dec" ? c.scroll.dec : c.scroll.inc)[s] = imageRef(child);
        } else if (c.kind == Kind::Scroll && tag == "track") {
            c.scroll.track = imageRef(child);
        } else if (c.kind == Kind::Scroll && tag == "thumb") {
            int s = stateIndex(child, "normal");
            // The thumb has two separate fields instead of a slot array, so other states have
            // nowhere to go.
            if (s != SlotNormal && s != SlotPressed)
                fail(child, "a thumb has the states normal and pressed");
            (s == SlotNormal ? c.scroll.thumb : c.scroll.thumbPressed) = imageRef(child);
        } else {
            fail(child, "not allowed inside " + where(n));
        }
    }
    return c;
}

ScreenDef readScreen(const pugi::xml_node& n) {
    ScreenDef s;
    s.name = nameAttr(n, "name", true);
    s.width = intAttr(n, "width", 0);
    s.height = intAttr(n, "height", 0);
    // The fallback of 0 for a missing width or height ends up here too, so both attributes are in
    // effect required.
    if (s.width < 1 || s.height < 1)
        fail(n, "width and height must be positive");
    s.caption = n.attribute("caption").value();
    if (n.attribute("background"))
        s.background = imageRef(n, "background");
    s.colour = colourAttr(n, "color");
    s.font = fontAttrs(n, "font-");
    s.drag = boolAttr(n, "drag", false);
    s.resize = boolAttr(n, "resize", false);
    // Controls are kept in document order, which is what a tab value of 0 refers to.
    for (auto child : n.children())
        if (child.type() == pugi::node_element)
            s.controls.push_back(readControl(child));
    return s;
}

}  // namespace

// Works on bytes and without the locale: only A to Z are folded (65 becomes 97), and bytes above
// 127 must match exactly.
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y)
            return false;
    }
    return true;
}

// The pointer goes into the screens vector, so it holds only until that vector is changed. If two
// screens share a name, the first is found.
const ScreenDef* Layout::findScreen(const std::string& name) const {
    for (auto& s : screens)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

// A scroll bar "vol" takes "vol", "vol_dec", "vol_inc" and "vol_slider". checkNames relies on this
// list to find clashes with part names.
std::vector<std::string> occupiedNames(const ControlDef& c) {
    std::vector<std::string> out{c.name};
    if (c.kind == Kind::Scroll)
        for (const char* suffix : {"_dec", "_inc", "_slider"})
            out.push_back(c.name + suffix);
    if (c.kind == Kind::Combo)
        for (const char* suffix : {"_edt", "_tgl", "_list"})
            out.push_back(c.name + suffix);
    return out;
}

// The set only remembers what was seen; the vector keeps the order. Names are compared exactly
// here, so "A.png" and "a.png" count as two entries. An ImageRef added to a screen or control must
// be added below as well.
std::vector<std::string> referencedImages(const Layout& layout) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    auto add = [&](const ImageRef& r) {
        if (!r.file.empty() && seen.insert(r.file).second)
            out.push_back(r.file);
    };
    for (auto& s : layout.screens) {
        add(s.background);
        for (auto& c : s.controls) {
            for (auto& i : c.images) add(i);
            for (auto& i : c.arrow) add(i);
            for (auto& i : c.scroll.dec) add(i);
            for (auto& i : c.scroll.inc) add(i);
            add(c.scroll.track);
            add(c.scroll.thumb);
            add(c.scroll.thumbPressed);
        }
    }
    return out;
}

// Collects all problems instead of stopping at the first. A screen name is compared with each
// earlier one, so three equal names give 1 + 2 = 3 messages.
std::vector<std::string> checkNames(const Layout& layout) {
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < layout.screens.size(); ++i) {
        auto& s = layout.screens[i];
        for (std::size_t j = 0; j < i; ++j)
            if (sameName(layout.screens[j].name, s.name))
                problems.push_back("screen \"" + s.name + "\" is declared twice");
        // Started anew for each screen, so the same control name may appear on different screens.
        // A button "vol_dec" beside a scroll bar "vol" is a clash.
        std::vector<std::string> names;
        for (auto& c : s.controls)
            for (auto& n : occupiedNames(c)) {
                for (auto& m : names)
                    if (sameName(m, n)) {
                        problems.push_back("screen \"" + s.name + "\": name \"" + n + "\" is used twice");
                        // One message per repeated name is enough, however many earlier ones match
                        // it.
                        break;
                    }
                names.push_back(n);
            }
    }
    return problems;
}

// error is written only on failure. The layout is built locally, so a failure in a late element
// discards everything read before it.
std::optional<Layout> parseLayout(const std::string& text, std::string& error) {
    pugi::xml_document doc;
    // load_buffer parses a private copy, so text stays as it was.
    auto res = doc.load_buffer(text.data(), text.size());
    if (!res) {
        error = std::string("layout: XML error at byte ") + std::to_string(res.offset) + ": " + res.description();
        return std::nullopt;
    }
    auto root = doc.child("skin");
    if (!root) {
        error = "layout: the root element must be <skin>";
        return std::nullopt;
    }
    try {
        Layout layout;
        for (auto n : root.children()) {
            if (n.type() != pugi::node_element)
                continue;
            std::string tag = n.name();
            if (tag == "font") {
                // A second font element replaces the first as a whole, since fontAttrs starts from
                // an empty FontSpec.
                layout.font = fontAttrs(n, "");
            } else if (tag == "menu") {
                MenuLook& m = layout.menu;
                // Writes only when the attribute is present, so colours not named keep the
                // defaults of MenuLook.
                auto set = [&](const char* a, uint32_t& v) {
                    if (auto c = colourAttr(n, a)) v = *c;
                };
                set("background", m.background);
                set("text", m.text);
                set("highlight", m.highlight);
                set("highlight-text", m.highlightText);
                set("disabled", m.disabled);
                set("border", m.border);
                set("separator", m.separator);
            } else if (tag == "screen") {
                layout.screens.push_back(readScreen(n));
            } else {
                fail(n, "unknown element");
            }
        }
        return layout;
    } catch (const Failure& f) {
        error = "layout: " + f.message;
        return std::nullopt;
    }
}

}  // namespace trl
