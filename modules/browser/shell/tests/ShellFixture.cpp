/*
 * Builds a headless host around the browser for each test and records what the browser sends to
 * it. SetUp restores the settings file, starts the host window, registers one fake per shared
 * object and then attaches the browser; TearDown ends the host first, detaches the browser and
 * clears the state that outlives a test. The fakes log each call and answer a few of them from
 * their own data. When recording screens are chosen, the factory notes each new one in a slot
 * table, and its destructor clears the slot and leaves its messages in the list of deleted
 * screens.
 */
#include "ShellFixture.h"

#include "FakeFileList.h"
#include "HostMainWindow.h"
#include "BrowserHook.h"
#include "BrowserScreenSet.h"
#include "BrowserSettings.h"
#include "commons/SharedObjectIds.h"
#include "panels/FindPanel.h"
#include "support/Paths.h"
#include "util/ShellOps.h"
#include "win32/headless.h"
#include "win32/shelllink.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace shell_test {

namespace {

// These pointers own nothing. The screen set deletes the screens, and their destructor nulls the
// entry.
RecordingScreen* g_recorded[browser::kScreenSlots] = {};

browser::SkinScreen* makeRecordingScreen(int index, HWND window) {
    auto* screen = new RecordingScreen(browser::BrowserScreenSet::SlotName(index));
    // Slot 0 is attached at once to the window it is given; for the other slots the window is not
    // used here.
    if (index == 0 && window)
        screen->Attach(window);
    g_recorded[index] = screen;
    return screen;
}


// Gives the browser's settings file back as the process found it: the view
// mode, last folder and sort a case chose would otherwise be the next case's
// start.
void keepSettingsFileAsFound() {
    // Both statics are set once per process, on the first call, which makes the copy. Later calls
    // put that copy back, or delete the file if there was none at the start.
    static const std::string kept = std::string(GetIniFilePath()) + ".kept";
    static const bool existed = CopyFileA(GetIniFilePath(), kept.c_str(), FALSE) != 0;
    if (existed)
        CopyFileA(kept.c_str(), GetIniFilePath(), FALSE);
    else
        DeleteFileA(GetIniFilePath());
}
}  // namespace

// Expects an absolute host path and shows the host's root as drive Z:, so /tmp/a becomes Z:\tmp\a.
std::string WindowsPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// LH_SANDBOX must be set, because a path cannot be built from a null pointer.
fs::path Sandbox() { return fs::path(std::getenv("LH_SANDBOX")); }

std::string IniPath() { return GetIniFilePath(); }

// A null value removes the key, as the Windows call defines it.
void WriteIni(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, GetIniFilePath());
}

// A missing key reads as an empty text, the same as a key with an empty value. Values are cut at
// MAX_PATH - 1 characters.
std::string ReadIni(const char* section, const char* key) {
    char value[MAX_PATH] = "";
    GetPrivateProfileStringA(section, key, "", value, MAX_PATH, GetIniFilePath());
    return value;
}

// A shell link to `target`, written as the shell writes one.
bool WriteShortcut(const std::string& target, const std::string& file) {
    CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return false;
    IPersistFile* persist = nullptr;
    // The second interface is asked for only if the target was accepted, so `persist` is set
    // exactly when `ok` is true and is released only in that branch.
    bool ok = SUCCEEDED(link->SetPath(target.c_str())) &&
              SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)));
    if (ok) {
        WCHAR wide[MAX_PATH];
        // Save takes a wide file name; the length of -1 converts the closing zero as well.
        MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
        ok = SUCCEEDED(persist->Save(wide, TRUE));
        persist->Release();
    }
    link->Release();
    return ok;
}

void Pump() { host_test::PumpMessages(); }

// Logs the call before looking at it, so calls without a special answer are recorded too. Pointers
// arrive as plain longs, and what they point to is copied at once, since it need not outlive the
// call.
long FakeObject::InterfaceSelf(unsigned int message, unsigned int subCode, long w, long l) {
    calls.push_back({message, subCode, w, l});
    if (id_ == SOBJID_MENUBAR && message == IFM_MENU && subCode == 0 && w)
        menuItems.push_back(*reinterpret_cast<const browser::MenuItemDescription*>(w));
    if (id_ == SOBJID_MINSIZE && message == 1 && w) {
        auto* size = reinterpret_cast<const int32_t*>(w);
        minimumSizes.emplace_back(size[0], size[1]);
    }
    if (id_ == SOBJID_PTRSHAREOBJ && message == IFM_SHAREDVALUE) {
        // After a set with key 5 and value 7, a get with key 5 writes 7 through `l`. A key that
        // was never set is created on reading and gives 0.
        if (subCode == SVS_SET)
            values[w] = l;
        else if (subCode == SVS_GET && l)
            *reinterpret_cast<long*>(l) = values[w];
        return 0;
    }
    if (id_ == SOBJID_FILELIST || id_ == SOBJID_SELECTEDFILE)
        return host_test::AnswerFileList(entries, message, w, l);
    return 0;
}

