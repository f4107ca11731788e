/*
 * Checks the file information dialog and the folder chooser, from their text formatting to their
 * modal behaviour. Photos and folders are made in a sandbox directory and handed over as drive Z
 * paths. Dialog contents are read from a modeless instance, while modal runs are driven by a timer
 * that finds the window by its title and answers it. The chooser's callback is also called
 * directly, with a recording window standing in for the folder browser. The resource library has
 * to be loaded before a dialog is created, so the fixture does it for each test.
 */
#include "support/ModuleShell.h"
#include "util/ShellOps.h"
#include "views/DetailTexts.h"
#include "views/FileInfoDialog.h"
#include "win32/commdlg.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace hl = lh::win32::headless;
using namespace browser;

// Drive Z stands for the host's root directory: "/tmp/a" becomes "Z:\tmp\a".
std::string windowsPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// LH_SANDBOX must be set in the environment, since a path cannot be built from a null pointer.
fs::path sandbox() { return std::getenv("LH_SANDBOX"); }

// An 8 x 6 photo.
fs::path samplePhoto(const std::string& name) {
    fs::path ppm = sandbox() / "info.ppm", out = sandbox() / name;
    // The temporary stream closes at the end of this statement, so the 144 bytes of pixels (8 * 6
    // * 3) are on disk before cjpeg reads them.
    std::ofstream(ppm, std::ios::binary) << "P6\n8 6\n255\n" << std::string(8 * 6 * 3, '\x40');
    // The quotes keep a name with a space, such as "Beach Day.jpeg", as one shell argument.
    EXPECT_EQ(std::system(("cjpeg -outfile '" + out.string() + "' '" + ppm.string() + "'").c_str()), 0);
    return out;
}

std::string itemText(HWND dialog, int id) {
    char text[512] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

class FileInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path lhres = fs::path(LH_DIST) / "LhRes.dll";
        ASSERT_EQ(ResLibrary::Load(windowsPath(lhres).c_str()), 1);
    }
    // The hooks are cleared because a test's lambda may hold references to its locals, which are
    // gone by now.
    void TearDown() override {
        hl::setAnswerHook({});
        hl::setCommonDialogHook({});
        ResLibrary::Unload();
    }
    // Width and height left at 0 make the dialog measure the picture itself. A path too long for
    // the record is cut to MAX_PATH - 1 characters.
    static ItemInfo record(const fs::path& file, uint16_t width = 0, uint16_t height = 0) {
        ItemInfo info = {};
        lstrcpynA(info.path, windowsPath(file).c_str(), MAX_PATH);
        info.width = width;
        info.height = height;
        return info;
    }
};

TEST_F(FileInfoTest, SizeTexts) {
    // Below 1024 the text counts bytes; from there it is in KB with only the decimals needed, as
    // 1280 / 1024 = 1.25. KB stays the unit even for 5 * 2^32 bytes, a value that also needs all
    // 64 bits.
    struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0 bytes"},        {1023, "1023 bytes"},    {1024, "1 KB"},
                 {1280, "1.25 KB"},     {1536, "1.5 KB"},        {2048, "2 KB"},
                 {12800, "12.5 KB"},    {5ull << 32, "20971520 KB"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatSizeText(c.bytes), c.text) << c.bytes;
}

TEST_F(FileInfoTest, DateTextHasTwoDigitsEverywhereButTheYear) {
    SYSTEMTIME t = {};
    t.wYear = 2003;
    t.wMonth = 1;
    t.wDay = 3;
    t.wHour = 9;
    t.wMinute = 5;
    t.wSecond = 7;
    FILETIME local = {}, utc = {};
    ASSERT_TRUE(SystemTimeToFileTime(&t, &local));
    // The formatter takes UTC and shows local time, so the wanted clock time is converted first
    // and the expected text does not depend on the machine's time zone. The month comes before the
    // day.
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    EXPECT_EQ(FormatDateText(utc), "09:05:07    01/03/2003");
}

