/*
 * Binds ResLibrary to small test libraries and checks what it hands out: entry points, strings,
 * fonts, menus, icons, message boxes and dialogs. The "Full" library satisfies the seven-entry
 * binding and the "Partial" one does not, which drives the failure path that asks the module
 * window to close. The bound library, the module window and the prompt hook are global, so the
 * fixture undoes all three after a test. A window procedure counts the close requests, and the
 * headless prompt hook answers message boxes without a user.
 */
#include "support/ModuleShell.h"

#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace headless = lh::win32::headless;

// The kind goes into the file name, so "Full" names FakeResFull.dll. The build's path has forward
// slashes, which are turned into backslashes to make a plain Windows path.
std::string libraryPath(const char* kind) {
    std::string path = std::string("Z:") + FAKE_RES_DIR + "/FakeRes" + kind + ".dll";
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Outlives a single test, so it is set to 0 before a load whose close requests are counted.
int g_closes = 0;
LRESULT CALLBACK countCloses(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        // Answering here instead of passing the message on keeps the window alive, since the
        // default handling of WM_CLOSE destroys it. The tests go on using the window and destroy
        // it themselves.
        ++g_closes;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND makeModuleWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &countCloses;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ResLibraryTestWindow";
    // The class stays registered for the life of the process, so from the second call on this
    // fails. The result can be ignored, because the window is then made from the class that is
    // already there.
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
}

struct ResLibraryBinding : ::testing::Test {
    // The answer hook may hold references to a finished test's locals, so it is emptied before
    // another test can raise a prompt.
    void TearDown() override {
        ResLibrary::Unload();
        ResLibrary::SetInstance(nullptr);
        SetModuleMainWindow(nullptr);
        headless::setAnswerHook({});
        headless::clearPromptCalls();
    }
};

TEST_F(ResLibraryBinding, LoadFindsTheSevenEntriesAndTheResources) {
    ASSERT_EQ(ResLibrary::Load(libraryPath("Full").c_str()), 1);
    ASSERT_NE(ResLibrary::Instance(), nullptr);
    for (int i = 0; i < ResLibrary::kEntryCount; ++i)
        EXPECT_NE(ResLibrary::Entry(i), nullptr) << ResLibrary::kEntryNames[i];
    // Valid entry numbers run from 0 to 6; one past the end and a negative one give null.
    EXPECT_EQ(ResLibrary::Entry(7), nullptr);
    EXPECT_EQ(ResLibrary::Entry(-1), nullptr);

    char text[64];
    EXPECT_GT(ResLibrary::LoadString(51, text, sizeof text), 0);
    EXPECT_STREQ(text, "Photo Browser");
    LOGFONTA font = {};
    EXPECT_EQ(ResLibrary::GetLogFont(&font, 2), 1);
    // A negative height asks for a character height, here 13 units, not a cell height.
    EXPECT_EQ(font.lfHeight, -13);

    HMENU menu = ResLibrary::LoadMenu(205);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), 6085u);
    // A loaded menu that isn't attached to a window belongs to the caller, who has to destroy it.
    DestroyMenu(menu);
    EXPECT_EQ(ResLibrary::LoadMenu(999), nullptr);
    EXPECT_NE(ResLibrary::LoadCursor(5), nullptr);
    EXPECT_EQ(ResLibrary::LoadCursor(6), nullptr);
    EXPECT_NE(ResLibrary::LoadIcon(50), nullptr);

    // Loading again frees the first library; unloading forgets everything.
    ASSERT_EQ(ResLibrary::Load(libraryPath("Full").c_str()), 1);
    ResLibrary::Unload();
    EXPECT_EQ(ResLibrary::Instance(), nullptr);
    EXPECT_EQ(ResLibrary::Entry(0), nullptr);
    // With no library bound, the loaders answer 0 or null and can still be called.
    EXPECT_EQ(ResLibrary::LoadString(51, text, sizeof text), 0);
    EXPECT_EQ(ResLibrary::LoadMenu(205), nullptr);
}

TEST_F(ResLibraryBinding, AMissingEntryClosesTheModuleWindow) {
    HWND window = makeModuleWindow();
    ASSERT_NE(window, nullptr);
    SetModuleMainWindow(window);
    g_closes = 0;
    EXPECT_EQ(ResLibrary::Load(libraryPath("Partial").c_str()), 0);
    EXPECT_EQ(g_closes, 1);
    // The library stays bound: its strings still serve the closing window.
    EXPECT_NE(ResLibrary::Instance(), nullptr);
    // Entry 5 is one that the Partial library lacks; its slot stays null although the library is
    // bound.
    EXPECT_EQ(ResLibrary::Entry(5), nullptr);

    // Without a module window nothing is sent.
    SetModuleMainWindow(nullptr);
    // Checks the same bound library once more. The result is still 0, but with no window set the
    // count stays at the 1 from the load.
    EXPECT_EQ(ResLibrary::VerifyExports(), 0);
    EXPECT_EQ(g_closes, 1);
    DestroyWindow(window);
}

