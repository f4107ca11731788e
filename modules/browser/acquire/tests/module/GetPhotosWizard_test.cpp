// A card arriving while the browser runs: the volume's arrival reaches the
// device scan, which runs the get-photos wizard over the skin's dialogs; the
// test answers each dialog as a user would.
#include "ShellFixture.h"
#include "LabelPixels.h"

#include "BrowserFrame.h"
#include "BrowserIds.h"
#include "BrowserScreenSet.h"
#include "BrowserSettings.h"
#include "ProgressProtocol.h"
#include "acquire/CardScan.h"
#include "acquire/WizardDialogs.h"
#include "model/PhotoList.h"
#include "tree/FolderTree.h"
#include "tree/TreeEnvironment.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"
#include "util/ShellOps.h"
#include "win32/devices.h"
#include "trellui/TrelluiDriver.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

namespace shell_test {

namespace {

using namespace browser;

// The card's photos: one flat colour each, so a place shows which photo it holds.
constexpr COLORREF kPhotoColours[7] = {RGB(200, 40, 40),  RGB(40, 160, 60),  RGB(40, 60, 200), RGB(220, 200, 40),
                                       RGB(180, 40, 180), RGB(40, 180, 180), RGB(230, 120, 30)};
constexpr COLORREF kPlaceColour = 0x00E6E1E0;

void writeJpeg(const fs::path& file, COLORREF colour, int width = 160, int height = 120) {
    fs::path ppm = file.parent_path() / "colour.ppm";
    std::string pixel = {char(GetRValue(colour)), char(GetGValue(colour)), char(GetBValue(colour))};
    std::string body;
    for (int i = 0; i < width * height; ++i)
        body += pixel;
    std::ofstream(ppm, std::ios::binary) << "P6\n" << width << " " << height << "\n255\n" << body;
    ASSERT_EQ(std::system(("cjpeg -quality 95 -outfile '" + file.string() + "' '" + ppm.string() + "'").c_str()), 0);
    fs::remove(ppm);
}

// Within what JPEG compression leaves of a flat colour.
bool near(COLORREF seen, COLORREF wanted) {
    auto close = [](int a, int b) { return std::abs(a - b) <= 12; };
    return close(GetRValue(seen), GetRValue(wanted)) && close(GetGValue(seen), GetGValue(wanted)) &&
           close(GetBValue(seen), GetBValue(wanted));
}

std::string hex(COLORREF c) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(c));
    return text;
}

// The middle of a layout place of the dialog, as the screen shows it.
COLORREF placePixel(HWND dialog, const char* place) {
    RECT r = {};
    if (!TrlGetControlRect(dialog, place, &r))
        return CLR_INVALID;
    POINT middle = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(dialog, &middle);
    return lh::win32::headless::screenPixel(middle.x, middle.y);
}

std::string resource(int id) {
    char text[1024] = "";
    ::ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

// Whether a button shows its dialog picture in its normal, pointer-over and
// pressed states, the button as large as the picture.
bool showsPicture(HWND dialog, const char* button, int picture) {
    bool all = true;
    for (int state = 0; state < 3; ++state)
        all = all && samePicture(TrlGetButtonImage(dialog, button, state), TheSkinStateTable().Find(picture, state));
    RECT r = {};
    GetClientRect(TrlFindControl(dialog, button), &r);
    const SIZE size = dibSize(TheSkinStateTable().Find(picture, 0));
    return all && size.cx > 0 && r.right == size.cx && r.bottom == size.cy;
}

std::string placeName(int place) { return "thumb" + std::to_string(place); }

struct Answers {
    fs::path target;
    int ticks = 0;
    std::vector<int> slots;  // the dialogs seen, in order
    int scrollMax = -1, selectAllAfterUncheck = -1, okRefusedWhileNoneChecked = 0;
    int barMin = -1, barMax = -1, barPos = -1, barPosAfterScroll = -1, firstShownAfterScroll = -1;
    int scrolled = 0;  // the bar's arrow was clicked
    std::vector<COLORREF> placesAtFirst, placesAfterScroll;
    int emptyPlaceCheckShown = -1;
    bool screenshot = false;
    bool declineOffer = false;  // the offer's "cancel" is pressed
    // Per step: the texts its labels draw, and whether the title and one
    // text line show in their colours.
    std::map<std::string, std::string> labels;
    std::map<int, bool> titleDrawn, textDrawn, region;
};

// What step `slot` draws: its labels' texts and two of them on screen.
void readLabels(Answers& a, HWND window, int slot, const char* textLabel, COLORREF textColour) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    for (const char* control : {"dialogtitle", "layer0", "layer1", "browsepath", "jobcomplete", "copystate"})
        a.labels[std::to_string(slot) + ":" + control] = WizardLabelText(slot, control);
    a.titleDrawn[slot] = placeShows(window, "dialogtitle", 0x00FFFFFF);
    a.textDrawn[slot] = placeShows(window, textLabel, textColour);
    a.region[slot] = hasDialogRegion(window);
}
Answers* g_answers = nullptr;

