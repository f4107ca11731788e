// The common dialogs: GetOpenFileNameA, GetSaveFileNameA and SHBrowseForFolderA
// as modal windows over the shell namespace, answered outright by the
// common-dialog hook when a test sets one.
#include "commdlg_p.h"
#include "paths_p.h"
#include "printer_p.h"
#include "win32/commdlg.h"
#include "win32/dialog.h"
#include "win32/file.h"
#include "win32/combobox.h"
#include "win32/gdi.h"
#include "win32/headless.h"
#include "win32/memory.h"
#include "win32/print.h"
#include "win32/resources.h"
#include "win32/text.h"

#include <algorithm>
#include <map>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace lh::win32 {

namespace {

// Each thread keeps its own code, as CommDlgExtendedError reads it back after the call. fileDialog
// and PrintDlgA set it to 0 on entry, so a plain cancel reads as 0 and not as the error of an
// earlier call. SHBrowseForFolderA leaves it alone.
thread_local DWORD t_lastError = 0;

// The mutex guards both the hook and the recorded calls, which any thread may reach. The list
// grows with each dialog asked for until clearCommonDialogCalls empties it.
struct HookState {
    std::mutex mutex;
    headless::CommonDialogHook hook;
    std::vector<headless::CommonDialogCall> calls;
};
// The state is made on first use and is not deleted, so a dialog opened while other statics are
// being destroyed still finds a live mutex.
HookState& hookState() {
    static HookState* s = new HookState;
    return *s;
}

// Adds what the template showed to the call recorded last.
void recordShownControls(std::vector<headless::CommonDialogCall::Control> controls) {
    std::lock_guard lock(hookState().mutex);
    // The call was pushed by askHook before the window was built, but another thread or the hook
    // may have cleared the list since; back() on an empty vector would be undefined.
    if (!hookState().calls.empty())
        hookState().calls.back().templateControls = std::move(controls);
}

// Records the request even when no hook is set, then asks the hook. Without one the answer is a
// default-constructed CommonDialogAnswer, whose action the callers then follow.
headless::CommonDialogAnswer askHook(const headless::CommonDialogCall& call) {
    headless::CommonDialogHook hook;
    {
        // The hook is copied under the lock and called after it is dropped. The mutex is not
        // recursive, so a hook that reads the recorded calls or sets another hook would deadlock
        // if it ran inside this block.
        std::lock_guard lock(hookState().mutex);
        hookState().calls.push_back(call);
        hook = hookState().hook;
    }
    return hook ? hook(call) : headless::CommonDialogAnswer{};
}

// ---- the shell namespace, as the dialogs walk it ----

std::string withoutTerminator(const std::string& list) { return list.substr(0, list.size() - 2); }

// Opens the folder that an absolute id list names. The caller owns the returned reference and must
// Release it; null means that the folder could not be bound.
IShellFolder* bindList(const std::string& list) {
    IShellFolder* desktop = nullptr;
    if (SHGetDesktopFolder(&desktop) != S_OK)
        return nullptr;
    // Two bytes are just the terminating zero size, which is the desktop itself. It cannot be
    // bound as a child of itself, so the desktop folder is handed out directly with its reference.
    if (list.size() <= 2)
        return desktop;
    void* out = nullptr;
    desktop->BindToObject(reinterpret_cast<LPCITEMIDLIST>(list.data()), nullptr, IID_IShellFolder, &out);
    desktop->Release();
    return static_cast<IShellFolder*>(out);
}

// Copies an id list into a string, terminator included. Each id starts with its own size as two
// little-endian bytes, so the walk hops from size to size until it meets a zero one: ids of 20 and
// 12 bytes give n = 32 and a string of 34 bytes. The list must not be null.
std::string listBytes(LPCITEMIDLIST pidl) {
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    size_t n = 0;
    while (p[n] | p[n + 1])
        n += size_t(p[n]) | size_t(p[n + 1]) << 8;
    return std::string(reinterpret_cast<const char*>(p), n + 2);
}

// Turns any of the three STRRET forms into a string. The offset form counts from the start of the
// id, so `id` must be the one the name was asked for. The wide form is freed here, so a STRRET may
// be passed in once.
std::string strretText(STRRET& r, LPCITEMIDLIST id) {
    if (r.uType == STRRET_CSTR)
        return r.cStr;
    if (r.uType == STRRET_OFFSET)
        return reinterpret_cast<const char*>(id) + r.uOffset;
    char buf[4 * MAX_PATH] = {};
    WideCharToMultiByte(CP_UTF8, 0, r.pOleStr, -1, buf, sizeof buf, nullptr, nullptr);
    CoTaskMemFree(r.pOleStr);
    return buf;
}

// An empty result marks an item with no place in the file system, such as a virtual folder. The
// dialogs test for that before they navigate to a row or allow it as an answer.
std::string pathOf(const std::string& list) {
    char path[MAX_PATH];
    return SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(list.data()), path) ? path : "";
}

// The children of a folder as rows (folders, and files when asked).
std::vector<commdlg::Row> childRows(const std::string& list, SHCONTF flags) {
    std::vector<commdlg::Row> rows;
    IShellFolder* folder = bindList(list);
    if (!folder)
        return rows;
    IEnumIDList* e = nullptr;
    // EnumObjects may succeed with S_FALSE and no enumerator when there is nothing to list, so
    // both the code and the pointer are checked.
    if (folder->EnumObjects(nullptr, flags, &e) == S_OK && e) {
        LPITEMIDLIST id = nullptr;
        ULONG got = 0;
        while (e->Next(1, &id, &got) == S_OK && got == 1) {
            commdlg::Row row;
            STRRET name{};
            if (folder->GetDisplayNameOf(id, SHGDN_NORMAL, &name) == S_OK)
                row.text = strretText(name, id);
            // The mask goes in as the attributes of interest and comes back with those that the
            // item has, so it must be set anew for each item.
            SFGAOF a = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
            LPCITEMIDLIST one = id;
            folder->GetAttributesOf(1, &one, &a);
            row.folder = a & SFGAO_FOLDER;
            row.expandable = a & SFGAO_HASSUBFOLDER;
            // The child's id is relative to its folder. Dropping the parent's two zero bytes and
            // appending the child with its own terminator makes an absolute list: a 34-byte parent
            // and a 12-byte id give 32 + 14 = 46 bytes.
            row.list = withoutTerminator(list) + listBytes(id);
            row.path = pathOf(row.list);
            rows.push_back(row);
            // The enumerator hands over ownership of each id; the row has its own copy of the
            // bytes by now.
            CoTaskMemFree(id);
        }
        e->Release();
    }
    folder->Release();
    return rows;
}

// The way back from a path to an absolute id list. Nothing is returned when the text does not
// convert or the shell cannot parse the path, and callers treat that as a folder that cannot be
// shown.
std::optional<std::string> listOfPath(const std::string& path) {
    IShellFolder* desktop = nullptr;
    if (SHGetDesktopFolder(&desktop) != S_OK)
        return std::nullopt;
    // UTF-8 never needs more UTF-16 units than it has bytes, so the byte count plus one for the
    // zero is enough room.
    std::u16string w(path.size() + 1, u'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, reinterpret_cast<LPWSTR>(w.data()), int(w.size()));
    LPITEMIDLIST pidl = nullptr;
    std::optional<std::string> out;
    if (n > 0 &&
        desktop->ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(w.data()), nullptr, &pidl, nullptr) == S_OK) {
        out = listBytes(pidl);
        CoTaskMemFree(pidl);
    }
    desktop->Release();
    return out;
}

