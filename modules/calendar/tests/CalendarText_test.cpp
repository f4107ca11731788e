// The calendar's text panel on a page's text layer, without its screens:
// its own message when a text cannot be drawn, a grown layer left in place
// and a loaded text's character set kept.
#include "CalendarText.h"

#include "PageFixture.h"
#include "ProjectFixture.h"
#include "TextLayerFixture.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/TextLayer.h"
#include "project_engine/TextPanel.h"
#include "project_engine/TextShadowPreview.h"
#include "support/ModuleShell.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace hl = lh::win32::headless;
using page_fixture::Locked;

// Drives ApplyTextPanelToLayer and LoadPanelFromText on text layers of an in-memory page. The
// fixture installs the calendar's panel settings and then swaps their window lookup for one that
// returns g_view; that lookup captures nothing, so the view has to be reachable through a global.
// The panel's font sits in the TextFontState singleton, which SetUp resets before each test.
// Message boxes are answered by a hook and read back through promptCalls.
ProjectEditWnd* g_view = nullptr;

struct CalendarTextPanel : ::testing::Test {
    ProjectEditWnd view;
    HGLOBAL page = nullptr;

    void SetUp() override {
        ProjectModuleNames names;
        names.setFile = "Calendar.set";
        names.resLibrary = "CalendarRes.dll";
        names.workFolder = "Calendar";
        SetProjectModuleNames(names);
        const fs::path library = fs::path(LH_DIST_DIR) / "Project" / "Calendar" / "CalendarRes.dll";
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_EQ(ResLibrary::Load(project_fixture::winPath(library).c_str(), ResLibrary::Binding::Calendar), 1);
        hl::setAnswerHook([](const hl::PromptCall&) { return IDOK; });
        hl::clearPromptCalls();
        TextShadowWnd::Instance().ResetStyle();
        TextFontState& state = TextFontState::Instance();
        // The singleton outlives a test, so it is replaced as a whole; a size of 30000 or a
        // changed character set would otherwise carry over.
        state = TextFontState{};
        std::strcpy(state.font.lfFaceName, "Arial");
        state.font.lfWeight = FW_NORMAL;
        state.SetPointSize(24, 1.0);
        page = page_fixture::makePage(1000, 800);
        page_fixture::addLayer(page, "background", 1000, 800);
        view.SetPage(page, nullptr);
        // The calendar's settings, on this test's page view.
        calendar::InstallCalendarTextPanel();
        g_view = &view;
        // Read, change one member, write back: the other calendar settings stay. This has to
        // follow the install call, which would otherwise replace the lookup again.
        TextPanelNames panel = GetTextPanelNames();
        panel.editWindow = [] { return g_view; };
        SetTextPanelNames(panel);
        SetTextDisplayDelay(0);
    }
    void TearDown() override {
        // The lookup that reads g_view is removed before the pointer is cleared.
        SetTextPanelNames(TextPanelNames{});
        g_view = nullptr;
        hl::setAnswerHook({});
        TextShadowWnd::Instance().ResetStyle();
        ResLibrary::Unload();
    }
    // A text layer "name" on top, current.
    tagLAYER& addText(const char* name, const char* string) { return text_fixture::addTextLayer(view, name, string); }
    tagLAYER& layer(int i) { return Locked(page)->layers[i]; }
    std::string textOf(int i) {
        char s[2601] = {};
        OrloTextGetString(OrloHandleFromField(layer(i).text), s, sizeof s);
        return s;
    }
    // Measured on the layer's picture itself, so it shows what was really rendered.
    int widthOf(int i) { return int(page_fixture::dibSizeOf(layer(i).image).cx); }
};

TEST_F(CalendarTextPanel, AFailedRenderingShowsTheCalendarsMessageAndKeepsTheText) {
    addText("Text", "fits");
    TextFontState::Instance().SetPointSize(30000, 1.0);
    EXPECT_EQ(ApplyTextPanelToLayer("an enormous line of text that cannot be drawn"), 0);
    EXPECT_EQ(textOf(0), "fits");
    // The expected wording comes from the resource library, so a reworded string there does not
    // break the test.
    char expected[256] = {};
    ASSERT_GT(ResLibrary::LoadString(calendar::kStrTextTooLarge, expected, sizeof expected), 0);
    const auto calls = hl::promptCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, expected);
    // The mask drops the button bits and leaves the icon to compare.
    EXPECT_EQ(calls[0].flags & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
}

TEST_F(CalendarTextPanel, AGrownTextLayerIsNotMoved) {
    // Even under a caption's name, which the photo book re-centres.
    for (const char* name : {"Text", "Caption-1"}) {
        SCOPED_TRACE(name);
        addText(name, "ab");
        // Taken before the apply. The new layer goes on top, so index 0 is the right one in the
        // second round as well.
        const int x = layer(0).x, y = layer(0).y, w = widthOf(0);
        ASSERT_EQ(ApplyTextPanelToLayer("a much longer line of text"), 1);
        // Without real growth the position checks below would prove nothing.
        ASSERT_GT(widthOf(0), w);
        EXPECT_EQ(layer(0).x, x);
        EXPECT_EQ(layer(0).y, y);
    }
}

TEST_F(CalendarTextPanel, LoadingATextKeepsItsCharacterSet) {
    for (BYTE charset : {BYTE(0), BYTE(1), BYTE(204)}) {
        SCOPED_TRACE(int(charset));
        addText("Text", "Winter");
        HGLOBAL text = OrloHandleFromField(layer(0).text);
        // The font is read first and written back with one field changed, so face and size stay as
        // they were.
        LOGFONTA font{};
        OrloTextGetFont(text, &font);
        font.lfCharSet = charset;
        OrloTextSetFont(text, &font);
        LoadPanelFromText(text);
        EXPECT_EQ(TextFontState::Instance().font.lfCharSet, charset);
        // and the applied text keeps it too
        ASSERT_EQ(ApplyTextPanelToLayer("Winter"), 1);
        // Read through the handle taken before the apply, so this also relies on the layer keeping
        // its text object.
        OrloTextGetFont(text, &font);
        EXPECT_EQ(font.lfCharSet, charset);
    }
}

}  // namespace
