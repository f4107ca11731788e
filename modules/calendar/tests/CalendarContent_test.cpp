// The calendar's content: the names its grids and preview load, clip-art
// albums built from folders (and built again), "cliparts.ini", and the
// names under the twelve-month designs.
#include "CalendarContent.h"

#include "ContentAlbum.h"
#include "ProjectFixture.h"
#include "calendar/CalendarDates.h"
#include "orlo/OrloDLL.h"
#include "../../../tools/decorgen/MetafileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace calendar;
using project_fixture::freshFolder;
using project_fixture::winPath;
using project_fixture::writeBytes;

// Writes a 40 by 30 metafile holding one filled rectangle, and creates the folders above it when
// needed.
void writeClipArt(const fs::path& p, uint32_t colour) {
    fs::create_directories(p.parent_path());
    mfwrite::EmfWriter emf(40, 30);
    emf.Select(emf.Brush(BS_SOLID, colour));
    emf.Rectangle(0, 0, 40, 30);
    writeBytes(p, emf.Finish());
}

// Keeps the album's own order, so the comparisons below check the order of the items as well as
// their names.
std::vector<std::string> albumPaths(const fs::path& album) {
    folivra::ContentAlbum a;
    a.Open(winPath(album).c_str());
    std::vector<std::string> out;
    for (int i = 0; i < a.Count(); ++i) {
        char path[MAX_PATH];
        a.GetItemPath(i, path);
        out.emplace_back(path);
    }
    return out;
}

TEST(CalendarContentNames, GridAndPreviewNames) {
    struct Case {
        int choice, orientation;
        const char* album;
        const char* content;
    };
    // Orientation 0 is landscape and 1 portrait. The twelve-month choice has no album of its own
    // here and shares the monthly one.
    for (const Case& c : {Case{kChoiceMonthly, 0, "Monthly_Land.fls", "Monthly\\Land"},
                          Case{kChoiceMonthly, 1, "Monthly_Port.fls", "Monthly\\Port"},
                          Case{kChoiceYearly, 1, "Yearly_Port.fls", "Yearly\\Port"},
                          Case{kChoiceTwelveMonth, 0, "Monthly_Land.fls", "Monthly\\Land"}}) {
        EXPECT_EQ(DesignAlbumName(c.choice, c.orientation), c.album);
        EXPECT_EQ(DesignContentName(c.choice, c.orientation), c.content);
    }
    EXPECT_EQ(BackgroundAlbumName(1200, 900), "1200-900-bk.fls");
    EXPECT_EQ(BackgroundContentName(1200, 900), "background\\1200-900");
    EXPECT_EQ(TwelveMonthContentName(), "12Month\\Thumb");

    // With 0 first, the second argument picks the design folder and the size is ignored. With 1
    // first, the size picks the background folder.
    EXPECT_EQ(PreviewContentName(0, 0, 0, 0), "Monthly");
    EXPECT_EQ(PreviewContentName(0, 1, 0, 0), "Yearly");
    EXPECT_EQ(PreviewContentName(0, 2, 0, 0), "12Month");
    EXPECT_EQ(PreviewContentName(0, 3, 800, 600), "") << "an unknown choice names no content";
    EXPECT_EQ(PreviewContentName(1, 0, 1200, 900), "background\\1200-900");
    EXPECT_EQ(PreviewContentName(1, 0, 0, 0), "") << "no page, no backgrounds";
}

