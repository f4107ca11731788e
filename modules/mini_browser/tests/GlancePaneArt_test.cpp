// The panes drawn over the main window's background, and the pane messages
// that hand folders and selections between the panel, the object and the
// current module.
#include "GlanceFixture.h"

#include "GlanceIds.h"
#include "GlancePaneArt.h"
#include "GlancePanel.h"
#include "support/Dib.h"
#include "support/DibUtils.h"
#include "trellui/Trellui.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace glance_test {

namespace {

using namespace glance;
namespace fs = std::filesystem;

constexpr COLORREF kBackdrop = RGB(10, 120, 200);

COLORREF pixelAt(HGLOBAL dib, int x, int y) {
    DibView view(dib);
    if (!view || view.bitCount != 24 || x < 0 || y < 0 || x >= view.width || y >= view.height)
        return CLR_INVALID;
    const BYTE* p = view.rowFromTop(y) + x * 3;
    return RGB(p[2], p[1], p[0]);
}

SIZE sizeOf(HGLOBAL dib) {
    DibView view(dib);
    return view ? SIZE{view.width, view.height} : SIZE{0, 0};
}

RECT controlRect(HWND pane, const char* name) {
    RECT rect = {};
    GetWindowRect(TrlFindControl(pane, name), &rect);
    MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Whether some pixel of a 24-bit DIB lies within `slack` of the colour on every channel.
bool hasColour(HGLOBAL dib, COLORREF colour, int slack) {
    DibView view(dib);
    if (!view || view.bitCount != 24)
        return false;
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x) {
            const BYTE* p = view.rowFromTop(y) + x * 3;
            if (std::abs(p[2] - GetRValue(colour)) <= slack && std::abs(p[1] - GetGValue(colour)) <= slack &&
                std::abs(p[0] - GetBValue(colour)) <= slack)
                return true;
        }
    return false;
}

std::string winPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

class PaneArtTest : public GlanceFixture {
protected:
    void SetUp() override {
        GlanceFixture::SetUp();
        host_.skin->SetBackground(CreateFilledDib(1000, 700, kBackdrop, 0));
        Activate(module_);
        AttachAt({100, 50, 300, 544});
        Send(kShow);
        Pump();
    }
};

}  // namespace

TEST_F(PaneArtTest, PanesAndTheirControlsAreDrawnOverTheMainWindowsBackground) {
    HWND pane = PaneWindow(0);
    ASSERT_NE(pane, nullptr);
    HGLOBAL background = PaneBackground(0);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(sizeOf(background).cx, 200);
    EXPECT_EQ(sizeOf(background).cy, 494);
    EXPECT_EQ(pixelAt(background, 0, 0), kBackdrop);

    // The thumbnail area gets its own cut of that background.
    RECT area = controlRect(pane, "albumthumb1");
    HGLOBAL areaBackground = PaneAreaBackground(0);
    ASSERT_NE(areaBackground, nullptr);
    EXPECT_EQ(sizeOf(areaBackground).cx, area.right - area.left);
    EXPECT_EQ(sizeOf(areaBackground).cy, area.bottom - area.top);

    // Three images set as the skin's states 0, 4 and 1; the close button's
    // second image stands for both checked states.
    for (int state : {0, 1, 4})
        EXPECT_NE(TrlGetButtonImage(pane, "rb_miniablum", state), nullptr) << state;
    HGLOBAL checked = TrlGetButtonImage(pane, "albumclose", 4);
    HGLOBAL checkedOver = TrlGetButtonImage(pane, "albumclose", 5);
    ASSERT_NE(checked, nullptr);
    ASSERT_NE(checkedOver, nullptr);
    ASSERT_EQ(GlobalSize(checked), GlobalSize(checkedOver));
    {
        DibView a(checked), b(checkedOver);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(std::memcmp(a.bits, b.bits, static_cast<size_t>(a.rowBytes) * a.height), 0);
    }

    // The auto-hide box is as wide as its caption and a margin, and its
    // images carry the caption in its colour.
    RECT box = controlRect(pane, "autohide");
    ASSERT_GT(StringWidth(kStrAutoHide), 0);
    EXPECT_EQ(box.right - box.left, StringWidth(kStrAutoHide) + 20);
    EXPECT_TRUE(hasColour(TrlGetButtonImage(pane, "autohide", 0), kAutoHideTextColour, 24));
    EXPECT_FALSE(hasColour(TrlGetButtonImage(pane, "rb_miniablum", 0), kAutoHideTextColour, 0));
}

