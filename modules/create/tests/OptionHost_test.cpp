// The create screen's option host (its list of choices, the option panels it
// makes through their registered makers, the auto-hide box) and its file list
// (the thumbnail strip of the open photos, its keys, the strip lent through
// the hand-over record).
#include "ShellHost.h"

#include "CreateFrame.h"
#include "CreateValues.h"
#include "TestDocument.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace shell_test {

namespace {

using create::CreateScreen;
using create::DoWhatPanel;

// An option panel that records what the host asks of it.
struct PanelLog {
    int made = 0;
    int resets = 0;
    int applied = 0;
    int documentChanged = 0;
    std::vector<int> commands;
    std::vector<std::string> notices;
};
PanelLog g_log;

class RecordingPanel : public create::OptionPanel {
public:
    RecordingPanel() : OptionPanel("cr_effect") { ++g_log.made; }
    int Apply() override { return ++g_log.applied; }
    int OnCommand(int id, int, int) override {
        g_log.commands.push_back(id);
        return 1;
    }
    int OnNotify(HWND, UINT code, const char* name, LPARAM) override {
        g_log.notices.push_back(std::to_string(code) + " " + (name ? name : ""));
        return 1;
    }
    void Activate() override { ++g_log.resets; }
    void PanelOperation() override { ++g_log.documentChanged; }
};

class OptionHost : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        g_log = {};
        create::RegisterOptionPanel("cr_effect", []() -> create::OptionPanel* { return new RecordingPanel(); });
        create::InstallCreateFrame();
        StartHost(create::kValues);
    }
    void TearDown() override {
        ShellHost::TearDown();
        create::RegisterOptionPanel("cr_effect", nullptr);
    }
    CreateScreen* Main() { return dynamic_cast<CreateScreen*>(ModuleFrame::Screen(0)); }
    DoWhatPanel* Host() { return Main()->ControlPanel(); }
    LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) {
        return ModuleFrame::RouteScreenMessage(ModuleWindow(), message, w, l);
    }
    // A notice as the skinned-UI library delivers it to the module window.
    LRESULT Notice(UINT code, const char* name, LPARAM l = 0) {
        return ModuleFrame::OnSkinNotify(ModuleWindow(), code, reinterpret_cast<WPARAM>(name), l);
    }
    // The current photo's layer count, active layer and size ({0, -1, 0, 0} without one).
    struct Look {
        int layers, active, width, height;
    };
    Look CurrentLook() {
        Look l = {0, -1, 0, 0};
        HGLOBAL image = Main()->Canvas() ? Main()->Canvas()->CurrentImage() : nullptr;
        if (auto* doc = static_cast<LayeredImage*>(GlobalLock(image))) {
            l = {doc->layerCount, doc->activeLayer, doc->width, doc->height};
            GlobalUnlock(image);
        }
        return l;
    }
    std::string Photo(const char* name, int w, int h, COLORREF fill) {
        std::string host = testing::TempDir() + "ohost_" + name;
        HGLOBAL doc = testdoc::NewDocument(w, h);
        testdoc::AddLayer(doc, w, h, 0, 0, "background", ORLO_LAYER_BITMAP, fill);
        std::string windows = WindowsPath(host);
        EXPECT_NE(OrloSaveFileAsImage(doc, windows.c_str(), 0, nullptr), 0) << windows;
        OrloImageDelete(doc);
        return windows;
    }
};

// The list file's items: a title, then Paint, Frames, Effects, Clip Art, Text.
constexpr const char* kPaint = "PANELBUTTON0_1";
constexpr const char* kFrames = "PANELBUTTON0_2";
constexpr const char* kEffects = "PANELBUTTON0_3";

}  // namespace

