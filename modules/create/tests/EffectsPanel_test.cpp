// The effects album, the effects panel and the two effect dialogs in the
// create module's test host: album records read within their blocks, the
// panel's picks and level changes as 2128 messages, the level dialog's bands
// and the progress dialog driving a worker to its end.
#include "ShellHost.h"

#include "AlbumFile.h"
#include "CreateDialogs.h"
#include "CreateEffects.h"
#include "CreateFrame.h"
#include "CreateValues.h"
#include "EffectRunner.h"
#include "EffectsPanel.h"
#include "folioset/Folioset.h"
#include "support/Paths.h"
#include "support/SkinTables.h"
#include "win32/headless.h"
#include "win32/headless_input.h"
#include "TestDocument.h"
#include "editing/UndoManager.h"
#include "orlo/OrloDLL.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>

namespace shell_test {

namespace {

using create::EffectsPanel;

// ---- album records ----

HGLOBAL blockOf(const std::vector<uint8_t>& bytes) {
    // A moveable block is a handle, not an address, so the bytes go in between GlobalLock and
    // GlobalUnlock. The caller owns the block and frees it.
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(b), bytes.data(), bytes.size());
    GlobalUnlock(b);
    return b;
}

// Lays out one raw record: a zeroed head up to the picture offset, then the picture bytes. The
// strings are copied without their terminators, so the zero fill ends them, except where a string
// takes up its whole field.
std::vector<uint8_t> record(const char* text, const char* name, int32_t flag, std::vector<uint8_t> picture) {
    std::vector<uint8_t> r(kAlbumItemPictureOffset, 0);
    std::memcpy(r.data() + kAlbumItemTextOffset, text, std::strlen(text));
    std::memcpy(r.data() + kAlbumItemNameOffset, name, std::strlen(name));
    std::memcpy(r.data() + kAlbumItemFlagOffset, &flag, 4);
    r.insert(r.end(), picture.begin(), picture.end());
    return r;
}

// Writes an album through the folioset library and returns its Windows path. The record blocks and
// their table are freed again here, so the tests read everything back from the file.
std::string writeAlbum(const char* file, const std::vector<std::vector<uint8_t>>& records) {
    const std::string path = WindowsPath((std::filesystem::temp_directory_path() / file).string());
    AlbumFileInfo info{};
    std::snprintf(info.title, sizeof info.title, "Test album");
    info.count = static_cast<uint32_t>(records.size());
    // The table holds ten more zeroed four-byte entries than there are records; three records give
    // (3 + 10) * 4 = 52 bytes.
    info.records = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (records.size() + 10) * 4);
    auto* refs = static_cast<uint32_t*>(GlobalLock(info.records));
    for (size_t i = 0; i < records.size(); ++i)
        refs[i] = FoliosetRecordRef(blockOf(records[i]));
    EXPECT_NE(FoliosetWriteAlbum(0, path.c_str(), &info), 0);
    // The table is now the one place that still knows the record blocks, so they are freed through
    // it before it is unlocked and freed itself.
    for (size_t i = 0; i < records.size(); ++i)
        GlobalFree(FoliosetRecordHandle(refs[i]));
    GlobalUnlock(info.records);
    GlobalFree(info.records);
    return path;
}

// Copies a block's contents for comparison and leaves the block to its owner. The length comes
// from GlobalSize, so comparing two results checks size as well as content; a null handle gives an
// empty vector.
std::vector<uint8_t> bytes(HGLOBAL b) {
    std::vector<uint8_t> out(b ? GlobalSize(b) : 0);
    if (b) {
        std::memcpy(out.data(), GlobalLock(b), out.size());
        GlobalUnlock(b);
    }
    return out;
}

