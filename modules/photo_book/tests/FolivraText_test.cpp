// The photo book's text panel run as the module runs it, over the workspace's
// page: its shadow sub-screens and size, typing reaching the page, OK and
// Cancel, and a double click on a text layer opening the panel with it.
#include "FolivraHost.h"
#include "FolivraText.h"
#include "LayoutFixture.h"
#include "ProjectFixture.h"

#include "project_engine/PageModel.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectScreen.h"
#include "project_engine/TextLayer.h"
#include "project_engine/TextPanel.h"
#include "support/ScriptRun.h"
#include "trellui/Trellui.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace hl = lh::win32::headless;
using project_fixture::freshFolder;
using project_fixture::winPath;

// A zero field stands for no text object and gives an empty string without a lookup. The buffer
// starts zeroed and has room for 2600 characters and the terminator.
std::string textOf(uint32_t field) {
    char s[2601] = {};
    if (field)
        OrloTextGetString(OrloHandleFromField(field), s, sizeof s);
    return s;
}

// Clicks the middle of a skin control.
void clickControl(HWND screen, const char* name) {
    // The rectangle is in screen coordinates, which is what the click takes. A failed assertion
    // here leaves only this helper; the caller goes on with its next statement.
    HWND control = TrlFindControl(screen, name);
    ASSERT_NE(control, nullptr) << name;
    RECT r{};
    GetWindowRect(control, &r);
    hl::click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A client rectangle starts at 0, 0, so its right and bottom are already the width and height.
SIZE clientSize(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    return {r.right, r.bottom};
}

// Gives each test a new book in a fresh folder with page 1 on show. The panel runs its own loop
// inside the call that opens it, so a test's steps are callbacks queued through RunWhenReady:
// runPanel queues the first one, and then() queues a following one from inside it. Checks placed
// after runPanel see the page as the closed panel left it.
struct TextPanelScreens : folivra_test::FolivraHost {
    fs::path dir;
    ProjectScreen* book = nullptr;

    void SetUp() override {
        FolivraHost::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Attach();
        // Prompts are answered with OK at once, so none can hold up a test. The hook is set
        // globally, which is why TearDown puts an empty one back.
        hl::setAnswerHook([](const hl::PromptCall&) { return IDOK; });
        // The shadow style lives in a single shared instance and would carry over from one test to
        // the next. It is reset here and again in TearDown, so the shadow starts from its default
        // state.
        TextShadowWnd::Instance().ResetStyle();
        dir = freshFolder("text_panel");
        fs::create_directories(dir / "Theme" / "Cover");
        const layout_fixture::LayoutPage layoutPage = layout_fixture::TwoSlotLayout(400, 300);
        const std::string layout = winPath(dir / "Theme" / "Page.vlf");
        // The same two-slot layout is written for the inner pages and for the cover, in the
        // folders made above. Both files must exist before BuildNewBook, which is given only the
        // path of the inner one.
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(layout.c_str(), layoutPage));
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(winPath(dir / "Theme" / "Cover" / "Page.vlf").c_str(), layoutPage));
        folivra::SetWorkspaceMaker(nullptr);
        Module()->ShowWorkspace();
        book = folivra::BookScreen();
        ASSERT_NE(book, nullptr);
        book->SetMaxPages(200);
        // The order matters: the view lets go of its page before the pages are reset, the template
        // path is set before the book is built from it, and a page can be shown only once the book
        // has pages.
        book->View()->ClosePage(0);
        book->ResetPages();
        book->SetTemplatePath(layout.c_str());
        ASSERT_EQ(book->BuildNewBook(), 1);
        ASSERT_EQ(book->ShowPage(1), 1);
    }
    void TearDown() override {
        hl::setAnswerHook({});
        TextShadowWnd::Instance().ResetStyle();
        FolivraHost::TearDown();
    }
    ProjectEditWnd* view() { return book->View(); }
    LayeredImage* page() {
        auto* p = static_cast<LayeredImage*>(GlobalLock(view()->Page()));
        GlobalUnlock(view()->Page());
        return p;
    }
    // Runs the panel; `inside` runs once it shows. The dialog's result.
    int runPanel(int newText, std::function<void()> inside) {
        // The callback has to be queued before RunTextPanel, which returns only when the panel has
        // closed. If the panel never shows, the last callback records a failure and ends the
        // dialog, so the test does not hang.
        RunWhenReady(
            [] {
                HWND p = TrlFindScreen("folivra_text");
                return p && IsWindowVisible(p);
            },
            std::move(inside),
            [] {
                ADD_FAILURE() << "the panel never showed";
                TrlEndDialog("folivra_text");
            });
        return RunTextPanel(view()->GetHwnd(), newText);
    }
    // Waits inside the running panel, then acts; a wait that never holds ends it.
    static void then(std::function<bool()> ready, std::function<void()> act) {
        // Called from a callback that is about to return, so the lambdas passed in must not refer
        // to that callback's locals. The tests copy window handles and sizes into them, and use
        // references only for what lives in the test body or the fixture.
        RunWhenReady(std::move(ready), std::move(act), [] {
            ADD_FAILURE() << "the state never came";
            TrlEndDialog("folivra_text");
        });
    }
};

