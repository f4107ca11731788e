// The command bar: button order from "CommandBar.xml" or registration order,
// centring, states, the button of a module switch, clicks, listeners and tips.
#include <gtest/gtest.h>

#include "BarsTestSupport.h"
#include "ButtonOwner.h"

namespace {

using namespace bars_test;
using commons_test::Send;

// Drives the command bar through IFM_CMDBAR messages and checks the resulting child windows,
// pixels, clicks and return values. A button is named by owner, module and command, and the
// fixture supplies owners 5, 1, 2 and 7, of which 1 and 2 are also the modules switched to. Tests
// register buttons first, then switch to a module, and pump messages before they use positions or
// the mouse. Row, WindowOf and State read the bar back through the button pointer kept in the user
// data of a child window.
struct Key {
    int32_t owner, module, command;
};

// The address travels in a long, so a long must be as wide as a pointer. The non-const reference
// keeps a temporary key from being passed by mistake.
long K(Key& key) { return reinterpret_cast<long>(&key); }

class CommandBarFixture : public BarsFixture {
protected:
    // The fixture keeps plain pointers to the owners and deletes none of them itself.
    void BeforeCommons() override {
        owner_ = new ButtonOwner(5);
        ASSERT_EQ(owner_->Register(), 1);
        browser_ = new ButtonOwner(1);
        ASSERT_EQ(browser_->Register(), 1);
        enhance_ = new ButtonOwner(2);
        ASSERT_EQ(enhance_->Register(), 1);
        switcher_ = new ButtonOwner(7);
        ASSERT_EQ(switcher_->Register(), 1);
    }

    long Register(int32_t owner, int32_t module, int32_t command) {
        // The key is on the stack, so its address is good only while Send runs.
        Key key = {owner, module, command};
        return Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 0, K(key), 0);
    }

    HWND Bar() { return BarWindow(SOBJID_COMMANDBAR); }

