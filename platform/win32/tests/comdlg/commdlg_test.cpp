// The common dialogs: answered by the common-dialog hook (what is asked is
// recorded, buffers and errors as documented), and shown for real, driven by
// injected keys.
#include "kept_state.h"
#include "paths_p.h"
#include "win32/combobox.h"
#include "win32/commdlg.h"
#include "win32/dialog.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace hl = lh::win32::headless;

namespace {

// Pairs of shown text and pattern, each ended by a zero. The written zero at the end and the one
// the compiler adds to the literal make the empty string that closes the list, so the explicit one
// has to stay. nFilterIndex counts these pairs from 1.
const char kFilter[] = "Pictures (*.jpg;*.png)\0*.jpg;*.png\0All files\0*.*\0";

// Gives each test a fresh small tree seen as drive C: and no leftover hooks, recorded calls or key
// state. A test either sets a hook, which answers the dialog at once, or leaves it unset and
// drives the real dialog with keys.
class CommonDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // LH_SANDBOX has to be set before the tests run, since a null pointer cannot be turned
        // into a std::string.
        root = std::string(std::getenv("LH_SANDBOX")) + "/cd";
        // Files left by an earlier test would change the results: a leftover new.jpg, for
        // instance, would bring up the overwrite prompt where none is expected.
        fs::remove_all(root);
        for (const char* f : {"Photos/beach.jpg", "Photos/cat.png", "Photos/notes.txt", "Photos/2024/x.jpg"}) {
            fs::create_directories(fs::path(root + "/" + f).parent_path());
            std::ofstream(root + "/" + f) << f;
        }
        // Makes the tree drive C:, so root/Photos/beach.jpg is C:\Photos\beach.jpg to the dialogs.
        setenv("LH_DRIVES", ("C=" + root).c_str(), 1);
        hl::clearCommonDialogCalls();
        hl::clearPromptCalls();
        hl::resetInputState();
    }
    void TearDown() override {
        // Hooks outlive the test that set them; with one left in place, the next key-driven test
        // would get an answer instead of a dialog.
        hl::setCommonDialogHook({});
        hl::setAnswerHook({});
        unsetenv("LH_DRIVES");
    }
    // The structure keeps the pointer to buf, which must therefore outlive every call made with
    // it. Bare names such as "beach.jpg" resolve against the initial folder set here.
    OPENFILENAMEA ofn(char* buf, DWORD size, DWORD flags) {
        OPENFILENAMEA o{};
        o.lStructSize = sizeof o;
        o.lpstrFilter = kFilter;
        o.nFilterIndex = 1;
        o.lpstrFile = buf;
        o.nMaxFile = size;
        o.lpstrInitialDir = "C:\\Photos";
        o.Flags = flags;
        return o;
    }
    void answer(hl::CommonDialogAnswer::Action action, std::vector<std::string> paths = {}) {
        // Captured by copy, because the hook runs after this function has returned. The last field
        // is the chosen file type, counted from 1; 0 names none.
        hl::setCommonDialogHook([=](const hl::CommonDialogCall&) { return hl::CommonDialogAnswer{action, paths, 0}; });
    }
    std::string root;
    // The dialogs move the current directory to the folder chosen.
    keptstate::KeptCurrentDirectory keptCwd;
};

