// "BookRes.dll": its ten entries and the resources the photo book uses.
#include "ResourceCheck.h"

#include "project_engine/ColorGridTable.h"

#include <cstring>

namespace folivra_test {

using shell_test::LoadBeside;
using shell_test::StringOf;

// Each entry is looked up by name at run time and cast to its signature by hand, so a changed
// signature in the DLL has to be changed here too; the compiler cannot check it.
TEST(BookRes, FontAndConstantEntries) {
    HINSTANCE library = LoadBeside("BookRes.dll");
    ASSERT_NE(library, nullptr);
    // A missing entry becomes the text "<missing>" instead of a call through null, so it fails its
    // own check and the others still run.
    auto text = [&](const char* entry) {
        auto f = reinterpret_cast<const char* (*)()>(GetProcAddress(library, entry));
        return std::string(f ? f() : "<missing>");
    };
    // -1 marks a missing entry; none of the numbers expected below is -1, so an absent one cannot
    // pass.
    auto number = [&](const char* entry) {
        auto f = reinterpret_cast<int (*)()>(GetProcAddress(library, entry));
        return f ? f() : -1;
    };
    EXPECT_EQ(text("ResFontName"), "Arial");
    EXPECT_EQ(text("ResUIFontName"), "MS Sans Serif");
    EXPECT_EQ(number("ResFontSize"), 13);
    EXPECT_EQ(number("ResFontHeigh"), 14);
    EXPECT_EQ(number("ResNoFrameFontHeigh"), 14);
    EXPECT_EQ(number("ResFontOffsetV"), 0);
    EXPECT_EQ(number("ResFontSet"), 0);
    auto ratio = reinterpret_cast<float (*)()>(GetProcAddress(library, "ResDragPhotoFontRatio"));
    ASSERT_NE(ratio, nullptr);
    EXPECT_FLOAT_EQ(ratio(), 1.5f);
    auto constant = reinterpret_cast<int (*)(int)>(GetProcAddress(library, "ResGetConst"));
    ASSERT_NE(constant, nullptr);
    // Ids 1 and 7 give 13, the same number as ResFontSize; the others give 0, including -1 and 8.
    // For id 6 neither comparison holds, so 0 is expected.
    for (int id : {-1, 0, 1, 2, 6, 7, 8})
        EXPECT_EQ(constant(id), id == 1 || id == 7 ? 13 : 0) << id;

    auto logFont = reinterpret_cast<LOGFONTA* (*)(LOGFONTA*, int)>(GetProcAddress(library, "ResLogFont"));
    ASSERT_NE(logFont, nullptr);
    struct Font {
        int index;
        LONG height, weight;
    };
    // Index -1 is expected to give the same 8 and 400 as index 0, so a negative index still yields
    // a usable font.
    for (Font f : {Font{0, 8, 400}, Font{1, 8, 700}, Font{2, 18, 700}, Font{3, 6, 100}, Font{4, 6, 200},
                   Font{5, 6, 300}, Font{6, 8, 400}, Font{-1, 8, 400}}) {
        SCOPED_TRACE(f.index);
        LOGFONTA font;
        // The structure is filled with a non-zero pattern first: a field the entry leaves unset,
        // such as lfWidth, would read 0x5A5A5A5A and not the 0 checked below.
        std::memset(&font, 0x5A, sizeof font);
        ASSERT_EQ(logFont(&font, f.index), &font);
        EXPECT_EQ(font.lfHeight, f.height);
        EXPECT_EQ(font.lfWeight, f.weight);
        EXPECT_EQ(font.lfWidth, 0);
        EXPECT_EQ(font.lfItalic, 0);
        EXPECT_EQ(font.lfCharSet, 0);
        EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
    }
    FreeLibrary(library);
}

TEST(BookRes, StringsDialogsMenusAndCursors) {
    HINSTANCE library = LoadBeside("BookRes.dll");
    ASSERT_NE(library, nullptr);
    struct Text {
        int id;
        const char* text;
    };
    for (Text t : {Text{51, "Lumenharbor"}, Text{1523, "Folivra"}, Text{1509, "%s Mini Browser"},
                   Text{1549, "Blank background"}, Text{1542, " is newly created.  Save it?"},
                   Text{1580, "Drag your\nPhoto here"}, Text{1621, "Failed to save file."},
                   Text{1622, "The project file %s is damaged and cannot be opened."}})
        EXPECT_EQ(StringOf(library, t.id), t.text) << t.id;
    EXPECT_EQ(StringOf(library, 1554), "") << "an id the library does not have";

    // The vectors compare by position, so the order of the menu entries is checked along with
    // their ids.
    EXPECT_EQ(shell_test::MenuEntries(library, 5905), (std::vector<UINT>{40002, 40003, 40004, 40005}));
    EXPECT_EQ(shell_test::MenuEntries(library, 5910), (std::vector<UINT>{40006, 40007}));
    // The save dialog's row is a child template: made inside a window.
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 100, nullptr, nullptr, nullptr, nullptr);
    HWND row = CreateDialogParamA(library, MAKEINTRESOURCEA(5903), owner, &shell_test::QuietDialog, 0);
    ASSERT_NE(row, nullptr);
    for (int control : {6011, 6012, 6013})
        EXPECT_NE(GetDlgItem(row, control), nullptr) << control;
    // Destroying the owner destroys its child windows as well, so the row needs no call of its
    // own.
    DestroyWindow(owner);
    // LoadCursorA and LoadIconA hand out shared handles, which must not be destroyed; that is why
    // nothing is released here, unlike the bitmaps in the next test.
    for (int id : {1, 2, 3, 4, 5, 6, 7, 5902, 5906})
        EXPECT_NE(LoadCursorA(library, MAKEINTRESOURCEA(id)), nullptr) << id;
    EXPECT_NE(LoadIconA(library, MAKEINTRESOURCEA(50)), nullptr);
    FreeLibrary(library);
}

TEST(BookRes, TheColourGridBitmapShowsTheTableCellByCell) {
    HINSTANCE library = LoadBeside("BookRes.dll");
    ASSERT_NE(library, nullptr);
    HBITMAP grid = LoadBitmapA(library, MAKEINTRESOURCEA(5909));
    ASSERT_NE(grid, nullptr);
    BITMAP info = {};
    ASSERT_NE(GetObjectA(grid, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 201);
    EXPECT_EQ(info.bmHeight, 81);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, grid);
    // The middle of each cell, where the pop-up's frame around it leaves the swatch.
    for (int row = 0; row < kColorGridRows; ++row)
        for (int column = 0; column < kColorGridColumns; ++column) {
            // The table is read row by row: row 1, column 2 is entry kColorGridColumns + 2, and
            // its sample lies one pitch down and two pitches right of the first cell's, which is
            // at the origin plus 6.
            int x = kColorGridOrigin + kColorGridPitch * column + 6, y = kColorGridOrigin + kColorGridPitch * row + 6;
            EXPECT_EQ(GetPixel(dc, x, y), COLORREF(ColorGridTable[row * kColorGridColumns + column]))
                << column << ", " << row;
        }
    // The bitmap has to leave the device context before DeleteObject, which fails on a bitmap that
    // is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(grid);

    HBITMAP glyph = LoadBitmapA(library, MAKEINTRESOURCEA(5908));
    ASSERT_NE(glyph, nullptr);
    ASSERT_NE(GetObjectA(glyph, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 18);
    EXPECT_EQ(info.bmHeight, 18);
    DeleteObject(glyph);
    FreeLibrary(library);
}

}  // namespace folivra_test