const char* slotName(int slot) { return BrowserScreenSet::SlotName(slot); }

std::vector<COLORREF> readPlaces(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    std::vector<COLORREF> seen;
    for (int place = 0; place < PhotoChoice::kPlaces; ++place)
        seen.push_back(placePixel(window, placeName(place).c_str()));
    return seen;
}

// Runs inside the dialogs' own message loops.
void CALLBACK answer(HWND, UINT, UINT_PTR, DWORD) {
    Answers& a = *g_answers;
    BrowserScreenSet& set = ScreenSet();
    int slot = set.ActiveIndex();
    if (++a.ticks > 400) {  // a dialog nobody answers would hang the test
        if (slot > 0)
            TrlEndDialogWith(slotName(slot), 0);
        return;
    }
    if (slot < 1 || slot > 4 || (!a.slots.empty() && a.slots.back() == slot && slot != 2))
        return;
    HWND window = set.GetActiveWindow();
    if (a.slots.empty() || a.slots.back() != slot)
        a.slots.push_back(slot);
    if (slot == 1 && a.declineOffer) {
        set.SendCommand(slot, 7, 0, 0);
    } else if (slot == 1 || slot == 4) {
        readLabels(a, window, slot, slot == 1 ? "layer0" : "jobcomplete", slot == 1 ? 0x006B615E : 0x00403E3E);
        fs::create_directories(LH_SCREENSHOT_DIR);
        lh::win32::headless::writeWindowPng(window, slot == 1 ? LH_SCREENSHOT_DIR "/browser_get_photos_offer_host.png"
                                                              : LH_SCREENSHOT_DIR "/browser_get_photos_done_host.png");
        set.SendCommand(slot, 6, 0, 0);
    } else if (slot == 2 && WizardChoice() && WizardJob() && !a.scrolled) {
        a.scrollMax = WizardChoice()->ScrollMax();
        TrlGetScrollInfo(window, "scr_dlg_thumb", &a.barMin, &a.barMax, &a.barPos);
        readLabels(a, window, 2, "layer1", 0x006B615E);
        a.placesAtFirst = readPlaces(window);
        if (!a.screenshot) {
            a.screenshot = true;
            fs::create_directories(LH_SCREENSHOT_DIR);
            lh::win32::headless::writeWindowPng(window, LH_SCREENSHOT_DIR "/browser_get_photos_host.png");
        }
        // The user clicks the bar's lower arrow: the next row comes up.
        RECT arrow = {};
        GetWindowRect(TrlFindControl(window, "scr_dlg_thumb_inc"), &arrow);
        lh::win32::headless::click((arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2);
        a.scrolled = 1;
    } else if (slot == 2 && WizardChoice() && WizardJob()) {
        int lo = 0, hi = 0;
        TrlGetScrollInfo(window, "scr_dlg_thumb", &lo, &hi, &a.barPosAfterScroll);
        a.firstShownAfterScroll = WizardChoice()->FirstShown();
        a.placesAfterScroll = readPlaces(window);
        a.emptyPlaceCheckShown = IsWindowVisible(TrlFindControl(window, "thumbcheck4")) ? 1 : 0;
        // None checked: "ok" keeps the dialog.
        set.SendCommand(2, 825, 0, 0);
        set.SendCommand(2, 6, 0, 0);
        a.okRefusedWhileNoneChecked = set.ActiveIndex() == 2 ? 1 : 0;
        set.SendCommand(2, 825, 0, 1);
        set.SendCommand(2, 808, 0, 0);  // the fifth photo, second in the row now shown, stays on the card
        a.selectAllAfterUncheck = TrlGetCheck(window, "selectall");
        lstrcpynA(WizardJob()->targetFolder, WindowsPath(a.target).c_str(), MAX_PATH);
        set.SendCommand(2, 6, 0, 0);
    }
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WizardTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        card_ = Sandbox() / "card";
        fs::remove_all(card_);
        fs::create_directories(card_ / "DCIM" / "100ABCDE");
        // The second photo is upright: its place shows the cell's colour beside it.
        for (int i = 1; i <= 7; ++i)
            writeJpeg(photo(i), kPhotoColours[i - 1], i == 2 ? 90 : 160, 120);
        answers_.target = Sandbox() / "copies";
        // Empty, as the copies an earlier case made there would be counted.
        fs::remove_all(answers_.target);
        fs::create_directories(answers_.target);
        // The remembered target is longer than the path field.
        longFolder_ = Sandbox() / std::string(120, 'f') / "and the photos of this summer";
        fs::create_directories(longFolder_);
        lstrcpynA(Settings().removeCopyFolder, WindowsPath(longFolder_).c_str(), MAX_PATH);
        g_answers = &answers_;
        DriveTables() = PhotoDriveTables{};
    }
    void TearDown() override {
        unsetenv("LH_DRIVES");
        g_answers = nullptr;
        ShellFixture::TearDown();
    }
    void arrive() {
        setenv("LH_DRIVES", ("X=" + card_.string() + ":removable").c_str(), 1);
        DEV_BROADCAST_VOLUME volume = {sizeof volume, DBT_DEVTYP_VOLUME, 0, 1u << 23, DBTF_MEDIA};
        UINT_PTR timer = SetTimer(nullptr, 0, 20, &answer);
        SendMessageA(g_BrowserFrame, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
        KillTimer(nullptr, timer);
        Pump();
    }

    fs::path photo(int n) const { return card_ / "DCIM" / "100ABCDE" / ("IMG_000" + std::to_string(n) + ".JPG"); }

    fs::path card_, longFolder_;
    Answers answers_;
};

}  // namespace