TEST_F(OptionHost, TheListIsLaidOutAndItsFirstRadioChoosesThePaintPanel) {
    ASSERT_EQ(Activate(), 1);
    DoWhatPanel* host = Host();
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->List(), nullptr);
    EXPECT_STREQ(host->AutoHideName(), "cr_autohide");
    // One window per item with a text, in rows from "layer0" down.
    HWND title = host->ItemWindow("PANELBUTTON0_0");
    HWND paint = host->ItemWindow(kPaint);
    HWND text = host->ItemWindow("PANELBUTTON0_5");
    ASSERT_TRUE(title && paint && text);
    RECT a = {}, b = {};
    host->GetChildRect(title, &a);
    host->GetChildRect(paint, &b);
    EXPECT_EQ(b.top, a.bottom + 3) << "the title adds 3 pixels below its row";
    EXPECT_GE(host->ListBottom(), b.bottom);
    // The first radio of the group starts selected, and the screen heard of it
    // (3114 through the host): the paint panel is current and shown.
    EXPECT_TRUE(TrlIsRadioChecked(host->GetHwnd(), kPaint));
    EXPECT_EQ(host->CurrentIndex(), 0);
    ASSERT_NE(host->CurrentPanel(), nullptr);
    EXPECT_STREQ(host->CurrentPanel()->GetName(), "cr_paintopt");
    EXPECT_TRUE(IsWindowVisible(host->CurrentPanel()->GetHwnd()));
    RECT panel = {};
    host->GetChildRect(host->CurrentPanel()->GetHwnd(), &panel);
    EXPECT_EQ(panel.top, host->ListBottom()) << "the option panel sits below the list";
    // 2085 tells the current option panel's index.
    int32_t index = -1;
    EXPECT_EQ(Send(2085, 7, reinterpret_cast<LPARAM>(&index)), 1);
    EXPECT_EQ(index, 0);
}