TEST(AlbumFile, ItemsAreReadWithinTheirBlocks) {
    // A name that fills its whole field without a zero, a record too short for
    // a picture, and a relative text.
    std::string longName(kAlbumItemTextChars, 'n');
    // The record stops right after the four flag bytes, so nothing lies at the picture offset.
    std::vector<uint8_t> shortRecord(kAlbumItemFlagOffset + 4, 0);
    // Eight characters without the terminator; the zeros already in the record end the name.
    std::memcpy(shortRecord.data() + kAlbumItemNameOffset, "107//Oil", 8);
    const std::string path = writeAlbum("album_items.fls", {
        record("Effects\\Wind.fx", "104//Wind", 1, {1, 2, 3, 4, 5}),
        record("plain.bmp", longName.c_str(), 0, {9}),
        shortRecord,
    });
    // The count is shared by all AlbumFile objects, so it is compared with its value before the
    // test. The inner scope makes the destructor run before the count is checked again.
    const int openBefore = AlbumFile::OpenCount();
    {
        AlbumFile album;
        ASSERT_EQ(album.Open(path.c_str()), 1);
        EXPECT_EQ(AlbumFile::OpenCount(), openBefore + 1);
        EXPECT_EQ(album.Count(), 3);
        EXPECT_STREQ(album.Title(), "Test album");

        char buffer[MAX_PATH];
        ASSERT_EQ(album.GetItemName(0, buffer), 1);
        EXPECT_STREQ(buffer, "104//Wind");
        EXPECT_EQ(ParseEffectCode(buffer), 104);
        ASSERT_EQ(album.GetItemName(1, buffer), 1);
        // The stored name has kAlbumItemTextChars characters, so the last one gives way to the
        // terminator in the caller's buffer.
        EXPECT_EQ(std::strlen(buffer), kAlbumItemTextChars - 1) << "an unterminated field stops inside it";
        EXPECT_EQ(album.GetItemName(2, buffer), 1);
        EXPECT_EQ(ParseEffectCode(buffer), 107);

        char folder[MAX_PATH];
        GetModuleFolder(folder);
        // Record 0 has flag 1 and a text with a folder in it, and comes back under the module
        // folder. Record 1 has flag 0 and a bare file name, and comes back as stored. The expected
        // path is joined without a separator, so the module folder must end in one.
        ASSERT_EQ(album.GetItemPath(0, buffer), 1);
        EXPECT_EQ(std::string(buffer), std::string(folder) + "Effects\\Wind.fx");
        ASSERT_EQ(album.GetItemPath(1, buffer), 1);
        EXPECT_STREQ(buffer, "plain.bmp");

        // The thumbnail is a new block with the picture bytes alone, without the record's head,
        // and the caller frees it.
        HGLOBAL thumb = album.GetThumbnail(0);
        EXPECT_EQ(bytes(thumb), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
        GlobalFree(thumb);
        EXPECT_EQ(album.GetThumbnail(2), nullptr) << "no picture in a short record";
        // With three records, -1 and 3 are the nearest indexes outside the album. The buffer is
        // filled with "x" first, so finding it empty shows that the failing call cleared it.
        for (int n : {-1, 3}) {
            EXPECT_EQ(album.GetThumbnail(n), nullptr);
            std::strcpy(buffer, "x");
            EXPECT_EQ(album.GetItemText(n, buffer), 0);
            EXPECT_STREQ(buffer, "");
        }
    }
    EXPECT_EQ(AlbumFile::OpenCount(), openBefore);

    // A failed Open leaves an object that can still be asked: it has no items and gives no
    // thumbnail.
    AlbumFile missing;
    EXPECT_EQ(missing.Open("Z:\\no\\such\\album.fls"), 0);
    EXPECT_EQ(missing.Count(), 0);
    EXPECT_EQ(missing.GetThumbnail(0), nullptr);
}

// Length 0 means "up to the end of the source", so {4, 0} on six bytes gives the last two. A range
// that runs past the end is refused whole, not shortened: {5, 2} would need a seventh byte and
// gives null.
TEST(AlbumFile, GlobalCopyRangeCopiesOnlyWhatLiesInTheSource) {
    HGLOBAL source = blockOf({10, 11, 12, 13, 14, 15});
    struct Case {
        size_t start, length;
        std::vector<uint8_t> expected;  // empty: null
    } cases[] = {
        {0, 0, {10, 11, 12, 13, 14, 15}},
        {4, 0, {14, 15}},
        {1, 3, {11, 12, 13}},
        {5, 2, {}},
        {7, 0, {}},
    };
    for (const Case& c : cases) {
        HGLOBAL copy = GlobalCopyRange(nullptr, source, c.start, c.length);
        if (c.expected.empty()) {
            EXPECT_EQ(copy, nullptr) << c.start << "+" << c.length;
        } else {
            EXPECT_EQ(bytes(copy), c.expected) << c.start << "+" << c.length;
            GlobalFree(copy);
        }
    }
    // Copying all six bytes into this two-byte block is refused, while two bytes from offset 2
    // fit. On success the given handle itself comes back, so there is still one block to free.
    HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 2);
    EXPECT_EQ(GlobalCopyRange(small, source, 0, 0), nullptr) << "a destination too small is not written";
    EXPECT_EQ(GlobalCopyRange(small, source, 2, 2), small);
    EXPECT_EQ(bytes(small), (std::vector<uint8_t>{12, 13}));
    EXPECT_EQ(GlobalCopyRange(nullptr, nullptr, 0, 0), nullptr);
    GlobalFree(small);
    GlobalFree(source);
}