TEST_F(PaneArtTest, AFolderWithPicturesChosenInTheTreeSwitchesToTheAlbum) {
    fs::path root = fs::path(std::getenv("LH_SANDBOX")) / "GlanceFolders";
    fs::create_directories(root / "Empty");
    fs::create_directories(root / "Notes");
    std::ofstream(root / "Notes" / "notes.txt") << "not a picture";
    fs::create_directories(root / "Photos");
    fs::path ppm = root / "p.ppm";
    std::ofstream(ppm, std::ios::binary) << "P6\n8 6\n255\n" << std::string(8 * 6 * 3, '\x7f');
    ASSERT_EQ(std::system(("cjpeg -outfile '" + (root / "Photos" / "a.jpg").string() + "' '" + ppm.string() + "'").c_str()), 0);

    struct Case {
        std::string folder;
        int pane;
    } cases[] = {{winPath(root / "Empty"), 1},
                 {winPath(root / "Notes"), 1},
                 {winPath(root / "Missing"), 1},
                 {winPath(root / "Photos"), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        SendMessageA(PanelWindow(), kMsgSelectPane, 1, 0);
        ASSERT_EQ(CurrentPane(), 1);
        SendMessageA(PanelWindow(), kMsgOpenFolder, 0, reinterpret_cast<LPARAM>(c.folder.c_str()));
        EXPECT_STREQ(Object()->Folder(), c.folder.c_str());
        EXPECT_EQ(CurrentPane(), c.pane);
    }

    // In the album pane the folder goes to the album, not to the object.
    Send(kSetFolder, 0, static_cast<long>(reinterpret_cast<intptr_t>("C:\\Kept")));
    SendMessageA(PanelWindow(), kMsgOpenFolder, 0, reinterpret_cast<LPARAM>("C:\\Other"));
    EXPECT_STREQ(AlbumFolder(), "C:\\Other");
    EXPECT_STREQ(Object()->Folder(), "C:\\Kept");
}

TEST_F(PaneArtTest, TheAlbumTakesTheModulesSelectionAndHandsPhotosBack) {
    // Opening the folder keeps the selected files that exist.
    fs::path trip = fs::path(std::getenv("LH_SANDBOX")) / "Trip";
    fs::create_directories(trip);
    for (const char* name : {"a.jpg", "b.jpg"})
        std::ofstream(trip / name) << "x";
    const std::string folder = winPath(trip);
    selected_->entries = {folder + "\\a.jpg", folder + "\\b.jpg"};
    SendMessageA(PanelWindow(), kMsgTakeSelection, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    EXPECT_EQ(SelectionList(), selected_->entries);
    EXPECT_STREQ(AlbumFolder(), folder.c_str());

    module_->calls.clear();
    fileList_->entries = {"C:\\Trip\\a.jpg"};
    SendMessageA(PanelWindow(), kMsgDragBegun, 0, 0);
    SendMessageA(PanelWindow(), kMsgUseSelection, 1, 0);
    ASSERT_EQ(module_->calls.size(), 2u);
    EXPECT_EQ(module_->calls[0].message, kModuleNotice);
    EXPECT_EQ(module_->calls[0].subCode, kNoticeDragBegun);
    EXPECT_EQ(module_->calls[1].subCode, kNoticeTakeSelection);
    EXPECT_EQ(module_->calls[1].w, 1);
    EXPECT_TRUE(fileList_->entries.empty());

    // The tree pane has no album: a folder chosen there waits for the album
    // pane, which opens it when it is shown; nothing else happens meanwhile.
    SendMessageA(PanelWindow(), kMsgSelectPane, 1, 0);
    module_->calls.clear();
    const fs::path other = fs::path(std::getenv("LH_SANDBOX")) / "Other";
    fs::create_directories(other);
    const std::string otherFolder = winPath(other);
    const std::vector<std::string> before = SelectionList();
    selected_->entries = {"C:\\x.jpg"};
    SendMessageA(PanelWindow(), kMsgTakeSelection, 0, reinterpret_cast<LPARAM>(otherFolder.c_str()));
    SendMessageA(PanelWindow(), kMsgUseSelection, 0, 0);
    EXPECT_EQ(SelectionList(), before);
    EXPECT_TRUE(module_->calls.empty());
    SendMessageA(PanelWindow(), kMsgSelectPane, 0, 0);
    EXPECT_STREQ(AlbumFolder(), otherFolder.c_str());
}

}  // namespace glance_test
