#include "ShellFixture.h"

#include "BrowserHook.h"
#include "BrowserScreenSet.h"
#include "BrowserSettings.h"
#include "commons/SharedObjectIds.h"
#include "support/Paths.h"
#include "win32/headless.h"
#include "win32/shelllink.h"

#include <cstdlib>
#include <cstring>

namespace shell_test {

namespace {

HostWndMsgObj* g_wndMsg = nullptr;
RecordingScreen* g_recorded[browser::kScreenSlots] = {};

LRESULT hostHandling(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK mainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_wndMsg)
        return g_wndMsg->Dispatch(hwnd, message, wParam, lParam, hostHandling);
    return hostHandling(hwnd, message, wParam, lParam);
}

browser::SkinScreen* makeRecordingScreen(int index, HWND window) {
    auto* screen = new RecordingScreen(browser::BrowserScreenSet::SlotName(index));
    if (index == 0 && window)
        screen->Attach(window);
    g_recorded[index] = screen;
    return screen;
}

}  // namespace

std::string WindowsPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

fs::path Sandbox() { return fs::path(std::getenv("LH_SANDBOX")); }

std::string IniPath() { return GetIniFilePath(); }

void WriteIni(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, GetIniFilePath());
}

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
    bool ok = SUCCEEDED(link->SetPath(target.c_str())) &&
              SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)));
    if (ok) {
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
        ok = SUCCEEDED(persist->Save(wide, TRUE));
        persist->Release();
    }
    link->Release();
    return ok;
}

void Pump() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

long FakeObject::InterfaceSelf(unsigned int message, unsigned int subCode, long w, long l) {
    calls.push_back({message, subCode, w, l});
    if (id_ == SOBJID_MENUBAR && message == IFM_MENU && subCode == 0 && w)
        menuItems.push_back(*reinterpret_cast<const browser::MenuItemDescription*>(w));
    if (id_ == SOBJID_MINSIZE && message == 1 && w) {
        auto* size = reinterpret_cast<const int32_t*>(w);
        minimumSizes.emplace_back(size[0], size[1]);
    }
    if (id_ == SOBJID_PTRSHAREOBJ && message == IFM_SHAREDVALUE) {
        if (subCode == SVS_SET)
            values[w] = l;
        else if (subCode == SVS_GET && l)
            *reinterpret_cast<long*>(l) = values[w];
        return 0;
    }
    if (id_ == SOBJID_FILELIST || id_ == SOBJID_SELECTEDFILE) {
        switch (message) {
        case FLM_COUNT:
            return static_cast<long>(entries.size());
        case FLM_INSERT:
            if (w >= 0 && w <= static_cast<long>(entries.size()))
                entries.insert(entries.begin() + w, std::string());
            return 0;
        case FLM_REMOVEALL:
            entries.clear();
            return 0;
        case FLM_SETPATH:
            if (w >= 0 && w < static_cast<long>(entries.size()))
                entries[static_cast<size_t>(w)] = reinterpret_cast<const char*>(l);
            return 0;
        case FLM_GETPATH:
            if (w >= 0 && w < static_cast<long>(entries.size()))
                lstrcpynA(reinterpret_cast<char*>(l), entries[static_cast<size_t>(w)].c_str(), MAX_PATH);
            return 0;
        default:
            break;
        }
    }
    return 0;
}

int RecordingScreen::OnBrowserMessage(HWND, UINT message, WPARAM, LPARAM) {
    messages.push_back(message);
    if (message == browser::kMsgCloseRequest)
        return closeAnswer;
    return 0;
}

int RecordingScreen::OnSkinNotify(HWND, UINT code, WPARAM wParam, LPARAM lParam) {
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
    for (RecordingScreen*& recorded : g_recorded)
        if (recorded == this)
            recorded = nullptr;
    DeletedScreens().push_back({Name(), messages});
}

std::vector<DeletedScreen>& DeletedScreens() {
    static std::vector<DeletedScreen> deleted;
    return deleted;
}

RecordingScreen* RecordedScreen(int slot) { return g_recorded[slot]; }

void ShellFixture::SetUp() {
    lh::win32::headless::setScreenSize(1024, 768);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = mainProc;
    wc.hInstance = instance;
    wc.lpszClassName = "ShellTestMain";
    RegisterClassA(&wc);
    main_ = CreateWindowExA(0, "ShellTestMain", "Lumenharbor", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1000,
                            700, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(main_, nullptr);
    director_ = std::make_unique<IDirector>(main_, instance);
    host_ = RegisterHostObjects();
    g_wndMsg = host_.wndMsg;
    for (long id : {SOBJID_MENUBAR, SOBJID_COMMANDBAR, SOBJID_MINSIZE, SOBJID_FILELIST, SOBJID_STRVAR,
                    SOBJID_SELECTEDFILE, SOBJID_PTRSHAREOBJ, SOBJID_SHAREFUN}) {
        auto* fake = new FakeObject(id);
        ASSERT_EQ(fake->Register(), 1);
        fakes_[id] = fake;
    }
    browser::BrowserAttach(instance);
}

void ShellFixture::EndHost() {
    if (main_)
        DestroyWindow(main_);
    main_ = nullptr;
    g_wndMsg = nullptr;
    director_.reset();
}

void ShellFixture::TearDown() {
    EndHost();
    browser::BrowserDetach();
    browser::BrowserScreenSet::SetScreenFactory(nullptr);
    std::memset(g_recorded, 0, sizeof g_recorded);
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
    return Browser()->Hook()->Interface(IFM_WNDMSG, WNDMSG_DELIVER, pass, reinterpret_cast<long>(&record));
}

}  // namespace shell_test
