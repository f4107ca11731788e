// "PrintRes.dll" holds every resource the print module asks it for.
#include "ResourceCheck.h"

#include "win32.h"

#include <cstring>

namespace shell_test {
namespace {

class PrintResources : public testing::Test {
protected:
    void SetUp() override {
        library_ = LoadBeside("PrintRes.dll");
        ASSERT_NE(library_, nullptr);
    }
    void TearDown() override { FreeLibrary(library_); }
    HINSTANCE library_ = nullptr;
};

TEST_F(PrintResources, EveryStringThePrintPartsUseIsThere) {
    // Ids 294 and 297 lie beside the two runs added below but are not asked for, which is why 295
    // and 296 are listed singly.
    std::vector<int> ids = {51, 54, 71, 75, 80, 85, 98, 101, 102, 107, 111, 112, 114, 117, 204, 251, 295, 296, 387};
    for (int id = 255; id <= 293; ++id)
        ids.push_back(id);
    for (int id = 298; id <= 322; ++id)
        ids.push_back(id);
    for (int id : ids)
        EXPECT_FALSE(StringOf(library_, id).empty()) << id;
    EXPECT_EQ(StringOf(library_, 285), "&Edit");
    EXPECT_EQ(StringOf(library_, 305), "&View");
    // The formats take their arguments.
    char text[256];
    // wsprintfA has no floating-point formats, so string 314 has to take both lengths as
    // ready-made text, while 316 takes a number.
    wsprintfA(text, StringOf(library_, 314).c_str(), "10.16", "15.24");
    EXPECT_STREQ(text, "10.16 x 15.24 cm");
    wsprintfA(text, StringOf(library_, 316).c_str(), 3);
    EXPECT_STREQ(text, "3 photo(s)");
    wsprintfA(text, StringOf(library_, 312).c_str(), "a.ppd");
    EXPECT_STREQ(text, "The file a.ppd cannot be opened.");
}

TEST_F(PrintResources, ItsDialogMenuCursorsAndIconLoad) {
    for (int control : {1101, 1102, 1103, 1104})
        EXPECT_TRUE(DialogHasControl(library_, 1001, control)) << control;
    // The whole list is compared in order, so a moved or added entry fails just as a missing one
    // does.
    EXPECT_EQ(MenuEntries(library_, 5901),
              (std::vector<UINT>{40003, 40004, 40005, 0, 40007, 40008, 40009, 40010, 0, 40011, 40012, 40013}));
    for (int cursor : {2, 3, 4})
        EXPECT_NE(LoadCursorA(library_, MAKEINTRESOURCEA(cursor)), nullptr) << cursor;
    EXPECT_NE(LoadIconA(library_, MAKEINTRESOURCEA(1)), nullptr);
}

TEST_F(PrintResources, EightFontsOfWhichTheRulersAreSmall) {
    using LogFontFn = LOGFONTA* (*)(LOGFONTA*, int);
    // The function is found by its exported name and cast by hand, so the compiler can't tell when
    // the alias and the library's signature drift apart.
    auto logFont = reinterpret_cast<LogFontFn>(GetProcAddress(library_, "ResLogFont"));
    ASSERT_NE(logFont, nullptr);
    for (const char* entry : {"ResFontName", "ResFontSize", "ResFontOffsetV", "ResFontSet", "ResFontHeigh",
                              "ResGetConst"})
        EXPECT_NE(GetProcAddress(library_, entry), nullptr) << entry;
    LOGFONTA fonts[8];
    for (int i = 0; i < 8; ++i) {
        // The call has to return the very buffer it was given, filled in for index i.
        ASSERT_EQ(logFont(&fonts[i], i), &fonts[i]);
        EXPECT_STREQ(fonts[i].lfFaceName, "MS Sans Serif");
    }
    EXPECT_EQ(fonts[1].lfWeight, FW_BOLD);
    // A lower lfHeight means smaller letters only while the heights are positive; for negative
    // heights the same comparison would pass for larger letters.
    EXPECT_LT(fonts[6].lfHeight, fonts[0].lfHeight);
    EXPECT_LT(fonts[7].lfHeight, fonts[0].lfHeight);
    EXPECT_NE(std::memcmp(&fonts[5], &fonts[0], sizeof(LOGFONTA)), 0) << "fonts past 3 are our own, not font 0";
}

}  // namespace
}  // namespace shell_test
