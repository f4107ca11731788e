// The calendar's skin tables and event table as data: where they differ
// from the other project module's, and the rows the skin library is handed.
#include "CalendarIds.h"
#include "CalendarModule.h"
#include "CalendarSkinTables.h"

#include "project_engine/ProjectSkinTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace calendar;

// Compares the calendar's static tables with written-out values and with the tables the project
// engine supplies. The first two tests fetch both table sets through their accessors and check
// names, part numbers, margins and counts, including rows next to the calendar's own ones. The
// third scans the event rows up to the first zero code and then looks up handlers within that
// range. The tests hold no state in common, so their order does not matter.
TEST(CalendarTables, ImagesAndCompositeButtons) {
    const SkinModuleTables& t = CalendarSkinTables();
    const SkinModuleTables& shared = ProjectModuleSkinTables();
    ASSERT_EQ(t.imageCount, 40);
    ASSERT_EQ(t.buttonCount, 2);
    EXPECT_EQ(t.imageCount + t.buttonCount, 42);
    EXPECT_STREQ(t.images[15].name, "PhoEdg_button-");
    EXPECT_EQ(t.images[15].stateCount, 4);
    EXPECT_STREQ(t.images[39].name, "calebutton9-");
    for (int i : {0, 14, 16, 38})
        EXPECT_STREQ(t.images[i].name, shared.images[i].name) << i;
    struct Composite {
        int parts[4];
        int caption;
    };
    // Four part entries, but three distinct parts per button: the last entry repeats the first, 24
    // for one button and 27 for the other.
    const Composite expected[2] = {{{24, 25, 26, 24}, 1550}, {{27, 28, 29, 27}, 1557}};
    for (int b = 0; b < 2; ++b) {
        const SkinCompositeRecord& r = t.buttons[b];
        EXPECT_EQ(std::memcmp(r.parts, expected[b].parts, sizeof r.parts), 0) << b;
        EXPECT_EQ(r.stringId, expected[b].caption);
        EXPECT_EQ(r.icon, -1);
        EXPECT_EQ(r.font, 0);
        EXPECT_EQ(r.format, 15);
        EXPECT_EQ(r.fixedWidth, 0);
        const COLORREF colours[4] = {0x6B615E, 0x993300, 0xAD3838, 0x99A8AC};
        for (int state = 0; state < 4; ++state)
            EXPECT_EQ(t.captionColours[r.colourRow][state], colours[state]) << state;
    }
}

TEST(CalendarTables, ButtonElementsAndDialogCaptions) {
    const SkinModuleTables& t = CalendarSkinTables();
    const SkinModuleTables& shared = ProjectModuleSkinTables();
    for (int i = 24; i <= 29; ++i) {
        const SkinPartRow& e = t.buttonParts[i];
        // The six rows are two runs of three, so the remainder gives 0, 1, 2 twice. Rows 26 and 29
        // are the pressed ones and take the other content margins.
        const bool pressed = (i - 24) % 3 == 2;
        EXPECT_EQ(e.image, i < 27 ? 15 : 16) << i;
        EXPECT_EQ(e.state, (i - 24) % 3) << i;
        const int stretch[4] = {23, 5, 5, 5};
        const int content[4] = {23, 3, 8, 1}, contentPressed[4] = {24, 5, 7, 0};
        EXPECT_EQ(std::memcmp(e.stretch, stretch, sizeof stretch), 0) << i;
        EXPECT_EQ(std::memcmp(e.content, pressed ? contentPressed : content, sizeof content), 0) << i;
    }
    // Rows 23 and 30 enclose the calendar's own six and must equal the shared ones byte for byte.
    EXPECT_EQ(std::memcmp(&t.buttonParts[23], &shared.buttonParts[23], sizeof(SkinPartRow)), 0);
    EXPECT_EQ(std::memcmp(&t.buttonParts[30], &shared.buttonParts[30], sizeof(SkinPartRow)), 0);
    ASSERT_EQ(t.stateItemCount, 5);
    // The failure label counts from 19, so a mismatch at i = 1 is reported as 20.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t.stateItems[i].stringId, i == 1 ? 1559 : 1558) << 19 + i;
    EXPECT_EQ(t.stateCount, shared.stateCount);
    EXPECT_EQ(t.regionPartCount, shared.regionPartCount);
}

TEST(CalendarTables, TheEventTableHoldsItsRowsAndEndsInZeros) {
    const TrlEventRow* rows = CalendarEventRows();
    int used = 0;
    // The bound is tested before the row is read, so a completely filled table does not run past
    // its end.
    while (used < kEventRows && rows[used].code)
        ++used;
    EXPECT_EQ(used, 151);
    // The scan above stops at the first zero code; a filled row behind it would not be counted or
    // found by the lookup below.
    for (int i = used; i < kEventRows; ++i)
        EXPECT_EQ(rows[i].code, 0u) << i;
    EXPECT_STREQ(rows[0].screen, "proj_selectdesign");
    EXPECT_EQ(rows[0].code, 3024u);
    // The tool bar's New and Open have handlers of their own, its Text the default one.
    auto find = [&](const char* screen, const char* control, UINT code) -> const TrlEventRow* {
        for (int i = 0; i < used; ++i)
            if (!std::strcmp(rows[i].screen, screen) && !std::strcmp(rows[i].control, control) && rows[i].code == code)
                return &rows[i];
        return nullptr;
    };
    const TrlEventRow* newRow = find("proj_toolbar", "New", 273);
    const TrlEventRow* text = find("proj_toolbar", "Text", 273);
    ASSERT_NE(newRow, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(newRow->handler, text->handler);
    EXPECT_NE(find("proj_combobox", "SelectPrj", 3125), nullptr);
    EXPECT_EQ(find("proj_filmstrip", "NewPage", 273), nullptr);
    int setups = 0;
    // The comparison adds 1 for a matching row and 0 otherwise.
    for (int i = 0; i < used; ++i)
        setups += rows[i].code == 3224;
    EXPECT_EQ(setups, 6);
}

}  // namespace