// An empty folder between two collections, a second run, a file that is
// not clip art and a name too long for a record.
TEST(CalendarClipArtAlbums, EveryCollectionOnceAndSkipsWhatCannotBeStored) {
    const fs::path root = freshFolder("calendar_cliparts");
    writeClipArt(root / "Animals" / "Cat.emf", 0x0000FF);
    writeClipArt(root / "Animals" / "Dog.emf", 0x00FF00);
    fs::create_directories(root / "Empty");
    std::ofstream(root / "Empty" / "readme.txt") << "no clip art here";
    writeClipArt(root / "Signs" / "Stop.emf", 0xFF0000);
    // The name alone is 244 characters, before the collection's path is put in front of it.
    writeClipArt(root / "Signs" / (std::string(240, 'x') + ".emf"), 0xFF0000);
    std::ofstream(root / "Signs" / "Broken.emf") << "not a metafile";

    // The result counts stored items, not albums: Cat, Dog and Stop. The broken and the overlong
    // file do not count.
    EXPECT_EQ(BuildClipArtAlbums(winPath(root).c_str()), 3);
    // Stored paths begin at "ClipArts", not at the folder the test built from, so they do not
    // depend on where the albums were made.
    EXPECT_EQ(albumPaths(root / "Animals.fls"),
              (std::vector<std::string>{"ClipArts\\Animals\\Cat.emf", "ClipArts\\Animals\\Dog.emf"}));
    EXPECT_FALSE(fs::exists(root / "Empty.fls")) << "a folder without clip art gets no album";
    EXPECT_EQ(albumPaths(root / "Signs.fls"), std::vector<std::string>{"ClipArts\\Signs\\Stop.emf"})
        << "the album after the empty folder is built; unreadable and overlong files are left out";

    {
        folivra::ContentAlbum a;
        a.Open(winPath(root / "Animals.fls").c_str());
        // An assertion that stops the test, because the thumbnail of item 0 is asked for next.
        ASSERT_EQ(a.Count(), 2);
        HGLOBAL thumb = a.GetThumbnail(0);
        ASSERT_NE(thumb, nullptr);
        int w = 0, h = 0;
        OrloDibGetSize(thumb, &w, &h);
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0);
        // The thumbnail handle belongs to the caller.
        GlobalFree(thumb);
    }

    // Run again with one file more: only that one is added.
    writeClipArt(root / "Animals" / "Owl.emf", 0x808080);
    // Only Owl is counted. The size checks below show that Animals grew from two to three and
    // Signs did not get Stop twice.
    EXPECT_EQ(BuildClipArtAlbums(winPath(root).c_str()), 1);
    EXPECT_EQ(albumPaths(root / "Animals.fls").size(), 3u);
    EXPECT_EQ(albumPaths(root / "Signs.fls").size(), 1u);
    // With nothing new the result is 0, which callers can tell from the -1 for a missing folder.
    EXPECT_EQ(BuildClipArtAlbums(winPath(root).c_str()), 0);

    EXPECT_EQ(BuildClipArtAlbums(winPath(root / "missing").c_str()), -1);
}

TEST(CalendarClipArtAlbums, ClipArtsIni) {
    // Reads the file from the source folder itself, so switching the build on there makes this
    // test fail.
    const ClipArtBuild shipped = ReadClipArtBuild(winPath(fs::path(CALENDAR_SOURCE_DIR) / "cliparts.ini").c_str());
    EXPECT_EQ(shipped.make, 0) << "the shipped file builds nothing";
    EXPECT_STREQ(shipped.path, "");

    const fs::path dir = freshFolder("calendar_cliparts_ini");
    std::ofstream(dir / "cliparts.ini") << "[CLIPARTS]\nbMake=1\nPath=Z:\\somewhere\\ClipArts\n";
    // The folder named in Path need not exist; only the reading of the two values is tested.
    const ClipArtBuild asked = ReadClipArtBuild(winPath(dir / "cliparts.ini").c_str());
    EXPECT_EQ(asked.make, 1);
    EXPECT_STREQ(asked.path, "Z:\\somewhere\\ClipArts");
    // A missing file reads like one that asks for no build.
    const ClipArtBuild none = ReadClipArtBuild(winPath(dir / "missing.ini").c_str());
    EXPECT_EQ(none.make, 0);
}