// The grid shows two rows of two, so the last scroll row is the number of rows, rounded up, less
// two, and not below 0. For 17 items that is 9 rows and a range of 7; for 5 items it is 3 rows and
// a range of 1.
TEST(EffectsPanel, TheThumbnailScrollRangeShowsTheLastRow) {
    struct Case {
        int count, last;
    } cases[] = {{0, 0}, {1, 0}, {4, 0}, {5, 1}, {6, 1}, {7, 2}, {17, 7}};
    for (Case c : cases)
        EXPECT_EQ(EffectsPanel::ScrollRangeFor(c.count), c.last) << c.count;
}

// ---- the panel in the module ----

// What reached the canvas's ApplyEffect: (code, level).
std::vector<std::pair<int, int>> g_effects;
// Stands in for the real effect: it notes code and level and returns a duplicate, so the canvas
// gets a picture of its own and the source stays as it was.
HGLOBAL recordingRunner(HGLOBAL dib, int code, int level, int) {
    g_effects.emplace_back(code, level);
    return OrloDibDuplicate(dib);
}

// What the next timer tick runs. A modal dialog keeps the test's own thread inside its message
// loop, and a timer callback is dispatched from that loop, so this is how a test acts while the
// dialog is open.
std::function<void()> g_inDialog;
void CALLBACK runInDialog(HWND, UINT, UINT_PTR id, DWORD) {
    // The timer is stopped before the body runs, which makes it fire once; the body may set a new
    // one, as the progress test's poll does.
    KillTimer(nullptr, id);
    if (g_inDialog)
        g_inDialog();
}

using Effect = std::pair<int, int>;

