// The menu bar: items announced by modules, titles and drop-downs, states,
// opening by click and by accelerator, commands reaching the owner, help.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "BarsTestSupport.h"
#include "MenuBar.h"
#include "win32/dialog.h"
#include "win32/menu.h"

namespace {

using namespace bars_test;
using commons_test::Send;

// Drives the menu bar through its messages and simulated input, then reads the outcome from the
// real windows and menus. A MenuOwner plays a module: it answers the bar's IFM_MENU questions from
// its maps and records the commands that reach it. The Menus fixture registers two of them, so a
// test can switch away from a module and back. A typical test adds Menu_Data records, switches to
// owner 2, which is what makes titles appear, pumps the message queue, and then checks titles and
// drop-down entries or picks an entry with the keyboard. Submenus, minimising and help requests
// are covered at the end.
class MenuOwner : public Module {
public:
    explicit MenuOwner(long id) : id_(id) {}
    long GetRegID() override { return id_; }
    long Interface(unsigned int message, unsigned int subCode, long param1, long param2) override {
        if (message != IFM_MENU)
            return IFR_NOTHANDLED;
        switch (subCode) {
        // A chosen entry arrives here as the bare command number: picking entry 2002 of owner 2
        // leaves 2 in commands.
        case 9:
            commands.push_back(param1);
            return 0;
        case 10:
            // No buffer length comes with the request, so captions must stay short. An unknown
            // command leaves the buffer untouched and still answers 0.
            if (captions.count(param1))
                std::strcpy(reinterpret_cast<char*>(param2), captions[param1].c_str());
            return 0;
        // A command without an entry in states answers 0, which shows as neither checked nor
        // greyed.
        case 12:
            *reinterpret_cast<long*>(param2) = states.count(param1) ? states[param1] : 0;
            return 0;
        case 14:
            // A menu number missing from titles leaves the buffer untouched, and 0 is returned all
            // the same. That is how the tests make a menu that has no title of its own.
            if (titles.count(param1))
                std::strcpy(reinterpret_cast<char*>(param2), titles[param1].c_str());
            return 0;
        default:
            return IFR_NOTHANDLED;
        }
    }
    // Keyed by command number. The ampersand marks the accelerator letter.
    std::map<long, std::string> captions = {{0, "&Open..."}, {1, "&Save"}, {2, "E&xit"}, {3, "Auto &fix"},
                                            {4, "About"}};
    // Keyed by menu number, the nMenuID of an item. Tests clear or replace this map before the
    // module switch to reach the fallback titles.
    std::map<long, std::string> titles = {{5, "&File"}, {6, "&Tools"}};
    std::map<long, long> states;
    std::vector<long> commands;

private:
    long id_;
};

Menu_Data Item(int32_t owner, int32_t module, int32_t command, uint16_t menu, uint16_t group, uint16_t order) {
    // Zeroed first because the bar compares whole records: a stray value in a field not set here
    // would keep a key from finding its item.
    Menu_Data data = {};
    data.nOwnerID = owner;
    data.nModuleID = module;
    data.nCmdID = command;
    data.nMenuID = menu;
    data.nGroup = group;
    data.nOrder = order;
    return data;
}

class Menus : public BarsFixture {
protected:
    // Module 2 owns the items the tests add; module 1 exists only to be switched to, so that the
    // titles of module 2 go out of use.
    void BeforeCommons() override {
        owner_ = new MenuOwner(2);
        ASSERT_EQ(owner_->Register(), 1);
        other_ = new MenuOwner(1);
        ASSERT_EQ(other_->Register(), 1);
    }
    // Passes the address of its own copy, which lives only until Send returns. Answers 0 for a new
    // item, 1 when an equal one is there and IFR_NOTHANDLED for an unknown owner or module.
    long Add(Menu_Data data) { return Send(SOBJID_MENUBAR, IFM_MENU, 0, reinterpret_cast<long>(&data), 0); }