TEST_F(WizardTest, AnArrivedCardIsOfferedChosenFromAndCopied) {
    Activate();
    ASSERT_TRUE(g_BrowserFrame);
    arrive();
    // The copying step starts and ends by itself (the test may or may not see it).
    std::erase(answers_.slots, 3);
    EXPECT_EQ(answers_.slots, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(answers_.scrollMax, 1);
    EXPECT_EQ(answers_.barMin, 0);
    EXPECT_EQ(answers_.barMax, 1) << "seven photos are three rows, two shown";
    EXPECT_EQ(answers_.barPos, 0);

    // The six places show the first six photos' pixels.
    ASSERT_EQ(answers_.placesAtFirst.size(), 6u);
    for (int place = 0; place < 6; ++place)
        EXPECT_TRUE(near(answers_.placesAtFirst[place], kPhotoColours[place]))
            << "place " << place << " shows " << hex(answers_.placesAtFirst[place]);

    // The arrow scrolled to the second row: photos 4 to 7, then two empty places.
    EXPECT_EQ(answers_.barPosAfterScroll, 1);
    EXPECT_EQ(answers_.firstShownAfterScroll, 3);
    ASSERT_EQ(answers_.placesAfterScroll.size(), 6u);
    for (int place = 0; place < 4; ++place)
        EXPECT_TRUE(near(answers_.placesAfterScroll[place], kPhotoColours[place + 3]))
            << "place " << place << " shows " << hex(answers_.placesAfterScroll[place]);
    EXPECT_EQ(answers_.placesAfterScroll[4], kPlaceColour);
    EXPECT_EQ(answers_.placesAfterScroll[5], kPlaceColour);
    EXPECT_EQ(answers_.emptyPlaceCheckShown, 0);

    // Each step draws its labels from the resource texts, in their colours.
    struct LabelCase {
        const char* label;
        std::string text;
    };
    const LabelCase labelCases[] = {
        {"1:dialogtitle", resource(1569)}, {"1:layer0", resource(1567)},    {"1:layer1", resource(1568)},
        {"2:dialogtitle", resource(1570)}, {"2:layer0", resource(1571)},    {"2:layer1", resource(1572)},
        {"4:dialogtitle", resource(1570)}, {"4:jobcomplete", resource(1564)}, {"4:copystate", "6 photos were copied."},
    };
    for (const LabelCase& c : labelCases) {
        EXPECT_FALSE(c.text.empty()) << c.label;
        EXPECT_EQ(answers_.labels[c.label], c.text) << c.label;
    }
    // The path field shows the remembered folder, cut with "..." to its width.
    const std::string shownPath = answers_.labels["2:browsepath"];
    ASSERT_GT(shownPath.size(), 3u);
    EXPECT_EQ(shownPath.substr(shownPath.size() - 3), "...");
    EXPECT_EQ(WindowsPath(longFolder_).rfind(shownPath.substr(0, shownPath.size() - 3), 0), 0u) << shownPath;
    for (int slot : {1, 2, 4}) {
        EXPECT_TRUE(answers_.titleDrawn[slot]) << slot;
        EXPECT_TRUE(answers_.textDrawn[slot]) << slot;
        EXPECT_TRUE(answers_.region[slot]) << slot << ": the skin's dialog outline";
    }

    EXPECT_EQ(answers_.okRefusedWhileNoneChecked, 1);
    EXPECT_EQ(answers_.selectAllAfterUncheck, 0);
    // Every photo but the fifth, in order.
    EXPECT_EQ(WizardCopied(), 6);
    const int copiedPhotos[6] = {1, 2, 3, 4, 6, 7};
    for (int n = 1; n <= 6; ++n) {
        fs::path copy = answers_.target / ("Pic00" + std::to_string(n) + ".JPG");
        ASSERT_TRUE(fs::exists(copy)) << n;
        EXPECT_EQ(contents(copy), contents(photo(copiedPhotos[n - 1]))) << n;
    }
    EXPECT_FALSE(fs::exists(answers_.target / "Pic007.JPG"));
    std::string remembered = Settings().removeCopyFolder;
    EXPECT_EQ(remembered.substr(0, remembered.find_last_not_of('\\') + 1), WindowsPath(answers_.target));
    EXPECT_EQ(ScreenSet().ActiveIndex(), 0);

    // The same card again is not new; a card without photos is not offered.
    answers_.slots.clear();
    arrive();
    EXPECT_TRUE(answers_.slots.empty());
}

// The host program hands a removable drive over (its "TransferFile" keys); the
// frame's next paint runs the wizard on it.
TEST_F(WizardTest, ADriveTheHostHandsOverIsOfferedAtTheNextPaint) {
    setenv("LH_DRIVES", ("X=" + card_.string() + ":removable").c_str(), 1);
    Activate();
    ASSERT_TRUE(g_BrowserFrame);
    Pump();
    WriteIni("TransferFile", "TotalNum", "1");
    WriteIni("TransferFile", "0", "X:\\DCIM\\100ABCDE\\IMG_0001.JPG");
    WriteIni("TransferFile", "Directory", "X:\\DCIM\\100ABCDE");
    WriteIni("TransferFile", "RemoveDriver", "1");
    g_TransferFromRemovable = 1;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, &answer);
    InvalidateRect(g_BrowserFrame, nullptr, FALSE);
    UpdateWindow(g_BrowserFrame);
    KillTimer(nullptr, timer);
    Pump();
    std::erase(answers_.slots, 3);
    EXPECT_EQ(answers_.slots, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(WizardCopied(), 6);
    EXPECT_EQ(g_TransferFromRemovable, 0);
    EXPECT_EQ(GetPrivateProfileIntA("TransferFile", "RemoveDriver", 9, IniPath().c_str()), 0);
}

// An offer turned down while the photo area shows no folder: the tree takes the
// focus and chooses its item again; while a device is shown it is left alone.
TEST_F(WizardTest, ADeclinedOfferChoosesTheTreesItemAgain) {
    Activate();
    ASSERT_TRUE(g_BrowserFrame);
    FolderTree folders;
    RECT box{0, 0, 200, 300};
    ASSERT_TRUE(folders.PictureWnd::Create(g_BrowserFrame, &box, "", 0));
    HWND tree = folders.CreateTree(WS_CHILD | WS_VISIBLE, &box, 100);
    ASSERT_EQ(CurrentFolderTree(), &folders);
    ASSERT_TRUE(tree);
    // The tree fills itself with the desktop's roots: the first is chosen.
    auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    ASSERT_TRUE(item);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    struct Case {
        const char* name;
        int notAFolder;
        bool chosenAgain;
    } cases[] = {{"no folder shown", 0, true}, {"a device shown", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_ScanFolder[0] = '\0';
        g_NotAFolderShown = c.notAFolder;
        SetFocus(g_BrowserFrame);
        DriveTables() = PhotoDriveTables{};
        answers_.slots.clear();
        answers_.ticks = 0;
        answers_.declineOffer = true;
        arrive();
        EXPECT_EQ(answers_.slots, (std::vector<int>{1}));
        EXPECT_EQ(GetFocus() == tree, c.chosenAgain);
        EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), item);
        g_NotAFolderShown = 0;
    }
    DestroyWindow(GetParent(tree));
}

