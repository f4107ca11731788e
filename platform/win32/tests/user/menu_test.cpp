// Menus as data: building, finding items by position and by command through
// submenus, states, strings, removal and destruction.
#include "win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string itemText(HMENU m, UINT item, BOOL byPos) {
    char buf[64] = {};
    MENUITEMINFOA mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_STRING;
    mi.dwTypeData = buf;
    mi.cch = sizeof buf;
    if (!GetMenuItemInfoA(m, item, byPos, &mi))
        return "<none>";
    return buf;
}

}  // namespace

TEST(Menu, BuildAndFindItemsByPositionAndCommand) {
    HMENU bar = CreatePopupMenu();
    HMENU file = CreatePopupMenu();
    ASSERT_TRUE(bar && file);
    EXPECT_TRUE(AppendMenuA(file, MF_STRING, 1001, "Open"));
    EXPECT_TRUE(AppendMenuA(file, MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(AppendMenuA(file, MF_STRING | MF_GRAYED, 1002, "Save"));
    // From here the bar owns the file menu, which is why only the bar is destroyed at the end.
    EXPECT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "File"));
    // Inserting at 1 pushes the later items down, so the file menu now reads Open, Recent,
    // separator, Save. The positions used below count on this order.
    EXPECT_TRUE(InsertMenuA(file, 1, MF_BYPOSITION | MF_STRING, 1003, "Recent"));

    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(GetSubMenu(bar, 0), file);
    EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));  // a popup has no command
    EXPECT_EQ(GetMenuItemID(file, 1), 1003u);
    EXPECT_EQ(GetMenuItemID(file, 9), static_cast<UINT>(-1));
    EXPECT_EQ(itemText(file, 0, TRUE), "Open");
    EXPECT_EQ(itemText(bar, 1002, FALSE), "Save");  // by command, found in the submenu
    char buf[8];
    // The bar itself holds only the popup, so 1001 is found by going down into the file menu. The
    // answer counts characters without the terminator: 4 for "Open".
    EXPECT_EQ(GetMenuStringA(bar, 1001, buf, sizeof buf, MF_BYCOMMAND), 4);
    EXPECT_STREQ(buf, "Open");
    EXPECT_EQ(GetMenuStringA(file, 9, buf, sizeof buf, MF_BYPOSITION), 0);

    EXPECT_EQ(GetMenuState(file, 1002, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) & MF_POPUP, static_cast<UINT>(MF_POPUP));
    // For a popup the low byte holds the flags and the next byte the number of items, so shifting
    // by 8 leaves the 4 items of the file menu.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) >> 8, 4u);  // a popup's item count
    // A missing item answers with all bits set, so a masked flag test would look true for it. Only
    // a comparison with the whole value tells it apart.
    EXPECT_EQ(GetMenuState(file, 4242, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file));  // submenus go with their menu
}

TEST(Menu, ItemInfoRoundTripsAndSubmenusAttachLater) {
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, 10, "Edit");
    HMENU sub = CreatePopupMenu();
    MENUITEMINFOA set{};
    set.cbSize = sizeof set;
    // Only the fields named in the mask are read, so the item keeps its text and id while it gains
    // a submenu, data and a check mark.
    set.fMask = MIIM_SUBMENU | MIIM_DATA | MIIM_STATE;
    set.hSubMenu = sub;
    set.dwItemData = 0xABCDEF;
    set.fState = MFS_CHECKED;
    ASSERT_TRUE(SetMenuItemInfoA(m, 10, FALSE, &set));
    MENUITEMINFOA get{};
    get.cbSize = sizeof get;
    // MIIM_FTYPE asks for the type without the text, so dwTypeData can stay null here.
    get.fMask = MIIM_SUBMENU | MIIM_DATA | MIIM_STATE | MIIM_ID | MIIM_FTYPE;
    ASSERT_TRUE(GetMenuItemInfoA(m, 0, TRUE, &get));
    EXPECT_EQ(get.hSubMenu, sub);
    EXPECT_EQ(get.dwItemData, 0xABCDEFu);
    EXPECT_EQ(get.fState, static_cast<UINT>(MFS_CHECKED));
    EXPECT_EQ(get.wID, 10u);
    EXPECT_EQ(get.fType, static_cast<UINT>(MFT_STRING));

    MENUITEMINFOA text{};
    text.cbSize = sizeof text;
    // MIIM_TYPE covers type and text together, so fType has to be filled in as well. The
    // MIIM_STRING used elsewhere touches the text alone.
    text.fMask = MIIM_TYPE;
    text.fType = MFT_STRING;
    text.dwTypeData = const_cast<char*>("Edit again");
    ASSERT_TRUE(SetMenuItemInfoA(m, 0, TRUE, &text));
    EXPECT_EQ(itemText(m, 0, TRUE), "Edit again");

    // Asking for the length only, then a buffer too small.
    MENUITEMINFOA len{};
    len.cbSize = sizeof len;
    len.fMask = MIIM_STRING;
    // With dwTypeData null nothing is copied and cch comes back as the text length without
    // terminator: 10 for "Edit again".
    ASSERT_TRUE(GetMenuItemInfoA(m, 0, TRUE, &len));
    EXPECT_EQ(len.cch, 10u);
    char small[5];
    len.dwTypeData = small;
    // On input cch counts the terminator too, so 5 leaves room for four characters. "Edit again"
    // is cut to "Edit" and the call still succeeds.
    len.cch = sizeof small;
    ASSERT_TRUE(GetMenuItemInfoA(m, 0, TRUE, &len));
    EXPECT_STREQ(small, "Edit");

    MENUITEMINFOA ins{};
    ins.cbSize = sizeof ins;
    ins.fMask = MIIM_ID | MIIM_STRING;
    ins.wID = 20;
    ins.dwTypeData = const_cast<char*>("First");
    // By position, the new item goes before the one at 0, which moves to 1.
    ASSERT_TRUE(InsertMenuItemA(m, 0, TRUE, &ins));
    EXPECT_EQ(itemText(m, 0, TRUE), "First");
    EXPECT_EQ(GetMenuItemCount(m), 2);
}

