// The clip-art and frames panels in the create module's test host: theme
// names from the theme list, the albums listed, several clip arts inserted
// as one undo step, and frames, shapes and borders tried and kept.
#include "ShellHost.h"

#include "CreateFrame.h"
#include "CreateValues.h"
#include "DecorPanels.h"
#include "TestDocument.h"
#include "editing/Decorations.h"
#include "editing/LayerOps.h"
#include "editing/UndoManager.h"
#include "folioset/Folioset.h"
#include "orlo/OrloDLL.h"
#include "support/Catalog.h"
#include "support/Paths.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace shell_test {

namespace {

namespace fs = std::filesystem;
using create::ClipArtPanel;
using create::FramesPanel;

// The stream is a temporary, so it is flushed and closed at the end of its line and the file is
// complete before its path is returned.
std::string writeText(const fs::path& host, const std::string& text) {
    std::ofstream(host) << text;
    return WindowsPath(host.string());
}

// FindCatalogName looks for the Theme whose Path is the album's title and copies that theme's
// Name. It returns 1 when there is one. Otherwise it returns 0 and, as the table shows, leaves an
// empty string.
TEST(ThemeNames, AThemeNamesItsAlbumByItsPath) {
    const fs::path dir = fs::path(testing::TempDir()) / "themes_xml";
    fs::create_directories(dir);
    // The themes differ in the order of their elements and in what they lack. "Named first" stands
    // before its Path, so a reader that tied a name to the Path seen last would give it to the
    // wrong album or to none.
    const std::string xml = writeText(dir / "ClipArts.xml", R"(<?xml version="1.0"?>
<ClipArts>
  <Theme><Name>Named first</Name><Path>Second</Path></Theme>
  <Theme><Path>animals</Path><Name>Animals and Pets</Name></Theme>
  <Theme><Path>Quiet</Path></Theme>
  <Theme><Name>No path at all</Name></Theme>
</ClipArts>)");
    struct Case {
        const char* title;
        int found;
        const char* name;
    } cases[] = {
        {"Animals", 1, "Animals and Pets"},  // letter case aside
        {"Second", 1, "Named first"},        // Name before Path
        {"Other", 0, ""},                    // a Theme with Name first names no other album
        {"Quiet", 0, ""},                    // no Name
    };
    for (const Case& c : cases) {
        // Starts as "x" so that an empty result shows the function cleared it and not that nothing
        // was ever there.
        char name[MAX_PATH] = "x";
        EXPECT_EQ(FindCatalogName(xml.c_str(), c.title, name), c.found) << c.title;
        EXPECT_STREQ(name, c.name) << c.title;
    }
    char name[MAX_PATH] = "x";
    EXPECT_EQ(FindCatalogName(WindowsPath((dir / "missing.xml").string()).c_str(), "Animals", name), 0);
    const std::string broken = writeText(dir / "broken.xml", "<ClipArts><Theme><Path>Animals</Path>");
    EXPECT_EQ(FindCatalogName(broken.c_str(), "Animals", name), 0);
    // A name longer than the buffer is cut to 259 characters, never past it.
    const std::string longXml = writeText(
        dir / "long.xml", "<a><Theme><Path>L</Path><Name>" + std::string(400, 'n') + "</Name></Theme></a>");
    ASSERT_EQ(FindCatalogName(longXml.c_str(), "L", name), 1);
    EXPECT_EQ(std::strlen(name), size_t(MAX_PATH - 1));
}

// The fuzz target's seed theme lists: each is read without harm, and a name
// found is a terminated string of the buffer.
TEST(ThemeNames, TheSeedCorpusReadsSafely) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(LH_THEME_CORPUS)) {
        char name[MAX_PATH];
        // Leaves no terminator anywhere in the buffer, so a length below MAX_PATH has to come from
        // one the function wrote, whether or not it found a name.
        std::memset(name, 'x', sizeof name);
        const int found = FindCatalogName(WindowsPath(entry.path().string()).c_str(), "Animals", name);
        EXPECT_LT(std::strlen(name), size_t(MAX_PATH)) << entry.path();
        // The one list with a fixed expected answer. For the others only the terminated buffer
        // matters.
        if (entry.path().filename() == "ordered.xml") {
            EXPECT_EQ(found, 1);
            EXPECT_STREQ(name, "Animals and Pets");
        }
        ++files;
    }
    // Keeps the test from passing on an empty or nearly empty folder; at least four files have to
    // be read.
    EXPECT_GT(files, 3);
}

