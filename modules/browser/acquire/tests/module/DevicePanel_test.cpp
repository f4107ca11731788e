// The device panel in the running browser: SANE's two test scanners and a
// memory card listed as radio buttons in the grid; choosing the card offers
// the wizard.
#include "ShellFixture.h"

#include "BrowserIds.h"
#include "BrowserScreen.h"
#include "BrowserScreenParts.h"
#include "BrowserScreenSet.h"
#include "BrowserSettings.h"
#include "model/PhotoList.h"
#include "support/ModuleShell.h"
#include "acquire/AcquireOptionsPanel.h"
#include "acquire/AcquireSourceDialog.h"
#include "acquire/CardScan.h"
#include "acquire/Collections.h"
#include "acquire/DevicePanel.h"
#include "acquire/FileListPanel.h"
#include "acquire/ImportPanel.h"
#include "LabelPixels.h"
#include "support/DibUtils.h"
#include "support/ImagePair.h"
#include "support/SkinTables.h"
#include "support/Paths.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

// SANE's test backend itself now and then leaks a block when a scan ends.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libsane-test.so\n";
}

namespace shell_test {

namespace {

using namespace browser;

[[maybe_unused]] const bool g_backendKept =
    dlopen(LH_SANE_BACKEND_DIR "/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE) != nullptr;

int g_offers = 0;
void CALLBACK decline(HWND, UINT, UINT_PTR, DWORD) {
    int slot = ScreenSet().ActiveIndex();
    if (slot >= 1 && slot <= 4) {
        g_offers += slot == 1 ? 1 : 0;
        ScreenSet().SendCommand(slot, 7, 0, 0);
    }
}

class DevicePanelTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        config_ = std::getenv("SANE_CONFIG_DIR");
        fs::create_directories(config_);
        std::ofstream(config_ / "dll.conf") << "test\n";
        std::ofstream(config_ / "test.conf") << "number_of_devices 2\n";
        fs::path card = Sandbox() / "devcard";
        fs::create_directories(card / "DCIM" / "100ABCDE");
        std::ofstream(card / "DCIM" / "100ABCDE" / "IMG_0001.JPG") << "photo";
        setenv("LH_DRIVES", ("X=" + card.string() + ":removable").c_str(), 1);
        DriveTables() = PhotoDriveTables{};
    }
    void TearDown() override {
        unsetenv("LH_DRIVES");
        for (const auto& entry : fs::directory_iterator(config_))
            fs::remove(entry.path());
        ShellFixture::TearDown();
        SetPanelMaker(kScreenImportStatus, nullptr);
    }
    fs::path config_;
};

}  // namespace

TEST_F(DevicePanelTest, ScannersAndTheCardAreListedAndTheCardOffersTheWizard) {
    Activate();
    ASSERT_TRUE(g_BrowserFrame);
    SendMessageA(g_BrowserFrame, kMsgNewCurrentFolder, MAKEWPARAM(0, kAreaDevice), reinterpret_cast<LPARAM>(""));
    Pump();
    auto* main = dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
    ASSERT_TRUE(main);
    auto* panel = dynamic_cast<DevicePanel*>(main->DevicePanel());
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->Window());
    DeviceList& devices = ModuleDevices();
    ASSERT_EQ(devices.Count(), 3);
    EXPECT_EQ(devices.At(0)->kind, kDeviceTwain);
    EXPECT_EQ(devices.At(1)->kind, kDeviceTwain);
    EXPECT_EQ(devices.At(2)->name, "X:\\DCIM");
    RECT client = {};
    GetClientRect(panel->Window(), &client);
    int rows = 0, columns = 0, visible = 0;
    DeviceGridSize(&rows, &columns, &visible, 3, client, kDeviceRowHeight);
    for (int i = 0; i < 3; ++i) {
        HWND radio = devices.At(i)->radio;
        ASSERT_TRUE(radio && IsWindowVisible(radio)) << i;
        RECT r = {};
        GetWindowRect(radio, &r);
        MapWindowPoints(nullptr, panel->Window(), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, (i % columns) * 120 + 10) << i;
        EXPECT_EQ(r.top, panel->GridTop() + (i / columns) * 160 + 8) << i;
        EXPECT_EQ(r.right - r.left, 81);
    }
    UpdateWindow(main->Window());
    fs::create_directories(LH_SCREENSHOT_DIR);
    EXPECT_TRUE(lh::win32::headless::writeWindowPng(main->Window(), LH_SCREENSHOT_DIR "/browser_devices.png"));

    // Choosing the card offers the wizard on it; declined, the radio is released.
    g_offers = 0;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, &decline);
    SendMessageA(g_BrowserFrame, TRLN_RADIO, reinterpret_cast<WPARAM>("X:\\DCIM"),
                 reinterpret_cast<LPARAM>(devices.At(2)->radio));
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_offers, 1);
    EXPECT_EQ(TrlIsRadioChecked(panel->Window(), "X:\\DCIM"), 0);
    EXPECT_EQ(ScreenSet().ActiveIndex(), 0);
}