TEST_F(OptionHost, ChoosingAnotherItemMakesItsRegisteredPanelAndTheSameChoiceAgainDoesNothing) {
    ASSERT_EQ(Activate(), 1);
    DoWhatPanel* host = Host();
    create::OptionPanel* paint = host->CurrentPanel();
    ASSERT_NE(paint, nullptr);
    // A radio click as the library reports it to the module window.
    EXPECT_EQ(Notice(3114, kEffects, reinterpret_cast<LPARAM>(host->ItemWindow(kEffects))), 1);
    EXPECT_EQ(host->CurrentIndex(), 2);
    EXPECT_EQ(g_log.made, 1) << "the registered maker made the effect panel";
    EXPECT_EQ(g_log.resets, 1);
    EXPECT_FALSE(IsWindowVisible(paint->GetHwnd())) << "the paint panel is hidden";
    EXPECT_TRUE(IsWindowVisible(host->CurrentPanel()->GetHwnd()));
    // The same choice again: no new panel, no reset.
    Notice(3114, kEffects, reinterpret_cast<LPARAM>(host->ItemWindow(kEffects)));
    EXPECT_EQ(g_log.made, 1);
    EXPECT_EQ(g_log.resets, 1);

    // What reaches the current panel: 200 applies, 201..299 are commands,
    // combo notices, "tool_" radios, 2112; 2085 names its index.
    EXPECT_EQ(Main()->OnCommand(200, 0, 0), 1);
    Main()->OnCommand(230, 0, 0);
    Notice(3124, "cmb_fls", 2);
    Notice(3114, "tool_brush", 0);
    Send(2112);
    int32_t index = -1;
    Send(2085, 7, reinterpret_cast<LPARAM>(&index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(g_log.applied, 1);
    EXPECT_EQ(g_log.commands, std::vector<int>{230});
    EXPECT_EQ(g_log.notices, (std::vector<std::string>{"3124 cmb_fls", "3114 tool_brush"}));
    EXPECT_EQ(g_log.documentChanged, 1);

    // Back to the first choice: the kept paint panel comes back, unmade.
    Notice(3114, kFrames, reinterpret_cast<LPARAM>(host->ItemWindow(kFrames)));
    Notice(3114, kPaint, reinterpret_cast<LPARAM>(host->ItemWindow(kPaint)));
    EXPECT_EQ(host->CurrentPanel(), paint);
    EXPECT_EQ(host->SelectPanel(7), 0) << "no panel of that index";
    EXPECT_EQ(host->CurrentPanel(), nullptr);
}

TEST_F(OptionHost, TogglingAutoHideTwiceRestoresTheLayout) {
    ASSERT_EQ(Activate(), 1);
    DoWhatPanel* host = Host();
    auto fileListWidth = [&] {
        RECT r = {};
        GetWindowRect(Main()->FileList()->GetHwnd(), &r);
        return r.right - r.left;
    };
    RECT view = Main()->ViewRect();
    const int strip = fileListWidth();
    ASSERT_FALSE(IsWindowVisible(Main()->RightHandle()->GetHwnd()));
    EXPECT_EQ(Notice(3104, host->AutoHideName(), 1), 1);
    EXPECT_EQ(host->AutoHide(), 1);
    EXPECT_TRUE(IsWindowVisible(Main()->RightHandle()->GetHwnd())) << "auto-hide shows the right handle";
    EXPECT_NE(Main()->RightHandle()->GetImage(), nullptr) << "with the skin's picture";
    // The view and the file list reach under the panel that now comes and goes.
    RECT client = {};
    GetClientRect(Main()->GetHwnd(), &client);
    const RECT handle = Main()->PartRect(create::CreateScreen::kHandle);
    EXPECT_EQ(Main()->ViewRect().right, view.right + client.right - handle.right - 5);
    EXPECT_GT(fileListWidth(), strip);
    Notice(3104, host->AutoHideName(), 0);
    EXPECT_EQ(host->AutoHide(), 0);
    EXPECT_FALSE(IsWindowVisible(Main()->RightHandle()->GetHwnd()));
    RECT again = Main()->ViewRect();
    EXPECT_TRUE(EqualRect(&view, &again));
    EXPECT_EQ(fileListWidth(), strip);
}

TEST_F(OptionHost, TheStripFollowsTheOpenPhotosAndItsKeysStepThroughThem) {
    ASSERT_EQ(Activate(), 1);
    create::FileListPanel* list = Main()->FileList();
    PhotoEditWnd* canvas = Main()->Canvas();
    ASSERT_NE(list->Strip(), nullptr);
    EXPECT_EQ(list->OwnsStrip(), 1);
    ModuleFrame::Open(Photo("a.bmp", 64, 48, RGB(200, 40, 40)).c_str(), 0);
    ModuleFrame::Open(Photo("b.bmp", 48, 64, RGB(40, 200, 40)).c_str(), 1);
    ASSERT_EQ(canvas->DocumentCount(), 2);
    EXPECT_EQ(list->Strip()->GetCount(), 2) << "one thumbnail per opened photo";
    EXPECT_EQ(list->Strip()->GetCurrentIndex(), 1);
    // Page Up makes the first photo current; the strip follows (2104).
    canvas->SwitchDocument(0);
    EXPECT_EQ(list->Strip()->GetCurrentIndex(), 0);

    // The keys only while the strip has the focus.
    EXPECT_EQ(list->OnKey(VK_RIGHT), 0);
    SetFocus(list->Strip()->GetHwnd());
    EXPECT_EQ(list->OnKey(VK_LEFT), 1) << "Left on the first photo asks for -1";
    EXPECT_EQ(canvas->CurrentIndex(), 0) << "the canvas keeps the first";
    EXPECT_EQ(list->OnKey(VK_RIGHT), 1);
    EXPECT_EQ(canvas->CurrentIndex(), 1);
    EXPECT_EQ(list->OnKey('A'), 0);
    // Delete closes the current photo and its thumbnail goes.
    EXPECT_EQ(list->OnKey(VK_DELETE), 1);
    EXPECT_EQ(canvas->DocumentCount(), 1);
    EXPECT_EQ(list->Strip()->GetCount(), 1);

    // Previous and next: the strip takes the focus.
    SetFocus(nullptr);
    EXPECT_EQ(Main()->OnCommand(401, 0, 0), 1);
    EXPECT_EQ(GetFocus(), list->Strip()->GetHwnd());
}

TEST_F(OptionHost, TrimWidthLeavesRoomForWholeCellsOnly) {
    ASSERT_EQ(Activate(), 1);
    create::FileListPanel* list = Main()->FileList();
    const int cell = list->CellSize().cx;
    ASSERT_GT(cell, 0);
    RECT client = {};
    GetClientRect(list->GetHwnd(), &client);
    for (int width : {760, 700, 641, 500}) {
        RECT proposed = {10, 508, 10 + width, 508 + client.bottom};
        RECT trimmed = list->TrimWidth(proposed);
        EXPECT_LT(trimmed.right, proposed.right) << width;
        // The strip inside the trimmed rectangle shows whole cells, gaps included.
        const int lost = proposed.right - trimmed.right;
        EXPECT_LE(lost, cell + 1) << width;
        EXPECT_EQ(trimmed.left, proposed.left);
    }
    // Laid out narrower than its skin, the panel keeps its next button at the
    // right edge, beside the strip.
    RECT next = {}, strip = {};
    list->GetChildRect(TrlFindControl(list->GetHwnd(), "nextthumb"), &next);
    list->GetChildRect(list->Strip()->GetHwnd(), &strip);
    EXPECT_EQ(next.right, client.right - 2);
    EXPECT_LE(strip.right, next.left);
    EXPECT_TRUE(IsWindowVisible(TrlFindControl(list->GetHwnd(), "nextthumb")));
    // Two proposals a cell apart lose the same amount.
    RECT one = list->TrimWidth(RECT{0, 0, 700, client.bottom});
    RECT two = list->TrimWidth(RECT{0, 0, 700 + cell + 1, client.bottom});
    EXPECT_EQ(700 - one.right, 700 + cell + 1 - two.right);
}

TEST_F(OptionHost, RemovingItemNLeavesTheOthersInOrder) {
    ASSERT_EQ(Activate(), 1);
    create::FileListPanel* list = Main()->FileList();
    ASSERT_NE(list->Strip(), nullptr);
    const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0)};
    for (COLORREF c : colours)
        ASSERT_EQ(list->AddFile(CreateFilledDib(32, 32, c, 0)), 1);
    ASSERT_EQ(list->Strip()->GetCount(), 4);
    EXPECT_EQ(list->RemoveAt(1), 1);
    EXPECT_EQ(list->RemoveAt(7), 0) << "no such item";
    ASSERT_EQ(list->Strip()->GetCount(), 3);
    const COLORREF left[] = {colours[0], colours[2], colours[3]};
    for (int i = 0; i < 3; ++i) {
        HGLOBAL thumb = list->Strip()->GetItems()->GetAt(i)->GetThumbnail();
        ASSERT_NE(thumb, nullptr) << i;
        auto* info = static_cast<const BITMAPINFOHEADER*>(GlobalLock(thumb));
        const BYTE* p = reinterpret_cast<const BYTE*>(info) + info->biSize;
        EXPECT_EQ(RGB(p[2], p[1], p[0]), left[i]) << i;
        GlobalUnlock(thumb);
    }
}

