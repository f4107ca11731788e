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

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>

namespace shell_test {

namespace {

using create::EffectsPanel;

// ---- album records ----

HGLOBAL blockOf(const std::vector<uint8_t>& bytes) {
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(b), bytes.data(), bytes.size());
    GlobalUnlock(b);
    return b;
}

std::vector<uint8_t> record(const char* text, const char* name, int32_t flag, std::vector<uint8_t> picture) {
    std::vector<uint8_t> r(kAlbumItemPictureOffset, 0);
    std::memcpy(r.data() + kAlbumItemTextOffset, text, std::strlen(text));
    std::memcpy(r.data() + kAlbumItemNameOffset, name, std::strlen(name));
    std::memcpy(r.data() + kAlbumItemFlagOffset, &flag, 4);
    r.insert(r.end(), picture.begin(), picture.end());
    return r;
}

std::string writeAlbum(const char* file, const std::vector<std::vector<uint8_t>>& records) {
    const std::string path = WindowsPath((std::filesystem::temp_directory_path() / file).string());
    AlbumFileInfo info{};
    std::snprintf(info.title, sizeof info.title, "Test album");
    info.count = static_cast<uint32_t>(records.size());
    info.records = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (records.size() + 10) * 4);
    auto* refs = static_cast<uint32_t*>(GlobalLock(info.records));
    for (size_t i = 0; i < records.size(); ++i)
        refs[i] = FoliosetRecordRef(blockOf(records[i]));
    EXPECT_NE(FoliosetWriteAlbum(0, path.c_str(), &info), 0);
    for (size_t i = 0; i < records.size(); ++i)
        GlobalFree(FoliosetRecordHandle(refs[i]));
    GlobalUnlock(info.records);
    GlobalFree(info.records);
    return path;
}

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
    std::vector<uint8_t> shortRecord(kAlbumItemFlagOffset + 4, 0);
    std::memcpy(shortRecord.data() + kAlbumItemNameOffset, "107//Oil", 8);
    const std::string path = writeAlbum("album_items.fls", {
        record("Effects\\Wind.fx", "104//Wind", 1, {1, 2, 3, 4, 5}),
        record("plain.bmp", longName.c_str(), 0, {9}),
        shortRecord,
    });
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
        EXPECT_EQ(std::strlen(buffer), kAlbumItemTextChars - 1) << "an unterminated field stops inside it";
        EXPECT_EQ(album.GetItemName(2, buffer), 1);
        EXPECT_EQ(ParseEffectCode(buffer), 107);

        char folder[MAX_PATH];
        GetModuleFolder(folder);
        ASSERT_EQ(album.GetItemPath(0, buffer), 1);
        EXPECT_EQ(std::string(buffer), std::string(folder) + "Effects\\Wind.fx");
        ASSERT_EQ(album.GetItemPath(1, buffer), 1);
        EXPECT_STREQ(buffer, "plain.bmp");

        HGLOBAL thumb = album.GetThumbnail(0);
        EXPECT_EQ(bytes(thumb), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
        GlobalFree(thumb);
        EXPECT_EQ(album.GetThumbnail(2), nullptr) << "no picture in a short record";
        for (int n : {-1, 3}) {
            EXPECT_EQ(album.GetThumbnail(n), nullptr);
            std::strcpy(buffer, "x");
            EXPECT_EQ(album.GetItemText(n, buffer), 0);
            EXPECT_STREQ(buffer, "");
        }
    }
    EXPECT_EQ(AlbumFile::OpenCount(), openBefore);

    AlbumFile missing;
    EXPECT_EQ(missing.Open("Z:\\no\\such\\album.fls"), 0);
    EXPECT_EQ(missing.Count(), 0);
    EXPECT_EQ(missing.GetThumbnail(0), nullptr);
}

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
    HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 2);
    EXPECT_EQ(GlobalCopyRange(small, source, 0, 0), nullptr) << "a destination too small is not written";
    EXPECT_EQ(GlobalCopyRange(small, source, 2, 2), small);
    EXPECT_EQ(bytes(small), (std::vector<uint8_t>{12, 13}));
    EXPECT_EQ(GlobalCopyRange(nullptr, nullptr, 0, 0), nullptr);
    GlobalFree(small);
    GlobalFree(source);
}