// Opens the panel for a new text, checks the sub-screen with the shadow on, then clears the check
// box and waits for the other sub-screen. The layer count taken first is the measure for both the
// added layer and its removal on Cancel.
TEST_F(TextPanelScreens, ShadowOnShowsItsSubScreenAndTurningItOffShrinksThePanel) {
    const int layers = page()->layerCount;
    runPanel(1, [&] {
        HWND panel = TrlFindScreen("folivra_text");
        HWND on = TrlFindScreen("folivra_textshadow");
        HWND off = TrlFindScreen("folivra_textshadowoff");
        ASSERT_TRUE(on && off);
        EXPECT_TRUE(IsWindowVisible(on));
        EXPECT_FALSE(IsWindowVisible(off));
        EXPECT_EQ(TrlGetCheck(panel, "Shadow"), 1);
        const SIZE full = clientSize(panel);
        EXPECT_EQ(full.cx, 420);
        EXPECT_EQ(full.cy, 330);
        EXPECT_EQ(page()->layerCount, layers + 1) << "a new text layer while the panel is open";
        int minimum = 0, maximum = 0, position = 0;
        ASSERT_TRUE(TrlGetScrollInfo(on, "Blur", &minimum, &maximum, &position));
        EXPECT_EQ(minimum, 1);
        EXPECT_EQ(maximum, 17);
        ASSERT_TRUE(TrlGetScrollInfo(on, "Intensity", &minimum, &maximum, &position));
        EXPECT_EQ(minimum, 1);
        EXPECT_EQ(maximum, 100);
        EXPECT_NE(TextShadowWnd::Instance().Window(), nullptr) << "the preview on the shadow sub-screen";

        clickControl(panel, "Shadow");
        // The click takes effect only once the panel's loop handles it, so the checks wait until
        // the first sub-screen is hidden.
        then([on] { return !IsWindowVisible(on); },
             [panel, off, full] {
                 EXPECT_TRUE(IsWindowVisible(off));
                 const SIZE small = clientSize(panel);
                 EXPECT_EQ(small.cx, full.cx);
                 // The sub-screens are 110 and 40 high, so the panel loses 70: from 330 it goes to
                 // 260, with its width unchanged.
                 EXPECT_EQ(small.cy, full.cy - (110 - 40)) << "less the difference of the sub-screens";
                 EXPECT_EQ(TextShadowWnd::Instance().GetShadow(nullptr), 0);
                 // Cancel is clicked on the sub-screen now showing, as each of the two has its own
                 // button.
                 clickControl(off, "Cancel");
             });
    });
    EXPECT_EQ(TrlFindScreen("folivra_text"), nullptr);
    EXPECT_EQ(page()->layerCount, layers) << "a cancelled new text leaves nothing";
}