// Runs the create module with one photo open and the effects panel chosen. Tests act through cell
// clicks, notices and commands, then compare the previews recorded in g_effects with the panel's
// own state.
class EffectsPanelHost : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        create::InstallCreateFrame();
        create::InstallCreateEffects();
        StartHost(create::kValues);
        ASSERT_EQ(Activate(), 1);
        ModuleFrame::Open(Photo("fx_photo.vlf", 160, 120).c_str(), 1);
        Pump();
        ASSERT_NE(Main()->Canvas()->CurrentImage(), nullptr);
        // The recorder goes in and the list is emptied once the photo is open but before the panel
        // is chosen, so a preview caused by choosing the panel would show up in a test's list.
        SetCanvasEffectRunner(&recordingRunner);
        g_effects.clear();
        ASSERT_EQ(Main()->ControlPanel()->SelectPanel(2), 1);
        // The cast gives null if panel 2 is of another type; a fatal failure in SetUp keeps the
        // test body from running.
        panel_ = dynamic_cast<EffectsPanel*>(Main()->ControlPanel()->CurrentPanel());
        ASSERT_NE(panel_, nullptr);
    }
    void TearDown() override {
        // The body may refer to locals of the finished test, so it is dropped before the host
        // shuts down and can dispatch a late timer. The settings below belong to no fixture object
        // and would otherwise reach the next test.
        g_inDialog = nullptr;
        ShellHost::TearDown();
        create::RegisterOptionPanel("cr_effect", nullptr);
        SetCanvasEffectRunner(nullptr);
        SetEffectProgressScreen(nullptr);
        SetEffectProgressHook(nullptr);
    }
    create::CreateScreen* Main() { return dynamic_cast<create::CreateScreen*>(ModuleFrame::Screen(0)); }
    std::string Photo(const char* name, int w, int h) {
        std::string host = testing::TempDir() + name;
        HGLOBAL doc = testdoc::NewDocument(w, h);
        testdoc::AddLayer(doc, w, h, 0, 0, "background", ORLO_LAYER_BITMAP, RGB(200, 120, 60));
        std::string windows = WindowsPath(host);
        EXPECT_NE(OrloSaveFileAsImage(doc, windows.c_str(), 0, nullptr), 0) << windows;
        OrloImageDelete(doc);
        return windows;
    }
    // A notice as the skinned-UI library delivers it to the module window.
    void Notice(UINT code, const char* name, LPARAM l) {
        ModuleFrame::OnSkinNotify(ModuleWindow(), code, reinterpret_cast<WPARAM>(name), l);
    }
    // Clicks the cell that shows item `index`, scrolling the grid to it first.
    void Pick(int index) {
        // Cells exist for the visible items alone, so the cell's number is the item's index less
        // the first visible one. With 11 items, item 10 lies in row 5, which is cut to the last
        // scroll row 4; the grid then starts at item 8 and the item is in cell 2.
        ThumbGridWnd* grid = panel_->Grid();
        grid->ScrollToRow(std::min(index / 2, EffectsPanel::ScrollRangeFor(grid->GetCount())));
        ThumbCell* cell = grid->GetCells()->GetAt(index - grid->GetFirstVisible());
        ASSERT_NE(cell, nullptr) << index;
        SendMessageA(grid->GetHwnd(), kMsgCellClick, 0, reinterpret_cast<LPARAM>(cell->GetHwnd()));
        Pump();
    }
    // Finds an item by its effect code, so the tests do not depend on the album's order. Gives the
    // first match, or -1 if the album lacks the code.
    int IndexOfCode(int code) {
        for (int i = 0; i < panel_->Album().Count(); ++i) {
            char name[MAX_PATH];
            panel_->Album().GetItemName(i, name);
            if (ParseEffectCode(name) == code)
                return i;
        }
        return -1;
    }
    // Runs `body` once the next modal dialog's loop is running.
    void WhileDialogRuns(std::function<void()> body) {
        // Must be called before the command that opens the dialog, because that command does not
        // return until the dialog has closed.
        g_inDialog = std::move(body);
        SetTimer(nullptr, 0, 1, runInDialog);
    }

    EffectsPanel* panel_ = nullptr;
};

