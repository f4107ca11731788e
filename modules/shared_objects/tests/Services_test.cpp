// Minimum size, integer settings, string variables and screen tips.
#include <gtest/gtest.h>

#include "BarsTestSupport.h"
#include "MinSize.h"
#include "ScreenTips.h"
#include "StrVar.h"

namespace {

using bars_test::Advance;
using bars_test::BarsFixture;
using commons_test::Send;

// Tests four small services by sending them messages: the minimum window size, integer settings,
// string variables and screen tips. The Services fixture writes a settings file into the host
// folder for the settings test, and a Publisher module answers forwarded string variable requests.
// The ScreenTips fixture looks at the tip window itself while Advance moves the time on, so delays
// are checked to the exact step.
class Services : public BarsFixture {
protected:
    void PrepareHostFolder() override { WriteHostFile("Lumenharbor.set", "[USER]\nThumbSize=120\nBad=x7\n"); }
};

TEST_F(Services, MinimumSizeTakesTheLargestAndAddsTheBars) {
    // Width and height are raised separately: 640 and 700 give 700, 471 and 400 give 471, so the
    // result matches neither request as a whole.
    int32_t a[2] = {640, 471}, b[2] = {700, 400}, out[2] = {};
    EXPECT_EQ(Send(SOBJID_MINSIZE, MSM_RAISE, 0, reinterpret_cast<long>(a), 0), 0);
    EXPECT_EQ(Send(SOBJID_MINSIZE, MSM_RAISE, 0, reinterpret_cast<long>(b), 0), 0);
    Send(SOBJID_MINSIZE, MSM_GETCLIENT, 0, reinterpret_cast<long>(out), 0);
    EXPECT_EQ(out[0], 700);
    EXPECT_EQ(out[1], 471);
    // A borderless main window: the frame adds nothing, the bars 45 + 25 + 25.
    Send(SOBJID_MINSIZE, MSM_GETWINDOW, 0, reinterpret_cast<long>(out), 0);
    EXPECT_EQ(out[0], 700);
    EXPECT_EQ(out[1], 471 + 95);
    // The result is cached until a minimum grows.
    SetWindowLongA(main_, GWL_STYLE, WS_POPUP | WS_VISIBLE | WS_THICKFRAME);
    SetWindowPos(main_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    Send(SOBJID_MINSIZE, MSM_GETWINDOW, 0, reinterpret_cast<long>(out), 0);
    EXPECT_EQ(out[0], 700);
    // The larger width makes the bar sizes and frame be worked out again: 720 + 8. The height of 0
    // cannot lower the 471 already held.
    int32_t c[2] = {720, 0};
    Send(SOBJID_MINSIZE, MSM_RAISE, 0, reinterpret_cast<long>(c), 0);
    Send(SOBJID_MINSIZE, MSM_GETWINDOW, 0, reinterpret_cast<long>(out), 0);
    EXPECT_EQ(out[0], 720 + 8);
    // A null result pointer and an unknown message number are both answered as not handled.
    EXPECT_EQ(Send(SOBJID_MINSIZE, MSM_GETWINDOW, 0, 0, 0), IFR_NOTHANDLED);
    EXPECT_EQ(Send(SOBJID_MINSIZE, 4, 0, reinterpret_cast<long>(out), 0), IFR_NOTHANDLED);
}

TEST_F(Services, IntegerSettingsAndTheBusyNotice) {
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"ThumbSize", 120}, {"Missing", 0}, {"Bad", 0}};
    for (const Case& c : cases) {
        // Starts at -1 so that a 0 afterwards proves the service wrote it.
        int value = -1;
        // The reply is IFR_NOTHANDLED even when the value was found, so a caller can rely only on
        // the value. A missing key and the non-number "x7" both read as 0.
        EXPECT_EQ(Send(SOBJID_SHAREFUN, IFM_SETTINGS_GET, 0, reinterpret_cast<long>(c.key),
                       reinterpret_cast<long>(&value)),
                  IFR_NOTHANDLED);
        EXPECT_EQ(value, c.expected) << c.key;
    }
    // Forgets earlier messages, so that the notice found below comes from this call.
    bars_test::g_mainMessages.clear();
    Send(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 1, 0, 0);
    EXPECT_NE(std::find(bars_test::g_mainMessages.begin(), bars_test::g_mainMessages.end(), kBusyNotice),
              bars_test::g_mainMessages.end());
}

