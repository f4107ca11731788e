// The photo book's event table against its skin: the rows in their places,
// and every row of a screen the skin has naming one of that screen's controls.
#include "FolivraHost.h"
#include "FolivraSkinTables.h"

#include "support/AppShell.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace folivra_test {

TEST(FolivraEvents, TwoHundredRowsWithTheSetUpRowsLastAndSevenZeroRows) {
    const TrlEventRow* rows = folivra::FolivraEventRows();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(sizeof(TrlEventRow), 2 * kTrlNameSize + sizeof(UINT) + 4 + sizeof(TrlNotifyHandler));
    for (int i = folivra::kUsedEventRows; i < folivra::kEventRows; ++i) {
        SCOPED_TRACE(i);
        const TrlEventRow zero{};
        EXPECT_EQ(std::memcmp(&rows[i], &zero, sizeof zero), 0);
    }
    struct Row {
        int index;
        const char* screen;
        const char* control;
        UINT code;
    };
    const Row expected[] = {
        {0, "folivra_progress", "", 3024},
        {2, "folivra_progress", "", 3025},
        {3, "folivra_progress", "Cancel", 273},
        {24, "folivra_popup_background", "ApplyToAll", 3104},
        {182, "folivra_text", "", 3224},
        {192, "folivra_progress", "", 3224},
    };
    for (const Row& r : expected) {
        SCOPED_TRACE(r.index);
        EXPECT_STREQ(rows[r.index].screen, r.screen);
        EXPECT_STREQ(rows[r.index].control, r.control);
        EXPECT_EQ(rows[r.index].code, r.code);
    }
    // Each screen's group opens with its created, destroyed and notice rows;
    // the two "Themes" rows of a screen differ in their codes.
    std::string last;
    int setUpRows = 0;
    for (int i = 0; i < folivra::kUsedEventRows; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(rows[i].screen[0], '\0');
        // The workspace's page buttons, the tool bar's command buttons and
        // the film strip's buttons have handlers of their own; every other
        // row the default one.
        static constexpr std::pair<const char*, const char*> kHandled[] = {
            {"folivra_screenproject", "NextPage"}, {"folivra_screenproject", "PrevPage"},
            {"folivra_toolbar", "New"},            {"folivra_toolbar", "Open"},
            {"folivra_toolbar", "Undo"},           {"folivra_toolbar", "Redo"},
            {"folivra_toolbar", "Order"},          {"folivra_toolbar", "SaveAs"},
            {"folivra_toolbar", "Remove"},         {"folivra_filmstrip", "NewPage"},
            {"folivra_filmstrip", "Previous"},     {"folivra_filmstrip", "Next"},
            {"folivra_filmstrip", "Remove"},       {"folivra_progress", "Cancel"},
            {"folivra_progress", "Close"},
        };
        bool pageButton = false;
        for (const auto& [screen, control] : kHandled)
            pageButton = pageButton || (rows[i].code == 273 && std::strcmp(rows[i].screen, screen) == 0 &&
                                        std::strcmp(rows[i].control, control) == 0);
        // The wizard's screens have theirs, but for the notices, the radios and
        // the created rows of the frame and of page A.
        const std::string screen = rows[i].screen;
        const bool wizard = screen.rfind("folivra_wizard", 0) == 0 && rows[i].code != 3025 &&
                            rows[i].code != 3125 && rows[i].code != 3114 &&
                            !(rows[i].code == 3024 && (screen == "folivra_wizarddlg" || screen == "folivra_wizarda"));
        // The text panel's rows and the tool bar's "Text" are bound too, but
        // for the notice rows and the combos' and bars' default codes.
        const bool textRow = (std::strncmp(rows[i].screen, "folivra_text", 12) == 0 &&
                              rows[i].code != 3025 && rows[i].code != 3125 &&
                              !(rows[i].code == 3074 && std::strcmp(rows[i].control, "ScrollText") != 0) &&
                              !(std::strcmp(rows[i].screen, "folivra_text") != 0 && (rows[i].code == 3024 ||
                                                                                      rows[i].code == 3026))) ||
                             (std::strcmp(rows[i].screen, "folivra_toolbar") == 0 &&
                              std::strcmp(rows[i].control, "Text") == 0);
        // The template, theme and clip-art dialogs: all but the notices, the
        // combo's default code and the template dialog's created row.
        const bool dialogRow = (screen == "folivra_selecttemplate" || screen == "folivra_selectthemes" ||
                                screen == "folivra_selectclipart") &&
                               rows[i].code != 3025 && rows[i].code != 3125 &&
                               !(rows[i].code == 3024 && screen == "folivra_selecttemplate");
        // The option panels' and pop-ups' rows are bound, but for the notices,
        // the combos' list rows, the panels' destroyed rows and the pop-ups'
        // created rows.
        const bool popup = screen.rfind("folivra_popup_", 0) == 0;
        const bool optionRow = (popup || screen == "folivra_themeoption" || screen == "folivra_custoption" ||
                                screen == "folivra_options") &&
                               rows[i].code != 3025 && rows[i].code != 3125 && !(rows[i].code == 3026 && !popup) &&
                               !(rows[i].code == 3024 && popup);
        // The full view's buttons, its created row and its bar's moved row,
        // and the tool bar's "Preview" that opens it.
        const bool fullViewRow = (screen == "folivra_fullview" &&
                                  (rows[i].code == 273 || rows[i].code == 3024 || rows[i].code == 3075)) ||
                                 (screen == "folivra_toolbar" && std::strcmp(rows[i].control, "Preview") == 0);
        if (pageButton || wizard || textRow || dialogRow || optionRow || fullViewRow)
            EXPECT_NE(rows[i].handler, &EventRowDefault);
        else
            EXPECT_EQ(rows[i].handler, &EventRowDefault);
        EXPECT_NE(rows[i].handler, nullptr);
        if (rows[i].code == 3224) {
            ++setUpRows;
            continue;
        }
        EXPECT_EQ(setUpRows, 0) << "set-up rows come last";
        if (last != rows[i].screen) {
            last = rows[i].screen;
            ASSERT_LE(i + 2, folivra::kUsedEventRows);
            EXPECT_EQ(rows[i].code, 3024u);
            EXPECT_EQ(rows[i + 1].code, 3026u);
            EXPECT_EQ(rows[i + 2].code, 3025u);
        }
    }
    EXPECT_EQ(setUpRows, 11);
}

