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

}  // namespace lh::display::x11
