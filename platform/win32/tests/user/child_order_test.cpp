// The z-order of child windows: a new child goes to the bottom of its
// siblings, so every walk over the children meets them in creation order, and
// a dialog's controls stand in template order.
#include "dialog_p.h"
#include "user_testing.h"
#include "win32.h"
#include "win32/headless_input.h"
#include "win32/updown.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lh::win32;
using namespace usertest;

namespace {

// Provides a visible parent of the recorder class in which each test builds its own children.
class ChildOrder : public ::testing::Test {
protected:
    void SetUp() override {
        registerRecorder();
        parent = CreateWindowExA(0, kRecClass, "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_TRUE(parent);
    }
    void TearDown() override {
        // Destroying the parent takes its children along. This has to come before the class is
        // unregistered, which fails while windows of the class exist.
        DestroyWindow(parent);
        UnregisterClassA(kRecClass, nullptr);
        pump();
    }
    // Overlapping children, so the z-order also decides which one a point hits.
    HWND child(int id) {
        // For a child window the menu parameter carries the control ID. All children share one
        // rectangle, so only their order tells them apart at a given point.
        return CreateWindowExA(0, kRecClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    // The result includes the starting window. The limit of 16 ends the walk even if the sibling
    // links should form a ring.
    static std::vector<HWND> walk(HWND from, UINT step) {
        std::vector<HWND> out;
        for (HWND c = from; c && out.size() < 16; c = GetWindow(c, step))
            out.push_back(c);
        return out;
    }
    HWND parent = nullptr;
};

TEST_F(ChildOrder, ChildrenRunInCreationOrder) {
    // Two children share ID 0, so a lookup by that ID also shows which sibling is searched first.
    HWND a = child(0), b = child(0), c = child(7);
    const std::vector<HWND> created{a, b, c};
    std::vector<HWND> enumerated;
    EnumChildWindows(
        parent,
        [](HWND h, LPARAM lp) {
            // The vector travels through the LPARAM, and returning TRUE keeps the enumeration
            // going.
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&enumerated));

    // Single windows are wrapped in vectors too, so one comparison serves every way of walking.
    // The point (50, 50) lies inside all three children, which makes the topmost one answer.
    struct Case {
        const char* what;
        std::vector<HWND> got;
        std::vector<HWND> expected;
    } cases[] = {
        {"GW_CHILD", {GetWindow(parent, GW_CHILD)}, {a}},
        {"GetTopWindow", {GetTopWindow(parent)}, {a}},
        {"GetDlgItem with id 0", {GetDlgItem(parent, 0)}, {a}},
        {"GW_HWNDFIRST and GW_HWNDLAST", {GetWindow(c, GW_HWNDFIRST), GetWindow(a, GW_HWNDLAST)}, {a, c}},
        {"GW_HWNDNEXT from the first", walk(a, GW_HWNDNEXT), created},
        {"GW_HWNDPREV from the last", walk(c, GW_HWNDPREV), {c, b, a}},
        {"EnumChildWindows", enumerated, created},
        {"the first-created lies on top", {ChildWindowFromPoint(parent, POINT{50, 50})}, {a}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.got, k.expected) << k.what;
}

TEST_F(ChildOrder, MovedChildrenAndNewTopLevelWindowsGoOnTop) {
    HWND a = child(1), b = child(2);
    // The flags limit the call to the z-order; without them the zeros would be taken as a new
    // position and an empty size.
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(walk(GetWindow(parent, GW_CHILD), GW_HWNDNEXT), (std::vector<HWND>{b, a}));

    HWND other = CreateWindowExA(0, kRecClass, "Other", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                 nullptr);
    HWND moved = CreateWindowExA(0, kRecClass, "", WS_CHILD, 0, 0, 10, 10, other, nullptr, nullptr, nullptr);
    SetParent(moved, parent);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), moved) << "a child moved to another parent goes on top there";
    // By now the moved child belongs to the fixture's parent, so destroying its former parent
    // leaves it alive.
    DestroyWindow(other);

    HWND top = CreateWindowExA(0, kRecClass, "Top", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                               nullptr);
    // The previous window is the one directly above, so the new window has to stand right over the
    // fixture's parent.
    EXPECT_EQ(GetWindow(parent, GW_HWNDPREV), top) << "a new top-level window stands above the older ones";
    DestroyWindow(top);
}

// Stacks the controls by ID in rows 14 units apart: 100 lies at y = 5, 101 at 19, 102 at 33. IDs
// are expected to start at 100, since smaller ones give a position above the dialog.
res::DialogControl control(const char* cls, int id, DWORD style) {
    res::DialogControl c;
    c.className = cls;
    c.id = id;
    c.style = WS_CHILD | WS_VISIBLE | style;
    c.x = 5;
    c.y = 5 + 14 * (id - 100);
    c.cx = 50;
    c.cy = 12;
    return c;
}

// Answers TRUE only to WM_INITDIALOG, which leaves the initial focus to the dialog code; FALSE for
// the rest asks for the default handling.
INT_PTR CALLBACK quietProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

TEST_F(ChildOrder, DialogControlsStandInTemplateOrder) {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION;
    d.cx = 120;
    d.cy = 100;
    // Only 100 and 102 are tab stops, so the tab checks below also show that 101 and 103 are
    // skipped.
    d.controls = {control("Edit", 100, WS_TABSTOP), control(UPDOWN_CLASSA, 101, UDS_AUTOBUDDY),
                  control("Button", 102, WS_TABSTOP), control("Static", 103, 0)};
    HWND dlg = createDialogFromModel(nullptr, d, parent, quietProc, 0);
    ASSERT_TRUE(dlg);
    std::vector<int> ids;
    for (HWND c : walk(GetWindow(dlg, GW_CHILD), GW_HWNDNEXT))
        ids.push_back(GetDlgCtrlID(c));
    EXPECT_EQ(ids, (std::vector<int>{100, 101, 102, 103}));
    // The up-down control's automatic buddy is the control just before it.
    EXPECT_EQ(reinterpret_cast<HWND>(SendDlgItemMessageA(dlg, 101, UDM_GETBUDDY, 0, 0)), GetDlgItem(dlg, 100));
    // Tab order walks forward through the template.
    EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, FALSE), GetDlgItem(dlg, 100));
    // The up-down control 101 stands in between but has no WS_TABSTOP.
    EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, 100), FALSE), GetDlgItem(dlg, 102));
    // Going back from the first tab stop wraps round to the last one, which is 102 because the
    // static control 103 is none.
    EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, 100), TRUE), GetDlgItem(dlg, 102));
    DestroyWindow(dlg);
}