TEST_F(OptionHost, ALentStripOutlivesThePanelThatBorrowedIt) {
    ASSERT_EQ(Activate(), 1);
    create::FileListPanel* owner = Main()->FileList();
    ThumbListWnd* strip = owner->Strip();
    ASSERT_NE(strip, nullptr);
    // Leaving lends the strip through the record.
    ASSERT_EQ(Send(2523, 2), 1);
    ASSERT_EQ(create::HandOverInKey()->strip, strip);

    auto* borrower = new create::FileListPanel();
    ASSERT_NE(borrower->CreateScreen(Main()->GetHwnd(), 0, 0), nullptr);
    EXPECT_EQ(borrower->OwnsStrip(), 0);
    EXPECT_EQ(borrower->Strip(), strip);
    EXPECT_EQ(GetParent(strip->GetHwnd()), borrower->GetHwnd());
    delete borrower;
    ASSERT_TRUE(IsWindow(strip->GetHwnd())) << "the strip lives on";
    EXPECT_EQ(GetParent(strip->GetHwnd()), owner->GetHwnd()) << "back under the panel that made it";
    // The owner's next layout shows it again.
    RECT r = {};
    owner->GetWindowRect(&r);
    MapWindowPoints(nullptr, Main()->GetHwnd(), reinterpret_cast<POINT*>(&r), 2);
    r.right -= 1;
    owner->MoveTo(&r, 1);
    EXPECT_TRUE(IsWindowVisible(strip->GetHwnd()));
}