TEST_F(FolivraHost, EveryRowOfAScreenTheSkinHasNamesOneOfItsControls) {
    Attach();
    folivra::SelectModuleSkin();
    ASSERT_EQ(TrlLoadSkin(folivra::FolivraEventRows(), folivra::kEventRows, folivra::LayoutPath(),
                          folivra::ImagePath(), ""),
              1);
    const TrlEventRow* rows = folivra::FolivraEventRows();
    std::map<std::string, HWND> screens;
    for (int i = 0; i < folivra::kUsedEventRows; ++i) {
        std::string name = rows[i].screen;
        if (!screens.count(name))
            screens[name] = TrlCreateScreen(folivra::LayoutPath(), main_, WS_CHILD, name.c_str(), 0, 0, 0);
        HWND screen = screens[name];
        if (!screen || !rows[i].control[0])
            continue;
        EXPECT_NE(TrlFindControl(screen, rows[i].control), nullptr) << name << " " << rows[i].control;
    }
    // The workspace family is in the skin, the custom panel with the check box
    // named by string 1549.
    for (const char* name : {"folivra_screenproject", "folivra_toolbar", "folivra_filmstrip", "folivra_themeoption",
                             "folivra_custoption", "folivra_progress"})
        EXPECT_NE(screens[name], nullptr) << name;
    char blank[MAX_PATH];
    ResLibrary::LoadString(folivra::kStrBlankBackground, blank, MAX_PATH);
    EXPECT_NE(TrlFindControl(screens["folivra_custoption"], blank), nullptr);
    RECT rc;
    GetClientRect(screens["folivra_screenproject"], &rc);
    EXPECT_EQ(rc.right, 680);
    EXPECT_EQ(rc.bottom, 495);
    for (const char* control : {"ToolbarWnd", "View", "FilmStripWnd", "ScrollShowmode", "Pages"})
        EXPECT_NE(TrlFindControl(screens["folivra_screenproject"], control), nullptr) << control;
    for (auto& [name, screen] : screens)
        if (screen)
            DestroyWindow(screen);
}

TEST_F(FolivraHost, TheSkinArchiveHoldsEveryPictureOfTheSkinTables) {
    Attach();
    Module()->ShowWorkspace();
    const SkinModuleTables& tables = folivra::FolivraSkinTables();
    ASSERT_EQ(GetSkinModuleTables(), &tables);
    for (int id = 0; id < tables.imageCount; ++id)
        for (int s = 0; s < tables.images[id].stateCount && s < SkinImageTable::kMaxStates; ++s)
            EXPECT_NE(TheSkinImageTable().Find(id, s), nullptr) << tables.images[id].name << " state " << s;
    for (int e = 0; e < tables.stateCount; ++e)
        EXPECT_NE(TheSkinStateTable().Find(e, 0), nullptr) << tables.states[e].name;
}

}  // namespace folivra_test