// A module with ID 40 whose replies show what was forwarded. Its count is ten times the variable's
// number, so the result tells which variable was asked for, and its data request answers 77 to
// show that the return value is passed on.
class Publisher : public Module {
public:
    long GetRegID() override { return 40; }
    long Interface(unsigned int message, unsigned int subCode, long param1, long param2) override {
        if (message == IFM_STRVAR && subCode == SVR_MODULE_COUNT) {
            *reinterpret_cast<long*>(param2) = param1 * 10;
            return 0;
        }
        if (message == IFM_STRVAR && subCode == SVR_MODULE_DATA)
            return 77;
        return IFR_NOTHANDLED;
    }
};

TEST_F(Services, StringVariablesForwardToTheRegisteringModule) {
    auto* publisher = new Publisher;
    ASSERT_EQ(publisher->Register(), 1);
    // The name goes along as a pointer inside a local record. The reply is 1 for a new name, for a
    // repeated one and for a null record, so it does not tell whether the registration was taken.
    auto reg = [](long module, long var, const char* name) {
        STRVAR_RegParam param = {module, var, name};
        return Send(SOBJID_STRVAR, IFM_STRVAR, SVR_REGISTER, 0, reinterpret_cast<long>(&param));
    };
    EXPECT_EQ(reg(40, 3, "Count"), 1);
    EXPECT_EQ(reg(40, 4, "count"), 1);
    EXPECT_EQ(reg(41, 9, "Count"), 1);  // the first registration stays
    // No module 50 is registered here. Registering its variable works all the same; the lack shows
    // only when a request has to be forwarded.
    EXPECT_EQ(reg(50, 1, "Gone"), 1);
    EXPECT_EQ(Send(SOBJID_STRVAR, IFM_STRVAR, SVR_REGISTER, 0, 0), 1);

    struct Case {
        const char* name;
        // Names are case-sensitive: "Count" and "count" are two variables, and "COUNT" is unknown,
        // answers 1 and leaves the record at zero.
        long result, module, var;
    } cases[] = {{"Count", 0, 40, 3}, {"count", 0, 40, 4}, {"COUNT", 1, 0, 0}};
    for (const Case& c : cases) {
        STRVAR_RegInfo info = {};
        EXPECT_EQ(Send(SOBJID_STRVAR, IFM_STRVAR, SVR_GETINFO, reinterpret_cast<long>(c.name),
                       reinterpret_cast<long>(&info)),
                  c.result)
            << c.name;
        EXPECT_EQ(info.nModuleID, c.module);
        EXPECT_EQ(info.nVarID, c.var);
    }
    EXPECT_EQ(Send(SOBJID_STRVAR, IFM_STRVAR, SVR_GETINFO, reinterpret_cast<long>("Count"), 0), 1);
    long count = 0;
    EXPECT_EQ(Send(SOBJID_STRVAR, IFM_STRVAR, SVR_GETCOUNT, reinterpret_cast<long>("count"),
                   reinterpret_cast<long>(&count)),
              0);
    // Variable 4 times ten. A mix-up with "Count", variable 3, would give 30.
    EXPECT_EQ(count, 40);
    int data = 0;
    EXPECT_EQ(Send(SOBJID_STRVAR, IFM_STRVAR, SVR_GETDATA, reinterpret_cast<long>("Count"),
                   reinterpret_cast<long>(&data)),
              77);
    // Two kinds of failure stay apart: a known name whose module is absent gives IFR_NOTHANDLED,
    // an unknown name gives 1.
    EXPECT_EQ(Send(SOBJID_STRVAR, IFM_STRVAR, SVR_GETCOUNT, reinterpret_cast<long>("Gone"),
                   reinterpret_cast<long>(&count)),
              IFR_NOTHANDLED);
    EXPECT_EQ(Send(SOBJID_STRVAR, IFM_STRVAR, SVR_GETCOUNT, reinterpret_cast<long>("None"),
                   reinterpret_cast<long>(&count)),
              1);
    EXPECT_EQ(Send(SOBJID_STRVAR, IFM_STRVAR, 5, 0, 0), IFR_NOTHANDLED);
    EXPECT_EQ(Send(SOBJID_STRVAR, 1, SVR_REGISTER, 0, 0), IFR_NOTHANDLED);
}