// Another module's file list borrows the strip and keeps it while its window
// is merely hidden; coming back takes it home at once, and that module's
// later end leaves it where it is.
TEST_F(OptionHost, AStripAnotherModuleStillHoldsComesBackOnReturn) {
    ASSERT_EQ(Activate(), 1);
    create::FileListPanel* owner = Main()->FileList();
    ThumbListWnd* strip = owner->Strip();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(Send(2523, 2), 1);
    auto* borrower = new create::FileListPanel();
    ASSERT_NE(borrower->CreateScreen(Main()->GetHwnd(), 0, 0), nullptr);
    ASSERT_EQ(GetParent(strip->GetHwnd()), borrower->GetHwnd());

    ASSERT_EQ(Send(2522), 1);
    EXPECT_EQ(GetParent(strip->GetHwnd()), owner->GetHwnd());
    EXPECT_TRUE(IsWindowVisible(strip->GetHwnd()));
    delete borrower;
    EXPECT_EQ(GetParent(strip->GetHwnd()), owner->GetHwnd());
    EXPECT_TRUE(IsWindowVisible(strip->GetHwnd())) << "the borrower's end does not hide a strip it gave back";
}

}  // namespace shell_test

namespace shell_test {

// The screen's wiring between its skin controls and the canvas: the zoom
// slider both ways, the skin scroll bars to the canvas's scroll position.
TEST_F(OptionHost, TheZoomSliderAndTheSkinScrollBarsDriveTheCanvas) {
    ASSERT_EQ(Activate(), 1);
    PhotoEditWnd* canvas = Main()->Canvas();
    create::ToolbarPanel* toolbar = Main()->Toolbar();
    ModuleFrame::Open(Photo("big.bmp", 1600, 1200, RGB(90, 90, 160)).c_str(), 1);
    ASSERT_EQ(canvas->DocumentCount(), 1);
    EXPECT_EQ(toolbar->IsItemEnabled(0), 1) << "the slider is enabled with a photo";
    EXPECT_TRUE(IsWindowVisible(toolbar->Zoom().GetPart(kPartTrack))) << "the slider's parts show";
    EXPECT_EQ(toolbar->GetZoomPos(), canvas->Zoom()) << "the slider shows the fitted level";

    // The slider moved by the user (the library's position, then its notice).
    TrlSetScrollPos(toolbar->GetHwnd(), "scr_zoom", 2);
    EXPECT_EQ(Notice(3075, "scr_zoom", 2), 1);
    EXPECT_EQ(canvas->Zoom(), 2);
    // The canvas's own zoom moves the slider.
    canvas->UpdateLayout(3, -1, 1);
    EXPECT_EQ(toolbar->GetZoomPos(), -1);

    // At 1:1 the photo is larger than the view: both bars show, and a bar
    // dragged by the user scrolls the canvas.
    canvas->UpdateLayout(3, 0, 1);
    ASSERT_GT(canvas->ScrollBar(1).range, 0);
    // Both bars beside the canvas, their arrows with them.
    for (int vertical : {0, 1}) {
        const SpinSlider& bar = Main()->ScrollBarOf(vertical);
        for (int part : {kPartDec, kPartInc, kPartTrack})
            EXPECT_TRUE(IsWindowVisible(bar.GetPart(part))) << vertical << " " << part;
        RECT dec = {}, canvasRect = {};
        Main()->GetChildRect(bar.GetPart(kPartDec), &dec);
        Main()->GetChildRect(canvas->GetHwnd(), &canvasRect);
        // In the canvas window's margin, beside the photo.
        if (vertical)
            EXPECT_EQ(dec.left, canvasRect.left + canvas->CanvasWidth());
        else
            EXPECT_EQ(dec.top, canvasRect.top + canvas->CanvasHeight());
        EXPECT_EQ(ChildWindowFromPoint(Main()->GetHwnd(), POINT{dec.left + 2, dec.top + 2}), bar.GetPart(kPartDec))
            << "the bar lies over the canvas";
    }
    TrlSetScrollPos(Main()->GetHwnd(), "scr_v", 40);
    EXPECT_EQ(Notice(3074, "scr_v", 40), 1);
    EXPECT_EQ(canvas->ScrollY(), 40);
    TrlSetScrollPos(Main()->GetHwnd(), "scr_h", 25);
    EXPECT_EQ(Notice(3075, "scr_h", 25), 1);
    EXPECT_EQ(canvas->ScrollX(), 25);
}

}  // namespace shell_test

