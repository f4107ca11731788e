#include "KeyMap.h"

#include "win32/user.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace lh::display::x11 {

TEST(X11KeyMap, KeysymsGiveTheirVirtualKeys) {
    struct Case {
        unsigned long keysym;
        UINT vk;
    };
    const Case cases[] = {
        {XK_a, 'A'},           {XK_z, 'Z'},          {XK_Q, 'Q'},           {XK_0, '0'},
        {XK_9, '9'},           {XK_F1, VK_F1},       {XK_F12, VK_F12},      {XK_KP_0, VK_NUMPAD0},
        {XK_KP_9, VK_NUMPAD9}, {XK_Return, VK_RETURN}, {XK_KP_Enter, VK_RETURN}, {XK_Escape, VK_ESCAPE},
        {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL}, {XK_Alt_L, VK_MENU}, {XK_KP_Home, VK_HOME},
        {XK_Left, VK_LEFT},    {XK_Delete, VK_DELETE}, {XK_minus, VK_OEM_MINUS}, {XK_apostrophe, VK_OEM_7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vkFromKeysym(c.keysym), c.vk) << "keysym 0x" << std::hex << c.keysym;
}

TEST(X11KeyMap, KeysWithoutVirtualKeyGiveZero) {
    for (unsigned long keysym : {0UL, static_cast<unsigned long>(XK_F13), static_cast<unsigned long>(XK_eacute),
                                 static_cast<unsigned long>(XK_ISO_Level3_Shift), static_cast<unsigned long>(XK_dead_acute)})
        EXPECT_EQ(vkFromKeysym(keysym), 0u) << "keysym 0x" << std::hex << keysym;
}

// What a key types reaches the edits as UTF-8: Latin-1 keysyms are not
// passed on as their single Latin-1 byte, and keysyms beyond Latin-1 (legacy
// national ones and the Unicode range) give their characters too.
TEST(X11KeyMap, KeysymsTypeTheirCharactersAsUtf8) {
    struct Case {
        unsigned long keysym;
        const char* text;
    };
    const Case cases[] = {
        {XK_a, "a"},
        {XK_B, "B"},
        {XK_space, " "},
        {XK_adiaeresis, "\xC3\xA4"},
        {XK_Odiaeresis, "\xC3\x96"},
        {XK_ssharp, "\xC3\x9F"},
        {XK_nobreakspace, "\xC2\xA0"},
        {XK_EuroSign, "\xE2\x82\xAC"},
        {XK_Greek_OMEGA, "\xCE\xA9"},
        {XK_Cyrillic_zhe, "\xD0\xB6"},
        {XK_lstroke, "\xC5\x82"},
        {0x1000000UL + 0x1F600, "\xF0\x9F\x98\x80"},
        // Keys that type nothing, and control characters the virtual keys carry.
        {XK_Return, ""},
        {XK_BackSpace, ""},
        {XK_Delete, ""},
        {XK_Escape, ""},
        {XK_Shift_L, ""},
        {XK_F1, ""},
        {XK_dead_acute, ""},
        {0x1000000UL + 0x7, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOfKeysym(c.keysym), c.text) << "keysym 0x" << std::hex << c.keysym;
}

}  // namespace lh::display::x11
