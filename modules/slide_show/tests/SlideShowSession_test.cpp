// The session: its photo list, the folder chooser of the export and the
// export flow's last folder and warnings; the voice-note file and Escape.
#include "SlideShowTesting.h"

#include "win32/headless_input.h"

#include <string>
#include <vector>

using namespace slideshow_test;
namespace hl = lh::win32::headless;

namespace {

// Exercises the session from its photo list to the export flow, along with the voice-note path and
// the Escape reading. A fake browser supplies the paths that EnsurePhotoList copies into the
// session, and the player and the export both depend on that list. Hooks answer the folder chooser
// and the message boxes and replace the export itself, so the tests see which folder is offered,
// what is exported and which warning follows. The last export folder is kept outside the session,
// so the fixture resets it after each test.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        bindResources();
        // The folder chooser works with shell items, which need COM on this thread; TearDown ends
        // it again.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        session = SlideShowSession::Instance();
        session->ClearPhotoList();
    }
    void TearDown() override {
        SlideShowSession::Destroy();
        // These settings outlive the session, and one left in place would answer for the next
        // test, so each is put back to empty.
        SetExportSlideShowForTesting({});
        SetLastExportFolder("");
        hl::setCommonDialogHook({});
        hl::setAnswerHook({});
        CoUninitialize();
        ResLibrary::Unload();
    }
    // A browser showing `paths` in this order; an empty path is an item without one.
    void browse(const std::vector<std::string>& paths) {
        // Kept in a member because the callbacks run later, when the session asks for photos; a
        // local list would be gone by then.
        shown = paths;
        session->SetPhotoSource({[this] { return static_cast<int>(shown.size()); },
                                 [this](int i, char* out) {
                                     lstrcpynA(out, shown[i].c_str(), MAX_PATH);
                                     // Returning 0 tells the session that the item has no path.
                                     return shown[i].empty() ? 0 : 1;
                                 }});
    }
    SlideShowSession* session = nullptr;
    std::vector<std::string> shown;
};

TEST_F(SessionTest, OneSessionWithTheThirtyFiveTransitionNames) {
    EXPECT_EQ(SlideShowSession::Instance(), session);
    EXPECT_STREQ(session->TransitionName(kTransitionRandom), "Random");
    EXPECT_STREQ(session->TransitionName(kTransitionPlainCut), "None (cut)");
    EXPECT_STREQ(session->TransitionName(kTransitionAlbumShow), "Album Show");
    // One past the last entry gives an empty string, not null.
    EXPECT_STREQ(session->TransitionName(35), "");
    // Each name leads back to its own number, which also proves that no two names are equal.
    for (int i = 0; i < kTransitionNameCount; ++i)
        EXPECT_EQ(session->TransitionEntry(session->TransitionName(i)), i);
    EXPECT_EQ(session->TransitionEntry("album show"), -1);  // names match exactly
    SlideShowSession::Destroy();
    // Instance() makes a new session after Destroy(), so the fixture's pointer is stale from here
    // on.
    EXPECT_NE(SlideShowSession::Instance(), nullptr);
}

TEST_F(SessionTest, AddPhotoRefusesMissingPathsAndCutsLongOnes) {
    EXPECT_EQ(session->AddPhoto(nullptr), 0);
    EXPECT_EQ(session->AddPhoto(""), 0);
    EXPECT_EQ(session->AddPhoto(std::string(400, 'a').c_str()), 1);
    ASSERT_EQ(session->Photos().size(), 1u);
    // MAX_PATH is 260 including the ending NUL, which leaves 259 characters.
    EXPECT_EQ(session->Photos()[0].size(), 259u);
}

TEST_F(SessionTest, ThePhotoListTakesEveryItemInViewOrderAndAFilledListStays) {
    EXPECT_EQ(session->EnsurePhotoList(), 0);  // no browser yet
    browse({});
    EXPECT_EQ(session->EnsurePhotoList(), 0);
    // A search result of three, in the view's order; an item without a path is skipped.
    browse({"C:\\b\\3.jpg", "", "C:\\a\\1.jpg", "D:\\2.jpg"});
    EXPECT_EQ(session->EnsurePhotoList(), 1);
    EXPECT_EQ(session->Photos(), (std::vector<std::string>{"C:\\b\\3.jpg", "C:\\a\\1.jpg", "D:\\2.jpg"}));
    // A list that is already filled is not read again: the three old paths stay until
    // ClearPhotoList, and only then does the new browser content count.
    browse({"E:\\other.jpg"});
    EXPECT_EQ(session->EnsurePhotoList(), 1);
    EXPECT_EQ(session->Photos().size(), 3u);
    session->ClearPhotoList();
    EXPECT_EQ(session->EnsurePhotoList(), 1);
    EXPECT_EQ(session->Photos(), std::vector<std::string>{"E:\\other.jpg"});
}