TEST_F(WizardTest, ACardWithoutPhotosEndsSilently) {
    fs::remove_all(card_ / "DCIM" / "100ABCDE");
    fs::create_directories(card_ / "DCIM" / "100ABCDE");
    Activate();
    arrive();
    EXPECT_TRUE(answers_.slots.empty());
    EXPECT_TRUE(fs::is_empty(answers_.target));
}

// "ok" and "cancel" wear the skin's dialog pictures (their captions drawn in),
// sized as measured.
TEST_F(WizardTest, TheStepsButtonsWearTheirDialogPicturesAtTheirMeasuredSize) {
    Activate();
    ImportJob job;
    job.Add(WindowsPath(photo(1)).c_str(), 1);
    lstrcpynA(job.targetFolder, WindowsPath(answers_.target).c_str(), MAX_PATH);
    PhotoChoice choice(job);
    std::map<std::string, bool> shown;
    lh::trellui::setModalLoopHook([&](HWND dialog, const char* name) {
        for (auto [button, picture] : {std::pair{"ok", 15}, std::pair{"cancel", 14}})
            if (TrlFindControl(dialog, button))
                shown[std::string(name) + ":" + button] = showsPicture(dialog, button, picture);
        TrlEndDialogWith(name, 0);
    });
    SkinWizardSteps steps(g_BrowserFrame);
    steps.Offer();
    steps.Choose(job, choice);
    steps.Result(1);
    lh::trellui::setModalLoopHook(nullptr);
    const std::map<std::string, bool> expected = {{"bs_wizstep1:ok", true},
                                                  {"bs_wizstep1:cancel", true},
                                                  {"bs_wizstep2:ok", true},
                                                  {"bs_wizstep2:cancel", true},
                                                  {"bs_wizstep3b:ok", true}};
    EXPECT_EQ(shown, expected);
}