// The ids of a list, each as the bytes of one id.
std::vector<std::string> idsOf(const std::string& list) {
    std::vector<std::string> ids;
    size_t at = 0;
    while (at + 2 <= list.size()) {
        // A size of zero is the terminator, and it would also keep the loop from advancing. An id
        // that claims to run past the end of the string stops the walk too, leaving the ids read
        // so far.
        const size_t cb = size_t(BYTE(list[at])) | size_t(BYTE(list[at + 1])) << 8;
        if (cb == 0 || at + cb > list.size())
            break;
        ids.push_back(list.substr(at, cb));
        at += cb;
    }
    return ids;
}

// Builds the row at the top of a tree. It is marked as an expandable folder without asking the
// shell, and keeps the text "Desktop" if a deeper root's own name cannot be read.
commdlg::Row rootRow(const std::string& list) {
    commdlg::Row root;
    root.list = list;
    root.folder = root.expandable = true;
    root.path = pathOf(list);
    root.text = "Desktop";
    if (list.size() > 2) {
        // The root's own name, from the folder that holds it.
        const auto ids = idsOf(list);
        // For a root made of ids A, B and C this gives the parent list A B and the single-id list
        // C, each closed with two zero bytes. A folder can name only its direct children, so the
        // name has to be asked of A B.
        std::string parent;
        for (size_t i = 0; i + 1 < ids.size(); ++i)
            parent += ids[i];
        if (IShellFolder* f = bindList(parent + std::string(2, '\0'))) {
            const std::string last = ids.back() + std::string(2, '\0');
            STRRET name{};
            if (f->GetDisplayNameOf(reinterpret_cast<LPCITEMIDLIST>(last.data()), SHGDN_NORMAL, &name) == S_OK)
                root.text = strretText(name, reinterpret_cast<LPCITEMIDLIST>(last.data()));
            f->Release();
        }
    }
    return root;
}

// ---- the modal window shared by the dialogs ----

constexpr int kTreeId = 1001, kListId = 1002, kNameId = 1003, kFolderTextId = 1005;

// The part of a dialog that dialogProc and runModal work with. The window keeps a plain pointer to
// this object, so the object must outlive the window; the entry points destroy the window before
// the object goes out of scope. `done` ends the modal loop, and `accepted` tells OK from every
// other ending.
class Dialog {
public:
    virtual ~Dialog() = default;
    virtual LRESULT command(WORD id, WORD code) = 0;
    // A message of the dialog's own range (BFFM_*); true with `result` when handled.
    virtual bool message(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
    // dialogProc drops the value returned here and by command(), so an answer meant for the sender
    // has to go through message().
    virtual LRESULT notify(const NMHDR&) { return 0; }
    // Enter or OK: true when the dialog may close with OK.
    virtual bool ok() = 0;

    HWND hwnd = nullptr;
    bool done = false, accepted = false;
};

// Routes a window's messages to its Dialog object. The object arrives as the creation parameter
// with WM_INITDIALOG; messages that come earlier find no pointer and are left to the dialog
// manager.
INT_PTR CALLBACK dialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        reinterpret_cast<Dialog*>(lParam)->hwnd = hwnd;
        return FALSE;  // the dialog sets its focus itself
    }
    auto* d = reinterpret_cast<Dialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (!d)
        return FALSE;
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
            // Enter comes here too; a disabled OK takes none.
            if (IsWindowEnabled(GetDlgItem(hwnd, IDOK)) && d->ok())
                d->done = d->accepted = true;
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
            // Cancel and close just raise the flag. The window stays until runModal has enabled
            // the owner again and the entry point has read what it needs from the controls.
            d->done = true;
            return TRUE;
        }
        d->command(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_CLOSE:
        d->done = true;
        return TRUE;
    case WM_NOTIFY:
        if (lParam)
            d->notify(*reinterpret_cast<const NMHDR*>(lParam));
        return TRUE;
    default: {
        LRESULT result = 0;
        if (d->message(msg, wParam, lParam, result)) {
            // A dialog procedure's return value says only whether the message was handled; the
            // value for the sender of a CDM_ or BFFM_ message travels in DWLP_MSGRESULT. It is
            // stored after the handler has run, so messages handled in between cannot overwrite
            // it.
            SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, result);
            return TRUE;
        }
        return FALSE;
    }
    }
}

// A modeless dialog of the dialog manager from an empty in-memory template
// (class "#32770"), sized in pixels afterwards; the controls are made by the caller.
HWND createDialogWindow(Dialog& d, HWND owner, const std::string& title, int width, int height) {
    // The template is laid out as words: the 18-byte DLGTEMPLATE fills nine, then come menu, class
    // and title. The style must be written before the first push_back, which may move the buffer
    // and leave `header` dangling.
    std::vector<WORD> t(sizeof(DLGTEMPLATE) / 2, 0);
    auto* header = reinterpret_cast<DLGTEMPLATE*>(t.data());
    header->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.push_back(0);  // no menu
    t.push_back(0);  // the default dialog class
    std::u16string w(title.size() + 1, u'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, title.c_str(), -1, reinterpret_cast<LPWSTR>(w.data()), int(w.size()));
    // The converted length counts the terminating zero, which the template needs after its title.
    // If the conversion fails, one zero remains, which is an empty title.
    w.resize(size_t(n > 0 ? n : 1));
    for (char16_t c : w)
        t.push_back(WORD(c));
    HWND hwnd = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), owner, dialogProc,
                                           reinterpret_cast<LPARAM>(&d));
    if (!hwnd)
        return nullptr;
    d.hwnd = hwnd;
    // The client area in pixels, centred on the screen.
    RECT frame{0, 0, width, height};
    // The given width and height are those of the client area, so the caption and borders are
    // added before the window is sized; otherwise the controls at the lower and right edges would
    // be cut off.
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrA(hwnd, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrA(hwnd, GWL_EXSTYLE)));
    const int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    SetWindowPos(hwnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - fw) / 2, (GetSystemMetrics(SM_CYSCREEN) - fh) / 2, fw,
                 fh, SWP_NOZORDER | SWP_NOACTIVATE);
    return hwnd;
}