TEST_F(SessionTest, NoPhotoMeansNoPlayerAndNoExport) {
    browse({});
    EXPECT_EQ(session->StartPlayer(), 0);
    EXPECT_EQ(session->Player(), nullptr);
    int chooser = 0;
    hl::setCommonDialogHook([&](const hl::CommonDialogCall&) {
        ++chooser;
        return hl::CommonDialogAnswer{hl::CommonDialogAnswer::Action::Cancel, {}, 0};
    });
    EXPECT_EQ(session->ExportToFolder(), 0);
    // The empty list ends the export before the user is asked for a folder.
    EXPECT_EQ(chooser, 0);
}

// Records what the chooser's callback tells the chooser.
std::vector<LPARAM> g_enableOk;
std::string g_selection;
LRESULT CALLBACK chooserProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // Every enable message is kept in order, since the test checks the sequence and not just the
    // final state.
    if (msg == BFFM_ENABLEOK) {
        g_enableOk.push_back(l);
        return 0;
    }
    // A nonzero w means that l points to a path and not to an item list. The text is copied into
    // the string before the message returns.
    if (msg == BFFM_SETSELECTIONA && w) {
        g_selection = reinterpret_cast<const char*>(l);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, w, l);
}

LPITEMIDLIST listOf(const std::string& path) {
    // Turns a path into a shell item list through the desktop folder, which takes wide text. The
    // result stays null if the path cannot be parsed; otherwise the caller frees it with
    // CoTaskMemFree.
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

TEST_F(SessionTest, TheChooserOffersOkOnWritableFoldersOnly) {
    // A plain window takes the place of the chooser dialog: the callback sends its messages to
    // whatever window it is given, and this one records them.
    WNDCLASSA wc{};
    wc.lpfnWndProc = &chooserProc;
    wc.lpszClassName = "SlideShowChooserRecord";
    RegisterClassA(&wc);
    HWND chooser = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                   nullptr);
    ASSERT_NE(chooser, nullptr);

    const std::string last = windowsPath(sandbox());
    SetLastExportFolder(last.c_str());
    g_selection.clear();
    // The notice that the dialog is ready makes the callback select the last export folder.
    ExportFolderBrowseCallback(chooser, BFFM_INITIALIZED, 0, 0);
    EXPECT_EQ(g_selection, last);

    LPITEMIDLIST computer = nullptr;
    // The computer item is no file system folder, so it has no path where a file could be written.
    ASSERT_TRUE(SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer)));
    struct Case {
        const char* name;
        LPITEMIDLIST item;
        std::vector<LPARAM> want;
    };
    LPITEMIDLIST writable = listOf(windowsPath(sandbox()));
    LPITEMIDLIST readOnly = listOf("Z:\\proc");  // refuses new files even to the superuser
    ASSERT_NE(writable, nullptr);
    ASSERT_NE(readOnly, nullptr);
    // OK is switched off first and on again only when the folder proves writable, hence {0, 1}. In
    // the other cases it stays off after the single 0.
    const Case cases[] = {
        {"writable folder", writable, {0, 1}},
        {"read-only folder", readOnly, {0}},
        {"virtual item", computer, {0}},
        {"no item", nullptr, {0}},
    };
    for (const Case& c : cases) {
        g_enableOk.clear();
        ExportFolderBrowseCallback(chooser, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(c.item), 0);
        EXPECT_EQ(g_enableOk, c.want) << c.name;
    }
    CoTaskMemFree(writable);
    CoTaskMemFree(readOnly);
    CoTaskMemFree(computer);
    DestroyWindow(chooser);
}