// Six pictures are in view, so up to 6 nothing scrolls. Beyond that the last position is the
// number of rows less 3, with a half-filled row counted: 7 pictures make 4 rows and give 1, 11
// make 6 rows and give 3.
TEST(ThemeNames, ScrollRangeCoversThreeRowsOfTwo) {
    struct Case {
        int count, last;
    } cases[] = {{0, 0}, {4, 0}, {6, 0}, {7, 1}, {10, 2}, {11, 3}, {12, 3}};
    for (Case c : cases)
        EXPECT_EQ(create::AlbumScrollRange(c.count), c.last) << c.count;
}

// An album whose items have these texts.
void writeAlbumOf(const fs::path& host, const std::vector<std::string>& texts) {
    // The records are separate memory blocks that the album only refers to, so they are collected
    // here and have to stay allocated until the file is written.
    std::vector<HGLOBAL> records;
    for (size_t i = 0; i < texts.size(); ++i) {
        // As long as the part before the picture, so an item has its texts and no picture data.
        // Zeroed, so the fields not set below are 0.
        HGLOBAL r = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kAlbumItemPictureOffset);
        auto* p = static_cast<char*>(GlobalLock(r));
        std::snprintf(p + kAlbumItemTextOffset, kAlbumItemTextChars, "%s", texts[i].c_str());
        std::snprintf(p + kAlbumItemNameOffset, kAlbumItemTextChars, "item %zu", i);
        GlobalUnlock(r);
        records.push_back(r);
    }
    AlbumFileInfo info{};
    std::snprintf(info.title, sizeof info.title, "%s", host.stem().string().c_str());
    info.count = uint32_t(texts.size());
    // Room for one 4-byte reference per record and ten more, which stay zero: 3 items take 52
    // bytes. The extra entries also mean an empty album still gets a real block.
    info.records = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (records.size() + 10) * 4);
    auto* refs = static_cast<uint32_t*>(GlobalLock(info.records));
    for (size_t i = 0; i < records.size(); ++i)
        refs[i] = FoliosetRecordRef(records[i]);
    // The reference list stays locked during the write and is released after it, followed by the
    // records it refers to.
    EXPECT_NE(FoliosetWriteAlbum(0, WindowsPath(host.string()).c_str(), &info), 0);
    GlobalUnlock(info.records);
    GlobalFree(info.records);
    for (HGLOBAL r : records)
        GlobalFree(r);
}

// An album of `items` items whose texts are "<prefix><n>.emf".
void writeAlbum(const fs::path& host, int items, const std::string& prefix) {
    std::vector<std::string> texts;
    for (int i = 0; i < items; ++i)
        texts.push_back(prefix + std::to_string(i) + ".emf");
    writeAlbumOf(host, texts);
}