// A group box comes first in its template and so lies above the buttons it
// frames; a click on one of them must still reach it.
TEST_F(ChildOrder, ClicksPassThroughAGroupBoxToTheButtonsItFrames) {
    res::Dialog d;
    // Unlike in the test above the dialog is visible, since a click is routed by what lies on the
    // screen.
    d.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    d.cx = 120;
    d.cy = 100;
    res::DialogControl box = control("Button", 100, BS_GROUPBOX);
    // The frame now runs from y = 5 to 65. The buttons cover 33 to 45 and 47 to 59 at the same x
    // and width, so both lie wholly inside it.
    box.cy = 60;
    // WS_GROUP on the first radio button starts the group that the second one belongs to.
    d.controls = {box, control("Button", 102, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON),
                  control("Button", 103, BS_AUTORADIOBUTTON)};
    HWND dlg = createDialogFromModel(nullptr, d, nullptr, quietProc, 0);
    ASSERT_TRUE(dlg);
    pump();
    RECT rc;
    // The rectangle is in screen coordinates, the form in which the click below is given, and its
    // middle also lies within the group box.
    GetWindowRect(GetDlgItem(dlg, 103), &rc);
    lh::win32::headless::click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    pump();
    // An automatic radio button checks itself when clicked, so this state proves that the click
    // reached the button and not the frame.
    EXPECT_EQ(IsDlgButtonChecked(dlg, 103), static_cast<UINT>(BST_CHECKED));
    DestroyWindow(dlg);
}

}  // namespace
