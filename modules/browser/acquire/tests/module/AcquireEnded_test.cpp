// The end of an acquisition in the running browser: a scan through the SANE
// test device's own window into a folder other than the one shown moves the
// browser to that folder with the new picture in the path list, as soon as
// the picture is written; the end message's other cases are sent to the main
// screen directly. (The SANE test
// backend is kept loaded, and its leak set aside, by the device panel's tests
// in this binary.)
#include "ShellFixture.h"

#include "BrowserIds.h"
#include "BrowserScreenParts.h"
#include "BrowserScreen.h"
#include "BrowserScreenSet.h"
#include "BrowserUtilities.h"
#include "acquire/AcquireOptionsPanel.h"
#include "acquire/AcquireSettings.h"
#include "acquire/AcquireActions.h"
#include "model/PhotoList.h"
#include "panels/TreePanel.h"
#include "views/ViewManager.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace shell_test {

namespace {

using namespace browser;

// The source window's controls.
constexpr const char* kSourceDialogClass = "LhTwainSourceDialog";
constexpr int kIdLineArt = 103, kIdResolution = 104;

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::vector<std::string> pathList() {
    std::vector<std::string> paths;
    for (int i = 0; i < SelectionCount(); ++i)
        paths.emplace_back(SelectionPath(i));
    return paths;
}

class AcquireEndedTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // The folder tree, as the module has it.
        RegisterTreePanel();
        config_ = std::getenv("SANE_CONFIG_DIR");
        fs::create_directories(config_);
        std::ofstream(config_ / "dll.conf") << "test\n";
        std::ofstream(config_ / "test.conf") << "number_of_devices 2\n";
        shown_ = Sandbox() / "ended shown";
        target_ = Sandbox() / "ended scans";
        fs::remove_all(shown_);
        fs::remove_all(target_);
        fs::create_directories(shown_);
        fs::create_directories(target_);
        std::ofstream(shown_ / "old.jpg") << "x";
        std::ofstream(target_ / "other.jpg") << "x";
    }
    void TearDown() override {
        CloseTwainAcquisition();
        ClearSelection();
        for (const auto& entry : fs::directory_iterator(config_))
            fs::remove(entry.path());
        ShellFixture::TearDown();
        SetPanelMaker(kScreenTreeView, nullptr);
        ModuleAcquireSettings() = AcquireSettings{};
    }

    BrowserScreen* Main() { return dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0)); }
    std::string ShownFolder() { return Main() && Main()->Views() ? Main()->Views()->Folder() : ""; }

    void Settle() {
        for (int i = 0; i < 500 && Main()->List() && Main()->List()->IsScanning(); ++i) {
            Pump();
            Sleep(10);
        }
        Pump();
    }

    // The folder becomes current as the tree makes it current.
    void Show(const fs::path& folder) {
        std::string path = WindowsPath(folder);
        SendMessageA(g_BrowserFrame, kMsgNewCurrentFolder, 0x10001, reinterpret_cast<LPARAM>(path.c_str()));
        Settle();
    }

    // Where the naming record sends acquired pictures: the stored settings,
    // and the options panel's folder when it is there.
    void SetTarget(const std::string& folder) {
        AcquireSettings& s = ModuleAcquireSettings();
        lstrcpynA(s.Extend, "JPEG", MAX_PATH);
        lstrcpynA(s.FilePath, folder.c_str(), MAX_PATH);
        s.UseCustomName = 0;
        if (AcquireOptionsPanel* options = CurrentAcquireOptions(); options && options->FolderEdit())
            SetWindowTextA(options->FolderEdit(), folder.c_str());
    }

    void PumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            Pump();
            Sleep(10);
        }
    }

    fs::path config_, shown_, target_;
};

}  // namespace

TEST_F(AcquireEndedTest, AScanIntoAnotherFolderShowsThatFolderWithTheNewPicture) {
    Activate();
    ASSERT_TRUE(g_BrowserFrame);
    ASSERT_TRUE(Main());
    Show(shown_);
    ASSERT_EQ(ShownFolder(), WindowsPath(shown_));
    AddSelection(WindowsPath(shown_ / "old.jpg").c_str());
    SetTarget(WindowsPath(target_));

    // The device list, then the first test scanner chosen as the panel's radio does.
    SendMessageA(g_BrowserFrame, kMsgDeviceScan, 0, 0);
    SendMessageA(g_BrowserFrame, TRLN_RADIO, reinterpret_cast<WPARAM>("Noname frontend-tester"), 0);
    ASSERT_TRUE(IsTwainManagerOpen());
    HWND source = FindWindowA(kSourceDialogClass, nullptr);
    ASSERT_TRUE(source);

    // One line-art scan from the source's window, then its Cancel ends the acquisition.
    CheckRadioButton(source, 101, kIdLineArt, kIdLineArt);
    SetDlgItemInt(source, kIdResolution, 50, FALSE);
    SendMessageA(source, WM_COMMAND, IDOK, 0);
    auto pictures = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(target_))
            if (entry.path().extension() == ".JPEG")
                found.push_back(WindowsPath(target_) + "\\" + entry.path().filename().string());
        return found;
    };
    PumpUntil([&] { return !pictures().empty(); });
    ASSERT_EQ(pictures().size(), 1u);
    // The picture written shows its folder at once, with it in the path list.
    Settle();
    EXPECT_EQ(ShownFolder(), WindowsPath(target_)) << "the picture's folder is not shown after it was written";
    EXPECT_EQ(pathList(), pictures());
    SendMessageA(source, WM_COMMAND, IDCANCEL, 0);
    PumpUntil([] { return !IsTwainManagerOpen(); });
    Settle();
    EXPECT_FALSE(IsTwainManagerOpen());

    EXPECT_EQ(ShownFolder(), WindowsPath(target_));
    EXPECT_EQ(pathList(), pictures());
}

TEST_F(AcquireEndedTest, TheEndComparesFoldersWithoutCaseAndShowsOnlyAnotherOne) {
    Activate();
    ASSERT_TRUE(Main());
    const std::string shown = WindowsPath(shown_), target = WindowsPath(target_);
    const std::string old = shown + "\\old.jpg", other = target + "\\other.jpg";
    struct Case {
        const char* what;
        std::string target;  // the naming record's folder
        std::string file;    // the end's file ("" for none)
        std::string wantFolder;
        std::vector<std::string> wantPaths;
    } cases[] = {
        {"another folder, no file: shown, path list empty", target, "", target, {}},
        {"the same folder in other case with a backslash: nothing changes", upper(shown) + "\\", "", shown, {old}},
        {"a file in the folder shown, in other case: nothing changes", target, upper(old), shown, {old}},
        {"a file elsewhere: its folder is shown with it", shown, other, target, {other}},
        {"a file that is not there: the record's folder, path list empty", target, shown + "\\gone.jpg", target, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show(shown_);
        ASSERT_EQ(ShownFolder(), shown);
        ClearSelection();
        AddSelection(old.c_str());
        SetTarget(c.target);
        LPARAM file = c.file.empty() ? 0 : reinterpret_cast<LPARAM>(c.file.c_str());
        // Answered 1, as every frame message the screen leaves to default processing.
        EXPECT_EQ(Main()->OnFrameMessage(g_BrowserFrame, kMsgScanEnded, 0, file), 1);
        Settle();
        EXPECT_EQ(ShownFolder(), c.wantFolder);
        EXPECT_EQ(pathList(), c.wantPaths);
    }
}

}  // namespace shell_test