// Gives each test an active create module with a one-layer photo of 200 by 160 open on the canvas.
// Tests pick a panel with Select, act on its grid or send a notice, and read the outcome from the
// layer count, the layer kinds and the undo stack.
class DecorPanelHost : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        // The frame and the panels are installed before the host starts and activates the module,
        // because the main screen and its control panel are made from what is registered by then.
        create::InstallCreateFrame();
        create::InstallDecorPanels();
        StartHost(create::kValues);
        ASSERT_EQ(Activate(), 1);
        ModuleFrame::Open(Photo("decor_photo.vlf", 200, 160).c_str(), 1);
        Pump();
        ASSERT_NE(canvas(), nullptr);
        ASSERT_NE(canvas()->CurrentImage(), nullptr);
        // A value shared by the whole program, set back so that an earlier test's frame doesn't
        // count in this one.
        FrameFileApplied() = 0;
    }
    void TearDown() override {
        ShellHost::TearDown();
        // The registrations outlast the host, so they are taken back here, after the host and the
        // panels made from them are gone.
        create::RegisterOptionPanel("cr_clipart", nullptr);
        create::RegisterOptionPanel("cr_frame", nullptr);
    }
    // Null when slot 0 is empty or holds another kind of screen. canvas() passes that null on, so
    // SetUp can check it before a test relies on it.
    create::CreateScreen* Main() { return dynamic_cast<create::CreateScreen*>(ModuleFrame::Screen(0)); }
    PhotoEditWnd* canvas() { return Main() ? Main()->Canvas() : nullptr; }
    // Makes a document with a single bitmap layer, saves it in the temporary folder and frees it
    // again; the tests work on the copy opened from the file. This is why the layer count starts
    // at 1.
    std::string Photo(const char* name, int w, int h) {
        HGLOBAL doc = testdoc::NewDocument(w, h);
        testdoc::AddLayer(doc, w, h, 0, 0, "background", ORLO_LAYER_BITMAP, RGB(90, 140, 200));
        std::string windows = WindowsPath(testing::TempDir() + name);
        EXPECT_NE(OrloSaveFileAsImage(doc, windows.c_str(), 0, nullptr), 0) << windows;
        OrloImageDelete(doc);
        return windows;
    }
    // Returns null if the panel at that index is of another type, so a test checks the result
    // first. Index 1 is the frames panel and 3 the clip-art panel.
    template <typename Panel>
    Panel* Select(int index) {
        EXPECT_EQ(Main()->ControlPanel()->SelectPanel(index), 1);
        return dynamic_cast<Panel*>(Main()->ControlPanel()->CurrentPanel());
    }
    int Layers() {
        testdoc::Doc d(canvas()->CurrentImage());
        return d->layerCount;
    }
    // Added layers are found at the front: after three clip arts they are at 0 to 2 and the
    // background is at 3.
    int LayerKind(int index) { return GetLayerType(canvas()->CurrentImage(), index); }
    // Stands in for the skin's notice about a control, whose name travels as a pointer in wParam.
    // Selecting a combo entry from code is followed by this call with 3124, which is what makes
    // the panel load the album.
    void Notice(UINT code, const char* name, LPARAM l) {
        ModuleFrame::OnSkinNotify(ModuleWindow(), code, reinterpret_cast<WPARAM>(name), l);
        Pump();
    }
};

// Starts with the installed themes, then loads folders made for the test to try the limit of ten,
// the names from the theme list, the empty album and paths that are too long. Each LoadThemes
// replaces the list before it.
TEST_F(DecorPanelHost, TheClipArtThemesAreListedByTheirNames) {
    ClipArtPanel* panel = Select<ClipArtPanel>(3);
    ASSERT_NE(panel, nullptr);
    HWND screen = panel->GetHwnd();
    ASSERT_EQ(panel->Parts().count, 3);
    char text[MAX_PATH] = "";
    TrlComboGetItemText(screen, "cmb_fls", 0, text, sizeof text);
    EXPECT_STREQ(text, "Nature and Garden");
    EXPECT_EQ(panel->Parts().current, 0);
    EXPECT_EQ(panel->Grid()->GetCount(), panel->Parts().albums[0].Count());
    char app[MAX_PATH] = "";
    GetAppFolder(app);
    // An item's text is a path below the Common contents folder, so the full path is the
    // application folder, that folder and the text.
    EXPECT_EQ(panel->ItemPath(0), std::string(app) + "\\Contents\\Common\\ClipArts\\Nature\\Sun.emf");
    EXPECT_STREQ(panel->Parts().title.Text().c_str(), "Clip Art");

    // Eleven albums with items, one empty one, and a theme list: ten are listed.
    const fs::path dir = fs::path(testing::TempDir()) / "decor_themes";
    // Albums left from an earlier run would be listed too and change the counts.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (int i = 0; i < 11; ++i)
        writeAlbum(dir / ("T" + std::to_string(10 + i) + ".fls"), 2 + i, "ClipArts\\T\\");
    writeAlbum(dir / "A_empty.fls", 0, "");
    writeText(dir / "ClipArts.xml", "<x><Theme><Path>t10</Path><Name>Ten</Name></Theme></x>");
    panel->LoadThemes(WindowsPath(dir.string()) + "\\");
    // The albums T10 to T20 hold 2 to 12 items. The empty one would come first by name but takes
    // up no place, so the ten listed are T10 to T19 and T20 is left over.
    EXPECT_EQ(panel->Parts().count, 10);
    EXPECT_EQ(TrlComboGetCount(screen, "cmb_fls"), 10);
    TrlComboGetItemText(screen, "cmb_fls", 0, text, sizeof text);
    // The theme list says t10 and the album is T10, so the match ignores letter case. T19 has no
    // theme and shows its own title.
    EXPECT_STREQ(text, "Ten");
    TrlComboGetItemText(screen, "cmb_fls", 9, text, sizeof text);
    EXPECT_STREQ(text, "T19");
    EXPECT_EQ(panel->Grid()->GetCount(), 2);

    // An album whose path would not fit MAX_PATH is left out, not cut.
    fs::path deep = fs::path(testing::TempDir()) / "decor_deep";
    fs::remove_all(deep);
    // Adds folders of up to 40 letters until the path is 248 or 249 characters long. With its
    // separator, S.fls brings that to 255 at most and fits with a terminator into 260;
    // LongerTitle.fls needs at least 264 and doesn't.
    while (WindowsPath(deep.string()).size() < MAX_PATH - 12)
        deep /= std::string(std::min<size_t>(40, MAX_PATH - 12 - WindowsPath(deep.string()).size()), 'd');
    fs::create_directories(deep);
    for (const char* name : {"S.fls", "LongerTitle.fls"}) {
        // Written where the album library can, then moved in.
        writeAlbum(dir / name, 1, "x");
        fs::rename(dir / name, deep / name);
    }
    panel->LoadThemes(WindowsPath(deep.string()) + "\\");
    ASSERT_EQ(panel->Parts().count, 1);
    TrlComboGetItemText(screen, "cmb_fls", 0, text, sizeof text);
    EXPECT_STREQ(text, "S");
    // Brings back the ten albums, since the next step chooses one by its place in that list.
    panel->LoadThemes(WindowsPath(dir.string()) + "\\");

    // Choosing another album in the combo fills the grid with it.
    TrlComboSetItemSelected(screen, "cmb_fls", 8, 1);
    Notice(3124, "cmb_fls", 0);
    EXPECT_EQ(panel->Parts().current, 8);
    // Entry 8 is T18, which was written with 2 + 8 items.
    EXPECT_EQ(panel->Grid()->GetCount(), 10);
}