TEST_F(ResLibraryBinding, ThePhotoBookBindingWantsItsThreeFurtherEntries) {
    HWND window = makeModuleWindow();
    ASSERT_NE(window, nullptr);
    SetModuleMainWindow(window);
    struct Case {
        const char* kind;
        ResLibrary::Binding binding;
        // The expected result of Load, which also settles the close count: 1 means no close
        // request, 0 means exactly one.
        int whole;
    };
    const Case cases[] = {
        {"Full", ResLibrary::Binding::Seven, 1},
        {"Full", ResLibrary::Binding::PhotoBook, 0},  // the seven, but not the photo book's own
        {"Partial", ResLibrary::Binding::PhotoBook, 0},
        {"Full", ResLibrary::Binding::Calendar, 0},  // no "ResUIFontName"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        g_closes = 0;
        EXPECT_EQ(ResLibrary::Load(libraryPath(c.kind).c_str(), c.binding), c.whole);
        EXPECT_EQ(g_closes, c.whole ? 0 : 1);
    }
    // A library without the entries: the defaults the photo book's callers take.
    EXPECT_EQ(ResLibrary::ExtraEntry(2), nullptr);
    // The last case left Full bound without the optional entries, so the ratio falls back to 1 and
    // the font name to an empty text, not to null.
    EXPECT_FLOAT_EQ(ResLibrary::DragPhotoFontRatio(), 1.0f);
    EXPECT_STREQ(ResLibrary::UIFontName(), "");
    SetModuleMainWindow(nullptr);
    DestroyWindow(window);
}

TEST_F(ResLibraryBinding, AMissingLibraryLeavesNoHandle) {
    EXPECT_EQ(ResLibrary::Load("Z:\\nowhere\\LhRes.dll"), 0);
    EXPECT_EQ(ResLibrary::Instance(), nullptr);
    EXPECT_EQ(ResLibrary::Load(nullptr), 0);
    EXPECT_EQ(ResLibrary::LoadIcon(50), nullptr);
    // -1 marks a dialog that could not be shown, as in the Windows call, so it stays apart from
    // the 0 a dialog may end with.
    EXPECT_EQ(ResLibrary::DialogBoxParam(1001, nullptr, nullptr, 0), -1);
}

TEST_F(ResLibraryBinding, MessageBoxesTakeTheirTextsAndDisableTheOwner) {
    ASSERT_EQ(ResLibrary::Load(libraryPath("Full").c_str()), 1);
    HWND owner = makeModuleWindow();
    // Starts as true, so the check below fails if the hook never runs.
    bool ownerEnabled = true;
    headless::clearPromptCalls();
    headless::setAnswerHook([&](const headless::PromptCall&) {
        // The hook runs while the box is up, the one moment at which the owner's disabled state
        // can be seen. After the call the owner has to be enabled again.
        ownerEnabled = IsWindowEnabled(owner) != 0;
        return IDOK;
    });
    EXPECT_EQ(ResLibrary::WarnBox(7012, owner), IDOK);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // This is a copy, so the list has to be fetched again after the second box.
    auto calls = headless::promptCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "The photo is already in the album.");
    EXPECT_EQ(calls[0].caption, "Photo Browser");
    EXPECT_EQ(calls[0].flags & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));

    // The first id is the text: 51 gives "Photo Browser", which served as the caption of the box
    // before. The button flags reach the prompt unchanged.
    EXPECT_EQ(ResLibrary::MessageBox(51, nullptr, 7012, MB_OKCANCEL), IDOK);
    calls = headless::promptCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].text, "Photo Browser");
    EXPECT_EQ(calls[1].flags & MB_TYPEMASK, UINT(MB_OKCANCEL));
    DestroyWindow(owner);
}

INT_PTR CALLBACK closeAtOnce(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Ends the dialog while it is still being set up, so it needs no input. Adding 1 shows
        // that the start value really arrived: 41 goes in and 42 comes out.
        EndDialog(dialog, lParam + 1);
        return TRUE;
    }
    return FALSE;
}

TEST_F(ResLibraryBinding, DialogsComeFromTheLibrary) {
    ASSERT_EQ(ResLibrary::Load(libraryPath("Full").c_str()), 1);
    EXPECT_EQ(ResLibrary::DialogBoxParam(1001, nullptr, &closeAtOnce, 41), 42);
    EXPECT_EQ(ResLibrary::DialogBoxParam(1002, nullptr, &closeAtOnce, 41), -1);  // no such template
}

}  // namespace