namespace shell_test {

// The host's background under the screen: a picture that covers the screen
// becomes its background and each panel gets the piece under it; a small
// tile leaves the skin's own background.
TEST_F(OptionHost, TheHostBackgroundIsCutUnderTheScreenAndItsPanels) {
    ASSERT_EQ(Activate(), 1);
    CreateScreen* main = Main();
    HWND mainWindow = director_->GetMainWnd();
    RECT whole = {};
    GetClientRect(mainWindow, &whole);
    HGLOBAL before = main->GetBackground();
    HGLOBAL tile = OrloDibNew(8, 8, 24, 0, RGB(20, 30, 40));
    EXPECT_EQ(Send(2026, reinterpret_cast<WPARAM>(tile), reinterpret_cast<LPARAM>(mainWindow)), 1);
    EXPECT_EQ(main->GetBackground(), before) << "a tile does not cover the screen";
    GlobalFree(tile);

    HGLOBAL picture = OrloDibNew(whole.right + 50, whole.bottom + 50, 24, 0, RGB(200, 190, 180));
    EXPECT_EQ(Send(2026, reinterpret_cast<WPARAM>(picture), reinterpret_cast<LPARAM>(mainWindow)), 1);
    GlobalFree(picture);  // the screen keeps a copy
    ASSERT_NE(main->GetBackground(), nullptr);
    int w = 0, h = 0;
    OrloDibGetSize(main->GetBackground(), &w, &h);
    RECT c = {};
    main->GetClientRect(&c);
    EXPECT_EQ(w, c.right);
    EXPECT_EQ(h, c.bottom);
    ASSERT_NE(main->Toolbar()->GetBackground(), nullptr);
    ASSERT_NE(main->FileList()->GetBackground(), nullptr);
    HGLOBAL panelBefore = main->ControlPanel()->GetBackground();
    ASSERT_NE(panelBefore, nullptr);
    OrloDibGetSize(main->Toolbar()->GetBackground(), &w, &h);
    RECT bar = {};
    main->Toolbar()->GetClientRect(&bar);
    EXPECT_EQ(w, bar.right) << "the toolbar's piece is its own size";
    // 0 re-cuts from the kept copy (after the separator moved, for one).
    EXPECT_EQ(Send(2027, 0, reinterpret_cast<LPARAM>(mainWindow)), 1);
    EXPECT_NE(main->GetBackground(), nullptr);
    // A change of style re-cuts the control panel's piece; the same style does not.
    HGLOBAL panelNow = main->ControlPanel()->GetBackground();
    main->SetFlatStyle(main->FlatStyle());
    EXPECT_EQ(main->ControlPanel()->GetBackground(), panelNow);
    main->SetFlatStyle(!main->FlatStyle());
    EXPECT_NE(main->ControlPanel()->GetBackground(), panelNow);
}

TEST_F(OptionHost, TheDropCursorAndTheAutoHiddenControlPanelFollowThePointer) {
    namespace headless = lh::win32::headless;
    ASSERT_EQ(Activate(), 1);
    CreateScreen* main = Main();
    RECT view = {};
    GetWindowRect(main->Canvas()->GetHwnd(), &view);
    headless::mouseMove(view.left + 20, view.top + 20);
    Send(2032);
    EXPECT_EQ(GetCursor(), ResLibrary::LoadCursor(5908)) << "over the canvas";
    RECT panel = {};
    GetWindowRect(main->ControlPanel()->GetHwnd(), &panel);
    headless::mouseMove(panel.left + 20, panel.top + 40);
    Send(2032);
    EXPECT_EQ(GetCursor(), ResLibrary::LoadCursor(5902)) << "elsewhere";

    // In auto-hide mode the panel goes when the pointer leaves its band and
    // comes back at the last 20 pixels of its place.
    Notice(3104, main->ControlPanel()->AutoHideName(), 1);
    ASSERT_EQ(main->ControlPanel()->AutoHide(), 1);
    const RECT part = main->PartRect(CreateScreen::kControlPanel);
    main->OnMouseOverEdges(POINT{part.left - 200, part.top + 10});
    EXPECT_FALSE(IsWindowVisible(main->ControlPanel()->GetHwnd()));
    main->OnMouseOverEdges(POINT{part.left + 10, part.top + 10});
    EXPECT_FALSE(IsWindowVisible(main->ControlPanel()->GetHwnd())) << "not yet: outside the last 20 pixels";
    main->OnMouseOverEdges(POINT{part.right - 5, part.top + 10});
    EXPECT_TRUE(IsWindowVisible(main->ControlPanel()->GetHwnd()));
    // Without auto-hide nothing moves it.
    Notice(3104, main->ControlPanel()->AutoHideName(), 0);
    main->OnMouseOverEdges(POINT{part.left - 200, part.top + 10});
    EXPECT_TRUE(IsWindowVisible(main->ControlPanel()->GetHwnd()));
}

}  // namespace shell_test