int RecordingScreen::OnBrowserMessage(HWND, UINT message, WPARAM, LPARAM) {
    // Only the close request gets a chosen answer, `closeAnswer`, which a test can change from its
    // default of 1.
    messages.push_back(message);
    if (message == browser::kMsgCloseRequest)
        return closeAnswer;
    return 0;
}

int RecordingScreen::OnSkinNotify(HWND, UINT code, WPARAM wParam, LPARAM lParam) {
    // Just these two codes carry a text in wParam. For others it may be a plain number, so it is
    // not read as a pointer and the text stays empty.
    bool text = code == browser::kMsgShowPhoto || code == browser::kMsgGoToFolder;
    notices.push_back({code, text && wParam ? reinterpret_cast<const char*>(wParam) : "", lParam});
    return 0;
}

HWND RecordingScreen::Attach(HWND window) {
    attached.push_back(window);
    return SkinDialog::Attach(window);
}

int RecordingScreen::OnCommand(int command, WPARAM wParam, LPARAM lParam) {
    commands.push_back({command, wParam, lParam});
    return 1;
}

int RecordingScreen::OnScreenNotice(WPARAM wParam, LPARAM lParam) {
    screenNotices.emplace_back(wParam, lParam);
    return 1;
}

RecordingScreen::~RecordingScreen() {
    // Emptied here so that RecordedScreen gives null instead of a dangling pointer.
    for (RecordingScreen*& recorded : g_recorded)
        if (recorded == this)
            recorded = nullptr;
    DeletedScreens().push_back({Name(), messages});
}

std::vector<DeletedScreen>& DeletedScreens() {
    static std::vector<DeletedScreen> deleted;
    return deleted;
}

// The slot is not checked; it has to be below kScreenSlots.
RecordingScreen* RecordedScreen(int slot) { return g_recorded[slot]; }

void ShellFixture::SetUp() {
    // Done before the browser is attached, so that it starts from the restored settings.
    keepSettingsFileAsFound();
    // A fatal failure in the helper ends only the helper, so the macro is needed to stop SetUp as
    // well.
    ASSERT_NO_FATAL_FAILURE(host_test::StartHostMain("ShellTestMain", main_, director_, host_));
    HINSTANCE instance = GetModuleHandleA(nullptr);
    for (long id : {SOBJID_MENUBAR, SOBJID_COMMANDBAR, SOBJID_MINSIZE, SOBJID_FILELIST, SOBJID_STRVAR,
                    SOBJID_SELECTEDFILE, SOBJID_PTRSHAREOBJ, SOBJID_SHAREFUN}) {
        auto* fake = new FakeObject(id);
        // The fakes are in place before the browser is attached and can look for them.
        ASSERT_EQ(fake->Register(), 1);
        fakes_[id] = fake;
    }
    browser::BrowserAttach(instance);
}

void ShellFixture::EndHost() {
    host_test::StopHostMain(main_);
    director_.reset();
}

void ShellFixture::TearDown() {
    EndHost();
    browser::BrowserDetach();
    // The frame went with the main window; a case that never activates the
    // browser would otherwise own its message boxes by the dead handle, which
    // refuses them.
    browser::g_BrowserFrame = nullptr;
    // The find panels' look-in list is filled from this table only while it
    // is empty; a later case's new panel would start with an empty list.
    browser::TheLookInIcons() = {};
    browser::BrowserScreenSet::SetScreenFactory(nullptr);
    std::memset(g_recorded, 0, sizeof g_recorded);
    // Destructors add to this list, so it is emptied after the host and the browser have gone.
    DeletedScreens().clear();
    Pump();
}

void ShellFixture::Activate() {
    ASSERT_NE(Browser(), nullptr);
    director_->SwitchModule(Browser());
    Pump();
}

void ShellFixture::UseRecordingScreens() { browser::BrowserScreenSet::SetScreenFactory(&makeRecordingScreen); }

long ShellFixture::Deliver(MSG& record, int pass) {
    // The record is passed by address, so a change made by the hook shows in the caller's MSG.
    return Browser()->Hook()->Interface(IFM_WNDMSG, WNDMSG_DELIVER, pass, reinterpret_cast<long>(&record));
}

}  // namespace shell_test
