/*
 * Keeps the state of a slide show in one shared object: the options, the photo list, the
 * transition names and the running player window. The list is filled from the photo source when it
 * is first needed, and StartPlayer hands the session to a new SlideShowWnd, which reads photos and
 * options back through it. Closing that window leads to Stop, which deletes the player and empties
 * the list, so the next start asks the source again. An export uses the same list check, then a
 * folder dialog that opens at the last export folder.
 */
#define LH_MSVC_RAND
#include "slide_show/SlideShowSession.h"

#include "slide_show/SlideShowWnd.h"

#include "crt/crt.h"
#include "support/ModuleShell.h"
#include "support/UserWnd.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"

#include <cstring>

namespace {

SlideShowSession* g_session = nullptr;
char g_lastExportFolder[MAX_PATH] = "";
std::function<int(const char*)> g_exportForTesting;

// Export results with a warning each; a cancelled or finished export says nothing.
int warningFor(int result) {
    switch (result) {
    case 0:  // nothing usable was written: not reported as done
        return 6013;
    case 2:
        return 6014;
    case 3:
        return 6013;
    case 4:
        return 6012;
    default:
        return 0;
    }
}

}  // namespace

SlideShowSession* SlideShowSession::Instance() {
    if (!g_session)
        g_session = new SlideShowSession;
    return g_session;
}

void SlideShowSession::Destroy() {
    delete g_session;
    g_session = nullptr;
}

SlideShowSession::SlideShowSession() {
    // The index in names_ is the transition's entry number, so a name is stored even when it is
    // empty; skipping one would shift the later entries.
    names_.reserve(kTransitionNameCount);
    for (int i = 0; i < kTransitionNameCount; ++i) {
        char text[kNameLength] = "";
        ResLibrary::LoadString(kFirstNameString + i, text, sizeof text);
        names_.emplace_back(text);
    }
}

SlideShowSession::~SlideShowSession() {
    photos_.clear();
    if (player_) {
        // DestroyWindow delivers WM_DESTROY before it returns, and that handler ends in Stop,
        // which deletes whatever player_ holds. With player_ still set the object would be deleted
        // twice.
        SlideShowWnd* player = player_;
        player_ = nullptr;
        if (HWND window = player->GetHwnd())
            DestroyWindow(window);  // its WM_DESTROY finds no player left to delete
        delete player;
    }
    if (g_session == this)
        g_session = nullptr;
}

void SlideShowSession::SetOptions(const SlideShowOptions& options, HWND owner) {
    options_ = options;
    // The last byte of both texts is forced to zero so that later string calls stay inside the
    // arrays.
    options_.effectName[sizeof options_.effectName - 1] = '\0';
    options_.audioFile[sizeof options_.audioFile - 1] = '\0';
    owner_ = owner;
}

int SlideShowSession::AddPhoto(const char* path) {
    if (!path || !*path)
        return 0;
    photos_.emplace_back(path, strnlen(path, kNameLength - 1));
    return 1;
}

int SlideShowSession::EnsurePhotoList() {
    // A list that already holds photos is kept as it is; the source is asked when the list is
    // empty.
    if (!photos_.empty())
        return 1;
    const int count = source_.count ? source_.count() : 0;
    if (count <= 0 || !source_.path)
        return 0;
    for (int i = 0; i < count; ++i) {
        char path[MAX_PATH] = "";
        if (source_.path(i, path))
            AddPhoto(path);
    }
    return photos_.empty() ? 0 : 1;
}

int SlideShowSession::StartPlayer() {
    if (!EnsurePhotoList())
        return 0;
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (player_)
        return 1;
    player_ = new SlideShowWnd(this);
    if (!player_->Create(kSlideShowClass, "", WS_POPUP, &screen, GetModuleInstance(), owner_, nullptr,
                         static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)))) {
        SlideShowWnd* failed = player_;
        player_ = nullptr;
        delete failed;
        return 0;
    }
    // Seeds the random numbers that the transitions draw from. Starts within the same tenth of a
    // second share a seed: ticks 12345 and 12399 both give 123.
    srand(GetTickCount() / 100);
    player_->Show(SW_SHOW);
    Sleep(100);
    player_->SetFocus();
    return 1;
}