namespace shell_test {

namespace {

// A JPEG whose Exif block carries print-matching data (tag 0xC4A5 "PrintIM").
std::string pimPhoto(const std::string& name) {
    const std::string host = testing::TempDir() + name;
    HGLOBAL dib = OrloDibNew(320, 240, 24, 2835, RGB(60, 150, 90));
    const std::string windows = WindowsPath(host);
    EXPECT_NE(OrloDumpJpgFile(windows.c_str(), dib, 90, 0), 0);
    GlobalFree(dib);
    std::ifstream in(host, std::ios::binary);
    std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(in)), {});
    in.close();
    std::vector<uint8_t> value(32, 0);
    std::memcpy(value.data(), "PrintIM\0" "0300", 12);
    std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0,  // TIFF header
                                 1, 0,                                                   // one entry
                                 0xA5, 0xC4, 7, 0, 32, 0, 0, 0, 26, 0, 0, 0,             // 0xC4A5, 32 bytes at 26
                                 0, 0, 0, 0};                                            // no next IFD
    exif.insert(exif.end(), value.begin(), value.end());
    const size_t length = exif.size() + 2;
    std::vector<uint8_t> segment = {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length & 0xFF)};
    segment.insert(segment.end(), exif.begin(), exif.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    return windows;
}

}  // namespace

// With "NoPim" 0 a photo carrying print-matching data shows the indicator at
// the canvas's bottom-right corner; a plain photo does not.
TEST_F(OptionHost, APrintMatchingPhotoShowsItsIndicator) {
    namespace headless = lh::win32::headless;
    ASSERT_EQ(Activate(), 1);
    PhotoEditWnd* canvas = Main()->Canvas();
    NoPimSwitch() = 0;
    // The print-matching notice is answered at once.
    headless::setAnswerHook([](const headless::PromptCall&) { return IDOK; });
    ModuleFrame::Open(pimPhoto("ohost_pim.jpg").c_str(), 1);
    ASSERT_EQ(canvas->DocumentCount(), 1);
    ASSERT_NE(canvas->CurrentDocument(), nullptr);
    EXPECT_EQ(canvas->CurrentDocument()->hasPim, 1);
    ModuleFrame::Open(Photo("plain.bmp", 320, 240, RGB(60, 150, 90)).c_str(), 1);
    EXPECT_EQ(canvas->CurrentDocument()->hasPim, 0);
    canvas->SwitchDocument(0);
    Pump();
    std::filesystem::create_directories(LH_SCREENSHOT_DIR);
    EXPECT_TRUE(headless::writeScreenPng(LH_SCREENSHOT_DIR "/create_pim_indicator_host.png"));
    headless::setAnswerHook({});
    NoPimSwitch() = 1;
}

}  // namespace shell_test