// A new text goes in as layer 0, which is why the checks read that index both while the panel runs
// and after OK.
TEST_F(TextPanelScreens, TypedTextReachesThePageOnTheTickAndOkKeepsIt) {
    const int layers = page()->layerCount;
    runPanel(1, [&] {
        for (const char* c = "Summer 2024"; *c; ++c)
            hl::typeChar(static_cast<unsigned char>(*c));
        // Typing reaches the layer with a delay, so the step waits for the whole string to arrive.
        // Clicking Bold sooner could itself render the text and hide a tick that does not work.
        then([&] { return textOf(page()->layers[0].text) == "Summer 2024"; },
             [] {
                 // Bold re-renders the layer at once.
                 clickControl(TrlFindScreen("folivra_text"), "Style_Bold");
                 // OK waits until the bold weight is in the shared font state, so the closed panel
                 // is known to have had the style. The shadow is still on, hence the button on
                 // that sub-screen.
                 then([] { return TextFontState::Instance().font.lfWeight == FW_BOLD; },
                      [] { clickControl(TrlFindScreen("folivra_textshadow"), "OK"); });
             });
    });
    ASSERT_EQ(page()->layerCount, layers + 1);
    const tagLAYER& text = page()->layers[0];
    EXPECT_EQ(textOf(text.text), "Summer 2024");
    auto* o = static_cast<OrloTextObject*>(GlobalLock(OrloHandleFromField(text.text)));
    EXPECT_EQ(o->shadowOn, 1);
    EXPECT_EQ(o->font.lfWeight, FW_BOLD);
    GlobalUnlock(OrloHandleFromField(text.text));
    // Typing, the style change and the insertion together must undo in a single call, which brings
    // the layer count back to where it began.
    EXPECT_EQ(view()->Undo(), 1) << "the new text is one step";
    EXPECT_EQ(page()->layerCount, layers);
}

