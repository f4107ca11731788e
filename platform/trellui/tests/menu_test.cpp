// Pop-up menus: drawn from an HMENU, navigated by keys and by the mouse, with
// the owner's messages in order; entry states on the library's copy.
#include "TrlTesting.h"

using namespace trltest;

namespace {

enum : UINT { kOpen = 101, kCheck = 102, kExit = 103, kA = 201, kB = 202 };

struct TrlMenu : Fixture {
    HWND host = nullptr;
    HMENU menu = nullptr, recent = nullptr;
    void SetUp() override {
        Fixture::SetUp();
        ASSERT_TRUE(load());
        host = makeHost(0, 0, 300, 200);
        recent = CreatePopupMenu();
        AppendMenuA(recent, MF_STRING, kA, "Alpha");
        AppendMenuA(recent, MF_STRING | MF_GRAYED, kB, "Beta");
        menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, kOpen, "&Open\tCtrl+O");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING | MF_POPUP, UINT_PTR(recent), "Recent");
        AppendMenuA(menu, MF_STRING | MF_CHECKED, kCheck, "Checked");
        AppendMenuA(menu, MF_STRING, kExit, "Exit");
    }
    void TearDown() override {
        DestroyMenu(menu);
        Fixture::TearDown();
    }
    HMENU open() {
        HMENU h = TrlCreatePopupMenu(host, menu, 400, 300);
        pump();
        return h;
    }
    UINT command() {
        for (auto& m : hostLog())
            if (m.msg == WM_COMMAND)
                return LOWORD(m.w);
        return 0;
    }
    void key(UINT vk) {
        hl::keyPress(vk);
        pump();
    }
};

}  // namespace

TEST_F(TrlMenu, KeysWalkEntriesIntoASubmenuAndChooseWithMessagesInOrder) {
    hostLog().clear();
    HMENU h = open();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(hostCodes(), (std::vector<UINT>{TRLM_MENUOPENED}));
    EXPECT_EQ(reinterpret_cast<HMENU>(hostLog()[0].w), h);
    HWND first = reinterpret_cast<HWND>(hostLog()[0].l);
    EXPECT_TRUE(IsWindowVisible(first));
    RECT r;
    GetWindowRect(first, &r);
    EXPECT_EQ(r.left, 400);
    EXPECT_EQ(r.top, 300);
    hl::writeWindowPng(first, "/tmp/trl/menu.png");
    key(VK_DOWN);   // Open
    key(VK_DOWN);   // the separator is skipped: Recent
    key(VK_RIGHT);  // opens the submenu with its first entry lit
    ASSERT_EQ(hostCodes(), (std::vector<UINT>{TRLM_MENUOPENED, TRLM_SUBMENUOPENED}));
    HWND sub = reinterpret_cast<HWND>(hostLog()[1].w);
    EXPECT_EQ(reinterpret_cast<HMENU>(GetWindowLongPtrA(sub, GWLP_USERDATA)), GetSubMenu(h, 2));
    hl::writeWindowPng(sub, "/tmp/trl/submenu.png");
    key(VK_DOWN);    // Beta, greyed:
    key(VK_RETURN);  // choosing it does nothing
    EXPECT_EQ(hostCodes().size(), 2u);
    key(VK_UP);
    key(VK_RETURN);
    EXPECT_EQ(hostCodes(), (std::vector<UINT>{TRLM_MENUOPENED, TRLM_SUBMENUOPENED, TRLM_MENUCLOSED, WM_COMMAND}));
    EXPECT_EQ(command(), UINT(kA));
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(IsWindow(sub));
    EXPECT_TRUE(DestroyMenu(h)) << "the caller frees the copy";
}

TEST_F(TrlMenu, EscapeLeavesTheSubmenuFirstThenTheMenu) {
    open();
    key(VK_DOWN);
    key(VK_DOWN);
    key(VK_RIGHT);
    key(VK_ESCAPE);
    EXPECT_EQ(hostCodes().size(), 2u) << "only the submenu closed";
    key(VK_UP);      // Open
    key(VK_ESCAPE);
    EXPECT_EQ(hostCodes(), (std::vector<UINT>{TRLM_MENUOPENED, TRLM_SUBMENUOPENED, TRLM_MENUCLOSED}));
    EXPECT_EQ(command(), 0u);
}