void SlideShowSession::Stop() {
    // The player's own WM_DESTROY handler calls this too, so the code that led here must not touch
    // the player afterwards.
    photos_.clear();
    SlideShowWnd* player = player_;
    player_ = nullptr;
    delete player;
}

int SlideShowSession::ExportToFolder() {
    if (!EnsurePhotoList())
        return 0;
    if (!g_lastExportFolder[0])
        browser::GetMyPicturesPath(g_lastExportFolder);
    // The dialog writes the chosen display name into this buffer, so it gets a copy; the callback
    // still needs the real g_lastExportFolder for its first selection.
    char initial[MAX_PATH];
    lstrcpynA(initial, g_lastExportFolder, MAX_PATH);
    char folder[MAX_PATH] = "";
    if (!BrowseForExportFolder(owner_, initial, BIF_RETURNONLYFSDIRS, "", folder))
        return 0;
    if (owner_)
        UpdateWindow(owner_);
    const int result = g_exportForTesting ? g_exportForTesting(folder) : ExportSlideShow(folder);
    // A cancelled or failed export leaves the remembered folder unchanged.
    if (result == 1)
        lstrcpynA(g_lastExportFolder, folder, MAX_PATH);
    if (int text = warningFor(result))
        ResLibrary::WarnBox(text, owner_);
    if (owner_) {
        InvalidateRect(owner_, nullptr, TRUE);
        UpdateWindow(owner_);
    }
    return 1;
}

int SlideShowSession::IsSupportedPhoto(const char* path) const {
    if (!path || !*path)
        return 0;
    return filter_ ? filter_(path) : 1;
}

const char* SlideShowSession::TransitionName(int entry) const {
    return entry >= 0 && entry < static_cast<int>(names_.size()) ? names_[entry].c_str() : "";
}

// Exact, case-sensitive match; of two equal names the lower entry wins, and -1 means unknown.
int SlideShowSession::TransitionEntry(const char* name) const {
    if (!name)
        return -1;
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name)
            return static_cast<int>(i);
    return -1;
}

const char* LastExportFolder() { return g_lastExportFolder; }
void SetLastExportFolder(const char* path) { lstrcpynA(g_lastExportFolder, path ? path : "", MAX_PATH); }

int BrowseForExportFolder(HWND owner, char* initial, UINT flags, const char* title, char* out) {
    if (!owner || !initial || !out)
        return 0;
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.pszDisplayName = initial;
    info.lpszTitle = title;
    info.ulFlags = flags;
    info.lpfn = &ExportFolderBrowseCallback;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (!chosen)
        return 0;
    char path[MAX_PATH] = "";
    BOOL ok = SHGetPathFromIDListA(chosen, path);
    // The item list belongs to the caller and is freed before the checks, so the failing returns
    // do not leak it.
    CoTaskMemFree(chosen);
    if (!ok || !path[0])
        return 0;
    browser::ResolveNetworkPlace(path);
    lstrcpynA(out, path, MAX_PATH);
    return 1;
}

int CALLBACK ExportFolderBrowseCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM) {
    if (message == BFFM_INITIALIZED) {
        browser::CenterWindowOnScreen(dialog);
        SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(g_lastExportFolder));
    } else if (message == BFFM_SELCHANGED) {
        // OK is switched off first and comes back only for a real, writable folder, so virtual
        // folders cannot be chosen.
        SendMessageA(dialog, BFFM_ENABLEOK, 0, 0);
        char path[MAX_PATH] = "";
        if (lParam && SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path) && path[0]) {
            browser::ResolveNetworkPlace(path);
            if (browser::IsFolderWritable(path))
                SendMessageA(dialog, BFFM_ENABLEOK, 0, 1);
        }
    }
    return 0;
}

void SetExportSlideShowForTesting(std::function<int(const char*)> fn) { g_exportForTesting = std::move(fn); }

int GetVoiceNoteTempPath(char* out, int temp) {
    if (!out)
        return 0;
    out[0] = '\0';
    char folder[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH)
        return 0;
    const char* name = temp ? "LH5audio.tmp" : "LH5audio.wav";
    // The sum leaves out the terminating zero. The name has 12 characters, so a folder of 247
    // still fits: 259 plus the zero fills 260.
    if (length + std::strlen(name) >= MAX_PATH)
        return 0;
    std::strcpy(out, folder);
    std::strcat(out, name);
    return 1;
}