TEST_F(FileInfoTest, DialogShowsTheFileAndMeasuresARecordWithoutDimensions) {
    fs::path photo = samplePhoto("Beach Day.jpeg");
    const auto size = fs::file_size(photo);
    struct {
        const char* what;
        uint16_t width, height;
        const char* dimensions;
    } cases[] = {{"measured", 0, 0, "8 x 6 pixels"}, {"from the record", 640, 480, "640 x 480 pixels"}};
    for (const auto& c : cases) {
        ItemInfo info = record(photo, c.width, c.height);
        // Creating the dialog runs its WM_INITDIALOG before returning, so the texts can be read
        // without a message loop.
        HWND dialog = CreateDialogParamA(ResLibrary::Instance(), MAKEINTRESOURCEA(kFileInfoDialog), nullptr,
                                         &FileInfoDialogProc, reinterpret_cast<LPARAM>(&info));
        ASSERT_NE(dialog, nullptr) << c.what;
        EXPECT_EQ(itemText(dialog, kFileInfoFolder), windowsPath(sandbox()) + "\\");
        EXPECT_EQ(itemText(dialog, kFileInfoName), "Beach Day");
        EXPECT_EQ(itemText(dialog, kFileInfoType), "JPEG");
        EXPECT_EQ(itemText(dialog, kFileInfoSize), FormatSizeText(size));
        // The 640 x 480 case contradicts the real 8 x 6 photo, which proves that dimensions in the
        // record win over measuring.
        EXPECT_EQ(itemText(dialog, kFileInfoDimensions), c.dimensions) << c.what;
        // The file's time varies from run to run, but the format has a fixed width, so only the
        // length is compared.
        EXPECT_EQ(itemText(dialog, kFileInfoDate).size(), std::string("09:05:07    01/03/2003").size());
        EXPECT_EQ(info.fileSize, size);
        DestroyWindow(dialog);
    }
}

TEST_F(FileInfoTest, DialogShowsTheWholeSizeOfAFileBeyondFourGigabytes) {
    fs::path big = sandbox() / "huge.jpg";
    { std::ofstream(big, std::ios::binary) << "x"; }
    fs::resize_file(big, (4ull << 30) + 1536);  // sparse: nothing is written
    // Dimensions are supplied because this file holds no picture that could be measured.
    ItemInfo info = record(big, 100, 50);
    HWND dialog = CreateDialogParamA(ResLibrary::Instance(), MAKEINTRESOURCEA(kFileInfoDialog), nullptr,
                                     &FileInfoDialogProc, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(dialog, nullptr);
    // (2^32 + 1536) / 1024 = 4194304 + 1.5; a size cut to 32 bits would read "1.5 KB".
    EXPECT_EQ(itemText(dialog, kFileInfoSize), "4194305.5 KB");
    EXPECT_EQ(info.fileSize, 1536u);  // the record keeps its 32-bit field
    DestroyWindow(dialog);
    fs::remove(big);
}

TEST_F(FileInfoTest, DialogEndsAtOnceWithZeroForAGonePathOrAnUnreadablePicture) {
    std::ofstream(sandbox() / "broken.jpg") << "no picture here";
    ItemInfo gone = record(sandbox() / "gone.jpg");
    ItemInfo broken = record(sandbox() / "broken.jpg");
    ItemInfo empty = {};
    // A missing file, a file that does not decode and has no recorded dimensions, and an empty
    // path.
    for (ItemInfo* info : {&gone, &broken, &empty})
        EXPECT_EQ(ShowFileInfoDialog(nullptr, info), 0) << info->path;
    EXPECT_EQ(ShowFileInfoDialog(nullptr, nullptr), 0);
}

// Runs `check` on the first top-level window titled `title` once it is up.
std::function<void(HWND)> g_check;
std::string g_title;
// The timer belongs to no window, so the modal dialog's own message loop dispatches it. It keeps
// ticking until the title is found; g_title and g_check must be set before it starts.
void CALLBACK checkWhenUp(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND window = FindWindowA(nullptr, g_title.c_str());
    if (!window)
        return;
    // Stopped before the check runs, so a check that pumps messages cannot be entered again.
    KillTimer(nullptr, timer);
    g_check(window);
}

TEST_F(FileInfoTest, OkClosesWithOneAndTheModuleWindowIsDisabledMeanwhile) {
    fs::path photo = samplePhoto("ok.jpg");
    HWND module = CreateWindowExA(0, "STATIC", "module", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The dialog gets a null owner below, so the window it must disable is the one held here.
    g_BrowserFrame = module;
    bool disabled = false;
    g_title = "File Information";
    g_check = [&](HWND dialog) {
        disabled = !IsWindowEnabled(module);
        // Posted rather than sent, so the dialog closes only after this callback has returned.
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    };
    SetTimer(nullptr, 0, 20, &checkWhenUp);
    ItemInfo info = record(photo);
    EXPECT_EQ(ShowFileInfoDialog(nullptr, &info), 1);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(IsWindowEnabled(module));
    // Cleared before the window goes, so that no later test finds a dead handle in the global.
    g_BrowserFrame = nullptr;
    DestroyWindow(module);
}

// Records what the folder chooser's callback tells the browser.
struct BrowserRecord {
    std::string selection;
    std::vector<LPARAM> enableOk;
};
BrowserRecord g_record;
LRESULT CALLBACK recordingProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // A nonzero wParam means that lParam is a path string; with zero it would be an item list and
    // is not recorded.
    if (msg == BFFM_SETSELECTIONA && w)
        g_record.selection = reinterpret_cast<const char*>(l);
    else if (msg == BFFM_ENABLEOK)
        g_record.enableOk.push_back(l);
    else
        return DefWindowProcA(hwnd, msg, w, l);
    return 0;
}

// Turns a path into a shell item list that the caller frees with CoTaskMemFree. The result is null
// when the path cannot be parsed.
LPITEMIDLIST listOf(const std::string& path) {
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)))
        return nullptr;
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    LPITEMIDLIST list = nullptr;
    desktop->ParseDisplayName(nullptr, nullptr, wide, nullptr, &list, nullptr);
    desktop->Release();
    return list;
}