    // Searches the grandchildren of the main window for the one whose second pointer-sized slot of
    // extra data holds the address of the bar object. Null when there is none.
    HWND MenuBar() {
        auto* bar = director_->GetSharedObj(SOBJID_MENUBAR);
        for (HWND title = GetWindow(main_, GW_CHILD); title; title = GetWindow(title, GW_HWNDNEXT))
            for (HWND child = GetWindow(title, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                if (GetWindowLongPtrA(child, sizeof(LONG_PTR)) == reinterpret_cast<LONG_PTR>(bar))
                    return child;
        return nullptr;
    }
    // The visible titles, left to right, with their texts.
    std::vector<HWND> Titles() {
        std::vector<std::pair<LONG, HWND>> titles;
        for (HWND child = GetWindow(MenuBar(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (IsWindowVisible(child))
                titles.emplace_back(ClientRectIn(child, MenuBar()).left, child);
        // Windows lists children in z-order, which says nothing about their place, so they are
        // sorted by left edge.
        std::sort(titles.begin(), titles.end());
        std::vector<HWND> out;
        for (auto& t : titles)
            out.push_back(t.second);
        return out;
    }
    std::string TitleText(HWND title) {
        auto* text = reinterpret_cast<const char*>(GetWindowLongPtrA(title, SOBJMenuBar::kTitleText));
        return text ? text : "";
    }
    HMENU DropDown(HWND title) { return reinterpret_cast<HMENU>(GetWindowLongPtrA(title, SOBJMenuBar::kTitleMenu)); }
    // Entry numbers of a drop-down, 0 for a separator.
    std::vector<UINT> Entries(HMENU menu) {
        std::vector<UINT> ids;
        // A separator has no number of its own and is written as 0. An entry that opens a submenu
        // gives UINT(-1), the answer of GetMenuItemID for it.
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            ids.push_back(GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR ? 0 : GetMenuItemID(menu, i));
        return ids;
    }
    // The pointer moves onto the title before the button goes down, and the queue is pumped after
    // each step so that the bar handles them one at a time and in order.
    void ClickTitle(HWND title) {
        POINT p = ScreenPoint(title, 5, 5);
        headless::mouseMove(p.x, p.y);
        Pump();
        headless::mouseDown();
        Pump();
        headless::mouseUp();
        Pump();
    }
    // Needs an open drop-down with nothing selected yet: the first Down selects the first entry,
    // so Choose(1) runs entry one and Choose(3) entry three.
    void Choose(int downs) {
        for (int i = 0; i < downs; ++i) {
            headless::keyPress(VK_DOWN);
            Pump();
        }
        headless::keyPress(VK_RETURN);
        Pump();
    }

    MenuOwner* owner_ = nullptr;
    MenuOwner* other_ = nullptr;
};

TEST_F(Menus, ItemsBecomeTitlesAndEntriesAtTheModuleSwitch) {
    EXPECT_EQ(Add(Item(2, 2, 0, 5, 0, 0)), 0);
    EXPECT_EQ(Add(Item(2, 2, 1, 5, 0, 1)), 0);
    EXPECT_EQ(Add(Item(2, 2, 2, 5, 1, 0)), 0);
    EXPECT_EQ(Add(Item(2, 2, 3, 6, 0, 0)), 0);
    EXPECT_EQ(Add(Item(2, 2, 3, 6, 0, 0)), 1);                 // an equal item is there
    EXPECT_EQ(Add(Item(33, 2, 3, 6, 0, 0)), IFR_NOTHANDLED);  // unknown owner
    EXPECT_EQ(Add(Item(2, 44, 3, 6, 0, 0)), IFR_NOTHANDLED);  // unknown module
    EXPECT_EQ(Add(Item(2, 2, 4, 7, 0, 0)), 0);                // a menu without a title
    // Adding only records the items; titles appear with the switch to their module.
    EXPECT_TRUE(Titles().empty());
    director_->SwitchModule(owner_);
    Pump();
    std::vector<HWND> titles = Titles();
    // Three menus have items, but menu 7 has no title and is left out.
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(TitleText(titles[0]), "&File");
    EXPECT_EQ(TitleText(titles[1]), "&Tools");
    // The first title starts 3 pixels from the left edge, and 4 pixels separate it from the next.
    EXPECT_EQ(ClientRectIn(titles[0], MenuBar()).left, 3);
    EXPECT_EQ(ClientRectIn(titles[1], MenuBar()).left, ClientRectIn(titles[0], MenuBar()).right + 4);
    // Entry numbers are owner x 1000 + command; a new group gets a separator.
    EXPECT_EQ(Entries(DropDown(titles[0])), (std::vector<UINT>{2000, 2001, 0, 2002}));
    // The second, equal Add left no second entry.
    EXPECT_EQ(Entries(DropDown(titles[1])), (std::vector<UINT>{2003}));
    // Another module's titles are hidden, not destroyed.
    director_->SwitchModule(other_);
    EXPECT_TRUE(Titles().empty());
    director_->SwitchModule(owner_);
    EXPECT_EQ(Titles().size(), 2u);
}

TEST_F(Menus, HostStringTitlesAndItemsForEveryModule) {
    // Without a title from the owner, menu 32000 has to take its title from the host's strings.
    owner_->titles.clear();
    EXPECT_EQ(Add(Item(2, kEveryModule, 4, 32000, 0, 0)), 0);
    // Coming back to module 2 must not copy the item for every module a second time, so the
    // drop-down still holds a single 2004.
    director_->SwitchModule(owner_);
    director_->SwitchModule(other_);
    director_->SwitchModule(owner_);
    std::vector<HWND> titles = Titles();
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(TitleText(titles[0]), "Help");  // host string 116
    EXPECT_EQ(Entries(DropDown(titles[0])), (std::vector<UINT>{2004}));
    // The copy for module 2 exists once: its full key finds it.
    Menu_Data copy = Item(2, 2, 4, 32000, 0, 0);
    long state = -1;
    EXPECT_EQ(Send(SOBJID_MENUBAR, IFM_MENU, 12, reinterpret_cast<long>(&state), reinterpret_cast<long>(&copy)), 0);
    // Sub-code 3 removes the item with this key. The second call answers 1 because nothing is left
    // to remove, which shows there was just one copy.
    EXPECT_EQ(Send(SOBJID_MENUBAR, IFM_MENU, 3, reinterpret_cast<long>(&copy), 0), 0);
    EXPECT_EQ(Send(SOBJID_MENUBAR, IFM_MENU, 3, reinterpret_cast<long>(&copy), 0), 1);
}

TEST_F(Menus, TheFirstThreeMenusFallBackToTheHostsTitles) {
    // Only menu 10 has a title from its owner. The items are added in the order 15, 5, 10, yet the
    // titles must stand in the order of their menu numbers.
    owner_->titles = {{10, "&Pictures"}};
    EXPECT_EQ(Add(Item(2, 2, 0, 15, 0, 0)), 0);
    EXPECT_EQ(Add(Item(2, 2, 1, 5, 0, 0)), 0);
    EXPECT_EQ(Add(Item(2, 2, 2, 10, 0, 0)), 0);
    EXPECT_EQ(Add(Item(2, 2, 3, 7, 0, 0)), 0);  // still no title of its own
    director_->SwitchModule(owner_);
    Pump();
    std::vector<HWND> titles = Titles();
    ASSERT_EQ(titles.size(), 3u);
    // Menu 5 and 15 take host strings 121 and 123; the module's own title of 10 wins.
    EXPECT_EQ(TitleText(titles[0]), "&File");
    EXPECT_EQ(TitleText(titles[1]), "&Pictures");
    EXPECT_EQ(TitleText(titles[2]), "&View");
    EXPECT_EQ(Entries(DropDown(titles[0])), (std::vector<UINT>{2001}));
    EXPECT_EQ(Entries(DropDown(titles[2])), (std::vector<UINT>{2000}));
}

TEST_F(Menus, StatesFromTheOwnerAndByMessage) {
    // Set before the switch, since the bar asks the owner for states and the menu is read right
    // after it.
    owner_->states[1] = MIS_CHECKED;
    owner_->states[2] = MIS_GRAYED;
    for (int32_t command = 0; command < 3; ++command)
        Add(Item(2, 2, command, 5, 0, uint16_t(command)));
    director_->SwitchModule(owner_);
    HMENU menu = DropDown(Titles()[0]);
    EXPECT_EQ(GetMenuState(menu, 2000, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED), 0u);
    EXPECT_EQ(GetMenuState(menu, 2001, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_EQ(GetMenuState(menu, 2002, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
    Menu_Data key = Item(2, 2, 0, 5, 0, 0);
    // Success is 1 for this sub-code, unlike the 0 of adding and querying. The entry in the
    // existing drop-down changes at once, without another module switch.
    EXPECT_EQ(Send(SOBJID_MENUBAR, IFM_MENU, 11, MIS_GRAYED, reinterpret_cast<long>(&key)), 1);
    EXPECT_EQ(GetMenuState(menu, 2000, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
    long state = -1;
    EXPECT_EQ(Send(SOBJID_MENUBAR, IFM_MENU, 12, reinterpret_cast<long>(&state), reinterpret_cast<long>(&key)), 0);
    // The owner's map still has nothing for command 0, so the answer is the state set by message
    // and not a fresh question to the owner.
    EXPECT_EQ(state, MIS_GRAYED);
    key.reserved = 1;  // every byte of the key counts
    EXPECT_EQ(Send(SOBJID_MENUBAR, IFM_MENU, 12, reinterpret_cast<long>(&state), reinterpret_cast<long>(&key)), 1);
}

TEST_F(Menus, ADropDownOpenedByClickRunsTheChosenCommand) {
    for (int32_t command = 0; command < 3; ++command)
        Add(Item(2, 2, command, 5, 0, uint16_t(command)));
    owner_->states[1] = MIS_GRAYED;
    director_->SwitchModule(owner_);
    Pump();
    ClickTitle(Titles()[0]);
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr);
    EXPECT_NE(GetParent(focus), MenuBar());  // the drop-down has the keys
    // Down twice skips nothing but the greyed entry stays where it is: the third entry is Exit.
    Choose(3);
    EXPECT_EQ(owner_->commands, std::vector<long>{2});
}

TEST_F(Menus, AltAndTheAcceleratorOpenTheDropDown) {
    Add(Item(2, 2, 0, 5, 0, 0));
    Add(Item(2, 2, 3, 6, 0, 0));
    director_->SwitchModule(owner_);
    Pump();
    // Parks the pointer away from the titles, so that only the accelerator can decide which
    // drop-down opens.
    headless::mouseMove(kMainX + 400, kMainY + 300);
    Pump();
    // Windows sends SC_KEYMENU with the letter when Alt and a letter are pressed; here it is sent
    // directly. T matches "&Tools", so command 3 must run and not command 0 of "&File".
    SendMessageA(main_, WM_SYSCOMMAND, SC_KEYMENU, 'T');
    Pump();
    Choose(1);
    EXPECT_EQ(owner_->commands, std::vector<long>{3});
}

TEST_F(Menus, MovingOverAnotherTitleOpensItsDropDown) {
    Add(Item(2, 2, 0, 5, 0, 0));
    Add(Item(2, 2, 3, 6, 0, 0));
    director_->SwitchModule(owner_);
    Pump();
    std::vector<HWND> titles = Titles();
    ClickTitle(titles[0]);
    POINT p = ScreenPoint(titles[1], 6, 6);
    // Two moves, so that the pointer is also seen moving within the second title and not just
    // arriving on it. No button is pressed there.
    headless::mouseMove(p.x - 2, p.y);
    Pump();
    headless::mouseMove(p.x, p.y);
    Pump();
    Choose(1);
    EXPECT_EQ(owner_->commands, std::vector<long>{3});
}

TEST_F(Menus, AltLetterOnTheKeyboard) {
    Add(Item(2, 2, 0, 5, 0, 0));
    Add(Item(2, 2, 3, 6, 0, 0));
    director_->SwitchModule(owner_);
    Pump();
    // Keyboard input goes to the focused window, so the main window needs the focus before Alt
    // goes down.
    SetFocus(main_);
    headless::mouseMove(kMainX + 400, kMainY + 300);
    Pump();
    headless::keyDown(VK_MENU);
    Pump();
    headless::keyPress('T');
    Pump();
    // Alt is released before choosing; otherwise Down and Return would arrive as Alt combinations.
    headless::keyUp(VK_MENU);
    Pump();
    Choose(1);
    EXPECT_EQ(owner_->commands, std::vector<long>{3});
}

// Minimising deactivates the main window, in menu mode too: the bar leaves
// menu mode without focusing the window, which would activate it again.
TEST_F(Menus, AMinimisedMainWindowStaysInactive) {
    Add(Item(2, 2, 0, 5, 0, 0));
    director_->SwitchModule(owner_);
    Pump();
    for (bool menuMode : {false, true}) {
        SCOPED_TRACE(menuMode ? "in menu mode" : "outside menu mode");
        // On the second pass this undoes the minimising of the first.
        ShowWindow(main_, SW_RESTORE);
        SetFocus(main_);
        Pump();
        ASSERT_EQ(GetActiveWindow(), main_);
        if (menuMode) {
            // Alt pressed and released alone enters menu mode, which takes the focus from the main
            // window. Without the check below, the second pass could silently repeat the first.
            headless::keyDown(VK_MENU);
            Pump();
            headless::keyUp(VK_MENU);
            Pump();
            ASSERT_TRUE(GetFocus() && GetFocus() != main_);
        }
        ShowWindow(main_, SW_MINIMIZE);
        Pump();
        EXPECT_TRUE(IsIconic(main_));
        EXPECT_NE(GetActiveWindow(), main_);
        EXPECT_EQ(GetFocus(), nullptr);
    }
}

TEST_F(Menus, HelpTopicsAreRequested) {
    // Drops calls recorded earlier, so that the count of two below covers this test alone.
    headless::clearPromptCalls();
    EXPECT_EQ(Send(SOBJID_MENUBAR, IFM_HELP, 0, 42, 0), 0);
    // Both requests carry the topic in param1, but sub-code 17 opens a different help file from
    // IFM_HELP.
    EXPECT_EQ(Send(SOBJID_MENUBAR, IFM_MENU, 17, 7, 0), 0);
    std::vector<headless::PromptCall> calls = headless::promptCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, headless::PromptKind::Help);
    EXPECT_EQ(calls[0].flags, UINT(HELP_CONTEXT));
    EXPECT_EQ(calls[0].data, 42u);
    // Only the end of the path is compared, because the folder before it is the sandbox's.
    EXPECT_NE(calls[0].text.find("\\app\\LUMENHARBOR.HLP"), std::string::npos) << calls[0].text;
    EXPECT_NE(calls[1].text.find("\\app\\LHMP.HLP"), std::string::npos) << calls[1].text;
    EXPECT_EQ(calls[1].data, 7u);
}

TEST_F(Menus, HidingATitleMovesTheFollowingOnes) {
    Add(Item(2, 2, 0, 5, 0, 0));
    Add(Item(2, 2, 3, 6, 0, 0));
    director_->SwitchModule(owner_);
    std::vector<HWND> titles = Titles();
    ASSERT_EQ(titles.size(), 2u);
    LONG second = ClientRectIn(titles[1], MenuBar()).left;
    Menu_Data key = Item(2, 2, 0, 5, 0, 0);
    // The second parameter is the visibility: 0 hides the title of menu 5, 1 brings it back.
    Send(SOBJID_MENUBAR, IFM_MENU, 8, reinterpret_cast<long>(&key), 0);
    ASSERT_EQ(Titles().size(), 1u);
    // The window handle taken earlier stays usable because titles are moved, not rebuilt. With the
    // first one hidden, this one takes its place at 3.
    EXPECT_EQ(ClientRectIn(titles[1], MenuBar()).left, 3);
    Send(SOBJID_MENUBAR, IFM_MENU, 8, reinterpret_cast<long>(&key), 1);
    EXPECT_EQ(ClientRectIn(titles[1], MenuBar()).left, second);
}

// Items of a submenu hang under the entry of their parent item: in their groups and orders, a
// separator before each later group, a submenu of their own when they open one, and nowhere
// when their parent is missing.
TEST_F(Menus, SubmenuItemsHangUnderTheirParentsEntry) {
    Menu_Data parent = Item(2, 2, 3, 6, 0, 0);
    // bSubMenu makes an item open a submenu. Its children set bInSubMenu and name it by owner,
    // module and command together.
    parent.bSubMenu = 1;
    Add(parent);
    auto sub = [](int32_t command, uint16_t group, uint16_t order, int32_t parentCommand) {
        Menu_Data d = Item(2, 2, command, 6, group, order);
        d.bInSubMenu = 1;
        d.nParentOwnerID = 2;
        d.nParentModuleID = 2;
        d.nParentCmdID = parentCommand;
        return d;
    };
    // An item in the middle: a child of command 3 that itself opens a submenu for command 2.
    Menu_Data nested = sub(1, 0, 1, 3);
    nested.bSubMenu = 1;
    Add(sub(0, 0, 0, 3));
    Add(nested);
    Add(sub(4, 1, 0, 3));
    Add(sub(2, 0, 2, 1));   // inside the nested submenu (placed after its parent by the item order)
    Add(sub(2, 0, 1, 99));  // its parent does not exist
    director_->SwitchModule(owner_);
    Pump();
    ASSERT_EQ(Titles().size(), 1u);
    HMENU drop = DropDown(Titles()[0]);
    const UINT opens = UINT(-1);  // the number of an entry that opens a submenu
    EXPECT_EQ(Entries(drop), (std::vector<UINT>{opens}));
    // Finds the entry by number, not position, so the bar must give entries that open submenus
    // their usual number too, such as 2003. Null means either no such entry or no submenu.
    auto submenuOf = [](HMENU menu, UINT entry) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_SUBMENU;
        return GetMenuItemInfoA(menu, entry, FALSE, &info) ? info.hSubMenu : nullptr;
    };
    HMENU autoFix = submenuOf(drop, 2003);
    ASSERT_NE(autoFix, nullptr);
    // Group 0 gives 2000 and then the nested opener, group 1 a separator and 2004. The item whose
    // parent is 99 would have shown up as 2002.
    EXPECT_EQ(Entries(autoFix), (std::vector<UINT>{2000, opens, 0, 2004}));
    char text[64] = {};
    GetMenuStringA(autoFix, 2001, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Save");
    HMENU inner = submenuOf(autoFix, 2001);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Entries(inner), (std::vector<UINT>{2002}));
    EXPECT_EQ(submenuOf(autoFix, 2000), nullptr);
}

}  // namespace