// Makes one control at pixel coordinates of the parent's client area. For a child window the menu
// argument carries the control id, which dialogProc later sees in WM_COMMAND. The font is a stock
// object, so nobody has to delete it.
HWND child(HWND parent, const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
    HWND c = CreateWindowExA(std::strcmp(cls, "Edit") == 0 ? WS_EX_CLIENTEDGE : 0, cls, text, WS_CHILD | WS_VISIBLE | style,
                             x, y, w, h, parent, reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    return c;
}

// Shows the dialog and runs it until OK or Cancel with the owner disabled; the
// dialog manager moves the focus (Tab), and turns Enter into OK and Esc into Cancel.
bool runModal(Dialog& d, HWND owner, HWND focus) {
    // An owner that was already disabled, perhaps by another modal window, is left that way at the
    // end; enabling it here would let the user into it too early.
    const bool ownerEnabled = owner && IsWindowEnabled(owner);
    if (ownerEnabled)
        EnableWindow(owner, FALSE);
    ShowWindow(d.hwnd, SW_SHOW);
    SetForegroundWindow(d.hwnd);
    SetActiveWindow(d.hwnd);
    SetFocus(focus);
    UpdateWindow(d.hwnd);
    MSG msg;
    bool quit = false;
    int quitCode = 0;
    while (!d.done) {
        // GetMessageA returns 0 for WM_QUIT, which takes the message off the queue. The loop stops
        // at once, and the exit code is kept to be posted again below.
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            quit = true;
            quitCode = int(msg.wParam);
            break;
        }
        // Keys go to the control that has the focus when they are taken, also
        // when they were queued before a Tab moved it.
        const HWND now = GetFocus();
        if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR) && now &&
            IsChild(d.hwnd, now) && (msg.hwnd == d.hwnd || IsChild(d.hwnd, msg.hwnd)))
            msg.hwnd = now;
        if (IsDialogMessageA(d.hwnd, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The owner is enabled before the dialog is hidden. A disabled window cannot be activated, so
    // in the other order the activation would pass to some other window.
    if (ownerEnabled)
        EnableWindow(owner, TRUE);
    ShowWindow(d.hwnd, SW_HIDE);
    if (quit)
        PostQuitMessage(quitCode);  // the caller's loop sees it too
    return d.accepted && !quit;
}

// ---- open and save ----

struct Filter {
    // One line of the type box: the text shown and its patterns, separated by semicolons.
    std::string name, patterns;
};

std::vector<Filter> parseFilters(LPCSTR filter) {
    std::vector<Filter> out;
    if (!filter)
        return out;
    // The input is a run of zero-terminated pairs closed by an empty string: "Text", "*.txt",
    // "All", "*.*", "" gives two filters. A last name without patterns is dropped, and an empty
    // name ends the list.
    for (const char* p = filter; *p;) {
        Filter f;
        f.name = p;
        p += f.name.size() + 1;
        if (!*p)
            break;
        f.patterns = p;
        p += f.patterns.size() + 1;
        out.push_back(f);
    }
    return out;
}

bool matchesPatterns(const std::string& patterns, const std::string& name) {
    size_t i = 0;
    // With "*.txt; *.md" the first round takes "*.txt" and moves i to 6; the second takes " *.md",
    // strips the space and moves i to 12, past the size of 11. Empty patterns are skipped, so an
    // empty list matches no name.
    while (i <= patterns.size()) {
        size_t j = patterns.find(';', i);
        if (j == std::string::npos)
            j = patterns.size();
        std::string p = patterns.substr(i, j - i);
        while (!p.empty() && p.front() == ' ')
            p.erase(0, 1);
        if (!p.empty() && matchesWildcard(p, name))
            return true;
        i = j + 1;
    }
    return false;
}

bool isFolder(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
// True for folders as well as files.
bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A root such as "Z:\" already ends in a backslash, so it gets no second one.
std::string joinWindows(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// Names typed into the name box: one name, or with multiple selection several in double quotes.
std::vector<std::string> typedNames(const std::string& text, bool multi) {
    std::vector<std::string> out;
    if (multi && text.find('"') != std::string::npos) {
        size_t i = 0;
        // Takes the text between pairs of quotes, so "a.txt" "b.txt" gives two names and what lies
        // between the pairs is ignored. An empty pair adds nothing, and a quote that is never
        // closed ends the scan with the names found so far.
        while ((i = text.find('"', i)) != std::string::npos) {
            const size_t j = text.find('"', i + 1);
            if (j == std::string::npos)
                break;
            if (j > i + 1)
                out.push_back(text.substr(i + 1, j - i - 1));
            i = j + 1;
        }
        return out;
    }
    std::string t = text;
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    if (!t.empty())
        out.push_back(t);
    return out;
}

// The caller's hook runs as the dialog procedure of the template's window; a
// trampoline keeps the call in the hook's own type.
thread_local LPOFNHOOKPROC t_creatingHook = nullptr;
// Maps each template window to its hook. It is kept per thread because a window's messages arrive
// on the thread that made it.
thread_local std::map<HWND, LPOFNHOOKPROC> t_hooks;

INT_PTR CALLBACK hookTrampoline(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = t_hooks.find(hwnd);
    if (it == t_hooks.end()) {
        if (!t_creatingHook)
            return FALSE;
        // The window's first message comes while CreateDialog is still running, before the handle
        // is known to the caller. The hook left in t_creatingHook is bound to the handle then, so
        // the hook misses none of the messages of creation.
        it = t_hooks.emplace(hwnd, t_creatingHook).first;
    }
    const LPOFNHOOKPROC hook = it->second;
    // This is the window's last message, and its handle may be used again afterwards. The hook was
    // copied out above because erasing the entry ends the life of `it`, and the hook still has to
    // hear the message.
    if (msg == WM_NCDESTROY)
        t_hooks.erase(it);
    return INT_PTR(hook(hwnd, msg, wParam, lParam));
}

INT_PTR CALLBACK emptyTemplateProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

// A child template with no controls and no size, for a hook without a template of its own.
std::vector<WORD> emptyChildTemplate() {
    std::vector<WORD> t(sizeof(DLGTEMPLATE) / 2, 0);
    auto* header = reinterpret_cast<DLGTEMPLATE*>(t.data());
    header->style = WS_CHILD | DS_CONTROL;
    t.insert(t.end(), {0, 0, 0});  // no menu, the default class, no title
    return t;
}

// Call start() first: request(), the window and relative answers all use the folder and name it
// sets. After that either finish() takes ready paths with no window, script() plays an answer into
// a real window, or runWindow() lets the user choose. Each of them ends in finish(), which writes
// the caller's structure.
class FileDialog : public Dialog {
public:
    FileDialog(OPENFILENAMEA& ofn, bool save) : ofn_(ofn), save_(save), filters_(parseFilters(ofn.lpstrFilter)) {
        // The index counts from 1, and anything out of range becomes 1. It is 1 even when there
        // are no filters, so code that reads filters_[filterIndex_ - 1] has to check for an empty
        // list first.
        filterIndex_ = ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= filters_.size() ? ofn.nFilterIndex : 1;
    }

    headless::CommonDialogCall request() const {
        headless::CommonDialogCall call;
        call.kind = save_ ? headless::CommonDialogKind::Save : headless::CommonDialogKind::Open;
        call.owner = ofn_.hwndOwner;
        call.title = title();
        for (const auto& f : filters_)
            call.filters.push_back({f.name, f.patterns});
        call.filterIndex = filters_.empty() ? 0 : filterIndex_;
        call.initialFolder = folder_;
        call.fileName = initialName_;
        call.flags = ofn_.Flags;
        return call;
    }

    std::string title() const { return ofn_.lpstrTitle ? ofn_.lpstrTitle : save_ ? "Save As" : "Open"; }

    // Where the dialog opens and the name it shows.
    void start() {
        // The caller's buffer may lack a terminating zero, so the read is bounded by nMaxFile.
        std::string initial = ofn_.lpstrFile ? std::string(ofn_.lpstrFile, strnlen(ofn_.lpstrFile, ofn_.nMaxFile)) : "";
        std::string folder;
        // A name with a backslash is split into folder and name. If "C:\docs\a.txt" is a file in
        // an existing folder, the dialog opens C:\docs showing "a.txt"; if the whole path is a
        // folder, it opens that with an empty name. If neither exists the text stays as given and
        // the folder comes from the steps below.
        if (auto full = initial.find('\\') != std::string::npos ? fullWindowsPath(initial.c_str()) : std::nullopt) {
            auto [f, name] = splitLastComponent(*full);
            if (isFolder(*full)) {
                folder = *full;
                initial.clear();
            } else if (isFolder(f)) {
                folder = f;
                initial = name;
            }
        }
        // The order of preference is the folder of the given file, then lpstrInitialDir, then the
        // current directory, then the root of Z:.
        if (folder.empty() && ofn_.lpstrInitialDir && isFolder(ofn_.lpstrInitialDir))
            folder = *fullWindowsPath(ofn_.lpstrInitialDir);
        if (folder.empty()) {
            char cwd[MAX_PATH];
            folder = GetCurrentDirectoryA(MAX_PATH, cwd) ? cwd : "Z:\\";
        }
        folder_ = folder;
        initialName_ = initial;
    }

    // Checks and hands back chosen full paths; false leaves the dialog open (or,
    // when the hook answered, ends it as cancelled).
    bool finish(std::vector<std::string> paths) {
        if (paths.empty())
            return false;
        for (auto& p : paths) {
            // Each path is made absolute in place, so the checks below and write() all work on the
            // same form. The length limit is applied here and again after an extension has been
            // added.
            auto full = fullWindowsPath(p.c_str());
            if (!full || full->size() >= MAX_PATH) {
                error_ = FNERR_INVALIDFILENAME;
                return false;
            }
            p = *full;
            const auto [folder, name] = splitLastComponent(p);
            // A name with a dot anywhere keeps what it has: with "png" to append, "report" becomes
            // "report.png" while "report.v2" stays. This comes before the existence checks so that
            // the overwrite question is about the file that will be named in the answer.
            if (save_ && !appendedExtension().empty() && name.find('.') == std::string::npos) {
                p += "." + appendedExtension();
                if (p.size() >= MAX_PATH) {
                    error_ = FNERR_INVALIDFILENAME;
                    return false;
                }
            }
            if ((ofn_.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !isFolder(splitLastComponent(p).first)) {
                // Refusals with a message box leave error_ at 0. ok() reads that as "stay open",
                // while a set error_ ends the dialog.
                MessageBoxA(hwnd, (p + "\nPath does not exist.\nCheck the path and try again.").c_str(), title().c_str(),
                            MB_OK | MB_ICONWARNING);
                return false;
            }
            if (!save_ && (ofn_.Flags & OFN_FILEMUSTEXIST) && !exists(p)) {
                MessageBoxA(hwnd, (p + "\nFile not found.\nCheck the file name and try again.").c_str(), title().c_str(),
                            MB_OK | MB_ICONWARNING);
                return false;
            }
            if (save_ && (ofn_.Flags & OFN_OVERWRITEPROMPT) && exists(p) &&
                MessageBoxA(hwnd, (p + " already exists.\nDo you want to replace it?").c_str(), title().c_str(),
                            MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
                return false;
        }
        // The buffers are filled before the hook is asked because the notice points it at
        // lpstrFile. If the hook then refuses, the caller's structure keeps what was written and
        // no error is set.
        if (!write(paths))
            return false;
        // The hook sees the chosen name and may keep the dialog open.
        return notifyHook(CDN_FILEOK) == 0;
    }

    bool hooked() const { return ofn_.Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE); }

    // Once a hook has set an extension it wins, even when it is empty; the caller's lpstrDefExt
    // counts only until then.
    std::string defExt() const { return hasDefExt_ ? defExt_ : ofn_.lpstrDefExt ? ofn_.lpstrDefExt : ""; }

    // What a bare name gets: with a default extension asked for, the chosen
    // type's own ("*.png" gives "png") unless a hook set one; none without.
    std::string appendedExtension() const {
        if (hasDefExt_ || !ofn_.lpstrDefExt || !*ofn_.lpstrDefExt || filters_.empty())
            return defExt();
        // Only the first pattern counts: "*.jpg;*.jpeg" gives "jpg". "*.*" has a wildcard after
        // the dot and names no extension, so the default one is used.
        std::string first = filters_[filterIndex_ - 1].patterns;
        first = first.substr(0, first.find(';'));
        while (!first.empty() && first.front() == ' ')
            first.erase(0, 1);
        if (first.size() > 2 && first.compare(0, 2, "*.") == 0 && first.find_first_of("*?", 2) == std::string::npos)
            return first.substr(2);
        return defExt();
    }

    // A notice to the hook; its answer (the hook window's DWLP_MSGRESULT).
    LRESULT notifyHook(UINT code) {
        // Until the template window exists, and for a template without a hook, notices go nowhere
        // and answer 0, which finish() takes as consent. This lets build() and navigate() run
        // before createTemplate().
        if (!child_ || !(ofn_.Flags & OFN_ENABLEHOOK) || !ofn_.lpfnHook)
            return 0;
        OFNOTIFYA n{};
        n.hdr.hwndFrom = hwnd;
        n.hdr.idFrom = 0;
        n.hdr.code = code;
        n.lpOFN = &ofn_;
        n.pszFile = ofn_.lpstrFile;
        return SendMessageA(child_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    }

    // The path the name box (or the selected file) names now.
    std::string currentPath() const {
        // Typed text goes before a selected file. A colon as the second character marks a full
        // path; anything else is taken as relative to the folder shown.
        char text[4 * MAX_PATH] = {};
        if (name_)
            GetWindowTextA(name_, text, sizeof text);
        std::string n = text;
        if (n.empty() && list_)
            if (const commdlg::Row* r = list_->selectedRow(); r && !r->folder)
                return r->path;
        if (n.empty())
            return "";
        return n.size() >= 2 && n[1] == ':' ? n : joinWindows(folder_, n);
    }

    bool message(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        // Answers with the size including the zero, or with that size negated and nothing copied
        // when the buffer is null or too small. For "C:\a", a buffer of 5 gives 5 and a buffer of
        // 4 gives -5.
        auto copyOut = [&](const std::string& text) {
            auto* out = reinterpret_cast<char*>(lParam);
            const size_t size = size_t(wParam);
            if (out && size > text.size()) {
                std::memcpy(out, text.c_str(), text.size() + 1);
                result = LRESULT(text.size() + 1);
            } else {
                result = -LRESULT(text.size() + 1);
            }
        };
        switch (msg) {
        case CDM_GETFILEPATH: copyOut(currentPath()); return true;
        case CDM_GETFOLDERPATH: copyOut(folder_); return true;
        case CDM_GETSPEC: {
            char text[4 * MAX_PATH] = {};
            GetWindowTextA(name_, text, sizeof text);
            copyOut(text);
            return true;
        }
        case CDM_SETDEFEXT:
            // The text is copied, so the hook's string need not outlive the message. The separate
            // flag is what tells an extension set to nothing from one that was not set.
            defExt_ = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
            hasDefExt_ = true;
            result = TRUE;
            return true;
        default: return false;
        }
    }

    // Fills the caller's buffers; FNERR_BUFFERTOOSMALL with the size needed in
    // the first two bytes when lpstrFile is too short.
    bool write(const std::vector<std::string>& paths) {
        std::string out;
        WORD offset = 0, extension = 0;
        const auto [folder, firstName] = splitLastComponent(paths[0]);
        // Several files are stored as the folder once and then the bare names, each with its zero.
        // With the folder "C:\docs" the first name starts at 7 + 1 = 8. As there is room for one
        // folder only, a path from another folder is refused.
        if (paths.size() > 1) {
            out = folder;
            offset = WORD(folder.size() + 1);
            out += '\0';
            for (const auto& p : paths) {
                const auto [f, n] = splitLastComponent(p);
                if (!namesEqualIgnoringCase(f, folder)) {
                    error_ = FNERR_INVALIDFILENAME;
                    return false;
                }
                out += n + '\0';
            }
        } else {
            out = paths[0];
            // For "C:\docs\a.txt", 13 characters with a 5-character name, the name starts at 8;
            // the dot is at 1 within it, so the extension starts at 8 + 1 + 1 = 10. A name without
            // a dot gets 13, the place of the terminating zero.
            offset = WORD(paths[0].size() - firstName.size());
            const size_t dot = firstName.rfind('.');
            extension = WORD(dot == std::string::npos ? paths[0].size() : offset + dot + 1);
        }
        out += '\0';  // one more zero ends a multiple selection; a single path has its own
        const size_t needed = out.size();
        if (!ofn_.lpstrFile || needed > ofn_.nMaxFile) {
            if (ofn_.lpstrFile && ofn_.nMaxFile >= 2) {
                // The size is reported in two bytes, so a need of 70000 is given as 65535. With a
                // buffer of fewer than two bytes nothing is written and just the error tells the
                // caller.
                const WORD size = WORD(std::min<size_t>(needed, 0xFFFF));
                std::memcpy(ofn_.lpstrFile, &size, 2);
            }
            error_ = FNERR_BUFFERTOOSMALL;
            return false;
        }
        std::memcpy(ofn_.lpstrFile, out.data(), needed);
        ofn_.nFileOffset = offset;
        ofn_.nFileExtension = extension;
        if (save_ && (ofn_.lpstrDefExt || hasDefExt_)) {
            // A name without a dot, or with one at its very end, points at the terminating zero
            // and counts as an empty extension. The flag is cleared as well as set, so a value
            // left from an earlier call does not survive.
            const std::string ext = extension && extension < paths[0].size() ? paths[0].substr(extension) : "";
            if (!namesEqualIgnoringCase(ext, defExt()))
                ofn_.Flags |= OFN_EXTENSIONDIFFERENT;
            else
                ofn_.Flags &= ~DWORD(OFN_EXTENSIONDIFFERENT);
        }
        if (ofn_.lpstrFileTitle && ofn_.nMaxFileTitle > 0) {
            // Cut at the buffer on a whole character.
            size_t n = std::min<size_t>(firstName.size(), ofn_.nMaxFileTitle - 1);
            // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to the
            // start of one. With a buffer of 3 and a name of "a", a two-byte letter and more, n
            // goes from 2 to 1 and the title is "a".
            while (n > 0 && n < firstName.size() && (BYTE(firstName[n]) & 0xC0) == 0x80)
                --n;
            std::memcpy(ofn_.lpstrFileTitle, firstName.data(), n);
            ofn_.lpstrFileTitle[n] = 0;
        }
        if (!filters_.empty())
            ofn_.nFilterIndex = filterIndex_;
        if (!(ofn_.Flags & OFN_NOCHANGEDIR))
            SetCurrentDirectoryA(folder.c_str());
        return true;
    }

    bool runWindow() {
        // A failed build may still have made the window, for instance when the template is
        // missing. The caller destroys it by checking hwnd, and reads the reason from error().
        if (!build())
            return false;
        return runModal(*this, ofn_.hwndOwner, name_);
    }

    // An answer given for a dialog with a hook: the window is made and its
    // hook hears the type, the selection and the template input as if typed,
    // then OK. What the template showed is recorded with the call.
    bool script(const headless::CommonDialogAnswer& answer, std::vector<std::string> paths) {
        if (!build())
            return false;
        ShowWindow(hwnd, SW_SHOWNA);
        if (answer.filterIndex >= 1 && answer.filterIndex <= filters_.size() && answer.filterIndex != filterIndex_) {
            SendMessageA(combo_, CB_SETCURSEL, WPARAM(answer.filterIndex - 1), 0);
            // CB_SETCURSEL does not send CBN_SELCHANGE, so the change is reported by hand; without
            // this the list would keep the old filter and the hook would not hear of the new type.
            command(cmb1, CBN_SELCHANGE);
        }
        if (paths.size() == 1) {
            // The person goes to the file's folder first.
            if (auto full = fullWindowsPath(paths[0].c_str())) {
                const std::string folder = splitLastComponent(*full).first;
                if (isFolder(folder) && !namesEqualIgnoringCase(folder, folder_)) {
                    navigate(folder);
                    // navigate() itself tells the hook nothing about folders, so the notice is
                    // sent here once the list shows the new one.
                    notifyHook(CDN_FOLDERCHANGE);
                }
            }
            const std::string name = splitLastComponent(paths[0]).second;
            SetWindowTextA(name_, name.c_str());
            const auto& rows = list_->rows();
            for (size_t i = 0; i < rows.size(); ++i)
                if (!rows[i].folder && namesEqualIgnoringCase(rows[i].path, paths[0]))
                    list_->select(int(i), false);
            notifyHook(CDN_SELCHANGE);
        }
        for (const auto& in : answer.templateInput) {
            HWND c = child_ ? GetDlgItem(child_, in.id) : nullptr;
            if (!c)
                continue;
            if (in.kind == headless::CommonDialogAnswer::TemplateInput::Kind::Check) {
                SendMessageA(c, BM_SETCHECK, WPARAM(in.value), 0);
                // BM_SETCHECK changes the box without a click notice. The hook gets the WM_COMMAND
                // that a real click would have sent, after the new state is in place to be read.
                SendMessageA(child_, WM_COMMAND, MAKEWPARAM(in.id, BN_CLICKED), reinterpret_cast<LPARAM>(c));
            } else {
                SetScrollPos(c, SB_CTL, in.value, TRUE);
                const UINT bar = (GetWindowLongPtrA(c, GWL_STYLE) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
                // Setting the position sends no message either, so the parent hears the same pair
                // as at the end of a drag: the new thumb position, then the end of the scroll.
                SendMessageA(child_, bar, MAKEWPARAM(SB_THUMBPOSITION, in.value), reinterpret_cast<LPARAM>(c));
                SendMessageA(child_, bar, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(c));
            }
        }
        // Paints at once, since no message loop runs here and the picture taken below should show
        // the state the hook left.
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        // Recorded before finish(), so the controls are kept with the call even if the paths are
        // refused.
        recordTemplate();
        if (!answer.screenshot.empty())
            headless::writeWindowPng(hwnd, answer.screenshot.c_str());
        return finish(std::move(paths));
    }

    void recordTemplate() {
        std::vector<headless::CommonDialogCall::Control> controls;
        // Walks the template's direct children in z-order; the sort by id afterwards makes the
        // record independent of that order. Check states and scroll positions are read for buttons
        // and scroll bars alone, and texts are cut at the buffer of 256 bytes.
        for (HWND c = child_ ? GetWindow(child_, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT)) {
            headless::CommonDialogCall::Control k;
            k.id = GetDlgCtrlID(c);
            char text[256] = {};
            GetClassNameA(c, text, sizeof text);
            k.className = text;
            GetWindowTextA(c, text, sizeof text);
            k.text = text;
            k.visible = IsWindowVisible(c) != FALSE;
            if (namesEqualIgnoringCase(k.className, "Button"))
                k.checked = int(SendMessageA(c, BM_GETCHECK, 0, 0));
            if (namesEqualIgnoringCase(k.className, "ScrollBar"))
                k.scrollPos = GetScrollPos(c, SB_CTL);
            controls.push_back(k);
        }
        std::sort(controls.begin(), controls.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        recordShownControls(std::move(controls));
    }

    // The caller's template (or an empty one for a bare hook) below the
    // standard controls, its hook initialised with the OPENFILENAMEA.
    bool createTemplate() {
        if (!hooked())
            return true;
        const bool withHook = (ofn_.Flags & OFN_ENABLEHOOK) && ofn_.lpfnHook;
        const DLGPROC proc = withHook ? hookTrampoline : emptyTemplateProc;
        // Must be set before the window is created, because hookTrampoline needs it for the first
        // message, and is cleared right after so that no later window picks it up.
        t_creatingHook = withHook ? ofn_.lpfnHook : nullptr;
        if (ofn_.Flags & OFN_ENABLETEMPLATE) {
            child_ = CreateDialogParamA(ofn_.hInstance, ofn_.lpTemplateName, hwnd, proc, reinterpret_cast<LPARAM>(&ofn_));
        } else {
            const std::vector<WORD> t = emptyChildTemplate();
            child_ = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), hwnd, proc,
                                                reinterpret_cast<LPARAM>(&ofn_));
        }
        t_creatingHook = nullptr;
        if (!child_) {
            error_ = (ofn_.Flags & OFN_ENABLETEMPLATE) ? CDERR_NOTEMPLATE : CDERR_DIALOGFAILURE;
            return false;
        }
        RECT r{};
        GetWindowRect(child_, &r);
        // The template goes under the standard controls, at least as wide as they are. A template
        // of 700 by 80 pixels makes the client area 700 by 430 + 80 = 510, and the dialog is
        // centred again at its new size; the empty template has no height and changes nothing.
        const int w = std::max<int>(kDialogWidth, r.right - r.left), h = r.bottom - r.top;
        SetWindowPos(child_, nullptr, 0, kDialogHeight, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(child_, SW_SHOWNA);
        if (h > 0 || w > kDialogWidth) {
            RECT frame{0, 0, w, kDialogHeight + h};
            AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrA(hwnd, GWL_STYLE)), FALSE,
                               DWORD(GetWindowLongPtrA(hwnd, GWL_EXSTYLE)));
            const int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
            SetWindowPos(hwnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - fw) / 2, (GetSystemMetrics(SM_CYSCREEN) - fh) / 2,
                         fw, fh, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return true;
    }

    static constexpr int kDialogWidth = 620, kDialogHeight = 430;

    // Makes the window and its controls in an order that matters: the type box is filled before
    // the list needs a filter, the folder is shown before the template exists, and the hook hears
    // CDN_INITDONE last, when everything it may ask for is there. On false the window may be left
    // for the caller to destroy.
    bool build() {
        if (!createDialogWindow(*this, ofn_.hwndOwner && IsWindow(ofn_.hwndOwner) ? ofn_.hwndOwner : nullptr, title(),
                                kDialogWidth, kDialogHeight))
            return false;
        child(hwnd, "Static", "Look in:", SS_LEFT, -1, 10, 12, 60, 18);
        folderText_ = child(hwnd, "Static", "", SS_LEFT, kFolderTextId, 75, 12, 520, 18);
        tree_ = std::make_unique<commdlg::ShellTree>(hwnd, kTreeId, RECT{10, 36, 200, 300},
                                                     [](const commdlg::Row& r) { return childRows(r.list, SHCONTF_FOLDERS); });
        list_ = std::make_unique<commdlg::ShellView>(hwnd, kListId, RECT{210, 36, 600, 300});
        child(hwnd, "Static", "File name:", SS_LEFT, -1, 10, 316, 90, 18);
        name_ = child(hwnd, "Edit", initialName_.c_str(), WS_TABSTOP | ES_AUTOHSCROLL, kNameId, 105, 312, 380, 24);
        child(hwnd, "Static", "Files of type:", SS_LEFT, -1, 10, 352, 90, 18);
        combo_ = child(hwnd, "ComboBox", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, cmb1, 105, 348, 380, 200);
        child(hwnd, "Button", save_ ? "&Save" : "&Open", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 500, 311, 100, 26);
        child(hwnd, "Button", "Cancel", WS_TABSTOP, IDCANCEL, 500, 347, 100, 26);
        for (const auto& f : filters_)
            SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.name.c_str()));
        if (!filters_.empty())
            SendMessageA(combo_, CB_SETCURSEL, WPARAM(filterIndex_ - 1), 0);
        navigating_ = true;  // the root's selection is no choice of the user's
        tree_->setRoot(rootRow(std::string(2, '\0')));
        // Fills the list, selects the folder in the tree and clears navigating_ again.
        navigate(folder_);
        SendMessageA(name_, EM_SETSEL, 0, -1);
        if (!createTemplate())
            return false;
        notifyHook(CDN_INITDONE);
        return true;
    }

    DWORD error() const { return error_; }
    std::string folder_;
    std::string initialName_;
    DWORD filterIndex_ = 1;

private:
    // Shows a folder in the file list and selects it in the tree.
    void navigate(const std::string& folder) {
        folder_ = folder;
        SetWindowTextA(folderText_, folder.c_str());
        // Selecting in the tree can raise a selection notice. While the flag is set notify() does
        // not take it for a choice of the user's, which would fill the list a second time. A
        // folder that the shell cannot resolve leaves the tree as it is and the list empty.
        navigating_ = true;
        if (auto list = listOfPath(folder))
            tree_->selectList(*list);
        navigating_ = false;
        fillList();
    }

    void fillList() {
        std::vector<commdlg::Row> rows;
        auto list = listOfPath(folder_);
        if (list) {
            const SHCONTF flags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | ((ofn_.Flags & OFN_FORCESHOWHIDDEN) ? SHCONTF_INCLUDEHIDDEN : 0);
            for (auto& r : childRows(*list, flags)) {
                const std::string name = splitLastComponent(r.path).second;
                // Folders pass whatever the filter, or the user could not walk down to the files;
                // with no filters every file is shown.
                if (r.folder || filters_.empty() || matchesPatterns(filters_[filterIndex_ - 1].patterns, name))
                    rows.push_back(r);
            }
        }
        list_->setRows(rows);
    }

    // Enter in a list: a folder opens, a file is chosen. Answers true when handled.
    bool enter(HWND focus) {
        // A file in the list answers false so that ok() goes on to the name box, which holds its
        // name since the selection changed. A folder without a path is handled but goes nowhere.
        // In the tree Enter is always used up, so it cannot close the dialog.
        if (focus == list_->hwnd()) {
            if (const commdlg::Row* r = list_->selectedRow()) {
                if (r->folder) {
                    if (!r->path.empty())
                        navigate(r->path);
                    return true;
                }
            }
            return false;
        }
        if (focus == tree_->hwnd()) {
            if (const commdlg::Row* r = tree_->selectedRow(); r && !r->path.empty())
                navigate(r->path);
            return true;
        }
        return false;
    }

public:
    // Decides what Enter, the default button or a double click means now. The order is: a focused
    // folder opens; an empty name opens the selected folder; a single name that is a folder is
    // entered; a single name with wildcards filters the list; anything else goes to finish(). Only
    // that last case can answer true.
    bool ok() override {
        // Enter in the file list opens a folder; in the tree it shows the folder.
        const HWND focus = GetFocus();
        if ((focus == list_->hwnd() || focus == tree_->hwnd()) && enter(focus))
            return false;
        char text[4 * MAX_PATH] = {};
        GetWindowTextA(name_, text, sizeof text);
        const auto names = typedNames(text, ofn_.Flags & OFN_ALLOWMULTISELECT);
        if (names.empty()) {
            if (const commdlg::Row* r = list_->selectedRow(); r && r->folder && !r->path.empty())
                navigate(r->path);
            return false;
        }
        std::vector<std::string> paths;
        for (const auto& n : names) {
            const bool absolute = n.size() >= 2 && n[1] == ':';
            const std::string p = absolute ? n : joinWindows(folder_, n);
            paths.push_back(p);
        }
        if (paths.size() == 1) {
            auto full = fullWindowsPath(paths[0].c_str());
            if (full && isFolder(*full)) {
                navigate(*full);
                SetWindowTextA(name_, "");
                return false;
            }
            if (names[0].find_first_of("*?") != std::string::npos) {
                // A pattern typed as the name filters the list.
                if (filters_.empty())
                    filters_.push_back({names[0], names[0]});
                else
                    filters_[filterIndex_ - 1].patterns = names[0];
                fillList();
                return false;
            }
        }
        if (!finish(paths)) {
            if (error_)
                done = true;  // a failed write ends the dialog with its error
            return false;
        }
        return true;
    }

    LRESULT command(WORD id, WORD code) override {
        if (id == kListId && code == commdlg::kSelChange) {
            if (const commdlg::Row* r = list_->selectedRow(); r && !r->folder) {
                SetWindowTextA(name_, splitLastComponent(r->path).second.c_str());
                notifyHook(CDN_SELCHANGE);
            }
        } else if (id == kListId && code == commdlg::kActivate) {
            // ok() looks at the focus and the name box, so a double click and Enter follow the
            // same path. `done` is set here because dialogProc does it only for the OK button.
            if (ok())  // a folder opens, a file is chosen
                done = accepted = true;
        } else if (id == cmb1 && code == CBN_SELCHANGE) {
            const LRESULT sel = SendMessageA(combo_, CB_GETCURSEL, 0, 0);
            if (sel >= 0 && size_t(sel) < filters_.size()) {
                filterIndex_ = DWORD(sel + 1);
                // The caller's structure is updated at once, so that the hook finds the new type
                // in lpOFN when it gets CDN_TYPECHANGE. The filters are parsed again to drop a
                // pattern that was typed over one of them.
                ofn_.nFilterIndex = filterIndex_;
                filters_ = parseFilters(ofn_.lpstrFilter);
                fillList();
                notifyHook(CDN_TYPECHANGE);
            }
        }
        return 0;
    }

    // A folder chosen in the tree is shown in the file list.
    LRESULT notify(const NMHDR& hdr) override {
        // tree_ is still null while the tree's constructor runs, and notices can arrive in that
        // time. The tree handles its notice even during navigate(); just the reaction is left out.
        // The folder is set here directly, as navigate() would select in the tree again.
        if (tree_ && tree_->notify(hdr) && !navigating_) {
            if (const commdlg::Row* r = tree_->selectedRow(); r && !r->path.empty()) {
                folder_ = r->path;
                SetWindowTextA(folderText_, folder_.c_str());
                fillList();
            }
        }
        return 0;
    }

    // The caller's own structure, not a copy: the window, the hook and write() all read and change
    // it while the dialog runs.
    OPENFILENAMEA& ofn_;
    bool save_;
    std::vector<Filter> filters_;
    // A code other than 0 ends an open dialog as failed and becomes the value of
    // CommDlgExtendedError.
    DWORD error_ = 0;
    HWND folderText_ = nullptr, name_ = nullptr;
    std::unique_ptr<commdlg::ShellTree> tree_;
    std::unique_ptr<commdlg::ShellView> list_;
    // child_ is the template's window, or the empty one made for a bare hook; it stays null when
    // the caller asked for neither.
    HWND combo_ = nullptr, child_ = nullptr;
    std::string defExt_;
    bool hasDefExt_ = false;
    bool navigating_ = false;
};

BOOL fileDialog(LPOPENFILENAMEA ofn, bool save) {
    t_lastError = 0;
    if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEA) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A)) {
        t_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (ofn->lpstrFile && ofn->nMaxFile == 0) {
        t_lastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    FileDialog d(*ofn, save);
    d.start();
    const auto answer = askHook(d.request());
    bool chosen = false;
    switch (answer.action) {
    case headless::CommonDialogAnswer::Action::Cancel:
        break;
    case headless::CommonDialogAnswer::Action::Ok: {
        std::vector<std::string> paths;
        for (const auto& p : answer.paths)
            paths.push_back(p.size() >= 2 && p[1] == ':' ? p : joinWindows(d.folder_, p));
        // With a hook or template the real window is made even for a ready answer, as the caller's
        // code expects to run in it. Without them the paths go straight to finish().
        if (d.hooked()) {
            chosen = d.script(answer, paths);
            if (d.hwnd)
                DestroyWindow(d.hwnd);
            break;
        }
        if (answer.filterIndex)
            d.filterIndex_ = answer.filterIndex;
        chosen = d.finish(paths);
        break;
    }
    case headless::CommonDialogAnswer::Action::Show:
        chosen = d.runWindow();
        // The window goes while `d` is still alive, since messages sent during its destruction
        // reach the object through dialogProc and the hook.
        if (d.hwnd)
            DestroyWindow(d.hwnd);
        break;
    }
    // A dialog that the user cancelled has no error of its own, so FALSE together with 0 means
    // cancelled.
    t_lastError = chosen ? 0 : d.error();
    return chosen ? TRUE : FALSE;
}

// ---- the folder browser ----

class FolderBrowser : public Dialog {
public:
    explicit FolderBrowser(BROWSEINFOA& bi) : bi_(bi) {
        // The root is copied, so the caller's list is not needed for the rest of the call. Two
        // zero bytes stand for the desktop when no root is given.
        root_ = bi.pidlRoot ? listBytes(bi.pidlRoot) : std::string(2, '\0');
    }

    headless::CommonDialogCall request() const {
        headless::CommonDialogCall call;
        call.kind = headless::CommonDialogKind::BrowseFolder;
        call.owner = bi_.hwndOwner;
        call.title = bi_.lpszTitle ? bi_.lpszTitle : "";
        call.initialFolder = pathOf(root_);
        call.flags = bi_.ulFlags;
        return call;
    }

    bool runWindow() {
        if (!createDialogWindow(*this, bi_.hwndOwner && IsWindow(bi_.hwndOwner) ? bi_.hwndOwner : nullptr,
                                "Browse for Folder", 340, 420))
            return false;
        child(hwnd, "Static", bi_.lpszTitle ? bi_.lpszTitle : "", SS_LEFT, -1, 12, 10, 310, 36);
        const SHCONTF flags = SHCONTF_FOLDERS;
        tree_ = std::make_unique<commdlg::ShellTree>(hwnd, kTreeId, RECT{12, 50, 322, 340},
                                                     [flags](const commdlg::Row& r) { return childRows(r.list, flags); });
        child(hwnd, "Button", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 130, 352, 90, 26);
        child(hwnd, "Button", "Cancel", WS_TABSTOP, IDCANCEL, 230, 352, 90, 26);
        tree_->setRoot(rootRow(root_));
        updateOk();
        // Up and focused before the callback hears of it, so what it does lands in the dialog.
        ShowWindow(hwnd, SW_SHOW);
        SetForegroundWindow(hwnd);
        SetFocus(tree_->hwnd());
        // Set before the callback runs, so that a selection the callback makes while handling
        // BFFM_INITIALIZED is reported to it through notify().
        initialized_ = true;
        callback(BFFM_INITIALIZED, 0);
        // If the callback selected nothing itself, it is told once about the selection the tree
        // started with.
        if (!selectionTold_)
            selectionChanged();
        return runModal(*this, bi_.hwndOwner, tree_->hwnd());
    }

    bool ok() override { return tree_ && tree_->selectedRow(); }

    LRESULT command(WORD, WORD) override { return 0; }

    // Selection notices count once the callback has heard BFFM_INITIALIZED.
    LRESULT notify(const NMHDR& hdr) override {
        if (tree_ && tree_->notify(hdr) && initialized_)
            selectionChanged();
        return 0;
    }

    bool message(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        switch (msg) {
        // This holds until the next change of the selection, when updateOk() decides again.
        case BFFM_ENABLEOK:
            EnableWindow(GetDlgItem(hwnd, IDOK), lParam ? TRUE : FALSE);
            return true;
        case BFFM_SETSELECTIONA: {
            std::optional<std::string> list;
            // wParam tells the two forms apart: non-zero for a path string, zero for an id list. A
            // null lParam, or a path that does not resolve, answers FALSE and leaves the selection
            // alone.
            if (wParam && lParam)
                list = listOfPath(reinterpret_cast<LPCSTR>(lParam));
            else if (lParam)
                list = listBytes(reinterpret_cast<LPCITEMIDLIST>(lParam));
            result = list && tree_->selectList(*list) ? TRUE : FALSE;
            return true;
        }
        case BFFM_SETSTATUSTEXTA:
            return true;
        default:
            return false;
        }
    }

    // The chosen folder as the caller gets it.
    LPITEMIDLIST result(const std::string& list) {
        if (bi_.pszDisplayName) {
            const commdlg::Row* r = tree_ ? tree_->selectedRow() : nullptr;
            std::string name = r ? r->text : splitLastComponent(pathOf(list)).second;
            // The caller's buffer must hold MAX_PATH characters, as its size is not passed. A
            // longer name is cut at the start of a UTF-8 character, as write() does for the file
            // title.
            size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
            while (n > 0 && n < name.size() && (BYTE(name[n]) & 0xC0) == 0x80)
                --n;
            std::memcpy(bi_.pszDisplayName, name.data(), n);
            bi_.pszDisplayName[n] = 0;
        }
        bi_.iImage = 0;
        auto* out = static_cast<LPITEMIDLIST>(CoTaskMemAlloc(list.size()));
        if (out)
            std::memcpy(out, list.data(), list.size());
        return out;
    }

    std::string selectedList() const { return tree_ && tree_->selectedRow() ? tree_->selectedRow()->list : std::string(); }

private:
    void callback(UINT msg, LPARAM lParam) {
        if (bi_.lpfn)
            bi_.lpfn(hwnd, msg, lParam, bi_.lParam);
    }
    void updateOk() {
        const commdlg::Row* r = tree_->selectedRow();
        // With BIF_RETURNONLYFSDIRS a row without a path, such as a virtual folder, can be
        // selected but not accepted.
        const bool enable = r && (!(bi_.ulFlags & BIF_RETURNONLYFSDIRS) || !r->path.empty());
        EnableWindow(GetDlgItem(hwnd, IDOK), enable ? TRUE : FALSE);
    }
    void selectionChanged() {
        selectionTold_ = true;
        // The button is set by the rule first and the callback is called after it, so a
        // BFFM_ENABLEOK sent from the callback has the last word.
        updateOk();
        // A copy is passed on because the callback may change the selection and with it the row.
        // The pointer is good just for the length of the call.
        const std::string list = selectedList();
        if (!list.empty())
            callback(BFFM_SELCHANGED, reinterpret_cast<LPARAM>(list.data()));
    }

    BROWSEINFOA& bi_;
    std::string root_;
    std::unique_ptr<commdlg::ShellTree> tree_;
    bool initialized_ = false;
    bool selectionTold_ = false;
};

}  // namespace

namespace headless {

void setCommonDialogHook(CommonDialogHook hook) {
    std::lock_guard lock(hookState().mutex);
    hookState().hook = std::move(hook);
}

std::vector<CommonDialogCall> commonDialogCalls() {
    std::lock_guard lock(hookState().mutex);
    // Returns a copy made under the lock, so the caller can go through it while other dialogs are
    // being recorded.
    return hookState().calls;
}

void clearCommonDialogCalls() {
    std::lock_guard lock(hookState().mutex);
    hookState().calls.clear();
}

}  // namespace headless

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn) { return fileDialog(ofn, false); }
BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA ofn) { return fileDialog(ofn, true); }
DWORD WINAPI CommDlgExtendedError(void) { return t_lastError; }

