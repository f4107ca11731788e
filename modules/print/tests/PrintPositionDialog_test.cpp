// The print position dialog shown for real on the headless display over a
// model without printers (600 x 600 dpi), driven by typed keys and clicks one
// step per idle turn of its modal loop.
#include <gtest/gtest.h>

#include "CupsFixture.h"
#include "PrintPositionDialog.h"
#include "PrinterModel.h"

#include "win32.h"
#include "win32/headless_input.h"
#include "win32/updown.h"

#include <functional>
#include <string>
#include <vector>

namespace print {
namespace {

namespace headless = lh::win32::headless;

// One unit is 1/64 inch, so pixels = value * resolution / 64, and the way back is value * 64 /
// resolution. 32 at 600 gives 300, and 301 pixels give 32.1, which rounds to 32. The halves are
// the edge cases: 1 at 32 is 0.5 and becomes 1, and -1 becomes -1 rather than 0.
TEST(PositionUnits, ConversionsRoundHalfAwayFromZero) {
    struct Case {
        int value, toPixels, resolution, expected;
    } cases[] = {
        {32, 1, 600, 300},   {301, 0, 600, 32},  {-32, 1, 600, -300}, {-301, 0, 600, -32},
        {1, 1, 600, 9},      {1, 1, 32, 1},      {-1, 1, 32, -1},     {5, 0, 640, 1},
        {-5, 0, 640, -1},    {64, 1, 1200, 1200}, {1200, 0, 1200, 64}, {0, 1, 600, 0},
        {64, 1, 2400, 2400}, {-2400, 0, 2400, -64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertOffset(c.value, c.toPixels, c.resolution), c.expected)
            << c.value << (c.toPixels ? " to pixels at " : " to 1/64 at ") << c.resolution;
}

// Steps run one per WM_ENTERIDLE of the dialog's loop, sent to its owner.
struct Script {
    // Each step gets the dialog's window handle and runs inside the dialog's modal loop, so it can
    // read controls that are gone once the dialog has closed.
    std::vector<std::function<void(HWND)>> steps;
    size_t next = 0;
    bool ownerWasDisabled = false;
};
// A window procedure has no argument for test data, so the running script is reached through this
// pointer. Null means that no script is running and idle messages get the default handling.
Script* g_script = nullptr;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENTERIDLE && g_script && g_script->next < g_script->steps.size()) {
        // Noted while the dialog is up, because the owner is enabled again by the time Run
        // returns.
        if (!IsWindowEnabled(hwnd))
            g_script->ownerWasDisabled = true;
        HWND dialog = reinterpret_cast<HWND>(lParam);
        // The index moves on before the step's body runs, so an idle message that arrives during a
        // step cannot start the same step again.
        g_script->steps[g_script->next++](dialog);
        // The loop waits for a message after each idle turn; a step that only
        // looks would leave it waiting.
        PostMessageA(dialog, WM_NULL, 0, 0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

std::string TextOf(HWND dialog, int id) {
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

class PositionDialog : public testing::Test {
protected:
    void SetUp() override {
        spoolertest::useNoCups();
        headless::resetInputState();
        // kShowPrompt lets the dialog really appear; an answer from the hook would close it
        // without its controls being used.
        headless::setAnswerHook([](const headless::PromptCall&) { return headless::kShowPrompt; });
        res_ = LoadLibraryA("Z:" PRINTRES_PATH);
        ASSERT_TRUE(res_);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "PositionDialogOwner";
        // The result is not checked: the class stays registered after the first test, so a later
        // registration in the same process fails and the window is made from the class already
        // there.
        RegisterClassA(&wc);
        owner_ = CreateWindowExA(0, "PositionDialogOwner", "print", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner_);
        model_ = std::make_unique<PrinterModel>(nullptr, "Printer Papers");
    }
    void TearDown() override {
        // Cleared before the owner is destroyed, so that no message sent during the teardown can
        // run a step.
        g_script = nullptr;
        headless::setAnswerHook({});
        model_.reset();
        DestroyWindow(owner_);
        FreeLibrary(res_);
    }
    // Runs the dialog through the script; every step must have run.
    int Run(std::vector<std::function<void(HWND)>> steps) {
        // Besides the steps this resets the index and ownerWasDisabled, so a second run does not
        // inherit the first one's results. The last step has to close the dialog with OK or
        // Cancel, since the modal loop goes on waiting when the steps run out.
        script_ = {};
        script_.steps = std::move(steps);
        g_script = &script_;
        int result = model_->ShowPositionDialog(owner_);
        g_script = nullptr;
        EXPECT_EQ(script_.next, script_.steps.size()) << "the dialog ended before its script";
        return result;
    }
    // Types into an edit with its text selected first, as a person would.
    static std::function<void(HWND)> Type(int id, const char* text) {
        // The lambda keeps the pointer and not a copy of the text, so the text must outlive the
        // run; string literals do.
        return [id, text](HWND dialog) {
            SetFocus(GetDlgItem(dialog, id));
            // The range 0 to -1 selects the whole text, so the first typed character replaces the
            // old value instead of being added to it.
            SendDlgItemMessageA(dialog, id, EM_SETSEL, 0, -1);
            for (const char* p = text; *p; ++p)
                headless::typeChar(static_cast<unsigned char>(*p));
        };
    }
    static std::function<void(HWND)> Press(int id) {
        return [id](HWND dialog) {
            HWND control = GetDlgItem(dialog, id);
            // GetWindowRect gives screen coordinates, and the click goes to the middle of the
            // control in those coordinates.
            RECT r;
            GetWindowRect(control, &r);
            headless::click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        };
    }
    // The up arrow is the upper half of the control beside the edit.
    static std::function<void(HWND)> ClickUp(int spin) {
        return [spin](HWND dialog) {
            RECT r;
            GetWindowRect(GetDlgItem(dialog, spin), &r);
            // Two pixels below the top edge falls in the upper arrow; the centre that Press uses
            // would lie on the border between the two.
            headless::click((r.left + r.right) / 2, r.top + 2);
        };
    }
    HINSTANCE res_ = nullptr;
    HWND owner_ = nullptr;
    std::unique_ptr<PrinterModel> model_;
    Script script_;
};

TEST_F(PositionDialog, SwitchingUnitsConvertsWithTheResolutionAndOkStores) {
    // The last argument is the unit: 0 for 1/64 inch, 1 for pixels. At 600 dpi the 32 becomes 300
    // pixels, and the 301 typed later becomes 32 again.
    model_->SetPositionOffset(32, -32, 0);
    std::string shownX, shownY, pixelsX, backX;
    int checked = -1;
    int result = Run({
        [&](HWND d) {
            shownX = TextOf(d, kIdOffsetX);
            shownY = TextOf(d, kIdOffsetY);
            checked = IsDlgButtonChecked(d, kIdUnitSixtyFourths);
        },
        Press(kIdUnitPixels),
        [&](HWND d) { pixelsX = TextOf(d, kIdOffsetX); },
        Type(kIdOffsetX, "301"),
        Press(kIdUnitSixtyFourths),
        [&](HWND d) { backX = TextOf(d, kIdOffsetX); },
        Press(IDOK),
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(script_.ownerWasDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(shownX, "32");
    EXPECT_EQ(shownY, "-32");
    EXPECT_EQ(checked, int(BST_CHECKED));
    EXPECT_EQ(pixelsX, "300");
    EXPECT_EQ(backX, "32");
    EXPECT_EQ(model_->OffsetInPixels(), 0);
    EXPECT_EQ(model_->PositionOffset().x, 32);
    // Y was not typed into, and its value survives the change of units: -32 is exactly -300
    // pixels, which is exactly -32 again.
    EXPECT_EQ(model_->PositionOffset().y, -32);
}

// In 1/64 inch the limit is 64 either way, which is one inch. A value past it is rewritten while
// it is being typed, but a minus sign without digits must stay, or no negative number could be
// entered from the keyboard.
TEST_F(PositionDialog, TypedValuesAreClampedButALoneMinusIsLeftAlone) {
    model_->SetPositionOffset(0, 0, 0);
    std::string big, minus, negative;
    DWORD selection = 0;
    int result = Run({
        Type(kIdOffsetX, "100"),
        [&](HWND d) {
            big = TextOf(d, kIdOffsetX);
            // EM_GETSEL returns the start of the selection in the low word and its end in the high
            // word, so 0 and 2 mean that both characters of "64" are selected.
            selection = DWORD(SendDlgItemMessageA(d, kIdOffsetX, EM_GETSEL, 0, 0));
        },
        Type(kIdOffsetY, "-"),
        [&](HWND d) { minus = TextOf(d, kIdOffsetY); },
        // The number goes on after the minus sign.
        [](HWND) {
            // Typed without Type, which would select the minus sign and replace it. The text grows
            // through "-1" and "-10", both within the limit, until "-100" is cut to "-64".
            for (char c : {'1', '0', '0'})
                headless::typeChar(static_cast<unsigned char>(c));
        },
        [&](HWND d) { negative = TextOf(d, kIdOffsetY); },
        Press(IDOK),
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(big, "64");
    EXPECT_EQ(LOWORD(selection), 0) << "the rewritten text is selected";
    EXPECT_EQ(HIWORD(selection), 2);
    EXPECT_EQ(minus, "-");
    EXPECT_EQ(negative, "-64");
    EXPECT_EQ(model_->PositionOffset().x, 64);
    EXPECT_EQ(model_->PositionOffset().y, -64);
}

TEST_F(PositionDialog, TheArrowsStepWithinTheLimitsInPixels) {
    // Two below the limit of 600 pixels: the clicks give 599 and 600, and the third has no room
    // left.
    model_->SetPositionOffset(598, 0, 1);
    std::string afterThree;
    int result = Run({
        ClickUp(kIdSpinX),
        ClickUp(kIdSpinX),
        ClickUp(kIdSpinX),
        [&](HWND d) { afterThree = TextOf(d, kIdOffsetX); },
        Press(IDOK),
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(afterThree, "600") << "stops at the resolution";
    EXPECT_EQ(model_->PositionOffset().x, 600);
    EXPECT_EQ(model_->OffsetInPixels(), 1);
}

TEST_F(PositionDialog, CancelStoresNothing) {
    // The two coordinates differ and the unit is pixels, so the checks after Cancel would show a
    // changed unit, a changed X or the two values swapped.
    model_->SetPositionOffset(5, 6, 1);
    int result = Run({
        Press(kIdUnitSixtyFourths),
        Type(kIdOffsetX, "40"),
        Press(IDCANCEL),
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(model_->OffsetInPixels(), 1);
    EXPECT_EQ(model_->PositionOffset().x, 5);
    EXPECT_EQ(model_->PositionOffset().y, 6);
}

}  // namespace
}  // namespace print