// The hook stands in for the user's choice alone. Its bare name still has to be made a full path,
// checked against the flags and written to the caller's buffers, and that is what is tested here.
TEST_F(CommonDialogTest, HookAnswersAreCheckedAndWrittenAsDocumented) {
    char buf[MAX_PATH] = "";
    char title[8] = "";
    OPENFILENAMEA o = ofn(buf, sizeof buf, OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR);
    o.lpstrFileTitle = title;
    o.nMaxFileTitle = sizeof title;
    answer(hl::CommonDialogAnswer::Action::Ok, {"beach.jpg"});
    ASSERT_TRUE(GetOpenFileNameA(&o));
    EXPECT_STREQ(buf, "C:\\Photos\\beach.jpg");
    // Both are offsets into buf: "C:\Photos\" is 10 characters, so the name starts at 10, and
    // "beach." adds 6, so the extension starts at 16.
    EXPECT_EQ(o.nFileOffset, 10);
    EXPECT_EQ(o.nFileExtension, 16);
    EXPECT_STREQ(title, "beach.j");  // cut and terminated at the buffer
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    const auto calls = hl::commonDialogCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, hl::CommonDialogKind::Open);
    EXPECT_EQ(calls[0].initialFolder, "C:\\Photos");
    ASSERT_EQ(calls[0].filters.size(), 2u);
    EXPECT_EQ(calls[0].filters[0].second, "*.jpg;*.png");
    EXPECT_EQ(calls[0].flags, o.Flags);

    // One call that must return FALSE. The error tells the reasons apart: 0 for a plain cancel, a
    // code when the call itself failed.
    struct Case {
        const char* what;
        hl::CommonDialogAnswer::Action action;
        std::vector<std::string> paths;
        DWORD size;
        DWORD structSize;
        DWORD error;
    };
    // A missing file ends like a cancel, with error 0, since the hook gives no second choice. In
    // the last row "C:\" and 257 letters make 260 characters, which leaves no room for the closing
    // zero in MAX_PATH.
    const std::vector<Case> cases{
        {"cancel", hl::CommonDialogAnswer::Action::Cancel, {}, MAX_PATH, sizeof(OPENFILENAMEA), 0},
        {"short buffer", hl::CommonDialogAnswer::Action::Ok, {"beach.jpg"}, 10, sizeof(OPENFILENAMEA), FNERR_BUFFERTOOSMALL},
        {"wrong structure size", hl::CommonDialogAnswer::Action::Ok, {"beach.jpg"}, MAX_PATH, 76, CDERR_STRUCTSIZE},
        {"missing file", hl::CommonDialogAnswer::Action::Ok, {"gone.jpg"}, MAX_PATH, sizeof(OPENFILENAMEA), 0},
        {"path of 260 bytes", hl::CommonDialogAnswer::Action::Ok, {"C:\\" + std::string(257, 'a')}, MAX_PATH,
         sizeof(OPENFILENAMEA), FNERR_INVALIDFILENAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Filler other than zero shows what the call really wrote; the zero in the first byte
        // means no name is proposed.
        std::memset(buf, 'x', sizeof buf);
        buf[0] = 0;
        OPENFILENAMEA k = ofn(buf, c.size, OFN_FILEMUSTEXIST);
        k.lStructSize = c.structSize;
        answer(c.action, c.paths);
        EXPECT_FALSE(GetOpenFileNameA(&k));
        EXPECT_EQ(CommDlgExtendedError(), c.error);
        // When the buffer is too small, its first two bytes hold the size needed as a number, not
        // text: 19 characters and the zero make 20, against the 10 offered.
        if (c.error == FNERR_BUFFERTOOSMALL) {
            WORD needed = 0;
            std::memcpy(&needed, buf, 2);
            EXPECT_EQ(needed, std::strlen("C:\\Photos\\beach.jpg") + 1);
        }
    }
    // The size of the structure without its last three fields is accepted too.
    OPENFILENAMEA old = ofn(buf, sizeof buf, 0);
    old.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    answer(hl::CommonDialogAnswer::Action::Ok, {"cat.png"});
    EXPECT_TRUE(GetOpenFileNameA(&old));

    // Several files: the folder, each name, one more zero.
    char multi[MAX_PATH];
    OPENFILENAMEA m = ofn(multi, sizeof multi, OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
    answer(hl::CommonDialogAnswer::Action::Ok, {"beach.jpg", "cat.png"});
    ASSERT_TRUE(GetOpenFileNameA(&m));
    // Compared by length, since a C string would stop at the first zero: 10 bytes for the folder,
    // 10 for beach.jpg, 8 for cat.png and 1 for the last zero make 29. The name offset of 10 is
    // the first byte after the folder's zero.
    EXPECT_EQ(std::string(multi, 29), std::string("C:\\Photos\0beach.jpg\0cat.png\0\0", 29));
    EXPECT_EQ(m.nFileOffset, 10);
}

TEST_F(CommonDialogTest, SaveAddsTheExtensionAndAsksBeforeReplacing) {
    char buf[MAX_PATH] = "";
    OPENFILENAMEA o = ofn(buf, sizeof buf, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
    o.lpstrDefExt = "jpg";
    answer(hl::CommonDialogAnswer::Action::Ok, {"new"});
    ASSERT_TRUE(GetSaveFileNameA(&o));
    EXPECT_STREQ(buf, "C:\\Photos\\new.jpg");
    EXPECT_TRUE(hl::promptCalls().empty());
    EXPECT_EQ(hl::commonDialogCalls().back().kind, hl::CommonDialogKind::Save);

    // An existing file: "No" (the default) keeps it, "Yes" replaces.
    answer(hl::CommonDialogAnswer::Action::Ok, {"beach"});
    EXPECT_FALSE(GetSaveFileNameA(&o));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ASSERT_EQ(hl::promptCalls().size(), 1u);
    EXPECT_NE(hl::promptCalls()[0].text.find("already exists"), std::string::npos);
    // The dialog hook still answers "beach", so the prompt's answer is the one thing that differs
    // from the refused call above.
    hl::setAnswerHook([](const hl::PromptCall&) { return IDYES; });
    EXPECT_TRUE(GetSaveFileNameA(&o));
    EXPECT_STREQ(buf, "C:\\Photos\\beach.jpg");
    answer(hl::CommonDialogAnswer::Action::Ok, {"C:\\nowhere\\x.jpg"});
    EXPECT_FALSE(GetSaveFileNameA(&o));  // OFN_PATHMUSTEXIST

    // The chosen type gives a bare name its extension; a type of any file, the default one.
    const char types[] = "JPEG\0*.jpg\0PNG\0*.png\0All files\0*.*\0";
    // The first element is spelled std::pair so that the bare braces of the second can take its
    // type. Type 2 is *.png and beats the default "jpg"; type 3 is *.*, which offers no extension,
    // so "jpg" is used.
    for (auto [index, expected] : {std::pair{2u, "C:\\Photos\\shot.png"}, {3u, "C:\\Photos\\shot.jpg"}}) {
        OPENFILENAMEA t = ofn(buf, sizeof buf, OFN_PATHMUSTEXIST);
        t.lpstrFilter = types;
        t.lpstrDefExt = "jpg";
        hl::setCommonDialogHook([index](const hl::CommonDialogCall&) {
            return hl::CommonDialogAnswer{hl::CommonDialogAnswer::Action::Ok, {"shot"}, index};
        });
        ASSERT_TRUE(GetSaveFileNameA(&t));
        EXPECT_STREQ(buf, expected);
    }
}

// Runs `steps` on this thread once the dialog's own loop runs (a thread timer
// fires only there, after the dialog has the focus), so the keys reach it.
std::function<void()> g_steps;

// The timer would repeat, so it is stopped first. The steps are moved into a local before they
// run, which leaves g_steps empty and keeps the function alive while it executes.
void CALLBACK runSteps(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto steps = std::move(g_steps);
    g_steps = nullptr;
    if (steps)
        steps();
}

// Must be built before the dialog call, which does not return until the dialog closes, and must
// live until then. There is one g_steps, so two drivers cannot be active at once.
class Driver {
public:
    explicit Driver(std::function<void()> steps) {
        g_steps = std::move(steps);
        // With no window the id passed in is ignored and the system picks one, which runSteps
        // receives and uses to stop the timer.
        SetTimer(nullptr, 0, 1, runSteps);
    }
    // If the timer fires after this, runSteps finds nothing to run and no keys leak into a later
    // dialog.
    ~Driver() { g_steps = nullptr; }
};

void type(const std::string& text) {
    for (char c : text)
        hl::typeChar(static_cast<unsigned char>(c));
}

// No dialog hook is set, so each call shows the dialog and waits for its Driver's keys. Every
// block has its own Driver, as the steps run once.
TEST_F(CommonDialogTest, OpenDialogDrivenByKeys) {
    char buf[MAX_PATH] = "";
    OPENFILENAMEA o = ofn(buf, sizeof buf, OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
    {
        Driver d([] {
            type("cat.png");
            hl::keyPress(VK_RETURN);
        });
        ASSERT_TRUE(GetOpenFileNameA(&o));
    }
    EXPECT_STREQ(buf, "C:\\Photos\\cat.png");
    {
        Driver d([] { hl::keyPress(VK_ESCAPE); });
        EXPECT_FALSE(GetOpenFileNameA(&o));
        EXPECT_EQ(CommDlgExtendedError(), 0u);
    }
    {
        // From the list: Tab to it (name, filter, OK, Cancel, tree, list), the folder "2024" comes
        // first, then beach.jpg; Enter opens the folder, Down and Enter choose x.jpg.
        Driver d([] {
            for (int i = 0; i < 5; ++i)
                hl::keyPress(VK_TAB);
            hl::keyPress(VK_DOWN);
            hl::keyPress(VK_RETURN);
            hl::keyPress(VK_DOWN);
            hl::keyPress(VK_DOWN);
            hl::keyPress(VK_RETURN);
        });
        ASSERT_TRUE(GetOpenFileNameA(&o));
        EXPECT_STREQ(buf, "C:\\Photos\\2024\\x.jpg");
    }
    {
        // 12 bytes cannot hold the 20 that "C:\Photos\beach.jpg" needs with its zero, so a typed
        // name must meet the same error and size report as a hooked one.
        char small[12] = "";
        OPENFILENAMEA s = ofn(small, sizeof small, OFN_FILEMUSTEXIST);
        Driver d([] {
            type("beach.jpg");
            hl::keyPress(VK_RETURN);
        });
        EXPECT_FALSE(GetOpenFileNameA(&s));
        EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
        WORD needed = 0;
        std::memcpy(&needed, small, 2);
        EXPECT_EQ(needed, 20);
    }
}

struct BrowseLog {
    std::vector<std::string> events;
};

// The log arrives through BROWSEINFOA's lParam as data. The keys can be sent from here without a
// Driver, because the dialog already exists when it reports BFFM_INITIALIZED.
int CALLBACK browseCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data) {
    auto* log = reinterpret_cast<BrowseLog*>(data);
    if (msg == BFFM_INITIALIZED) {
        // Logged before the selection is set, because that selection brings its own
        // BFFM_SELCHANGED and the test compares the order.
        log->events.push_back("initialized");
        // TRUE says that the last argument is a path string and not an item list.
        SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>("C:\\Photos"));
        // Enter while OK is off does nothing; Right opens Photos, Down reaches 2024, Enter takes it.
        hl::keyPress(VK_RETURN);
        hl::keyPress(VK_RIGHT);
        hl::keyPress(VK_DOWN);
        hl::keyPress(VK_RETURN);
    } else if (msg == BFFM_SELCHANGED) {
        char path[MAX_PATH] = "";
        // The item list belongs to the dialog here; it is read and not freed, unlike the one
        // SHBrowseForFolderA returns.
        SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path);
        log->events.push_back(std::string("selchanged ") + path);
        // Turns OK off for C:\Photos and on for C:\Photos\2024. That is why the first Enter sent
        // above has no effect and the last one closes the dialog.
        SendMessageA(hwnd, BFFM_ENABLEOK, 0, std::strstr(path, "2024") ? 1 : 0);
    }
    return 0;
}