TEST(EffectsPanel, TheThumbnailScrollRangeShowsTheLastRow) {
    struct Case {
        int count, last;
    } cases[] = {{0, 0}, {1, 0}, {4, 0}, {5, 1}, {6, 1}, {7, 2}, {17, 7}};
    for (Case c : cases)
        EXPECT_EQ(EffectsPanel::ScrollRangeFor(c.count), c.last) << c.count;
}

// ---- the panel in the module ----

std::vector<std::pair<WPARAM, LPARAM>> g_effects;

// The panel's parent: records 2128 and passes skin notices and screen
// messages on as the module window does.
LRESULT CALLBACK hostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == create::kMsgApplyEffect) {
        g_effects.emplace_back(wParam, lParam);
        return 1;
    }
    if (msg >= 3024 && msg <= 3524)
        return ModuleFrame::OnSkinNotify(hwnd, msg, wParam, lParam);
    if (msg >= 2024 && msg <= 2523)
        return ModuleFrame::RouteScreenMessage(hwnd, msg, wParam, lParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

std::function<void()> g_inDialog;
void CALLBACK runInDialog(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (g_inDialog)
        g_inDialog();
}

class EffectsPanelHost : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        create::InstallCreateFrame();
        StartHost(create::kValues);
        ASSERT_EQ(Activate(), 1);
        g_effects.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = hostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "EffectsPanelHost";
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "EffectsPanelHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 240, 300, ModuleWindow(),
                                nullptr, GetModuleHandleA(nullptr), nullptr);
        panel_ = new EffectsPanel();
        RECT r{10, 10, 218, 272};
        ASSERT_NE(panel_->CreateAt(host_, &r), nullptr);
        panel_->Show(SW_SHOW);
    }
    void TearDown() override {
        g_inDialog = nullptr;
        delete panel_;
        DestroyWindow(host_);
        ShellHost::TearDown();
        ModuleFrame::SetScreenAnswersMessages(0);
        ModuleFrame::SetOpener(nullptr);
        SetEffectProgressScreen(nullptr);
        SetEffectProgressHook(nullptr);
    }
    // Clicks item `index` of the grid as the grid's callback does.
    void Pick(int index) {
        ASSERT_EQ(panel_->Grid()->SelectItem(index, 1), 1);
        panel_->OnMessage(panel_->GetHwnd(), create::kMsgEffectItemClicked, 0, index);
    }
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
        g_inDialog = std::move(body);
        SetTimer(nullptr, 0, 1, runInDialog);
    }

    HWND host_ = nullptr;
    EffectsPanel* panel_ = nullptr;
};

TEST_F(EffectsPanelHost, TheAlbumFillsTheGridAndAPickPreviewsAtLevelFifty) {
    ASSERT_GE(panel_->Album().Count(), 11);
    EXPECT_EQ(panel_->Grid()->GetCount(), panel_->Album().Count());
    EXPECT_STREQ(panel_->Grid()->GetItems()->GetAt(0)->GetName(), "1. Aged Photo");
    int minimum = -1, maximum = -1, position = -1;
    TrlGetScrollInfo(panel_->GetHwnd(), "scr_op_thumb", &minimum, &maximum, &position);
    EXPECT_EQ(maximum, EffectsPanel::ScrollRangeFor(panel_->Album().Count()));
    EXPECT_EQ(panel_->GetEffectCode(), -1);

    const int oil = IndexOfCode(107);
    ASSERT_GE(oil, 0);
    Pick(oil);
    EXPECT_EQ(panel_->GetEffectCode(), 107);
    ASSERT_EQ(g_effects.size(), 1u);
    EXPECT_EQ(g_effects[0], (std::pair<WPARAM, LPARAM>{107, 50}));
    EXPECT_EQ(panel_->LevelControlsShown(), 1);
    EXPECT_EQ(panel_->IntensityLabel().Text(), "Intensity:  50");

    // A code without a level hides the level controls and still previews at 50.
    const int heat = IndexOfCode(100);
    ASSERT_GE(heat, 0);
    Pick(heat);
    EXPECT_EQ(panel_->LevelControlsShown(), 0);
    EXPECT_FALSE(IsWindowVisible(panel_->IntensityLabel().GetHwnd()));
    ASSERT_EQ(g_effects.size(), 2u);
    EXPECT_EQ(g_effects[1], (std::pair<WPARAM, LPARAM>{100, 50}));
    Pick(oil);
    EXPECT_EQ(panel_->LevelControlsShown(), 1);
}