TEST_F(WizardTest, TheTransferStepPreviewsThePhotoBeingCopied) {
    Activate();
    ImportJob job;
    job.Add(WindowsPath(photo(1)).c_str(), 1);
    job.Add(WindowsPath(photo(3)).c_str(), 1);
    lstrcpynA(job.targetFolder, WindowsPath(answers_.target).c_str(), MAX_PATH);
    std::vector<COLORREF> previews;
    std::vector<std::string> states;
    bool stateDrawn = false, cancelPicture = false;
    lh::trellui::setModalLoopHook([&](HWND dialog, const char* name) {
        if (std::string(name) != slotName(3)) {
            TrlEndDialogWith(name, 0);
            return;
        }
        cancelPicture = showsPicture(dialog, "cancel", 14);
        // The worker has posted its notice before each copy; the dialog takes them one by one.
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             !fs::exists(answers_.target / "Pic002.JPG") && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        MSG msg;
        while (PeekMessageA(&msg, nullptr, kMsgWizardTransfer, kMsgWizardTransfer, PM_REMOVE)) {
            DispatchMessageA(&msg);
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            previews.push_back(placePixel(dialog, "thumbpreview"));
            states.emplace_back(WizardLabelText(3, "copystate"));
        }
        stateDrawn = placeShows(dialog, "copystate", 0x00403E3E);
        fs::create_directories(LH_SCREENSHOT_DIR);
        lh::win32::headless::writeWindowPng(dialog, LH_SCREENSHOT_DIR "/browser_get_photos_copy_host.png");
    });
    SkinWizardSteps steps(g_BrowserFrame);
    int result = steps.Transfer(job);
    lh::trellui::setModalLoopHook(nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(WizardCopied(), 2);
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_TRUE(near(previews[0], kPhotoColours[0])) << hex(previews[0]);
    EXPECT_TRUE(near(previews[1], kPhotoColours[2])) << hex(previews[1]);
    // The count above the preview follows the photo being copied.
    char first[64], second[64];
    std::snprintf(first, sizeof first, resource(1563).c_str(), 1, 2);
    std::snprintf(second, sizeof second, resource(1563).c_str(), 2, 2);
    EXPECT_EQ(states, (std::vector<std::string>{first, second}));
    EXPECT_TRUE(stateDrawn);
    EXPECT_TRUE(cancelPicture);
}

namespace {

std::atomic<int> g_reported{0};

// Reports a third of the work, then waits for the cancel and ends with 3.
void reportAThirdThenWait(void* context) {
    auto* block = static_cast<ProgressWorkerBlock*>(context);
    SetProgressCancelEvent(block->cancelEvent);
    ReportProgress(20);
    ReportProgress(10);  // lower: nothing changes
    ReportProgress(33);
    ReportProgress(140);  // out of range: nothing changes
    g_reported = 1;
    while (!IsProgressCancelled())
        Sleep(1);
    FinishProgressWorker(block, 3);
}

}  // namespace

TEST_F(WizardTest, TheTransferStepDrawsTheWorkersProgressAndKeepsItWhenRepainted) {
    Activate();
    g_reported = 0;
    struct Seen {
        bool at30 = false, beyond33 = true, at30AfterRepaint = false, barPlaced = false;
    } seen;
    lh::trellui::setModalLoopHook([&](HWND dialog, const char* name) {
        ASSERT_STREQ(name, slotName(3));
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
             !g_reported && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        RECT bar = {};
        seen.barPlaced = TrlGetControlRect(dialog, "progressbar", &bar) != 0;
        const int width = bar.right - bar.left, y = (bar.top + bar.bottom) / 2;
        auto painted = [&](int percent) {
            HDC dc = GetDC(dialog);
            COLORREF at = GetPixel(dc, bar.left + width * percent / 100, y);
            COLORREF empty = GetPixel(dc, bar.right - 2, y);
            ReleaseDC(dialog, dc);
            return at != empty;
        };
        seen.at30 = painted(30);
        seen.beyond33 = painted(36);
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        seen.at30AfterRepaint = painted(30);
        ScreenSet().SendCommand(3, 7, 0, 0);
    });
    ProgressWorkerBlock block = {};
    int result = RunProgressJob(slotName(3), &reportAThirdThenWait, &block);
    lh::trellui::setModalLoopHook(nullptr);
    EXPECT_EQ(result, 3) << "the step ends with the worker's result after the cancel";
    ASSERT_TRUE(seen.barPlaced);
    EXPECT_TRUE(seen.at30);
    EXPECT_FALSE(seen.beyond33) << "lower and out-of-range reports draw nothing";
    EXPECT_TRUE(seen.at30AfterRepaint);
    EXPECT_EQ(ScreenSet().ActiveIndex(), 0);
}

}  // namespace shell_test