TEST_F(SessionTest, ASuccessfulExportBecomesTheNextStartAndAFailedOneWarns) {
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SlideShowOptions options{};
    session->SetOptions(options, owner);
    browse({"C:\\a.jpg"});

    const std::string first = windowsPath(sandbox() / "first"), second = windowsPath(sandbox() / "second");
    fs::create_directories(sandbox() / "first");
    fs::create_directories(sandbox() / "second");
    std::vector<std::string> openedAt;
    std::string answer;
    hl::setCommonDialogHook([&](const hl::CommonDialogCall& call) {
        EXPECT_EQ(call.kind, hl::CommonDialogKind::BrowseFolder);
        // The chooser must be limited to real file system folders.
        EXPECT_EQ(call.flags & BIF_RETURNONLYFSDIRS, static_cast<DWORD>(BIF_RETURNONLYFSDIRS));
        openedAt.push_back(call.initialFolder);
        // An empty answer stands for pressing Cancel.
        if (answer.empty())
            return hl::CommonDialogAnswer{hl::CommonDialogAnswer::Action::Cancel, {}, 0};
        return hl::CommonDialogAnswer{hl::CommonDialogAnswer::Action::Ok, {answer}, 0};
    });
    std::vector<std::string> exported;
    // What the replaced export returns; the hooks read these variables by reference, so each step
    // below just changes them.
    int result = 1;
    SetExportSlideShowForTesting([&](const char* folder) {
        exported.push_back(folder);
        return result;
    });
    std::vector<std::string> warnings;
    hl::clearPromptCalls();
    hl::setAnswerHook([&](const hl::PromptCall& call) {
        warnings.push_back(call.text);
        return IDOK;
    });
    // Loads the expected warning from the resources, so the test follows their wording.
    auto text = [](int id) {
        char buffer[512] = "";
        ResLibrary::LoadString(id, buffer, sizeof buffer);
        return std::string(buffer);
    };

    // Cancelled: nothing exported.
    EXPECT_EQ(session->ExportToFolder(), 0);
    EXPECT_TRUE(exported.empty());
    // The first chooser starts in My Pictures (its callback preselects the last folder).
    ASSERT_EQ(openedAt.size(), 1u);
    // The start folder is stored even though this chooser was cancelled.
    EXPECT_NE(std::string(LastExportFolder()).find("Pictures"), std::string::npos) << LastExportFolder();

    answer = first;
    EXPECT_EQ(session->ExportToFolder(), 1);
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0], first);
    EXPECT_TRUE(warnings.empty());
    EXPECT_STREQ(LastExportFolder(), first.c_str());

    // A failure keeps the previous folder and says why.
    answer = second;
    result = 3;
    // The 1 says that a folder was chosen and the export ran, not that it succeeded; the outcome
    // shows in the warning and the last folder.
    EXPECT_EQ(session->ExportToFolder(), 1);
    ASSERT_EQ(openedAt.size(), 3u);
    EXPECT_EQ(exported.back(), second);
    EXPECT_EQ(warnings, std::vector<std::string>{text(6013)});
    EXPECT_STREQ(LastExportFolder(), first.c_str());

    struct Case {
        int result, warning;
    };
    // Results 0 and 3 share a warning, 2 and 4 have their own, and 5 and 7 pass silently. None of
    // them changes the last folder, which only result 1 does.
    for (Case c : {Case{2, 6014}, Case{4, 6012}, Case{0, 6013}, Case{5, 0}, Case{7, 0}}) {
        warnings.clear();
        result = c.result;
        EXPECT_EQ(session->ExportToFolder(), 1);
        EXPECT_EQ(warnings, c.warning ? std::vector<std::string>{text(c.warning)} : std::vector<std::string>{})
            << c.result;
        EXPECT_STREQ(LastExportFolder(), first.c_str());
    }
    DestroyWindow(owner);
}

TEST(SlideShowServices, VoiceRecordingFileInTheTempFolder) {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    char path[MAX_PATH];
    ASSERT_EQ(GetVoiceNoteTempPath(path, 1), 1);
    // The temp path already ends in a backslash, so the name is added directly. A second argument
    // of 1 gives the .tmp name and 0 the .wav name.
    EXPECT_EQ(std::string(path), std::string(temp) + "LH5audio.tmp");
    ASSERT_EQ(GetVoiceNoteTempPath(path, 0), 1);
    EXPECT_EQ(std::string(path), std::string(temp) + "LH5audio.wav");
    EXPECT_EQ(GetVoiceNoteTempPath(nullptr, 0), 0);
}

TEST(SlideShowServices, EscapeWhileDownOrPressedSinceTheLastReading) {
    hl::resetInputState();
    // Reading the key forgets an earlier press, so the test starts from a clean state.
    GetAsyncKeyState(VK_ESCAPE);
    EXPECT_EQ(EscapeKeyState(), 0);
    hl::keyDown(VK_ESCAPE);
    EXPECT_NE(EscapeKeyState(), 0);
    EXPECT_NE(EscapeKeyState(), 0);  // still down
    hl::keyUp(VK_ESCAPE);
    // The press was already used up by the readings made while the key was down, so letting go
    // leaves nothing to report.
    EXPECT_EQ(EscapeKeyState(), 0);
    hl::keyPress(VK_ESCAPE);  // down and up between two readings
    EXPECT_NE(EscapeKeyState(), 0);
    // A press between two readings is reported once and then gone, so one Escape cannot cancel
    // twice.
    EXPECT_EQ(EscapeKeyState(), 0);
}

}  // namespace