    // The keys of the visible buttons, left to right.
    std::vector<std::vector<int32_t>> Row() {
        // GetWindow walks the children in Z order, which need not be their order on screen, so the
        // left edge is stored first in the pair and decides the sort.
        std::vector<std::pair<LONG, HWND>> windows;
        for (HWND child = GetWindow(Bar(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (IsWindowVisible(child))
                windows.emplace_back(ClientRectIn(child, Bar()).left, child);
        }
        std::sort(windows.begin(), windows.end());
        std::vector<std::vector<int32_t>> keys;
        for (auto& [left, wnd] : windows) {
            Key key = {};
            // Sub-code 13 makes the button write its key into the zeroed struct. Each visible
            // child must carry a button pointer here; WindowOf, in contrast, skips children
            // without one.
            ButtonOf(wnd)->Interface(IFM_CMDBAR, 13, K(key), 0);
            keys.push_back({key.owner, key.module, key.command});
        }
        return keys;
    }
    SharedObj* ButtonOf(HWND wnd) { return reinterpret_cast<SharedObj*>(GetWindowLongPtrA(wnd, GWLP_USERDATA)); }
    // Hidden children are searched too, so a button can be found while another module is current.
    // The answer is null when no key matches.
    HWND WindowOf(int32_t owner, int32_t module, int32_t command) {
        for (HWND child = GetWindow(Bar(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            Key key = {};
            if (SharedObj* button = ButtonOf(child)) {
                button->Interface(IFM_CMDBAR, 13, K(key), 0);
                if (key.owner == owner && key.module == module && key.command == command)
                    return child;
            }
        }
        return nullptr;
    }
    int State(HWND wnd) {
        // Starts at a value the tests never expect, so a query that writes nothing cannot pass for
        // state 0.
        unsigned char state = 0xFF;
        ButtonOf(wnd)->Interface(IFM_CMDBAR, 34, reinterpret_cast<long>(&state), 0);
        return state;
    }

    ButtonOwner* owner_ = nullptr;
    ButtonOwner* browser_ = nullptr;
    ButtonOwner* enhance_ = nullptr;
    ButtonOwner* switcher_ = nullptr;
};

// One content of the order file together with the keys the bar must then show from left to right.
struct OrderCase {
    const char* name;
    const char* file;  // null: no file
    std::vector<std::vector<int32_t>> row;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class CommandBarOrder : public CommandBarFixture, public testing::WithParamInterface<OrderCase> {
protected:
    void PrepareHostFolder() override {
        if (GetParam().file)
            WriteHostFile("CommandBar.xml", GetParam().file);
    }
};

TEST_P(CommandBarOrder, ButtonsOfTheCurrentModuleInFileOrderThenRegistrationOrder) {
    for (int32_t command : {1, 2, 3, 12})
        ASSERT_EQ(Register(5, 2, command), 0);
    // This button belongs to module 1 and must stay out of the row of module 2.
    ASSERT_EQ(Register(5, 1, 9), 0);
    director_->SwitchModule(enhance_);
    Pump();
    EXPECT_EQ(Row(), GetParam().row);
    // The shown row is centred in the band of 661 pixels.
    std::vector<LONG> lefts;
    for (HWND child = GetWindow(Bar(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child))
            lefts.push_back(ClientRectIn(child, Bar()).left);
    // Stops the test before min_element could yield the end iterator of an empty vector.
    ASSERT_EQ(lefts.size(), 4u);
    // Four buttons take 160 pixels, so the first starts at (661 - 160) / 2 = 250, rounded down.
    EXPECT_EQ(*std::min_element(lefts.begin(), lefts.end()), (661 - 4 * kButtonWidth) / 2);
}

// Only the first bar concerns module 2. It names 3 and 12; the empty Button and the Other element
// add nothing, so commands 1 and 2 follow in registration order, giving 3, 12, 1, 2.
const char* kOrderFile = R"(<?xml version="1.0"?>
<Settings><CommandBar>
  <Bar id="2"><Button>5,3</Button><Button>5,12</Button><Button></Button><Other>5,1</Other></Bar>
  <Bar id="9"><Button>5,1</Button></Bar>
</CommandBar></Settings>)";

// The broken file names 5,3 before it breaks off, yet its row equals that of a missing file: an
// incomplete document has no partial effect on the order.
INSTANTIATE_TEST_SUITE_P(
    Files, CommandBarOrder,
    testing::Values(OrderCase{"FromTheFile", kOrderFile, {{5, 2, 3}, {5, 2, 12}, {5, 2, 1}, {5, 2, 2}}},
                    OrderCase{"Missing", nullptr, {{5, 2, 1}, {5, 2, 2}, {5, 2, 3}, {5, 2, 12}}},
                    OrderCase{"Broken", "<CommandBar><Bar id=\"2\"><Button>5,3</Button>", {{5, 2, 1}, {5, 2, 2}, {5, 2, 3}, {5, 2, 12}}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST_F(CommandBarFixture, RegistrationIsRefusedForDuplicatesAndUnknownOwners) {
    EXPECT_EQ(Register(5, 2, 1), 0);
    EXPECT_EQ(Register(5, 2, 1), 1);
    EXPECT_EQ(Register(33, 2, 1), 0);  // owner not registered: nothing made
    EXPECT_EQ(Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 0, 0, 0), 1);
    director_->SwitchModule(enhance_);
    // The refused duplicate and the registration for owner 33 were both for module 2, so a button
    // made for either would raise this count.
    EXPECT_EQ(Row().size(), 1u);
    Key key = {5, 2, 1};
    EXPECT_EQ(Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 3, K(key), 0), 0);
    // Sub-code 3 took the button away in the call before, so the same key is now refused with 1.
    EXPECT_EQ(Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 3, K(key), 0), 1);
    EXPECT_TRUE(Row().empty());
    // A module without buttons leaves the bar empty but present.
    director_->SwitchModule(browser_);
    EXPECT_TRUE(Row().empty());
    EXPECT_TRUE(IsWindowVisible(Bar()));
}

TEST_F(CommandBarFixture, ModuleSwitchPressesTheModulesButton) {
    // The director presses {7, module, index of the module in 1, 2, 10, 9, 6, 11}.
    ASSERT_EQ(Register(7, 1, 0), 0);
    // Module 2 stands second in that list, hence command 1; module 1 stands first and has command
    // 0.
    ASSERT_EQ(Register(7, 2, 1), 0);
    director_->SwitchModule(browser_);
    HWND a = WindowOf(7, 1, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(State(a), 2);
    director_->SwitchModule(enhance_);
    HWND b = WindowOf(7, 2, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(State(b), 2);
    // The button of the module that was left must be released, or two buttons would look pressed.
    EXPECT_EQ(State(a), 0);
    // Pressing the pressed one again changes nothing; another state releases it.
    Key keyB = {7, 2, 1};
    EXPECT_EQ(Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 33, K(keyB), 2), 0);
    EXPECT_EQ(State(b), 2);
    // Sub-code 10 also sets a state: the pressed button goes from 2 to 1.
    EXPECT_EQ(Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 10, K(keyB), 1), 0);
    EXPECT_EQ(State(b), 1);
    Key unknown = {7, 3, 9};
    // An unknown key and a null key are told apart: the first answers IFR_NOTHANDLED, the second
    // 1.
    EXPECT_EQ(Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 33, K(unknown), 2), IFR_NOTHANDLED);
    EXPECT_EQ(Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 33, 0, 2), 1);
    // The pressed button shows its darker picture.
    RECT rect = ClientRectIn(b, main_);
    // The button was left in state 1 above, so leaving the module and coming back is what presses
    // it again before the pixel is read.
    director_->SwitchModule(browser_);
    director_->SwitchModule(enhance_);
    Pump();
    rect = ClientRectIn(WindowOf(7, 2, 1), main_);
    // Command 1 has 0xE0A34F, which halves to 0x705127, the same sum ButtonOwner does for state 2.
    uint32_t colour = (CommandColour(1) >> 1) & 0x7F7F7F;
    // Two pixels in from the corner avoids both the masked-out corner pixel and the white glyph,
    // which starts at x 14 and y 5.
    EXPECT_EQ(Pixel(rect.left + 2, rect.top + 2), COLORREF(colour));
}

TEST_F(CommandBarFixture, AClickIsAPressAndReleaseInside) {
    ASSERT_EQ(Register(5, 2, 4), 0);
    director_->SwitchModule(enhance_);
    Pump();
    HWND wnd = WindowOf(5, 2, 4);
    ASSERT_NE(wnd, nullptr);
    POINT p = ScreenPoint(wnd, 10, 10);
    headless::click(p.x, p.y);
    Pump();
    EXPECT_EQ(owner_->clicks, std::vector<long>{4});
    // Pressed, dragged out and released outside: no click.
    headless::mouseMove(p.x, p.y);
    headless::mouseDown();
    Pump();
    // The button is 20 pixels high, so 200 pixels further down is well outside it.
    headless::mouseMove(p.x, p.y + 200);
    Pump();
    headless::mouseUp();
    Pump();
    // The count is still 1 from the first click, so the dragged release added none.
    EXPECT_EQ(owner_->clicks.size(), 1u);
}

// Records what the bar reports under sub-code 28 and withholds the button's click by answering 2
// to the mouse release. Other reported messages get 1 and run their course.
class ConsumingListener : public SharedObj {
public:
    std::vector<UINT> seen;
    int barMessages = 0;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override {
        if (message != IFM_CMDBAR || subCode != 28)
            return IFR_NOTHANDLED;
        // The first long behind param1 is the address of the MSG.
        auto* cmd = reinterpret_cast<const long*>(param1);
        auto* msg = reinterpret_cast<MSG*>(cmd[0]);
        // Reports with a zero param2 are only counted, so seen holds just those with a non-zero
        // one.
        if (param2 == 0) {
            ++barMessages;
            return 1;
        }
        seen.push_back(msg->message);
        return msg->message == WM_LBUTTONUP ? 2 : 1;
    }
};

TEST_F(CommandBarFixture, ListenersSeeEveryMessageAndMayConsumeIt) {
    ASSERT_EQ(Register(5, 2, 4), 0);
    ConsumingListener listener;
    Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 26, reinterpret_cast<long>(&listener), 0);
    // Adding the same listener twice must not double its reports; the single WM_LBUTTONUP counted
    // below proves it.
    Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 26, reinterpret_cast<long>(&listener), 0);
    director_->SwitchModule(enhance_);
    Pump();
    HWND wnd = WindowOf(5, 2, 4);
    POINT p = ScreenPoint(wnd, 10, 10);
    headless::click(p.x, p.y);
    Pump();
    EXPECT_TRUE(owner_->clicks.empty());  // the release was consumed
    EXPECT_EQ(std::count(listener.seen.begin(), listener.seen.end(), UINT(WM_LBUTTONUP)), 1);
    EXPECT_GT(listener.barMessages, 0);
    // The listener is a local and dies before the fixture is torn down, so it has to leave the bar
    // within the test. The next click then reaches the owner.
    Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 27, reinterpret_cast<long>(&listener), 0);
    headless::click(p.x, p.y);
    Pump();
    EXPECT_EQ(owner_->clicks, std::vector<long>{4});
}

