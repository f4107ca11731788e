/*
 * Runs the shell's delete, copy and move with the main window disabled, and adds shortcut, icon
 * and window placement helpers. Each file operation goes through one replaceable function pointer,
 * between a pair of EnableMainWindow calls. Copy and move also raise a flag while they run; a
 * folder change noted by then is kept in shared globals under a mutex and passed to the frame once
 * the main window is enabled again. Changes are not queued: a later one replaces the path of an
 * earlier one.
 */
#include "ShellOps.h"

#include "director/IDirector.h"
#include "win32/shell.h"
#include "win32/shelllink.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr unsigned kOperationMove = FO_MOVE;
constexpr unsigned kOperationCopy = FO_COPY;
constexpr unsigned kOperationDelete = FO_DELETE;
constexpr unsigned kAllowUndo = FOF_ALLOWUNDO;

int shellOperation(HWND owner, unsigned operation, const char* from, const char* to, unsigned flags, int* aborted) {
    SHFILEOPSTRUCTA op = {};
    op.hwnd = owner;
    op.wFunc = operation;
    op.pFrom = from;
    op.pTo = to;
    op.fFlags = FILEOP_FLAGS(flags);
    int answer = SHFileOperationA(&op);
    if (aborted)
        *aborted = op.fAnyOperationsAborted ? 1 : 0;
    return answer;
}

// Every delete, copy and move calls through this pointer, so a test can replace the shell without
// touching real files.
browser_testing::ShellFileOperationFn g_operation = &shellOperation;

}  // namespace

namespace browser_testing {
void SetShellFileOperation(ShellFileOperationFn operation) { g_operation = operation ? operation : &shellOperation; }
}  // namespace browser_testing

namespace browser {

HWND g_BrowserFrame = nullptr;
std::atomic<int> g_ShellOpInProgress{0};
std::atomic<int> g_ShellOpFolderChanged{0};
char g_ShellOpChangedFolder[MAX_PATH] = "";

namespace {
// Guards the changed folder's path together with its flag. The flag is atomic by itself, but the
// path is a plain array that another thread could be writing while it is read.
std::mutex g_changedFolderMutex;
}

void NoteShellOpFolderChange(const char* folder) {
    std::lock_guard lock(g_changedFolderMutex);
    // Cuts a longer path to MAX_PATH - 1 characters and always ends it; null is stored as an empty
    // path, yet still counts as a change.
    lstrcpynA(g_ShellOpChangedFolder, folder ? folder : "", MAX_PATH);
    g_ShellOpFolderChanged = 1;
}

namespace {

constexpr UINT kMsgNewCurrentFolder = 2038;

}  // namespace

HWND BrowserMainWindow() { return g_IDirector ? g_IDirector->GetMainWnd() : nullptr; }

// Calls have to come in pairs, 0 and then non-zero; after a lone 0 the main window stays disabled
// and on top of the others.
void EnableMainWindow(int enable) {
    HWND main = BrowserMainWindow();
    if (!main)
        return;
    if (!enable) {
        EnableWindow(main, FALSE);
        SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return;
    }
    EnableWindow(main, TRUE);
    if (GetForegroundWindow() != main)
        SetForegroundWindow(main);
    SetWindowPos(main, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Unlike a copy or move, this neither raises g_ShellOpInProgress nor reports a folder change to
// the frame.
int ShellDeleteFiles(HWND window, const char* list, int toRecycleBin) {
    // Read before the main window is disabled, since disabling can take the focus away. The window
    // may be gone by the time the shell returns, hence the IsWindow test before it is restored.
    HWND focus = GetFocus();
    EnableMainWindow(0);
    int aborted = 0;
    g_operation(window, kOperationDelete, list, nullptr, toRecycleBin ? kAllowUndo : 0, &aborted);
    EnableMainWindow(1);
    if (focus && IsWindow(focus))
        SetFocus(focus);
    return aborted ? 0 : 1;
}

namespace {

// A copy or move with the main window held modal. A folder change that the
// watcher reports while it runs is told to the frame once, afterwards, so
// the views do not reload half-copied folders.
int copyOrMove(unsigned operation, HWND window, const char* list, const char* target, unsigned flags) {
    // The shell reads its target as a list too: a plain folder path gets the
    // second zero here, so the shell never reads past the caller's text.
    std::string targetList = target ? target : "";
    targetList.push_back('\0');
    EnableMainWindow(0);
    // A plain flag and not a counter: an operation started inside another would clear it for both
    // when it ends.
    g_ShellOpInProgress = 1;
    int aborted = 0;
    int answer = g_operation(window, operation, list, target ? targetList.c_str() : nullptr, flags, &aborted);
    g_ShellOpInProgress = 0;
    EnableMainWindow(1);
    char changed[MAX_PATH] = "";
    bool report = false;
    {
        // Takes the path and clears both globals in one step, so a change is reported once. The
        // lock ends with this block, before the message is sent: a frame handler that led back to
        // NoteShellOpFolderChange on this thread would otherwise wait for itself.
        std::lock_guard lock(g_changedFolderMutex);
        report = g_ShellOpFolderChanged.exchange(0) != 0;
        std::memcpy(changed, g_ShellOpChangedFolder, MAX_PATH);
        g_ShellOpChangedFolder[0] = '\0';
    }
    // `changed` lives on this stack, so the message has to be sent and not posted; a handler that
    // needs the path later must copy it.
    if (report && g_BrowserFrame)
        SendMessageA(g_BrowserFrame, kMsgNewCurrentFolder, 0, reinterpret_cast<LPARAM>(changed));
    return answer;
}

}  // namespace

int ShellCopyFiles(HWND window, const char* list, const char* targetFolder, unsigned flags) {
    return copyOrMove(kOperationCopy, window, list, targetFolder, flags);
}

int ShellMoveFiles(HWND window, const char* list, const char* targetFolder, unsigned flags) {
    return copyOrMove(kOperationMove, window, list, targetFolder, flags);
}

// COM must already be initialised on the calling thread, or no link object can be created and the
// answer is 0.
int CreateShortcut(const char* target, const char* fileName) {
    if (!target || !fileName || !*fileName)
        return 0;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))) ||
        !link)
        return 0;
    constexpr WORD kShortcutHotkey = 0x352;
    int saved = 0;
    IPersistFile* file = nullptr;
    // Each step runs only if the one before it succeeded. The file interface is a second reference
    // on the same link object, so it is released separately from `link`.
    if (SUCCEEDED(link->SetPath(target)) && SUCCEEDED(link->SetHotkey(kShortcutHotkey)) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) && file) {
        WCHAR wide[MAX_PATH];
        // A name that does not fit into MAX_PATH wide characters converts to 0, and nothing is
        // saved.
        if (MultiByteToWideChar(CP_ACP, 0, fileName, -1, wide, MAX_PATH) > 0 && SUCCEEDED(file->Save(wide, TRUE)))
            saved = 1;
        file->Release();
    }
    link->Release();
    return saved;
}

int GetShellIconIndex(const char* path, unsigned flags) {
    if (!path)
        return 0;
    SHFILEINFOA info = {};
    // Failure gives 0, which is also a valid icon index, so a caller cannot tell the two apart.
    if (!SHGetFileInfoA(path, 0, &info, sizeof info, flags))
        return 0;
    return info.iIcon;
}

void CenterWindowOnScreen(HWND window) {
    RECT rect;
    if (!window || !GetWindowRect(window, &rect))
        return;
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // An 800 pixel wide window on a 1920 pixel screen lands at 560. One wider than the screen gets
    // a negative x and sticks out equally on both sides.
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace browser