TEST_F(TrlMenu, TheMouseOpensSubmenusByHoverAndChoosesByClick) {
    HMENU h = open();
    HWND first = reinterpret_cast<HWND>(hostLog()[0].l);
    // Rows below a 2-pixel border: Open, a 7-pixel separator, Recent, Checked, Exit.
    RECT fr;
    GetWindowRect(first, &fr);
    int rowH = (fr.bottom - fr.top - 4 - 7) / 4;
    int recentY = fr.top + 2 + rowH + 7 + rowH / 2;
    hl::mouseMove(fr.left + 30, recentY);
    pump();
    ASSERT_EQ(hostCodes(), (std::vector<UINT>{TRLM_MENUOPENED, TRLM_SUBMENUOPENED}));
    HWND sub = reinterpret_cast<HWND>(hostLog()[1].w);
    RECT sr;
    GetWindowRect(sub, &sr);
    EXPECT_GE(sr.left, fr.right - 4) << "the submenu opens beside its entry";
    // A click on the greyed entry does nothing; one on Alpha chooses it.
    hl::click(sr.left + 30, sr.top + 2 + rowH + rowH / 2);
    pump();
    EXPECT_EQ(hostCodes().size(), 2u);
    hl::click(sr.left + 30, sr.top + 2 + rowH / 2);
    pump();
    EXPECT_EQ(hostCodes(), (std::vector<UINT>{TRLM_MENUOPENED, TRLM_SUBMENUOPENED, TRLM_MENUCLOSED, WM_COMMAND}));
    EXPECT_EQ(command(), UINT(kA));
    DestroyMenu(h);

    // A press outside every level closes without a command.
    hostLog().clear();
    h = open();
    hl::click(10, 10);
    pump();
    EXPECT_EQ(hostCodes(), (std::vector<UINT>{TRLM_MENUOPENED, TRLM_MENUCLOSED}));
    DestroyMenu(h);
}

TEST_F(TrlMenu, EntryStatesActOnTheCopyWithTheCheckFlagInverted) {
    HMENU h = open();
    ASSERT_NE(h, menu);
    // 0 shows the check mark, nonzero clears it.
    EXPECT_TRUE(TrlCheckMenuItem(h, kCheck, 1, 0, 0));
    EXPECT_FALSE(GetMenuState(h, kCheck, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(TrlCheckMenuItem(h, kExit, 0, 0, 0));
    EXPECT_TRUE(GetMenuState(h, kExit, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(menu, kCheck, MF_BYCOMMAND) & MF_CHECKED) << "the caller's menu is untouched";
    // Entries of submenus are found by id; an enabled entry can be chosen.
    EXPECT_TRUE(TrlEnableMenuItem(h, kB, 1));
    EXPECT_TRUE(TrlEnableMenuItem(h, kOpen, 0));
    EXPECT_FALSE(TrlEnableMenuItem(h, 999, 1));
    key(VK_DOWN);  // Open is greyed now, but it can be lit; Enter does nothing
    key(VK_RETURN);
    EXPECT_EQ(command(), 0u);
    key(VK_DOWN);
    key(VK_RIGHT);
    key(VK_DOWN);
    key(VK_RETURN);
    EXPECT_EQ(command(), UINT(kB));
    DestroyMenu(h);
}

TEST_F(TrlMenu, AMarkedLetterChoosesItsEntry) {
    HMENU h = open();
    key('O');
    EXPECT_EQ(hostCodes(), (std::vector<UINT>{TRLM_MENUOPENED, TRLM_MENUCLOSED, WM_COMMAND}));
    EXPECT_EQ(command(), UINT(kOpen));
    DestroyMenu(h);
}

TEST_F(TrlMenu, OpeningAnotherMenuClosesTheFirst) {
    HMENU a = open();
    HWND first = reinterpret_cast<HWND>(hostLog()[0].l);
    HMENU b = open();
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(hostCodes(), (std::vector<UINT>{TRLM_MENUOPENED, TRLM_MENUCLOSED, TRLM_MENUOPENED}));
    key(VK_ESCAPE);
    DestroyMenu(a);
    DestroyMenu(b);
}