TEST_F(CommandBarFixture, HoverShowsTheButtonsTip) {
    ASSERT_EQ(Register(5, 2, 4), 0);
    Key key = {5, 2, 4};
    EXPECT_EQ(Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 19, K(key), reinterpret_cast<long>("Auto fix")), 0);
    director_->SwitchModule(enhance_);
    Pump();
    POINT p = ScreenPoint(WindowOf(5, 2, 4), 10, 10);
    headless::mouseMove(p.x, p.y);
    Pump();
    Advance(1000);
    // With a null parent the search covers top-level windows. It goes by class alone, so it relies
    // on no other top-level Static window being found first.
    HWND tip = FindWindowExA(nullptr, nullptr, "Static", nullptr);
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(IsWindowVisible(tip));
    headless::mouseMove(p.x, p.y + 200);
    Pump();
    // Holds whether the tip was hidden or destroyed, since IsWindowVisible is false for both.
    EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(CommandBarFixture, HidingAndShowingAButtonCloseTheGap) {
    for (int32_t command : {1, 2, 3})
        ASSERT_EQ(Register(5, 2, command), 0);
    director_->SwitchModule(enhance_);
    Pump();
    LONG third = ClientRectIn(WindowOf(5, 2, 3), Bar()).left;
    Key middle = {5, 2, 2};
    EXPECT_EQ(Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 7, K(middle), 0), 0);
    // Sub-code 7 hides a button once; hiding a hidden one answers 1.
    EXPECT_EQ(Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 7, K(middle), 0), 1);
    EXPECT_EQ(Row().size(), 2u);
    // The row keeps its left edge and closes up by a whole button. In a band of 661 the third
    // button goes from 350 to 310; centring the remaining two anew would put it at 330.
    EXPECT_EQ(ClientRectIn(WindowOf(5, 2, 3), Bar()).left, third - kButtonWidth);
    EXPECT_EQ(Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 5, K(middle), 0), 0);
    EXPECT_EQ(Row().size(), 3u);
    EXPECT_EQ(ClientRectIn(WindowOf(5, 2, 3), Bar()).left, third);
}