TEST(CalendarTwelveMonthLabels, CatalogNameOrFileName) {
    const fs::path content = freshFolder("calendar_labels");
    fs::create_directories(content / "12Month");
    std::ofstream(content / "12Month" / "Theme.xml")
        << "<?xml version=\"1.0\"?>\n<Themes>\n"
           "  <Theme><Path>Terracotta</Path><Name>Terracotta Seasons</Name></Theme>\n"
           "  <Theme><Name>Harbour Lights</Name><Path>harbour</Path></Theme>\n"
           "</Themes>\n";
    // The folder is passed with its trailing backslash.
    SetCalendarContentFolder((winPath(content) + "\\").c_str());
    char label[MAX_PATH];
    // The picture's folder does not exist; the catalogue entry is found by the file name without
    // its extension.
    TwelveMonthLabelText("Z:\\x\\12Month\\Thumb\\Terracotta.jpg", label);
    EXPECT_STREQ(label, "Terracotta Seasons");
    TwelveMonthLabelText("Z:\\x\\12Month\\Thumb\\Harbour.jpg", label);
    EXPECT_STREQ(label, "Harbour Lights") << "paths compare without case, Name before Path";
    TwelveMonthLabelText("Z:\\x\\12Month\\Thumb\\Meadow_Long.jpg", label);
    EXPECT_STREQ(label, "Meadow_Long") << "no entry: the file name";
    // The folder is a setting that outlasts the test, so it is cleared for the tests that follow.
    SetCalendarContentFolder(nullptr);
}

// Measures the cut text with the same font: for a cell 40 wide the limit is 80 pixels.
TEST(CalendarTwelveMonthLabels, CutToTwiceTheWidthAndDrawnOnTheLabelColour) {
    LOGFONTA font{};
    font.lfHeight = -12;
    lstrcpynA(font.lfFaceName, "Arial", sizeof font.lfFaceName);
    char text[MAX_PATH] = "A very long design name that cannot fit under one small cell";
    const int n = CutLabelText(text, font, 40);
    EXPECT_GT(n, 0);
    // The whole text has 60 characters, so this only bounds the count; the widths measured below
    // prove the cut.
    EXPECT_LT(n, 61);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = CreateFontIndirectA(&font);
    HGDIOBJ old = SelectObject(dc, f);
    SIZE cut{}, more{};
    GetTextExtentPoint32A(dc, text, n, &cut);
    // A fresh copy of the text, because CutLabelText may have changed its buffer and the character
    // after the cut is needed.
    const char* whole = "A very long design name that cannot fit under one small cell";
    GetTextExtentPoint32A(dc, whole, n + 1, &more);
    // The font has to be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
    // The kept n characters stay under 80 pixels and one more reaches it, so the cut is neither
    // too late nor too early.
    EXPECT_LT(cut.cx, 80);
    EXPECT_GE(more.cx, 80) << "the longest beginning that fits";

    char shortText[MAX_PATH] = "Sun";
    // Text that already fits keeps its full length of three characters.
    EXPECT_EQ(CutLabelText(shortText, font, 40), 3);

    HGLOBAL picture = MakeLabelPicture("Terracotta Seasons", 90, 12, font);
    ASSERT_NE(picture, nullptr);
    int w = 0, h = 0;
    OrloDibGetSize(picture, &w, &h);
    EXPECT_EQ(w, 90);
    EXPECT_EQ(h, 12);
    {
        // The left edge stays the label colour (blue, green, red in the bytes).
        const auto* bits = static_cast<const uint8_t*>(GlobalLock(picture)) + sizeof(BITMAPINFOHEADER);
        // The pixels follow the header directly, so these three bytes are the first pixel of the
        // first stored row.
        EXPECT_EQ(bits[0], 0xF2);
        EXPECT_EQ(bits[1], 0xF1);
        EXPECT_EQ(bits[2], 0xF0);
        GlobalUnlock(picture);
    }
    GlobalFree(picture);
    // A picture without width cannot be made, and the caller gets null.
    EXPECT_EQ(MakeLabelPicture("x", 0, 12, font), nullptr);
}

}  // namespace
