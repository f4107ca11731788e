// The skin layout file: screens and their controls, read from XML.
//
// Plain data with no window-system types, so the build-time skin compiler
// reads layouts with the same code as the library. parseLayout accepts the
// format of docs/skin-format.md and refuses anything else with a message that
// names the element; it never throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trl {

// Longest screen, control or image name (the event table's field holds 260 bytes with the terminator).
inline constexpr std::size_t kMaxName = 259;
// Largest screen or control extent a layout may declare.
inline constexpr int kMaxExtent = 16384;

enum class Kind {
    Button = 1,
    Static = 2,
    Picture = 3,
    Edit = 4,
    Combo = 5,
    Check = 6,
    Radio = 7,
    Custom = 8,
    Scroll = 9,
};

// Image slots of a control: the state a control shows picks the slot.
enum Slot : int {
    SlotNormal = 0,
    SlotHover = 1,
    SlotPressed = 2,
    SlotDisabled = 3,
    SlotChecked = 4,
    SlotCheckedHover = 5,
    SlotCount = 6,
};

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool any() const { return left || top || right || bottom; }
};

struct ImageRef {
    std::string file;  // entry name in the image file; empty: no image
    Margins slice;     // nine-slice margins; all zero stretches the whole image
};

struct FontSpec {
    std::string face;  // empty: inherit
    int height = 0;    // pixel height as LOGFONTA's lfHeight; 0 inherits
    int weight = 0;    // 0 inherits
    int italic = -1;   // -1 inherits
};

// A colour as 0x00BBGGRR; unset when absent from the file.
using Colour = std::optional<uint32_t>;

struct ScrollParts {
    bool vertical = true;
    int buttonLength = 0;  // length of the decrement and increment buttons along the bar (0: none)
    int thumbLength = 16;
    ImageRef dec[SlotCount], inc[SlotCount];
    ImageRef track;
    ImageRef thumb, thumbPressed;
};

struct ControlDef {
    std::string name;
    Kind kind = Kind::Button;
    Box rect;  // in the screen's client coordinates
    std::string caption;
    FontSpec font;
    Colour text[4];  // caption colour for normal, hover, pressed, disabled
    Colour fill;     // edit and list background
    ImageRef images[SlotCount];
    ImageRef arrow[3];  // combo drop button: normal, hover, pressed
    int format = -1;    // caption alignment (DT_* bits); -1: the kind's default
    std::string group;  // radio group name
    int tab = 0;        // tab order key; 0: document order
    int arrowWidth = 0; // combo drop button width (0: the combo's height)
    // Flags.
    bool disabled = false, hidden = false, isDefault = false, isCancel = false;
    bool noTab = false, multiline = false, readOnly = false, password = false, checked = false;
    ScrollParts scroll;
};

struct ScreenDef {
    std::string name;
    int width = 0, height = 0;
    std::string caption;
    ImageRef background;
    Colour colour;
    FontSpec font;
    bool drag = false, resize = false;
    std::vector<ControlDef> controls;
};

struct MenuLook {
    uint32_t background = 0xFFFFFF, text = 0x434343, highlight = 0xFF6058, highlightText = 0xFFFFFF,
             disabled = 0xA0A0A0, border = 0x8C8C8C, separator = 0xD0D0D0;
};

struct Layout {
    FontSpec font;  // the skin's own default font
    MenuLook menu;
    std::vector<ScreenDef> screens;

    const ScreenDef* findScreen(const std::string& name) const;
};

// Names compare without regard to ASCII case.
bool sameName(const std::string& a, const std::string& b);

// Every image entry the layout names (each once, in first-use order).
std::vector<std::string> referencedImages(const Layout& layout);

// The names a control occupies in its screen: its own and those of its parts
// (a scroll bar's "_dec", "_inc", "_slider"; a combo's "_edt", "_tgl", "_list").
std::vector<std::string> occupiedNames(const ControlDef& c);

// Parses layout text. On failure answers nothing and sets `error`.
std::optional<Layout> parseLayout(const std::string& text, std::string& error);

// Problems a skin compiler reports beyond parsing: a name used twice in one
// screen, a screen name used twice. Empty when the layout is sound.
std::vector<std::string> checkNames(const Layout& layout);

}  // namespace trl