TEST_F(EffectsPanelHost, ADragPreviewsOnlyWhenItEndsAndActivationGoesBackToFifty) {
    Pick(IndexOfCode(110));
    g_effects.clear();
    panel_->OnNotify(panel_->GetHwnd(), 3074, "scr_op_intentisy", 30);
    panel_->OnNotify(panel_->GetHwnd(), 3074, "scr_op_intentisy", 35);
    Pump();
    EXPECT_TRUE(g_effects.empty()) << "moving the thumb previews nothing";
    EXPECT_EQ(panel_->GetLevel(), 35);
    EXPECT_EQ(panel_->IntensityLabel().Text(), "Intensity:  35");
    panel_->OnNotify(panel_->GetHwnd(), 3075, "scr_op_intentisy", 35);
    Pump();
    ASSERT_EQ(g_effects.size(), 1u);
    EXPECT_EQ(g_effects[0], (std::pair<WPARAM, LPARAM>{110, 35}));

    panel_->Activate();
    EXPECT_EQ(panel_->GetLevel(), 50);
    EXPECT_EQ(panel_->GetEffectCode(), -1) << "activation deselects";
    // Without a selection the level button and apply do nothing.
    g_effects.clear();
    EXPECT_EQ(panel_->OnCommand(create::kCmdLevelSelect, 0, 0), 1);
    EXPECT_EQ(create::CurrentEffectCode(), -1);
    EXPECT_TRUE(g_effects.empty());
}

TEST_F(EffectsPanelHost, TheLevelDialogsBandSetsTheLevel) {
    Pick(IndexOfCode(105));
    // Double-clicking thumbnail k (band 10k-10 .. 10k) answers k: the level
    // becomes 10k - 10 and is previewed.
    for (int band : {5, 3}) {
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
            SendMessageA(dialog->Grid()->GetHwnd(), kMsgCellDoubleClick, 0, reinterpret_cast<LPARAM>(cell->GetHwnd()));
        });
        panel_->OnCommand(create::kCmdLevelSelect, 0, 0);
        EXPECT_EQ(items, create::EffectLevelDialog::kBands);
        EXPECT_EQ(caption, std::to_string(10 * band - 10) + "-" + std::to_string(10 * band));
        EXPECT_EQ(create::CurrentEffectCode(), 105);
        EXPECT_EQ(panel_->GetLevel(), 10 * band - 10);
        ASSERT_EQ(g_effects.size(), 1u);
        EXPECT_EQ(g_effects[0], (std::pair<WPARAM, LPARAM>{105, 10 * band - 10}));
    }

    // Close answers 0: the level stays.
    g_effects.clear();
    WhileDialogRuns([] { ModuleFrame::SendCommand(create::kEffectLevelSlot, 2, 0, 0); });
    panel_->OnCommand(create::kCmdLevelSelect, 0, 0);
    EXPECT_EQ(panel_->GetLevel(), 20);
    EXPECT_TRUE(g_effects.empty());
}

// The worker is held at its next rise once it reported 40 % or more (the
// hook runs before a rise is posted), until the test lets it go.
std::atomic<int> g_held{0};
std::atomic<bool> g_holding{false};
HANDLE g_release = nullptr;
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
    g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_held = 0;
    g_holding = false;
    SetEffectProgressHook(&holdAtForty);
    HGLOBAL photo = CreateDib(200, 150, 24, 2835, RGB(180, 120, 60));
    int percent = -1, filled = -1, started = 0;
    RECT bar{};
    std::function<void()> poll;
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
        SetEvent(g_release);
    };
    WhileDialogRuns(poll);
    HGLOBAL result = RunEffect(photo, 107, 50, 1);
    EXPECT_EQ(result, nullptr) << "a cancelled effect gives no picture";
    EXPECT_EQ(started, 1);
    EXPECT_EQ(percent, g_held.load());
    EXPECT_GE(percent, 40);
    EXPECT_EQ(filled, bar.left + (bar.right - bar.left) * percent / 100);
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 0) << "the main screen is current again";

    // The next run, not cancelled, gives its picture.
    SetEffectProgressHook(nullptr);
    result = RunEffect(photo, 105, 50, 1);
    EXPECT_NE(result, nullptr);
    GlobalFree(result);
    GlobalFree(photo);
    CloseHandle(g_release);
}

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