TEST_F(CommonDialogTest, FolderBrowserTellsItsCallbackAndFollowsKeys) {
    BrowseLog log;
    char name[MAX_PATH] = "";
    BROWSEINFOA bi{};
    bi.pszDisplayName = name;
    bi.lpszTitle = "Choose a folder";
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.lpfn = browseCallback;
    bi.lParam = reinterpret_cast<LPARAM>(&log);
    LPITEMIDLIST chosen = SHBrowseForFolderA(&bi);
    ASSERT_TRUE(chosen);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(chosen, path));
    EXPECT_STREQ(path, "C:\\Photos\\2024");
    EXPECT_STREQ(name, "2024");
    // The caller owns the returned item list and frees it once the path has been read.
    CoTaskMemFree(chosen);
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"initialized", "selchanged C:\\Photos", "selchanged C:\\Photos\\2024"}));

    // Esc cancels; the hook may also answer outright.
    bi.lpfn = nullptr;
    {
        Driver d([] { hl::keyPress(VK_ESCAPE); });
        EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
    }
    answer(hl::CommonDialogAnswer::Action::Ok, {"C:\\Photos"});
    chosen = SHBrowseForFolderA(&bi);
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(SHGetPathFromIDListA(chosen, path));
    EXPECT_STREQ(path, "C:\\Photos");
    CoTaskMemFree(chosen);
    EXPECT_EQ(hl::commonDialogCalls().back().kind, hl::CommonDialogKind::BrowseFolder);
    EXPECT_EQ(hl::commonDialogCalls().back().title, "Choose a folder");
}

}  // namespace

