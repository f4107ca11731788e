/*
 * Turns X keysyms into virtual-key codes and into typed UTF-8 text, by two stateless lookups that
 * do not depend on each other. The presenter passes vkFromKeysym the unmodified keysym of a key,
 * and textOfKeysym the one chosen by modifiers and group. It sends the text as characters when
 * there is no virtual key or the text begins beyond ASCII.
 */
#include "KeyMap.h"

#include "win32/user.h"

#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

namespace lh::display::x11 {

namespace {

struct KeyEntry {
    unsigned long keysym;
    UINT vk;
};

// Searched from the top for an exact match. Several keysyms may share one virtual key, but a
// keysym listed twice would only ever give its first entry.
constexpr KeyEntry kKeys[] = {
    {XK_BackSpace, VK_BACK},     {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},   {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},    {XK_Pause, VK_PAUSE},
    {XK_Caps_Lock, VK_CAPITAL},  {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},        {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},          {XK_End, VK_END},
    {XK_Home, VK_HOME},          {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},              {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},          {XK_Select, VK_SELECT},
    {XK_Print, VK_SNAPSHOT},     {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},      {XK_Help, VK_HELP},
    {XK_Super_L, VK_LWIN},       {XK_Super_R, VK_RWIN},
    {XK_Menu, VK_APPS},          {XK_Num_Lock, VK_NUMLOCK},
    // Key messages carry the generic modifier keys; the layer keeps the left one's state with it.
    {XK_Scroll_Lock, VK_SCROLL}, {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},      {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},  {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},         {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU},
    {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD},
    {XK_KP_Separator, VK_SEPARATOR}, {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE},
    // The keypad without Num Lock: its keys act as the cursor keys.
    {XK_KP_Home, VK_HOME},       {XK_KP_End, VK_END},
    {XK_KP_Left, VK_LEFT},       {XK_KP_Right, VK_RIGHT},
    {XK_KP_Up, VK_UP},           {XK_KP_Down, VK_DOWN},
    {XK_KP_Prior, VK_PRIOR},     {XK_KP_Next, VK_NEXT},
    {XK_KP_Insert, VK_INSERT},   {XK_KP_Delete, VK_DELETE},
    {XK_semicolon, VK_OEM_1},    {XK_equal, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},    {XK_minus, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},  {XK_slash, VK_OEM_2},
    {XK_grave, VK_OEM_3},        {XK_bracketleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},    {XK_bracketright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},
};

}  // namespace

UINT vkFromKeysym(unsigned long keysym) {
    if (keysym >= XK_a && keysym <= XK_z)
        return static_cast<UINT>('A' + (keysym - XK_a));
    // Capital letters and digits have the same value as keysym, ASCII code and virtual key, so no
    // offset is needed.
    if (keysym >= XK_A && keysym <= XK_Z)
        return static_cast<UINT>(keysym);
    if (keysym >= XK_0 && keysym <= XK_9)
        return static_cast<UINT>(keysym);
    // Both runs are contiguous, so the offset carries over: XK_F5 is 4 past XK_F1 and gives VK_F5.
    if (keysym >= XK_F1 && keysym <= XK_F12)
        return static_cast<UINT>(VK_F1 + (keysym - XK_F1));
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return static_cast<UINT>(VK_NUMPAD0 + (keysym - XK_KP_0));
    for (const KeyEntry& k : kKeys)
        if (k.keysym == keysym)
            return k.vk;
    return 0;
}

std::string textOfKeysym(unsigned long keysym) {
    const uint32_t code = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
    // A keysym without a character yields 0 and is caught here as well, along with Return (0x0D)
    // and Delete (0x7F).
    if (code < 0x20 || (code >= 0x7F && code < 0xA0))
        return {};
    char text[8] = {};
    // Eight bytes hold the longest UTF-8 character and its zero. An e with acute accent returns 3
    // and gives a two-byte string; 0 or a negative result means failure.
    const int n = xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(keysym), text, sizeof text);
    // The count includes the final zero.
    return n > 1 ? std::string(text, static_cast<std::size_t>(n - 1)) : std::string();
}

}  // namespace lh::display::x11