TEST_F(TextPanelScreens, TheTextScrollBarFollowsLongText) {
    struct Seen {
        // The scroll values start at -1, so a callback that never ran cannot pass for a real
        // reading of 0. The struct belongs to the test body and outlives the panel, so the
        // callbacks may fill it by reference.
        int lines = 0, minimum = -1, maximum = -1, position = -1, first = -1;
    } seen;
    runPanel(1, [&] {
        // Fourteen lines typed with Enter between them.
        for (int line = 0; line < 14; ++line) {
            // Enter goes before each line but the first: 13 presses make 14 lines, holding the
            // letters a to n.
            if (line)
                hl::keyPress(VK_RETURN);
            hl::typeChar(static_cast<unsigned char>('a' + line));
        }
        then([] { return TextEditor() && SendMessageA(TextEditor()->Edit(), EM_GETLINECOUNT, 0, 0) == 14; },
             [&] {
                 HWND panel = TrlFindScreen("folivra_text");
                 HWND edit = TextEditor()->Edit();
                 seen.lines = int(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
                 TrlGetScrollInfo(panel, "ScrollText", &seen.minimum, &seen.maximum, &seen.position);
                 seen.first = int(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
                 // Either sub-screen may be the visible one, depending on the shadow setting, and
                 // Cancel has to be clicked on the one that shows.
                 HWND shown = TrlFindScreen("folivra_textshadow");
                 if (!shown || !IsWindowVisible(shown))
                     shown = TrlFindScreen("folivra_textshadowoff");
                 clickControl(shown, "Cancel");
             });
    });
    EXPECT_EQ(seen.lines, 14);
    EXPECT_EQ(seen.minimum, 0);
    // The bar's range counts first visible lines, so it ends one editor page short of the text's
    // 14 lines.
    EXPECT_EQ(seen.maximum, 14 - kEditPageLines);
    // The caret on the last line keeps it in view: the bar shows the first
    // visible line, as far as its range goes.
    EXPECT_GT(seen.first, 0);
    EXPECT_EQ(seen.position, std::min(seen.first, seen.maximum));
}

TEST_F(TextPanelScreens, ADoubleClickEditsTheTextAndTheSizeFieldKeepsItsRange) {
    // A text layer without a shadow at 72 points, current.
    HGLOBAL object = NewTextObject();
    // The layer is put together by hand, without the panel, so that the double click meets a text
    // with known contents. It must be rendered before it is inserted and made current.
    OrloTextSetStringWithUndo(object, "Beach", 0);
    OrloTextSetPointSize(object, 72);
    OrloTextSetShadow(object, 0, 0, 0, 0, 0, 100, 0);
    tagLAYER l{};
    l.text = OrloFieldFromHandle(object);
    l.type = ORLO_LAYER_TEXT;
    l.visible = 1;
    l.opacity = 100;
    l.x = 20;
    l.y = 150;
    std::strcpy(l.name, "Text");
    ASSERT_EQ(RenderTextLayer(&l, 400), 1);
    ASSERT_EQ(view()->InsertLayer(l, 0, 0), 0);
    view()->SetCurrentLayer(0);
    RECT bounds{};
    ASSERT_TRUE(GetLayerBounds(view()->Page(), &bounds, 0));
    // The bounds are in page coordinates, while the double click needs the place where the view
    // draws them.
    const RECT shown = view()->PageToScreen(bounds);
    const int layers = page()->layerCount;

    // Queued before the double click is sent, because SendMessage does not return until the panel
    // it opens has been closed.
    RunWhenReady(
        [] {
            HWND p = TrlFindScreen("folivra_text");
            return p && IsWindowVisible(p);
        },
        [&] {
            HWND panel = TrlFindScreen("folivra_text");
            char typed[64] = {};
            ASSERT_NE(TextEditor(), nullptr);
            TextEditor()->GetText(typed, sizeof typed);
            EXPECT_STREQ(typed, "Beach");
            EXPECT_EQ(TrlGetCheck(panel, "Shadow"), 0);
            EXPECT_TRUE(IsWindowVisible(TrlFindScreen("folivra_textshadowoff")));
            EXPECT_EQ(TextFontState::Instance().pointSize, 72);

            // The size field's key filter.
            HWND field = TrlGetComboListWindow(panel, "FontSize");
            ASSERT_NE(field, nullptr);
            struct Case {
                const char* typed;
                const char* shown;
                int points;
                bool listed;
            } cases[] = {{"999", "300", 300, true}, {"0", "1", 1, false}, {"100", "100", 100, false},
                         {"48", "48", 48, true}};
            // Sizes are held between 1 and 300: 999 becomes 300 and 0 becomes 1, while 100 and 48
            // stay. A size missing from the list, such as 100, is still accepted but leaves the
            // combo with a negative selection index.
            for (const Case& c : cases) {
                SetWindowTextA(field, c.typed);
                // Setting the window text sends no key, so a key-up is sent by hand to make the
                // filter read the field.
                SendMessageA(field, WM_KEYUP, '0', 0);
                char now[8] = {};
                GetWindowTextA(field, now, sizeof now);
                EXPECT_STREQ(now, c.shown) << c.typed;
                EXPECT_EQ(TextFontState::Instance().pointSize, c.points) << c.typed;
                char selected[8] = {};
                const int index = TrlComboGetSelection(panel, "FontSize", selected, sizeof selected);
                EXPECT_EQ(index >= 0, c.listed) << c.typed;
            }
            clickControl(TrlFindScreen("folivra_textshadowoff"), "Cancel");
        },
        [] {
            ADD_FAILURE() << "the panel never showed";
            TrlEndDialog("folivra_text");
        });
    const int x = (shown.left + shown.right) / 2, y = (shown.top + shown.bottom) / 2;
    SendMessageA(view()->GetHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));

    EXPECT_EQ(page()->layerCount, layers);
    EXPECT_EQ(textOf(page()->layers[0].text), "Beach");
    auto* o = static_cast<OrloTextObject*>(GlobalLock(OrloHandleFromField(page()->layers[0].text)));
    // The last case left the panel at 48 points, so finding 72 here shows that Cancel restored the
    // object and not merely that nothing had changed.
    EXPECT_EQ(o->pointSize, 72) << "cancel gives the text its size back";
    GlobalUnlock(OrloHandleFromField(page()->layers[0].text));
}


TEST_F(TextPanelScreens, TheColourGridPicksACellIgnoresItsBorderAndClosesOutside) {
    // The starting colour differs from the cell picked later, so the test can tell a pick from no
    // change and can recognise the old value in previousColour.
    TextFontState::Instance().colour = RGB(0, 0, 254);
    runPanel(1, [&] {
        HWND panel = TrlFindScreen("folivra_text");
        HWND swatch = TrlFindControl(panel, "ColorWnd");
        if (!swatch && TextSwatch())
            swatch = TextSwatch()->Window();
        ASSERT_NE(swatch, nullptr);
        RECT s{};
        GetWindowRect(swatch, &s);
        hl::click((s.left + s.right) / 2, (s.top + s.bottom) / 2);
        then([] { return ColorGridPopup::Window() != nullptr; }, [this] {
            HWND grid = ColorGridPopup::Window();
            RECT g{};
            GetWindowRect(grid, &g);
            // The clicks below are measured from the popup's corner, with a 4-pixel border and
            // 12-pixel cells. Counting from zero, row 3 and column 10 have their middle at 4 + 120
            // + 6 = 130 across and 4 + 36 + 6 = 46 down.
            EXPECT_EQ(g.right - g.left, 201);
            EXPECT_EQ(g.bottom - g.top, 81);
            // The border: neither a pick nor a close.
            hl::click(g.left + 2, g.top + 40);
            // Row 3, column 10.
            hl::click(g.left + 4 + 12 * 10 + 6, g.top + 4 + 12 * 3 + 6);
            then([] { return ColorGridPopup::Window() == nullptr; }, [this] {
                // The expected value is in COLORREF order, blue first: red 0x01, green 0x53, blue
                // 0xA5. Had the border click closed the popup, the second click would have met no
                // grid and the colour would still be the starting one.
                EXPECT_EQ(TextFontState::Instance().colour, COLORREF(0xA55301));
                EXPECT_EQ(TextFontState::Instance().previousColour, RGB(0, 0, 254));
                EXPECT_EQ(TextSwatch()->Colour(), COLORREF(0xA55301));
                // Opened again, a click outside closes it without a change.
                RECT s2{};
                GetWindowRect(TextSwatch()->Window(), &s2);
                hl::click((s2.left + s2.right) / 2, (s2.top + s2.bottom) / 2);
                then([] { return ColorGridPopup::Window() != nullptr; }, [this] {
                    RECT g2{};
                    GetWindowRect(ColorGridPopup::Window(), &g2);
                    // The point lies 30 pixels left of the popup and 30 below it, clear of its
                    // border.
                    hl::click(g2.left - 30, g2.bottom + 30);
                    then([] { return ColorGridPopup::Window() == nullptr; }, [this] {
                        EXPECT_EQ(TextFontState::Instance().colour, COLORREF(0xA55301));
                        // The open text layer took the pick.
                        ASSERT_EQ(page()->layers[0].type, ORLO_LAYER_TEXT);
                        EXPECT_EQ(OrloTextGetColor(OrloHandleFromField(page()->layers[0].text)), COLORREF(0xA55301));
                        clickControl(TrlFindScreen("folivra_textshadow"), "Cancel");
                    });
                });
            });
        });
    });
    // The popup must not outlive the panel that opened it.
    EXPECT_EQ(ColorGridPopup::Window(), nullptr);
}

}  // namespace
