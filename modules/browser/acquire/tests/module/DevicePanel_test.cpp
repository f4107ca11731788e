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
#include "acquire/ImportPanel.h"
#include "support/ImagePair.h"
#include "support/Paths.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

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
    fs::create_directories(LH_SCREENSHOT_DIR);
    lh::win32::headless::writeWindowPng(window, LH_SCREENSHOT_DIR "/browser_import_panel.png");
}

// Command 500 copies the selected photos into the collection it names and shows it; a name
// that is not one clean folder name copies nothing and says so; the list opening refills the
// collections and keeps the name shown.
TEST_F(DevicePanelTest, ImportCopiesTheSelectionIntoTheNamedCollection) {
    fs::path pictures = Sandbox() / "home" / "Pictures";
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

    // Names that are no single clean folder name: message 1552 with the name, nothing made.
    for (const char* bad : {"..", "a\\b", " Trip"}) {
        lh::win32::headless::clearPromptCalls();
        open(folder);
        main->OnCommand(500, 0, reinterpret_cast<LPARAM>(bad));
        bool told = false;
        for (const auto& call : lh::win32::headless::promptCalls())
            told = told || (call.kind == lh::win32::headless::PromptKind::MessageBox &&
                            call.text.find(bad) != std::string::npos);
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