TEST(Menu, EnableCheckRemoveAndDelete) {
    HMENU m = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, 1, "One");
    AppendMenuA(m, MF_STRING, 2, "Two");
    AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
    AppendMenuA(sub, MF_STRING, 3, "Three");

    // The return value is the state before the call, so the second call reports the grey set by
    // the first. An id that is not found gives -1.
    EXPECT_EQ(EnableMenuItem(m, 1, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(m, 1, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(m, 99, MF_BYCOMMAND | MF_GRAYED), -1);
    // Command 3 lives in the submenu, but the call on the parent reaches it. The next line reads
    // the submenu directly to prove it.
    EXPECT_EQ(CheckMenuItem(m, 3, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(sub, 0, MF_BYPOSITION) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(m, 1, MF_BYPOSITION | MF_UNCHECKED), static_cast<DWORD>(MF_UNCHECKED));

    EXPECT_TRUE(RemoveMenu(m, 2, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(sub));  // removed, not destroyed: the caller owns it again
    // The submenu is attached again so that DeleteMenu can be compared with RemoveMenu on the same
    // item: deleting destroys the submenu too.
    AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
    EXPECT_TRUE(DeleteMenu(m, 2, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sub));
    // By command, 1 means "One", not the item at index 1. "Two" is then the only item left.
    EXPECT_TRUE(DeleteMenu(m, 1, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(m), 1);
    EXPECT_FALSE(DeleteMenu(m, 5, MF_BYPOSITION));
}

TEST(Menu, BadHandlesAndRecordsAreRefused) {
    HMENU bogus = reinterpret_cast<HMENU>(0x3333);
    EXPECT_FALSE(AppendMenuA(bogus, MF_STRING, 1, "x"));
    EXPECT_EQ(GetMenuItemCount(bogus), -1);
    EXPECT_FALSE(DestroyMenu(bogus));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    HMENU m = CreatePopupMenu();
    // The submenu handle must name a live menu. The refused append adds nothing, so the menu is
    // still empty for the queries below.
    EXPECT_FALSE(AppendMenuA(m, MF_POPUP, 0x4444, "bad submenu"));
    MENUITEMINFOA mi{};
    // A record is refused when its cbSize is wrong, and so is a null record. The last query has a
    // good record but no item at position 0.
    mi.cbSize = 7;
    mi.fMask = MIIM_ID;
    EXPECT_FALSE(GetMenuItemInfoA(m, 0, TRUE, &mi));
    EXPECT_FALSE(GetMenuItemInfoA(m, 0, TRUE, nullptr));
    mi.cbSize = sizeof mi;
    EXPECT_FALSE(GetMenuItemInfoA(m, 0, TRUE, &mi));  // no items yet
    DestroyMenu(m);
    EXPECT_FALSE(DestroyMenu(m));
}

TEST(Menu, LoadMenuBuildsPopupsFromTheModulesResource) {
    HMODULE mod = LoadLibraryA("TestMod.mll");
    ASSERT_TRUE(mod);
    // The checks below fix the layout that menu resource 300 must have: one popup with four items.
    // The count assertions come first so that later lookups by position have an item to find.
    HMENU bar = LoadMenuA(mod, MAKEINTRESOURCEA(300));
    ASSERT_TRUE(bar);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_TRUE(file);
    // The text comes back with its ampersand, which marks the mnemonic and is not stripped.
    EXPECT_EQ(itemText(bar, 0, TRUE), "&File");
    ASSERT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuItemID(file, 0), 101u);
    EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_TRUE(GetMenuState(file, 2, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(bar, 120, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(itemText(bar, 102, FALSE), "E&xit");
    EXPECT_EQ(LoadMenuA(mod, MAKEINTRESOURCEA(301)), nullptr);
    DestroyMenu(bar);
    FreeLibrary(mod);
}