TEST_F(EffectsPanelHost, TheAlbumFillsTheGridAndAPickPreviewsAtLevelFifty) {
    ASSERT_GE(panel_->Album().Count(), 11);
    EXPECT_EQ(panel_->Grid()->GetCount(), panel_->Album().Count());
    EXPECT_STREQ(panel_->Grid()->GetItems()->GetAt(0)->GetName(), "1. Aged Photo");
    // The -1 values would fail the check if the call wrote nothing.
    int minimum = -1, maximum = -1, position = -1;
    TrlGetScrollInfo(panel_->GetHwnd(), "scr_op_thumb", &minimum, &maximum, &position);
    EXPECT_EQ(maximum, EffectsPanel::ScrollRangeFor(panel_->Album().Count()));
    EXPECT_EQ(panel_->GetEffectCode(), -1);

    const int oil = IndexOfCode(107);
    ASSERT_GE(oil, 0);
    Pick(oil);
    EXPECT_EQ(panel_->GetEffectCode(), 107);
    EXPECT_EQ(g_effects, (std::vector<Effect>{{107, 50}}));
    EXPECT_EQ(panel_->LevelControlsShown(), 1);
    EXPECT_EQ(panel_->IntensityLabel().Text(), "Intensity:  50");
    EXPECT_EQ(Main()->Canvas()->CurrentTool(), kUndoEffect);

    // A code without a level hides the level controls and still previews at 50.
    const int heat = IndexOfCode(100);
    ASSERT_GE(heat, 0);
    Pick(heat);
    EXPECT_EQ(panel_->LevelControlsShown(), 0);
    EXPECT_FALSE(IsWindowVisible(panel_->IntensityLabel().GetHwnd()));
    EXPECT_EQ(g_effects, (std::vector<Effect>{{107, 50}, {100, 50}}));
    Pick(oil);
    EXPECT_EQ(panel_->LevelControlsShown(), 1);
}

TEST_F(EffectsPanelHost, ADragPreviewsOnlyWhenItEndsAndApplyCommitsOneStep) {
    Pick(IndexOfCode(110));
    g_effects.clear();
    // The intensity slider's thumb dragged to the right with the mouse.
    HWND thumb = panel_->LevelSlider().GetPart(kPartSlider);
    ASSERT_NE(thumb, nullptr);
    RECT r{};
    GetWindowRect(thumb, &r);
    const int y = (r.top + r.bottom) / 2, x = (r.left + r.right) / 2;
    namespace input = lh::win32::headless;
    input::mouseDown(x, y);
    Pump();
    for (int step = 1; step <= 4; ++step) {
        input::mouseMove(x + 10 * step, y);
        Pump();
    }
    EXPECT_TRUE(g_effects.empty()) << "moving the thumb previews nothing";
    // The level reached depends on the slider's width in the skin, so it is read back here instead
    // of being written as a number.
    const int dragged = panel_->GetLevel();
    EXPECT_GT(dragged, 50);
    char label[32];
    // The number is padded to four places, so level 50 reads "Intensity:  50" with two spaces.
    std::snprintf(label, sizeof label, "Intensity:%4d", dragged);
    EXPECT_EQ(panel_->IntensityLabel().Text(), label);
    input::mouseUp(x + 40, y);
    Pump();
    EXPECT_EQ(g_effects, (std::vector<Effect>{{110, dragged}})) << "the end of the drag previews once";

    UndoManager* undo = Main()->Canvas()->Undo();
    // Two previews have run by now, at 50 and at the dragged level, yet apply may add a single
    // undo step.
    const size_t steps = undo->UndoStack().size();
    ModuleFrame::SendCommand(0, create::kCmdApplyOption, 0, 0);
    EXPECT_EQ(undo->UndoStack().size(), steps + 1);
    EXPECT_EQ(undo->UndoStack().back()->type, kUndoEffect);
    EXPECT_EQ(panel_->GetEffectCode(), -1) << "apply deselects";

    // Without a selection the level button and apply do nothing.
    g_effects.clear();
    // No dialog may open here: no timer is set that would close it, and the command would not
    // return.
    ModuleFrame::SendCommand(0, create::kCmdLevelSelect, 0, 0);
    ModuleFrame::SendCommand(0, create::kCmdApplyOption, 0, 0);
    EXPECT_EQ(create::CurrentEffectCode(), -1);
    EXPECT_TRUE(g_effects.empty());
    EXPECT_EQ(undo->UndoStack().size(), steps + 1);

    Pick(IndexOfCode(104));
    // The notice names its control by this string alone, so the spelling has to stay as it is.
    Notice(3075, "scr_op_intentisy", 70);
    EXPECT_EQ(panel_->GetLevel(), 70);
    panel_->Activate();
    EXPECT_EQ(panel_->GetLevel(), 50) << "activation goes back to 50";
    EXPECT_EQ(panel_->GetEffectCode(), -1);
}