namespace {

// What a test hook saw, and how it answers.
struct HookLog {
    std::vector<std::string> events;
    // Kept as a pointer so the test can check that the hook got the caller's own structure and not
    // a copy.
    const OPENFILENAMEA* init = nullptr;
    // Makes testHook turn down CDN_FILEOK.
    bool refuseOk = false;
    std::string defExt;  // set on a type change
};
// testHook follows this pointer on every message, so a test must aim it at a live log before
// opening a dialog with that hook.
HookLog* g_hookLog = nullptr;

// hwnd is the child window made for the hook, not the dialog itself. The hook's own controls live
// in hwnd, while the CDM_ messages and the type list are reached through its parent.
UINT_PTR CALLBACK testHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HookLog& log = *g_hookLog;
    switch (msg) {
    case WM_INITDIALOG:
        log.init = reinterpret_cast<const OPENFILENAMEA*>(lParam);
        // Controls of its own, as a template would bring them.
        CreateWindowExA(0, "Button", "&Compress", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 4, 4, 90, 18, hwnd,
                        reinterpret_cast<HMENU>(INT_PTR(6011)), nullptr, nullptr);
        CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE, 100, 4, 120, 16, hwnd,
                        reinterpret_cast<HMENU>(INT_PTR(6012)), nullptr, nullptr);
        // The range has to include the scripted position: 42 lies between 1 and 100.
        SetScrollRange(GetDlgItem(hwnd, 6012), SB_CTL, 1, 100, FALSE);
        return TRUE;
    case WM_HSCROLL:
        // The position comes in the high word with SB_THUMBPOSITION; other scroll codes are left
        // out of the log.
        if (LOWORD(wParam) == SB_THUMBPOSITION)
            log.events.push_back("scroll " + std::to_string(HIWORD(wParam)));
        return TRUE;
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const OFNOTIFYA*>(lParam);
        HWND dialog = GetParent(hwnd);
        if (n->hdr.code == CDN_SELCHANGE) {
            char path[MAX_PATH] = "";
            SendMessageA(dialog, CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
            log.events.push_back(std::string("selchange ") + path);
        } else if (n->hdr.code == CDN_TYPECHANGE) {
            const LRESULT sel = SendMessageA(GetDlgItem(dialog, cmb1), CB_GETCURSEL, 0, 0);
            // The combo box counts from 0 and nFilterIndex from 1, so choosing the second type
            // logs "type 1 index 2". Both are logged to show that the structure is already updated
            // when the notice arrives.
            log.events.push_back("type " + std::to_string(sel) + " index " + std::to_string(n->lpOFN->nFilterIndex));
            if (!log.defExt.empty())
                SendMessageA(dialog, CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(log.defExt.c_str()));
        } else if (n->hdr.code == CDN_FILEOK) {
            log.events.push_back(std::string("fileok ") + n->lpOFN->lpstrFile);
            // Returning TRUE merely says the message was handled. The answer itself goes through
            // DWLP_MSGRESULT, where a value other than zero keeps the dialog open.
            SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, log.refuseOk ? 1 : 0);
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

}  // namespace

TEST_F(CommonDialogTest, AHookHearsTheDialogAndScriptedInputReachesItsControls) {
    HookLog log;
    g_hookLog = &log;
    char buf[MAX_PATH] = "";
    OPENFILENAMEA o = ofn(buf, sizeof buf, OFN_EXPLORER | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST);
    o.lpfnHook = testHook;
    o.lpstrDefExt = "jpg";
    log.defExt = "png";
    // Type 2 differs from the initial 1, so the hook hears a type change and sets "png" in place
    // of the caller's "jpg". The type's own pattern is *.* and gives no extension, hence snow.png.
    hl::setCommonDialogHook([](const hl::CommonDialogCall&) {
        hl::CommonDialogAnswer a{hl::CommonDialogAnswer::Action::Ok, {"snow"}, 2};
        a.templateInput = {{hl::CommonDialogAnswer::TemplateInput::Kind::Check, 6011, 1},
                           {hl::CommonDialogAnswer::TemplateInput::Kind::Scroll, 6012, 42}};
        return a;
    });
    ASSERT_TRUE(GetSaveFileNameA(&o));
    EXPECT_EQ(log.init, &o) << "WM_INITDIALOG carries the caller's structure";
    EXPECT_STREQ(buf, "C:\\Photos\\snow.png") << "the hook's default extension is used";
    EXPECT_EQ(o.nFilterIndex, 2u);
    // The order matters: type, name, the hook's controls, then OK. The name still lacks its
    // extension at the selection change and has it at CDN_FILEOK. The check box logs nothing, as
    // testHook does not handle its click.
    const std::vector<std::string> expected{"type 1 index 2", "selchange C:\\Photos\\snow", "scroll 42",
                                            "fileok C:\\Photos\\snow.png"};
    EXPECT_EQ(log.events, expected);
    const auto calls = hl::commonDialogCalls();
    // The recorded controls show their state after the scripted input, in the order the hook
    // created them.
    ASSERT_EQ(calls.back().templateControls.size(), 2u);
    EXPECT_EQ(calls.back().templateControls[0].id, 6011);
    EXPECT_EQ(calls.back().templateControls[0].checked, 1);
    EXPECT_EQ(calls.back().templateControls[1].scrollPos, 42);

    // A hook that refuses OK keeps the dialog open: answered, that is a cancel.
    log = HookLog{};
    log.refuseOk = true;
    hl::setCommonDialogHook([](const hl::CommonDialogCall&) {
        return hl::CommonDialogAnswer{hl::CommonDialogAnswer::Action::Ok, {"beach.jpg"}, 0};
    });
    OPENFILENAMEA open = ofn(buf, sizeof buf, OFN_EXPLORER | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST);
    open.lpfnHook = testHook;
    EXPECT_FALSE(GetOpenFileNameA(&open));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events.back(), "fileok C:\\Photos\\beach.jpg");
    // The log is a local about to go away, so the global must not keep its address.
    g_hookLog = nullptr;
}