TEST_F(FileInfoTest, ChooserStartsAtTheFolderAndOffersOkOnlyOnWritableFolders) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &recordingProc;
    wc.lpszClassName = "ChooserRecord";
    RegisterClassA(&wc);
    HWND browser = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);

    struct {
        std::string start, selected;
    } starts[] = {{"D:\\", "D:\\"}, {"D:", "D:\\"}, {"C:\\Photos\\", "C:\\Photos"}, {"C:\\Photos", "C:\\Photos"}};
    for (const auto& c : starts) {
        g_record = {};
        ChooseFolderCallback(browser, BFFM_INITIALIZED, 0, reinterpret_cast<LPARAM>(c.start.c_str()));
        EXPECT_EQ(g_record.selection, c.selected) << c.start;
    }
    g_record = {};
    // An empty start falls back to the pictures folder.
    ChooseFolderCallback(browser, BFFM_INITIALIZED, 0, reinterpret_cast<LPARAM>(""));
    EXPECT_NE(g_record.selection.find("Pictures"), std::string::npos) << g_record.selection;
    EXPECT_NE(g_record.selection.back(), '\\');

    // "/proc" refuses new files even to the superuser.
    struct {
        std::string folder;
        LPARAM ok;
    } folders[] = {{windowsPath(sandbox()), 1}, {"Z:\\proc", 0}};
    for (const auto& c : folders) {
        g_record = {};
        LPITEMIDLIST list = listOf(c.folder);
        ASSERT_NE(list, nullptr) << c.folder;
        ChooseFolderCallback(browser, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(list), 0);
        CoTaskMemFree(list);
        // Comparing the whole vector also requires exactly one enable message for each selection
        // change.
        EXPECT_EQ(g_record.enableOk, std::vector<LPARAM>{c.ok}) << c.folder;
    }
    DestroyWindow(browser);
}

TEST_F(FileInfoTest, ChooserAnswersTheChosenFolderOrTheStartWhenCancelled) {
    fs::path target = sandbox() / "Chosen";
    fs::create_directories(target);
    char out[MAX_PATH] = "";
    hl::setCommonDialogHook([&](const hl::CommonDialogCall& call) {
        EXPECT_EQ(call.kind, hl::CommonDialogKind::BrowseFolder);
        EXPECT_EQ(call.flags & BIF_RETURNONLYFSDIRS, static_cast<DWORD>(BIF_RETURNONLYFSDIRS));
        hl::CommonDialogAnswer answer;
        answer.action = hl::CommonDialogAnswer::Action::Ok;
        answer.paths = {windowsPath(target)};
        return answer;
    });
    EXPECT_EQ(ChooseFolder(nullptr, "Z:\\tmp", out), 1);
    EXPECT_EQ(std::string(out), windowsPath(target));

    hl::setCommonDialogHook([](const hl::CommonDialogCall&) {
        hl::CommonDialogAnswer answer;
        answer.action = hl::CommonDialogAnswer::Action::Cancel;
        return answer;
    });
    // The buffer still holds the folder chosen above, so the next check shows that cancelling
    // writes the start folder over it.
    EXPECT_EQ(ChooseFolder(nullptr, "Z:\\tmp", out), 0);
    EXPECT_EQ(std::string(out), "Z:\\tmp");
}

TEST_F(FileInfoTest, ShownChooserKeepsOkDisabledOnAReadOnlyFolder) {
    // Starts true so that the test fails if the timer's check never runs.
    bool okEnabled = true;
    g_title = "Browse for Folder";
    g_check = [&](HWND dialog) {
        okEnabled = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    };
    SetTimer(nullptr, 0, 20, &checkWhenUp);
    char out[MAX_PATH] = "";
    EXPECT_EQ(ChooseFolder(nullptr, "Z:\\proc", out), 0);
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(std::string(out), "Z:\\proc");
}

}  // namespace