// Three marked clip arts join the background, which makes 4 layers, but they leave a single entry
// on the undo stack. Command 302 undoes it and takes all three away. The marks are cleared by
// Apply, so a second Apply has nothing to insert.
TEST_F(DecorPanelHost, MarkedClipArtsAreInsertedTogetherAndUndoneAsOne) {
    ClipArtPanel* panel = Select<ClipArtPanel>(3);
    ASSERT_NE(panel, nullptr);
    ThumbGridWnd* grid = panel->Grid();
    ASSERT_GE(grid->GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        grid->SetItemSelected(i, 0);
    // Apply from the control panel (command 200).
    panel->Apply();
    Pump();
    ASSERT_EQ(Layers(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(LayerKind(i), ORLO_LAYER_CLIPART) << i;
    EXPECT_EQ(grid->CountSelected(), 0);
    UndoManager* undo = canvas()->Undo();
    ASSERT_EQ(undo->UndoStack().size(), 1u);
    // The step is complete and not on trial, unlike a frame that has only been clicked.
    EXPECT_EQ(undo->IsPending(), 0);
    canvas()->OnCommand(302);
    Pump();
    EXPECT_EQ(Layers(), 1);
    // Nothing marked: Apply does nothing.
    panel->Apply();
    EXPECT_EQ(Layers(), 1);
}

// Marked clip arts of which one cannot be inserted: the ones inserted still
// undo as one step, and the step before them is kept.
TEST_F(DecorPanelHost, AClipArtThatFailsLeavesTheOthersOneStep) {
    ClipArtPanel* panel = Select<ClipArtPanel>(3);
    ASSERT_NE(panel, nullptr);
    const std::string sun = "ClipArts\\Nature\\Sun.emf";
    const fs::path dir = fs::path(testing::TempDir()) / "decor_failing";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The missing picture stands in the middle, so one insertion succeeds before the failure and
    // one after it. Both have to end up in the same undo step.
    writeAlbumOf(dir / "Mixed.fls", {sun, "ClipArts\\Nature\\NoSuchPicture.emf", sun});
    panel->LoadThemes(WindowsPath(dir.string()) + "\\");
    ThumbGridWnd* grid = panel->Grid();
    ASSERT_EQ(grid->GetCount(), 3);
    UndoManager* undo = canvas()->Undo();

    // One clip art kept first: a step of its own.
    grid->SetItemSelected(0, 0);
    panel->Apply();
    Pump();
    ASSERT_EQ(Layers(), 2);
    ASSERT_EQ(undo->UndoStack().size(), 1u);

    // All three are marked, including the one that fails. Two layers are added to the two already
    // there, and the stack grows from 1 to 2.
    for (int i = 0; i < 3; ++i)
        grid->SetItemSelected(i, 0);
    panel->Apply();
    Pump();
    ASSERT_EQ(Layers(), 4) << "the missing picture adds no layer";
    EXPECT_EQ(undo->UndoStack().size(), 2u);
    canvas()->OnCommand(302);
    Pump();
    EXPECT_EQ(Layers(), 2) << "one Undo takes both new clip arts";
    // The second undo reaches the clip art kept at the start, which shows that the failed
    // insertion didn't take that earlier step away with it.
    canvas()->OnCommand(302);
    Pump();
    EXPECT_EQ(Layers(), 1);
}

// A click puts the frame on the photo as a pending step, another click swaps it, and Apply keeps
// it. The same grid then shows shapes and borders, so the test goes through the three albums in
// turn and follows the layers and the undo stack.
TEST_F(DecorPanelHost, AFrameIsTriedOnAClickAndKeptByApply) {
    FramesPanel* panel = Select<FramesPanel>(1);
    ASSERT_NE(panel, nullptr);
    HWND screen = panel->GetHwnd();
    ASSERT_EQ(panel->Parts().count, 3);
    char text[MAX_PATH] = "";
    TrlComboGetItemText(screen, "cmb_fls", 2, text, sizeof text);
    EXPECT_STREQ(text, "Borders");
    char app[MAX_PATH] = "";
    GetAppFolder(app);
    EXPECT_EQ(panel->ItemPath(0), std::string(app) + "\\Contents\\Create\\Frames\\Wood.vlf");

    ThumbGridWnd* grid = panel->Grid();
    // The grid has cells just for the items in view, so the index is made relative to the first
    // visible one. The message names the cell by its window. A failed check here leaves the lambda
    // and not the test.
    auto click = [&](int index) {
        ThumbCell* cell = grid->GetCells()->GetAt(index - grid->GetFirstVisible());
        ASSERT_NE(cell, nullptr);
        SendMessageA(grid->GetHwnd(), kMsgCellClick, 0, reinterpret_cast<LPARAM>(cell->GetHwnd()));
        Pump();
    };
    click(0);
    ASSERT_EQ(Layers(), 2);
    EXPECT_EQ(LayerKind(0), ORLO_LAYER_FRAME);
    // The frame being tried is already a layer and already on the undo stack; pending only means
    // that it can still be replaced.
    EXPECT_EQ(canvas()->Undo()->IsPending(), 1);
    // Another frame replaces the one being tried.
    click(1);
    // The count stays at 2 layers and 1 step because the first trial is taken back before the
    // second frame goes on.
    EXPECT_EQ(Layers(), 2);
    EXPECT_EQ(canvas()->Undo()->UndoStack().size(), 1u);
    panel->Apply();
    EXPECT_EQ(canvas()->Undo()->IsPending(), 0);
    // No item is current after Apply, so the kept frame is no longer tied to the grid.
    EXPECT_EQ(grid->GetCurrent(), -1);

    // The shapes album: a shape cuts the framed photo down to it.
    TrlComboSetItemSelected(screen, "cmb_fls", 1, 1);
    Notice(3124, "cmb_fls", 0);
    ASSERT_EQ(panel->KindOf(panel->Parts().current), 1);
    click(0);
    // Photo and frame become one cut layer. The kept frame's step stays below it on the stack,
    // which now has 2 entries.
    EXPECT_EQ(Layers(), 1);
    EXPECT_EQ(canvas()->Undo()->UndoStack().size(), 2u);
    // Kept, then undone: the framed photo comes back and the grid is
    // deselected (2130 through the frame).
    canvas()->CommitPendingEdit();
    // Keeping the edit through the canvas leaves the item current in the grid, in contrast to the
    // panel's Apply. The undo that follows is therefore what deselects it.
    ASSERT_GE(grid->GetCurrent(), 0);
    canvas()->OnCommand(302);
    Pump();
    EXPECT_EQ(Layers(), 2);
    EXPECT_EQ(grid->GetCurrent(), -1);

    // A border on top of the kept frame.
    TrlComboSetItemSelected(screen, "cmb_fls", 2, 1);
    Notice(3124, "cmb_fls", 0);
    click(0);
    // The border is the frontmost layer and has a kind of its own, so it can be told from the
    // frame below it.
    EXPECT_EQ(LayerKind(0), ORLO_LAYER_FRAME_JPEG);
}

}  // namespace

}  // namespace shell_test