TEST_F(CommonDialogTest, TheTypeListIsAComboBoxThatKeysChange) {
    HookLog log;
    g_hookLog = &log;
    char buf[MAX_PATH] = "";
    OPENFILENAMEA o = ofn(buf, sizeof buf, OFN_EXPLORER | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST);
    o.lpfnHook = testHook;
    {
        // Name box, then the type list: Down picks "All files", which lists notes.txt too.
        Driver d([] {
            hl::keyPress(VK_TAB);
            hl::keyPress(VK_DOWN);
            hl::keyPress(VK_TAB);  // back round to the name box: OK, Cancel, tree, list, name
            // These four and the Tab above make the five steps from the type list back to the name
            // box.
            for (int i = 0; i < 4; ++i)
                hl::keyPress(VK_TAB);
            type("notes.txt");
            hl::keyPress(VK_RETURN);
        });
        ASSERT_TRUE(GetOpenFileNameA(&o));
    }
    EXPECT_STREQ(buf, "C:\\Photos\\notes.txt");
    EXPECT_EQ(o.nFilterIndex, 2u);
    ASSERT_FALSE(log.events.empty());
    // Checked at the front because the type changes before any name is typed; whatever the typing
    // logs comes later.
    EXPECT_EQ(log.events.front(), "type 1 index 2");
    g_hookLog = nullptr;
}