// The grid in a panel of 380 x 500 (three columns, three visible rows): seven
// rows of devices bring the bar with range 0..4, and a click on its lower
// arrow moves the grid up by one row; rows that fit hide the bar; with no
// device the message shows at its place. The status text is a window of its own.
TEST_F(DevicePanelTest, TheGridScrollsByRowsAndTheTextsAreWindows) {
    Activate();
    SendMessageA(g_BrowserFrame, kMsgNewCurrentFolder, MAKEWPARAM(0, kAreaDevice), reinterpret_cast<LPARAM>(""));
    Pump();
    auto* main = dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
    ASSERT_TRUE(main);
    auto* panel = dynamic_cast<DevicePanel*>(main->DevicePanel());
    ASSERT_TRUE(panel && panel->Window());
    HWND window = panel->Window();
    RECT place = {};
    GetWindowRect(window, &place);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&place), 2);
    place.right = place.left + 380;
    place.bottom = place.top + 500;
    panel->MoveIfChanged(&place, 0);
    auto redraw = [&] {
        if (HGLOBAL old = panel->SetBackground(CreateFilledDib(380, 500, 0x00EEE8E4, 0)))
            GlobalFree(old);
    };
    auto relative = [&](HWND child) {
        RECT r = {};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    DeviceList& devices = ModuleDevices();
    devices.ClearDevices();
    for (int i = 0; i < 21; ++i)
        devices.AddDevice(("Scanner " + std::to_string(i)).c_str(), kDeviceTwain);
    redraw();

    // The status text is the window "status" at "cameraselect"; the grid starts below it.
    RECT select = {}, device = {};
    ASSERT_TRUE(TrlGetControlRect(window, "cameraselect", &select));
    ASSERT_TRUE(TrlGetControlRect(window, "cameradevice", &device));
    HWND status = panel->StatusWindow();
    ASSERT_TRUE(status && IsWindowVisible(status));
    char title[32] = "";
    GetWindowTextA(status, title, sizeof title);
    EXPECT_STREQ(title, "status");
    RECT s = relative(status);
    EXPECT_EQ(s.left, select.left);
    EXPECT_EQ(s.top, select.top);
    EXPECT_GT(s.right - s.left, 0);
    EXPECT_EQ(panel->GridTop(), s.bottom + 5);
    EXPECT_FALSE(panel->MessageWindow());

    const int top = panel->GridTop();
    int lo = -1, hi = -1, pos = -1;
    TrlGetScrollInfo(window, "scr_camerav", &lo, &hi, &pos);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 4);
    ASSERT_TRUE(panel->Scroller().Bar().IsTrackShown());
    RECT bar = relative(TrlFindControl(window, "scr_camerav_dec"));
    EXPECT_EQ(bar.right, 380 - 2);
    EXPECT_EQ(bar.top, 49);
    RECT fourth = relative(devices.At(3)->radio);
    EXPECT_EQ(fourth.left, 10);
    EXPECT_EQ(fourth.top, top + 160 + 8);

    // A click on the bar's lower arrow: the first row hides, the second moves to the top.
    RECT arrow = {};
    GetWindowRect(TrlFindControl(window, "scr_camerav_inc"), &arrow);
    lh::win32::headless::click((arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2);
    Pump();
    EXPECT_EQ(panel->FirstRow(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(IsWindowVisible(devices.At(i)->radio)) << i;
    fourth = relative(devices.At(3)->radio);
    EXPECT_TRUE(IsWindowVisible(devices.At(3)->radio));
    EXPECT_EQ(fourth.left, 10);
    EXPECT_EQ(fourth.top, top + 8);
    EXPECT_EQ(relative(devices.At(4)->radio).left, 130);

    // Three rows fit: no bar.
    devices.ClearDevices();
    for (int i = 0; i < 9; ++i)
        devices.AddDevice(("Camera " + std::to_string(i)).c_str(), kDeviceTwain);
    redraw();
    EXPECT_FALSE(panel->Scroller().Bar().IsTrackShown());
    EXPECT_FALSE(panel->MessageWindow());

    // No device: string 105 at "cameradevice", one line wide, no bar.
    devices.ClearDevices();
    redraw();
    EXPECT_FALSE(panel->Scroller().Bar().IsTrackShown());
    HWND message = panel->MessageWindow();
    ASSERT_TRUE(message && IsWindowVisible(message));
    RECT m = relative(message);
    EXPECT_EQ(m.left, device.left);
    EXPECT_EQ(m.top, device.top);
    EXPECT_EQ(m.bottom - m.top, device.bottom - device.top);
    EXPECT_GT(m.right - m.left, 0);
    // A device added again drops the message.
    devices.AddDevice("Scanner", kDeviceTwain);
    redraw();
    EXPECT_FALSE(panel->MessageWindow());

    // A status text running over several lines pushes the message down by its excess,
    // and the grid stays below it when scrolled.
    panel->SetStatusText("Choose the scanner, camera or memory card to take the photos from, "
                         "and they are copied into the folder the options name");
    devices.ClearDevices();
    redraw();
    s = relative(panel->StatusWindow());
    const int overflow = (s.bottom - s.top) - (select.bottom - select.top);
    ASSERT_GT(overflow, 0);
    EXPECT_LE(s.right, select.right);
    ASSERT_TRUE(panel->MessageWindow());
    EXPECT_EQ(relative(panel->MessageWindow()).top, device.top + overflow);
    devices.AddDevice("Scanner", kDeviceTwain);
    redraw();
    panel->ScrollTo(0);
    EXPECT_EQ(relative(devices.At(0)->radio).top, s.bottom + 5 + 8);
}

// The recent photos' strip: the thumbnails sit inside the frame of the
// thumbnail area, which the new background carries, and the paging buttons get
// their pictures over it; a wider panel keeps "nextthumb" at the right edge.
TEST_F(DevicePanelTest, TheRecentStripSitsInsideItsFrame) {
    Activate();
    auto* main = dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
    ASSERT_TRUE(main && main->Window());
    FileListPanel panel;
    RECT place = {10, 10, 490, 62};
    ASSERT_TRUE(panel.Create(main->Window(), &place, WS_CLIPCHILDREN));
    ASSERT_TRUE(panel.Strip());
    auto relative = [&](HWND child) {
        RECT r = {};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, panel.Window(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    RECT area = {};
    ASSERT_TRUE(TrlGetControlRect(panel.Window(), "thumbarea", &area));
    RECT strip = relative(panel.Strip()->GetHwnd());
    // Inside the frame's insets (2, 2, 2, 0): square cells of the inner height.
    EXPECT_EQ(strip.left, area.left + 2);
    EXPECT_EQ(strip.top, area.top + 2);
    EXPECT_EQ(strip.right, area.right - 2);
    EXPECT_EQ(strip.bottom, area.bottom);

    // The skin's own face of the button before the panel composes its pictures.
    auto face = [&](const char* button) {
        HGLOBAL image = TrlGetButtonImage(panel.Window(), button, 0);
        return image ? dibPixel(image, 8, 24) : CLR_INVALID;
    };
    const COLORREF skinFaces[2] = {face("previouthumb"), face("nextthumb")};
    const COLORREF fill = 0x00FFFFFF;
    HGLOBAL old = panel.SetBackground(CreateFilledDib(480, 52, fill, 0));
    if (old)
        GlobalFree(old);
    auto pixel = [&](int x, int y) {
        RECT one = {x, y, x + 1, y + 1};
        HGLOBAL dot = panel.CropBackground(&one);
        COLORREF c = dot ? dibPixel(dot, 0, 0) : fill;
        if (dot)
            GlobalFree(dot);
        return c;
    };
    EXPECT_NE(pixel(area.left, area.top + 20), fill);  // the frame's left edge
    EXPECT_EQ(pixel(area.left - 4, area.top + 10), fill);  // beside it the background stays
    EXPECT_NE(face("previouthumb"), skinFaces[0]);
    EXPECT_NE(face("nextthumb"), skinFaces[1]);

    RECT wider = {10, 10, 610, 62};
    panel.MoveIfChanged(&wider, 1);
    RECT next = relative(TrlFindControl(panel.Window(), "nextthumb"));
    EXPECT_EQ(next.right, 600 - 2);
    EXPECT_EQ(relative(TrlFindControl(panel.Window(), "previouthumb")).left, 2);
    EXPECT_EQ(relative(panel.Strip()->GetHwnd()).right, area.right + 120 - 2);
}

TEST_F(DevicePanelTest, AcquireOptionsShowTheSettingsAndAnswerTheNaming) {
    // No "Share Module" section, except a stored format the chooser does not offer as written.
    WritePrivateProfileStringA("Share Module", nullptr, nullptr, GetIniFilePath());
    WritePrivateProfileStringA("Share Module", "Extend", "tif", GetIniFilePath());
    {
        AcquireOptionsPanel fresh;
        AcquireNaming untouched;
        lstrcpynA(untouched.folder, "kept", MAX_PATH);
        EXPECT_EQ(fresh.GetNaming(&untouched), 0);
        EXPECT_STREQ(untouched.folder, "kept");
    }
    Activate();
    SendMessageA(g_BrowserFrame, kMsgNewCurrentFolder, MAKEWPARAM(0, kAreaDevice), reinterpret_cast<LPARAM>(""));
    Pump();
    auto* main = dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
    ASSERT_TRUE(main);
    auto* options = dynamic_cast<AcquireOptionsPanel*>(main->ControlPanel(1));
    ASSERT_TRUE(options && options->Window());
    HWND panel = options->Window();
    char pictures[MAX_PATH], text[MAX_PATH];
    GetMyPicturesPath(pictures);
    GetWindowTextA(options->FolderEdit(), text, MAX_PATH);
    EXPECT_STREQ(text, pictures);
    TrlGetComboText(panel, "cmb_fileformat", text, MAX_PATH);
    EXPECT_STREQ(text, "JPEG");
    EXPECT_EQ(TrlGetCheck(panel, "b_fileprefix"), 1);
    EXPECT_EQ(TrlIsRadioChecked(panel, "b_usedate"), 1);
    EXPECT_FALSE(IsWindowEnabled(options->PrefixEdit()));

    AcquireNaming naming;
    ASSERT_EQ(options->GetNaming(&naming), 1);
    char today[16];
    FormatTodayDate(today);
    EXPECT_STREQ(naming.prefix, today);
    EXPECT_STREQ(naming.format, "JPEG");

    // The description: typed characters a file name may not hold are dropped.
    ScreenSet().SendCommand(0, 1003, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(options->PrefixEdit()));
    SetWindowTextA(options->PrefixEdit(), "");
    for (char c : std::string("a:/b.?"))
        SendMessageA(options->PrefixEdit(), WM_CHAR, static_cast<unsigned char>(c), 0);
    TrlCheckRadio(panel, "b_usedescription");
    TrlUncheckRadio(panel, "b_usedate");
    ASSERT_EQ(options->GetNaming(&naming), 1);
    EXPECT_STREQ(naming.prefix, "ab.");

    // The next save writes the format the chooser shows.
    options->SaveSettings();
    GetPrivateProfileStringA("Share Module", "Extend", "", text, MAX_PATH, GetIniFilePath());
    EXPECT_STREQ(text, "JPEG");
    GetPrivateProfileStringA("Share Module", "UseTodayDate", "", text, MAX_PATH, GetIniFilePath());
    EXPECT_STREQ(text, "0");
}

// The options' fields sit at their places: the labels as large as their texts,
// the edits at "fileposition" and "w_filediscription" with their limits, the
// naming choices below a taller naming check box moved down with it, the
// separator line drawn into the background; 2128 makes the settings take
// what the controls show.
TEST_F(DevicePanelTest, AcquireOptionsLayOutTheirFieldsAndTakeThemOn2128) {
    Activate();
    SendMessageA(g_BrowserFrame, kMsgNewCurrentFolder, MAKEWPARAM(0, kAreaDevice), reinterpret_cast<LPARAM>(""));
    Pump();
    auto* main = dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
    ASSERT_TRUE(main);
    auto* options = dynamic_cast<AcquireOptionsPanel*>(main->ControlPanel(1));
    ASSERT_TRUE(options && options->Window());
    HWND panel = options->Window();
    auto relative = [&](HWND child) {
        RECT r = {};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    auto layout = [&](const char* name) {
        RECT r = {};
        EXPECT_TRUE(TrlGetControlRect(panel, name, &r)) << name;
        return r;
    };

    RECT title = layout("layer0");
    for (int i = 0; i < 3; ++i) {
        HWND label = options->LabelWindow(i);
        ASSERT_TRUE(label && IsWindowVisible(label)) << i;
        RECT r = relative(label);
        EXPECT_GT(r.right - r.left, 0) << i;
        EXPECT_GT(r.bottom - r.top, 0) << i;
    }
    RECT titleLabel = relative(options->LabelWindow(0));
    EXPECT_EQ(titleLabel.left, title.left);
    EXPECT_EQ(titleLabel.top, title.top);
    // The format label moves by as much as the title is taller than its place.
    EXPECT_EQ(relative(options->LabelWindow(1)).top - layout("formatchoice").top,
              (titleLabel.bottom - titleLabel.top) - (title.bottom - title.top));

    ASSERT_TRUE(options->FolderEdit() && options->PrefixEdit());
    RECT folderHost = relative(GetParent(options->FolderEdit()));
    RECT place = layout("fileposition");
    EXPECT_TRUE(EqualRect(&folderHost, &place));
    EXPECT_EQ(SendMessageA(options->FolderEdit(), EM_GETLIMITTEXT, 0, 0), 210);
    EXPECT_EQ(SendMessageA(options->PrefixEdit(), EM_GETLIMITTEXT, 0, 0), 130);

    // Below "b_fileprefix" (20 high in the layout) the choices keep their distances from it.
    RECT prefixBox = relative(TrlFindControl(panel, "b_fileprefix"));
    RECT useDate = relative(TrlFindControl(panel, "b_usedate"));
    RECT prefixHost = relative(GetParent(options->PrefixEdit()));
    EXPECT_EQ(useDate.top, prefixBox.bottom + 2);
    EXPECT_EQ(prefixHost.top, useDate.top + 44);
    EXPECT_EQ(options->LineRect().top, useDate.top + 76);

    // The line's picture lies in the background at "w_0"; beside it the skin's colour stays.
    RECT line = options->LineRect();
    auto pixel = [&](int x, int y) {
        RECT one = {x, y, x + 1, y + 1};
        HGLOBAL dot = options->CropBackground(&one);
        COLORREF c = dot ? dibPixel(dot, 0, 0) : CLR_INVALID;
        if (dot)
            GlobalFree(dot);
        return c;
    };
    EXPECT_NE(pixel(line.left + 20, line.top), pixel(line.left + 20, line.top + 4));

    // 2128 through the frame: the settings take the prefix, folder and format shown.
    ScreenSet().SendCommand(0, 1003, 0, 0);
    TrlCheckRadio(panel, "b_usedescription");
    TrlUncheckRadio(panel, "b_usedate");
    SetWindowTextA(options->PrefixEdit(), "Trip");
    SetWindowTextA(options->FolderEdit(), "C:\\Elsewhere\\");
    TrlSetComboText(panel, "cmb_fileformat", "PNG");
    SendMessageA(g_BrowserFrame, kMsgAcquireSettings, 0, 0);
    const AcquireSettings& s = ModuleAcquireSettings();
    EXPECT_STREQ(s.Prefix, "Trip");
    EXPECT_STREQ(s.FilePath, "C:\\Elsewhere\\");
    EXPECT_STREQ(s.Extend, "PNG");
}

TEST_F(DevicePanelTest, SourceDialogLeavesTheChosenSourceOrRecentPhoto) {
    Activate();
    struct Case {
        int command, source, text;
    } cases[] = {{819, 5, 7013}, {818, 4, 7014}, {816, 2, 7015}, {815, 1, 1518}};
    for (const Case& c : cases) {
        AcquireSourceDialog dialog;
        dialog.OnCommand(c.command, 0, 0);
        char expected[MAX_PATH] = "";
        ResLibrary::LoadString(c.text, expected, MAX_PATH);
        EXPECT_EQ(AcquireSourceChoice(), c.source);
        EXPECT_STREQ(AcquireSourceText(), expected);
    }
    for (const char* photo : {"C:\\one.jpg", "C:\\two.jpg", "C:\\three.jpg"})
        Settings().AddRecentPhoto(photo);
    AcquireSourceDialog dialog;
    dialog.OnBrowserMessage(nullptr, 2101, 0, 2);
    char third[MAX_PATH] = "";
    ASSERT_EQ(Settings().GetRecentPhoto(2, third), 1);
    EXPECT_STREQ(AcquireSourceText(), third);
    EXPECT_EQ(dialog.ScreenKind(), 3);
}

TEST_F(DevicePanelTest, ImportPanelListsTheCollectionsAndProposesFreeNames) {
    char pictures[MAX_PATH];
    GetMyPicturesPath(pictures);
    fs::path host = Sandbox() / "home" / "Pictures";  // the sandbox's "My Pictures"
    ASSERT_EQ(WindowsPath(host) + "\\", std::string(pictures));
    // Only this case's collections: folders earlier cases of the process left go.
    fs::remove_all(host);
    fs::create_directories(host / "Holiday");
    fs::create_directories(host / "Family");
    // The module does not plug the import panel in yet; the test does.
    SetPanelMaker(kScreenImportStatus, [](const char*) -> SkinPanel* { return new ImportPanel(); });
    Activate();
    auto* main = dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
    ASSERT_TRUE(main);
    auto* panel = dynamic_cast<ImportPanel*>(main->StatusPanel(0));
    ASSERT_TRUE(panel && panel->Window());
    HWND window = panel->Window();
    char entry[MAX_PATH] = "";
    ResLibrary::LoadString(111, entry, MAX_PATH);
    std::vector<std::string> expected = {entry};
    for (const std::string& name : ListCollections(pictures))
        expected.push_back(name);
    ASSERT_EQ(expected.size(), 3u);
    std::vector<std::string> items;
    for (int i = 0; i < TrlComboGetCount(window, "cmb_collection"); ++i) {
        char item[MAX_PATH] = "";
        TrlComboGetItemText(window, "cmb_collection", i, item, MAX_PATH);
        items.push_back(item);
    }
    EXPECT_EQ(items, expected);
    EXPECT_EQ(panel->GetCollectionName(), expected[1]);  // the first folder listed

    // The new-collection entry proposes the first free name.
    char base[MAX_PATH] = "";
    ResLibrary::LoadString(101, base, MAX_PATH);
    fs::create_directories(host / base);
    ASSERT_TRUE(panel->CollectionEdit());
    SendMessageA(panel->CollectionEdit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(entry));
    EXPECT_EQ(panel->GetCollectionName(), std::string(base) + " (1)");
    fs::create_directories(host / (std::string(base) + " (1)"));
    SendMessageA(panel->CollectionEdit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(entry));
    EXPECT_EQ(panel->GetCollectionName(), std::string(base) + " (2)");

    // "?" beeps and is not typed.
    lh::win32::headless::clearPromptCalls();
    EXPECT_EQ(SendMessageA(panel->CollectionEdit(), WM_CHAR, '?', 0), -1);
    bool beeped = false;
    for (const auto& call : lh::win32::headless::promptCalls())
        beeped = beeped || call.kind == lh::win32::headless::PromptKind::Beep;
    EXPECT_TRUE(beeped);

    // A name typed anew is added once.
    int before = TrlComboGetCount(window, "cmb_collection");
    panel->SelectCollection("Trip");
    panel->SelectCollection("Trip");
    EXPECT_EQ(TrlComboGetCount(window, "cmb_collection"), before + 1);
}

// Without its collection area the panel keeps only what lies below the import
// button, and its offer's text is hidden; shown, the text is drawn in its colour
// into a window as wide as the text.
TEST_F(DevicePanelTest, ImportPanelSizeAndTextFollowTheCollectionArea) {
    SetPanelMaker(kScreenImportStatus, [](const char*) -> SkinPanel* { return new ImportPanel(); });
    Activate();
    auto* main = dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
    ASSERT_TRUE(main);
    auto* panel = dynamic_cast<ImportPanel*>(main->StatusPanel(0));
    ASSERT_TRUE(panel && panel->Window() && panel->TextWindow());
    HWND window = panel->Window(), text = panel->TextWindow()->GetHwnd();
    EXPECT_EQ(panel->CollectionShown(), 0);
    EXPECT_FALSE(IsWindowVisible(text));
    int hiddenWidth = 0, hiddenHeight = 0, width = 0, height = 0;
    panel->GetSize(&hiddenWidth, &hiddenHeight);

    panel->ShowCollection(SW_SHOW);
    main->SetData(0, 0);  // the main screen lays the strip out again
    panel->GetSize(&width, &height);
    RECT client = {}, button = {};
    GetClientRect(window, &client);
    GetWindowRect(TrlFindControl(window, "import"), &button);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&button), 2);
    EXPECT_EQ(height, client.bottom) << "shown whole";
    EXPECT_EQ(hiddenWidth, width);
    EXPECT_EQ(hiddenHeight, height - button.bottom);
    EXPECT_GT(button.bottom, 0);
    EXPECT_TRUE(IsWindowVisible(text));

    char offer[MAX_PATH] = "";
    ResLibrary::LoadString(109, offer, MAX_PATH);
    LOGFONTA bold = {};
    ASSERT_TRUE(ResLibrary::GetLogFont(&bold, 1));
    RECT textRect = {};
    GetClientRect(text, &textRect);
    EXPECT_EQ(textRect.right, MeasureTextWidth(offer, &bold));

    main->Refresh(1, 0, 0);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC dc = GetDC(text);
    bool drawn = false;
    for (int y = 0; y < textRect.bottom && !drawn; ++y)
        for (int x = 0; x < textRect.right && !drawn; ++x)
            drawn = GetPixel(dc, x, y) == 0x00AD3838;
    ReleaseDC(text, dc);
    EXPECT_TRUE(drawn);

    // The import button is as large as its composed picture, and each of its
    // three states shows that picture over the strip's background.
    HWND import = TrlFindControl(window, "import");
    RECT face = {};
    GetClientRect(import, &face);
    ImagePair* picture = TheSkinImageTable().Find(74, 0);
    ASSERT_TRUE(picture);
    const SIZE pictureSize = dibSize(picture->image);
    EXPECT_EQ(face.right, pictureSize.cx);
    EXPECT_EQ(face.bottom, pictureSize.cy);
    HGLOBAL under = panel->CropBackground(&button);
    ASSERT_TRUE(under);
    static const int kWhole[4] = {0, 0, 0, 0};
    for (int state = 0; state < 3; ++state) {
        HGLOBAL expected = RenderResampleHMaskPair(under, TheSkinImageTable().Find(74, state), &face, kWhole);
        EXPECT_TRUE(samePicture(TrlGetButtonImage(window, "import", state), expected)) << state;
        GlobalFree(expected);
    }
    GlobalFree(under);
    fs::create_directories(LH_SCREENSHOT_DIR);
    lh::win32::headless::writeWindowPng(window, LH_SCREENSHOT_DIR "/browser_import_panel.png");
}

// The main screen's status modes choose the import panel's look: 2 shows the
// collection controls, 1 keeps the panel with them hidden, 4 the sync panel.
TEST_F(DevicePanelTest, StatusModesShowOrHideTheCollectionControls) {
    SetPanelMaker(kScreenImportStatus, [](const char*) -> SkinPanel* { return new ImportPanel(); });
    Activate();
    auto* main = dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
    ASSERT_TRUE(main);
    auto* panel = dynamic_cast<ImportPanel*>(main->StatusPanel(0));
    ASSERT_TRUE(panel && panel->Window());
    main->SetStatusMode(kStatusSync);
    main->SetStatusMode(kStatusImport);
    EXPECT_EQ(panel->CollectionShown(), 1);
    EXPECT_TRUE(IsWindowVisible(TrlFindControl(panel->Window(), "import")));
    main->SetStatusMode(kStatusImportHidden);
    EXPECT_EQ(panel->CollectionShown(), 0);
    EXPECT_FALSE(IsWindowVisible(TrlFindControl(panel->Window(), "import")));
}

namespace {
// A tree panel that counts the re-layouts it is asked for.
struct CountingTreePanel : SkinPanel {
    CountingTreePanel() : SkinPanel(kScreenTreeView) {}
    int OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != kMsgTreeRelayout)
            return SkinPanel::OnBrowserMessage(window, message, wParam, lParam);
        ++relayouts;
        return 1;
    }
    int relayouts = 0;
};
CountingTreePanel* g_countingTree = nullptr;
}  // namespace

// A change of devices while the browser is current lays the tree panel out
// again (a drive's node may have come or gone).
TEST_F(DevicePanelTest, ADeviceChangeLaysTheTreePanelOutAgain) {
    SetPanelMaker(kScreenTreeView, [](const char*) -> SkinPanel* { return g_countingTree = new CountingTreePanel(); });
    Activate();
    auto* main = dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
    ASSERT_TRUE(main && g_countingTree && main->TreePanel() == g_countingTree);
    g_countingTree->relayouts = 0;
    // The drives there now are known: no card is new, no wizard is offered.
    char known[MAX_PATH] = "";
    RefreshDeviceList(nullptr, known, 0, DriveTables());
    SendMessageA(g_BrowserFrame, kMsgDeviceScan, 0, 0);
    Pump();
    EXPECT_GE(g_countingTree->relayouts, 1);
    SetPanelMaker(kScreenTreeView, nullptr);
    g_countingTree = nullptr;
}

// The status strip stands on the screen's bottom margin whatever its panel's
// height; the photo area ends above it and takes the room a shrunken panel leaves.
TEST_F(DevicePanelTest, ThePhotoAreaEndsAboveTheStatusStripInEveryStatusMode) {
    SetPanelMaker(kScreenImportStatus, [](const char*) -> SkinPanel* { return new ImportPanel(); });
    Activate();
    auto* main = dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
    ASSERT_TRUE(main);
    RECT client = {};
    GetClientRect(main->Window(), &client);
    std::map<int, RECT> areas;
    for (int mode : {kStatusImport, kStatusImportHidden, kStatusSync}) {
        main->SetStatusMode(mode);
        SkinPanel* panel = main->StatusPanel(mode == kStatusSync ? 1 : 0);
        ASSERT_TRUE(panel && panel->Window()) << mode;
        RECT strip = {};
        GetWindowRect(panel->Window(), &strip);
        MapWindowPoints(nullptr, main->Window(), reinterpret_cast<POINT*>(&strip), 2);
        const RECT area = main->PhotoAreaRect();
        EXPECT_GT(strip.bottom, strip.top) << mode;
        EXPECT_LE(strip.bottom, client.bottom) << mode;
        EXPECT_LE(area.bottom, strip.top) << "the photo area runs over the status strip in mode " << mode;
        areas[mode] = area;
    }
    // The strip's bottom margin is the same in every mode; only its top moves.
    EXPECT_GT(areas[kStatusImportHidden].bottom, areas[kStatusImport].bottom);
}

// Command 500 copies the selected photos into the collection it names and shows it; a name
// that is not one clean folder name copies nothing and says so; the list opening refills the
// collections and keeps the name shown.
TEST_F(DevicePanelTest, ImportCopiesTheSelectionIntoTheNamedCollection) {
    fs::path pictures = Sandbox() / "home" / "Pictures";
    // The collections are counted below: none that another case made may be there.
    fs::remove_all(pictures);
    fs::create_directories(pictures / "Holiday");
    fs::path photos = Sandbox() / "ToImport";
    fs::create_directories(photos);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        fs::path ppm = photos / "x.ppm";
        std::ofstream(ppm, std::ios::binary) << "P6\n8 8\n255\n" << std::string(8 * 8 * 3, char(0x60));
        ASSERT_EQ(std::system(("cjpeg -outfile '" + (photos / name).string() + "' '" + ppm.string() + "'").c_str()), 0);
        fs::remove(ppm);
    }
    SetPanelMaker(kScreenImportStatus, [](const char*) -> SkinPanel* { return new ImportPanel(); });
    Activate();
    auto* main = dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
    ASSERT_TRUE(main);
    auto* panel = dynamic_cast<ImportPanel*>(main->StatusPanel(0));
    ASSERT_TRUE(panel && panel->Window());
    const std::string folder = WindowsPath(photos);
    auto open = [&](const std::string& path) {
        SendMessageA(g_BrowserFrame, kMsgNewCurrentFolder, 0x10001, reinterpret_cast<LPARAM>(path.c_str()));
        for (int i = 0; i < 300 && (main->List()->IsScanning() || main->List()->GetCount() == 0); ++i) {
            Pump();
            Sleep(10);
        }
    };
    open(folder);
    PhotoList* list = main->List();
    ASSERT_EQ(list->GetCount(), 3);
    list->DeselectAll();
    list->SetSelected(0, 1);
    list->SetSelected(2, 1);

    lh::win32::headless::clearPromptCalls();
    EXPECT_EQ(main->OnCommand(500, 0, reinterpret_cast<LPARAM>("Trip")), 1);
    EXPECT_TRUE(fs::exists(pictures / "Trip" / "Pic001.jpg"));
    EXPECT_TRUE(fs::exists(pictures / "Trip" / "Pic002.jpg"));
    EXPECT_FALSE(fs::exists(pictures / "Trip" / "Pic003.jpg"));
    EXPECT_EQ(panel->GetCollectionName(), "Trip");
    Pump();
    EXPECT_NE(std::string(list->Folder()).find("Trip"), std::string::npos) << list->Folder();

    // Names that are no single clean folder name: a message with the name, nothing made;
    // it is the import's own, not the search's text about a missing folder.
    char searchFormat[MAX_PATH] = "";
    ResLibrary::LoadString(1552, searchFormat, MAX_PATH);
    for (const char* bad : {"..", "a\\b", " Trip"}) {
        lh::win32::headless::clearPromptCalls();
        open(folder);
        main->OnCommand(500, 0, reinterpret_cast<LPARAM>(bad));
        char searchText[2 * MAX_PATH] = "";
        std::snprintf(searchText, sizeof searchText, searchFormat, bad);
        bool told = false;
        for (const auto& call : lh::win32::headless::promptCalls())
            if (call.kind == lh::win32::headless::PromptKind::MessageBox && call.text.find(bad) != std::string::npos) {
                told = true;
                EXPECT_NE(call.text, searchText) << bad;
            }
        EXPECT_TRUE(told) << bad;
    }
    EXPECT_FALSE(fs::exists(pictures / "a"));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(pictures))
        ++entries;
    EXPECT_EQ(entries, 2);  // Holiday and Trip

    // The list dropping down lists a collection made meanwhile and keeps the shown name.
    fs::create_directories(pictures / "Zoo");
    TrlSetComboText(panel->Window(), "cmb_collection", "Holiday");
    main->OnSkinNotify(nullptr, 3128, reinterpret_cast<WPARAM>("cmb_collection_list"), 0);
    std::vector<std::string> items;
    for (int i = 0; i < TrlComboGetCount(panel->Window(), "cmb_collection"); ++i) {
        char item[MAX_PATH] = "";
        TrlComboGetItemText(panel->Window(), "cmb_collection", i, item, MAX_PATH);
        items.push_back(item);
    }
    EXPECT_NE(std::find(items.begin(), items.end(), "Zoo"), items.end());
    EXPECT_EQ(panel->GetCollectionName(), "Holiday");
}

}  // namespace shell_test