BOOL WINAPI PrintDlgA(LPPRINTDLGA pd) {
    t_lastError = 0;
    if (!pd || pd->lStructSize != sizeof(PRINTDLGA)) {
        t_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    // Only the default printer is answered; it comes in new blocks, never in the caller's.
    if (!(pd->Flags & PD_RETURNDEFAULT) || pd->hDevMode || pd->hDevNames) {
        t_lastError = PDERR_RETDEFFAILURE;
        return FALSE;
    }
    std::string device, driver, port;
    std::vector<uint8_t> devmode;
    std::shared_ptr<PrinterProvider> provider = printerProvider();
    // A DEVMODE shorter than the structure is refused, as the caller will read the fields of the
    // whole of it; a longer one carries the driver's own data and is copied in full below.
    if (!provider || !provider->defaultPrinter(device, driver, port, devmode) || devmode.size() < sizeof(DEVMODEA)) {
        t_lastError = PDERR_NODEFAULTPRN;
        return FALSE;
    }
    // The 3 is for the zeros that end the three strings. DEVNAMES holds its offsets in 16 bits, so
    // a block above 65535 bytes could not be described.
    std::size_t namesSize = sizeof(DEVNAMES) + driver.size() + device.size() + port.size() + 3;
    if (namesSize > 0xFFFF) {
        t_lastError = PDERR_RETDEFFAILURE;
        return FALSE;
    }
    HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE, devmode.size());
    HGLOBAL names = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, namesSize);
    void* modeBytes = mode ? GlobalLock(mode) : nullptr;
    auto* dn = names ? static_cast<DEVNAMES*>(GlobalLock(names)) : nullptr;
    // Both blocks are made and locked before the caller's structure is touched, so running out of
    // memory leaves it as it was and frees whichever block was made.
    if (!modeBytes || !dn) {
        if (modeBytes)
            GlobalUnlock(mode);
        if (dn)
            GlobalUnlock(names);
        GlobalFree(mode);
        GlobalFree(names);
        t_lastError = CDERR_MEMALLOCFAILURE;
        return FALSE;
    }
    std::memcpy(modeBytes, devmode.data(), devmode.size());
    char* text = reinterpret_cast<char*>(dn);
    // The strings follow the 8-byte header in turn. With the driver "drv" and the device "Printer"
    // the offsets are 8, then 8 + 4 = 12 for the device, then 12 + 8 = 20 for the port.
    WORD at = sizeof(DEVNAMES);
    for (auto [field, value] : {std::pair{&dn->wDriverOffset, &driver}, {&dn->wDeviceOffset, &device}, {&dn->wOutputOffset, &port}}) {
        *field = at;
        std::memcpy(text + at, value->c_str(), value->size() + 1);
        at = static_cast<WORD>(at + value->size() + 1);
    }
    dn->wDefault = DN_DEFAULTPRN;
    GlobalUnlock(mode);
    GlobalUnlock(names);
    // From here the blocks belong to the caller, who frees them with GlobalFree.
    pd->hDevMode = mode;
    pd->hDevNames = names;
    pd->hDC = nullptr;
    if (pd->Flags & PD_RETURNDC)
        pd->hDC = CreateDCA(driver.c_str(), device.c_str(), port.c_str(), modeBytes ? devmode.data() : nullptr);
    return TRUE;
}

LPITEMIDLIST WINAPI SHBrowseForFolderA(LPBROWSEINFOA bi) {
    if (!bi)
        return nullptr;
    FolderBrowser d(*bi);
    const auto answer = askHook(d.request());
    switch (answer.action) {
    case headless::CommonDialogAnswer::Action::Cancel:
        return nullptr;
    case headless::CommonDialogAnswer::Action::Ok: {
        if (answer.paths.empty())
            return nullptr;
        auto list = listOfPath(answer.paths[0]);
        // The same rule as updateOk() applies to an answer from the hook: when only file system
        // folders are wanted, one without a path counts as a cancel.
        if (!list || ((bi->ulFlags & BIF_RETURNONLYFSDIRS) && pathOf(*list).empty()))
            return nullptr;
        return d.result(*list);
    }
    case headless::CommonDialogAnswer::Action::Show:
        break;
    }
    LPITEMIDLIST out = nullptr;
    // The result is taken while the window is still there, because the display name comes from the
    // tree's selected row.
    if (d.runWindow())
        out = d.result(d.selectedList());
    if (d.hwnd)
        DestroyWindow(d.hwnd);
    return out;
}

}  // extern "C"