// Shows and hides tips by message and watches the tip's window. The window already exists while no
// tip is shown, so tests must ask for its visibility and not for its presence.
class ScreenTips : public BarsFixture {
protected:
    HWND TipWindow() {
        // Takes the first top-level window of class Static, so another such window created in a
        // test could be mistaken for the tip.
        return FindWindowExA(nullptr, nullptr, "Static", nullptr);
    }
    bool TipShown() {
        HWND tip = TipWindow();
        return tip && IsWindowVisible(tip);
    }
    void Show(const char* text) { Send(SOBJID_SCREENTIPS, 1, 0, reinterpret_cast<long>(text), 0); }
    void Hide() { Send(SOBJID_SCREENTIPS, 2, 0, 0, 0); }
};

TEST_F(ScreenTips, ShowsAfterTheDelayAndHidesAfterTheVisibleTime) {
    bars_test::headless::mouseMove(300, 300);
    ASSERT_NE(TipWindow(), nullptr);
    Show("Open a folder");
    // 999 and then 1 pin the delay at exactly 1000; below, 9999 and 1 do the same for a visible
    // time of 10000.
    Advance(999);
    EXPECT_FALSE(TipShown());
    Advance(1);
    ASSERT_TRUE(TipShown());
    RECT rect;
    GetWindowRect(TipWindow(), &rect);
    EXPECT_EQ(rect.left, 300);
    // The tip starts at the pointer's x and 20 pixels below it: 300 + 20.
    EXPECT_EQ(rect.top, 320);
    // Light yellow inside its outline.
    EXPECT_EQ(bars_test::headless::screenPixel(rect.right - 2, rect.top + 1), bars_test::Rgb(255, 255, 225));
    Advance(9999);
    EXPECT_TRUE(TipShown());
    Advance(1);
    EXPECT_FALSE(TipShown());
}

TEST_F(ScreenTips, HideWithinTheDelayShowsNothingAndAQuickReshowIsImmediate) {
    Show("First");
    Advance(500);
    // Hiding halfway through the delay cancels the waiting tip; the 2000 that follow would
    // otherwise be more than enough to show it.
    Hide();
    Advance(2000);
    EXPECT_FALSE(TipShown());

    Show("First");
    Advance(1000);
    ASSERT_TRUE(TipShown());
    Hide();
    EXPECT_FALSE(TipShown());
    Advance(400);
    Show("Second");
    // No time passes after Show: only 400 after a visible tip was hidden, the next one skips the
    // delay.
    EXPECT_TRUE(TipShown());
}

TEST_F(ScreenTips, CornerPlacementAndLongText) {
    // The pointer sits on the last pixel of the screen, so the tip fits neither to its right nor
    // below. It is pushed left to end at 1024 and placed above the pointer.
    bars_test::headless::mouseMove(1023, 767);
    std::string text(300, 'x');
    Show(text.c_str());
    Advance(1000);
    ASSERT_TRUE(TipShown());
    RECT rect;
    GetWindowRect(TipWindow(), &rect);
    EXPECT_EQ(rect.right, 1024);
    EXPECT_LT(rect.bottom, 767 - 5);
    // Two lines are twice as high as one.
    Hide();
    Advance(1000);
    Show("one");
    Advance(1000);
    GetWindowRect(TipWindow(), &rect);
    int one = rect.bottom - rect.top;
    // A tip already visible takes the new text at once, so no time has to pass before measuring.
    Show("one\r\ntwo");
    GetWindowRect(TipWindow(), &rect);
    // The outline and margin take 4 pixels in total and are not doubled: a text line of height h
    // gives h + 4 for one line and 2h + 4 for two.
    EXPECT_EQ(rect.bottom - rect.top - 4, 2 * (one - 4));
}

}  // namespace