TEST_F(EffectsPanelHost, TheLevelDialogsBandSetsTheLevel) {
    Pick(IndexOfCode(105));
    // Double-clicking thumbnail k (band 10k-10 .. 10k) answers k: the level
    // becomes 10k - 10 and is previewed.
    for (int band : {5, 3}) {
        // Bands count from 1 here and items from 0: band 5 is item 4, captioned "40-50", and sets
        // level 40. Band 3 comes last and leaves level 20, which the check after the loop relies
        // on.
        g_effects.clear();
        int items = -1;
        std::string caption;
        WhileDialogRuns([&] {
            auto* dialog = dynamic_cast<create::EffectLevelDialog*>(ModuleFrame::Screen(create::kEffectLevelSlot));
            ASSERT_NE(dialog, nullptr);
            items = dialog->Grid()->GetCount();
            caption = dialog->Grid()->GetItems()->GetAt(band - 1)->GetName();
            ThumbCell* cell = dialog->Grid()->GetCells()->GetAt(band - 1);
            ASSERT_NE(cell, nullptr);
            if (band == 5) {
                std::filesystem::create_directories(LH_SCREENSHOT_DIR);
                RedrawWindow(dialog->GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                EXPECT_TRUE(lh::win32::headless::writeScreenPng(LH_SCREENSHOT_DIR "/create_effect_level.png"));
                // The cells show the previews, not the empty cell's black.
                HDC cdc = GetDC(cell->GetHwnd());
                EXPECT_NE(GetPixel(cdc, 55, 41) & 0xFFFFFF, 0u);
                ReleaseDC(cell->GetHwnd(), cdc);
            }
            SendMessageA(dialog->Grid()->GetHwnd(), kMsgCellDoubleClick, 0, reinterpret_cast<LPARAM>(cell->GetHwnd()));
        });
        // Returns once the double-click has closed the dialog, so items and caption are filled in
        // by the lines below.
        ModuleFrame::SendCommand(0, create::kCmdLevelSelect, 0, 0);
        EXPECT_EQ(items, create::EffectLevelDialog::kBands);
        EXPECT_EQ(caption, std::to_string(10 * band - 10) + "-" + std::to_string(10 * band));
        EXPECT_EQ(create::CurrentEffectCode(), 105);
        EXPECT_EQ(panel_->GetLevel(), 10 * band - 10);
        EXPECT_EQ(g_effects, (std::vector<Effect>{{105, 10 * band - 10}}));
        EXPECT_EQ(ModuleFrame::ActiveSlot(), 0);
    }

    // Close answers 0: the level stays.
    g_effects.clear();
    WhileDialogRuns([] { ModuleFrame::SendCommand(create::kEffectLevelSlot, 2, 0, 0); });
    ModuleFrame::SendCommand(0, create::kCmdLevelSelect, 0, 0);
    EXPECT_EQ(panel_->GetLevel(), 20);
    EXPECT_TRUE(g_effects.empty());
}

TEST_F(EffectsPanelHost, LevelPreviewsAreTheEffectOnTheSampleOrReadyMadeFor103) {
    HGLOBAL sample = TheSkinStateTable().Find(5, 0);
    ASSERT_NE(sample, nullptr);
    for (int band : {0, 4, 9}) {
        HGLOBAL ready = create::EffectLevelDialog::Preview(103, band);
        EXPECT_EQ(bytes(ready), bytes(TheSkinStateTable().Find(6, band))) << band;
        HGLOBAL made = create::EffectLevelDialog::Preview(105, band);
        // Preview counts bands from 0 and draws the middle of the band: band 4 is shown at level
        // 45, although choosing that band sets 40.
        HGLOBAL expected = RunEffect(sample, 105, 10 * band + 5, 0);
        EXPECT_EQ(bytes(made), bytes(expected)) << band;
        // These three blocks belong to the test. The sample and the ready-made pictures found in
        // the skin table do not and are left alone.
        for (HGLOBAL b : {ready, made, expected})
            if (b)
                GlobalFree(b);
    }
}

// The worker is held at its next rise once it reported 40 % or more (the
// hook runs before a rise is posted), until the test lets it go.
std::atomic<int> g_held{0};
// Set on the worker's thread and read on the dialog's, hence atomic.
std::atomic<bool> g_holding{false};
HANDLE g_release = nullptr;
// Works in two steps. The first report of 40 or more is noted and let through, so the dialog can
// still receive it; the next call waits. If 40 is noted, the worker stops at the following rise
// while the dialog shows 40. The exchange lets later calls pass, and the ten-second limit keeps a
// failed test from hanging.
void holdAtForty(int percent) {
    if (!g_held.load()) {
        if (percent >= 40)
            g_held = percent;
        return;
    }
    if (!g_holding.exchange(true))
        WaitForSingleObject(g_release, 10000);
}

TEST_F(EffectsPanelHost, TheProgressDialogShowsTheWorkerAndCancelEndsItWithoutAPicture) {
    // A manual-reset event stays set, so the worker gets through even if it starts waiting after
    // SetEvent.
    g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_held = 0;
    g_holding = false;
    SetEffectProgressHook(&holdAtForty);
    SetCanvasEffectRunner(nullptr);
    HGLOBAL photo = CreateDib(200, 150, 24, 2835, RGB(180, 120, 60));
    int percent = -1, filled = -1, started = 0;
    RECT bar{};
    std::function<void()> poll;
    // Sets itself up again until the dialog exists, the worker is held and the dialog has handled
    // the noted percentage. Read any earlier, the values could still change under the test.
    poll = [&] {
        auto* dialog = dynamic_cast<create::ProgressDialog*>(ModuleFrame::Screen(create::kProgressSlot));
        if (!dialog || !g_holding.load() || dialog->Percent() < g_held.load()) {
            WhileDialogRuns(poll);
            return;
        }
        started = dialog->Started();
        percent = dialog->Percent();
        filled = dialog->FilledRight();
        bar = dialog->BarRect();
        // Cancel only asks: the dialog waits for the worker's end.
        ModuleFrame::SendCommand(create::kProgressSlot, 7, 0, 0);
        // The worker is let go after the cancel request; the other way round it could finish first
        // and return a picture.
        SetEvent(g_release);
    };
    WhileDialogRuns(poll);
    // The last argument 1 runs the effect behind the progress dialog, so this call returns when
    // that dialog has closed.
    HGLOBAL result = RunEffect(photo, 107, 50, 1);
    EXPECT_EQ(result, nullptr) << "a cancelled effect gives no picture";
    EXPECT_EQ(started, 1);
    EXPECT_EQ(percent, g_held.load());
    EXPECT_GE(percent, 40);
    // The filled part is the bar's width times the percentage, rounded down: a bar 200 wide at 41
    // % is filled for 82 pixels.
    EXPECT_EQ(filled, bar.left + (bar.right - bar.left) * percent / 100);
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 0) << "the main screen is current again";

    // The next run, not cancelled, gives its picture.
    SetEffectProgressHook(nullptr);
    // A picture here also shows that the earlier cancel request does not carry over into a new
    // run.
    result = RunEffect(photo, 105, 50, 1);
    EXPECT_NE(result, nullptr);
    GlobalFree(result);
    GlobalFree(photo);
    CloseHandle(g_release);
}

// A value below the current one or outside 0 to 100 is ignored, not clamped: after 60, a 101
// leaves 60 and does not become 100. No window is created for this.
TEST(ProgressDialog, TheBarOnlyGrowsWithinZeroToHundred) {
    create::ProgressDialog dialog;
    struct Step {
        int given, kept;
    } steps[] = {{60, 60}, {50, 60}, {101, 60}, {-1, 60}, {60, 60}, {100, 100}};
    for (Step s : steps) {
        dialog.SetProgress(s.given);
        EXPECT_EQ(dialog.Percent(), s.kept) << s.given;
    }
}

}  // namespace

}  // namespace shell_test