// A window a caller installed for a button (sub-code 14) is the button's window from then on:
// module switches show and hide it but never size it or send it the bar's own set-up.
TEST_F(CommandBarFixture, ACallersButtonWindowKeepsItsSizeAcrossSwitches) {
    ASSERT_EQ(Register(5, 2, 1), 0);
    ASSERT_EQ(Register(5, 1, 1), 0);
    director_->SwitchModule(enhance_);
    Pump();
    // The size differs from the bar's 40 x 20 so that resizing would show, and WS_VISIBLE is left
    // out so that only a later show can make the window visible.
    HWND own = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 30, 10, Bar(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(own);
    Key key = {5, 2, 1};
    Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 14, K(key), reinterpret_cast<long>(own));
    // Ends on enhance_, the module the button belongs to; after browser_ the window would be
    // hidden and the visibility check would fail.
    for (ButtonOwner* next : {browser_, enhance_, browser_, enhance_}) {
        director_->SwitchModule(next);
        Pump();
    }
    ASSERT_TRUE(IsWindow(own));
    EXPECT_TRUE(IsWindowVisible(own));
    RECT r = {};
    GetWindowRect(own, &r);
    EXPECT_EQ(r.right - r.left, 30);
    EXPECT_EQ(r.bottom - r.top, 10);
}

}  // namespace