namespace shell_test {

// After two pastes the Order drop-down's "Send back" (its id less 291 is the
// command) reaches the canvas and moves the active layer one down.
TEST_F(OptionHost, TheOrderDropDownSendsTheActiveLayerBack) {
    namespace headless = lh::win32::headless;
    ASSERT_EQ(Activate(), 1);
    PhotoEditWnd* canvas = Main()->Canvas();
    ModuleFrame::Open(Photo("order.bmp", 120, 90, RGB(30, 60, 200)).c_str(), 1);
    ASSERT_EQ(canvas->DocumentCount(), 1);
    auto active = [&] { return CurrentLook().active; };
    auto layers = [&] { return CurrentLook().layers; };
    Main()->OnCommand(300, 0, 0);  // copy
    Main()->OnCommand(301, 0, 0);  // paste
    Main()->OnCommand(301, 0, 0);
    ASSERT_EQ(layers(), 3);
    ASSERT_EQ(active(), 0) << "the last paste is the top layer";
    int forward = -1, back = -1;
    Send(2052, reinterpret_cast<WPARAM>(&forward), reinterpret_cast<LPARAM>(&back));
    EXPECT_EQ(forward, 0) << "nothing above the top layer";
    EXPECT_EQ(back, 1);
    // The menu shows what the canvas answered: Bring forward grey, Send back not.
    UINT grey[2] = {0, 0};
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        if (call.kind != headless::PromptKind::Menu)
            return IDOK;
        auto* menu = reinterpret_cast<HMENU>(call.data);
        for (UINT item = 0; item < 2; ++item)
            grey[item] = GetMenuState(menu, item, MF_BYPOSITION) & MF_GRAYED;
        return 604;  // "Send Back"
    });
    EXPECT_EQ(Main()->OnCommand(308, 0, 0), 1);
    headless::setAnswerHook({});
    EXPECT_NE(grey[0], 0u);
    EXPECT_EQ(grey[1], 0u);
    EXPECT_EQ(active(), 1) << "the active layer moved one down";
}

}  // namespace shell_test

namespace shell_test {

// The menu's items 3 to 13 run their canvas commands, and their states follow
// the photo: Bring forward and Send back the layer order, Redo the undo.
TEST_F(OptionHost, MenuItemsRunTheirCanvasCommandsAndFollowThePhoto) {
    namespace headless = lh::win32::headless;
    ASSERT_EQ(Activate(), 1);
    PhotoEditWnd* canvas = Main()->Canvas();
    ModuleFrame::Open(Photo("menu.bmp", 120, 90, RGB(200, 120, 30)).c_str(), 1);
    ASSERT_EQ(canvas->DocumentCount(), 1);
    auto look = [&] { return CurrentLook(); };
    auto state = [&](int item) {
        int32_t value = -1;
        Send(2054, item, reinterpret_cast<LPARAM>(&value));
        return value;
    };
    Send(2055, 3);  // copy
    Send(2055, 4);  // paste
    Send(2055, 4);
    ASSERT_EQ(look().layers, 3);
    EXPECT_EQ(state(11), 2) << "nothing above the top layer";
    EXPECT_EQ(state(12), 0);
    Send(2055, 12);  // send back
    EXPECT_EQ(look().active, 1);
    EXPECT_EQ(state(11), 0);
    Send(2055, 11);  // bring forward
    EXPECT_EQ(look().active, 0);
    Send(2055, 5);  // delete the layer
    EXPECT_EQ(look().layers, 2);
    EXPECT_EQ(state(7), 2) << "nothing to redo yet";
    Send(2055, 6);  // undo
    EXPECT_EQ(look().layers, 3);
    EXPECT_EQ(state(7), 0);
    Send(2055, 7);  // redo
    EXPECT_EQ(look().layers, 2);
    Send(2055, 8);  // rotate left
    EXPECT_EQ(look().width, 90);
    EXPECT_EQ(look().height, 120);
    Send(2055, 9);  // rotate right
    EXPECT_EQ(look().width, 120);
    // Close asks about the changes; No closes the photo without saving it.
    headless::setAnswerHook([](const headless::PromptCall&) { return IDNO; });
    Send(2055, 13);
    headless::setAnswerHook({});
    EXPECT_EQ(canvas->DocumentCount(), 0);
    EXPECT_EQ(state(1), 2);
}

}  // namespace shell_test
