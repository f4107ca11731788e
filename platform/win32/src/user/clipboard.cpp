// The clipboard: its content, owner, opener, registered formats and viewer
// chain, and the link to a display's session clipboard.
#include "win32/clipboard.h"

#include "clipboard_p.h"
#include "edit_p.h"
#include "win32/memory.h"
#include "win32/sync.h"
#include "win32/user.h"

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lh::win32 {

namespace {

constexpr UINT kFirstRegisteredFormat = 0xC000;
constexpr std::size_t kMaxRegisteredFormats = 0x3FFF;

struct Clipboard {
    std::mutex mutex;
    DWORD openerThread = 0;
    HWND openerWindow = nullptr;
    HWND owner = nullptr;
    std::vector<std::pair<UINT, HGLOBAL>> entries;  // in the order they were set
    // Formats 0x200..0x2FF: the process's own; never offered to the display.
    std::vector<std::pair<UINT, HGLOBAL>> privateEntries;
    // EmptyClipboard ran over another program's content since the open; that
    // content is kept until a shared format is set, or until the close when
    // no private one was.
    bool emptyPending = false;
    bool privateSet = false;
    bool changed = false;
    // Content of an outside program (through the display): formats offered, fetched on demand.
    bool outside = false;
    std::vector<UINT> outsideFormats;
    // Another outside program took the clipboard since the content was fetched.
    bool outsideReplaced = false;
    HWND viewer = nullptr;
    std::vector<std::string> registered;
    ClipboardBackend* backend = nullptr;
    // Calls into the backend that have not returned; it is not let go before they do.
    int backendCalls = 0;
    std::condition_variable backendIdle;
};

Clipboard& clipboard() {
    static auto* c = new Clipboard;
    return *c;
}

bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void freeEntries(Clipboard& c) {
    for (auto& e : c.entries)
        GlobalFree(e.second);
    c.entries.clear();
}

void freePrivateEntries(Clipboard& c) {
    for (auto& e : c.privateEntries)
        GlobalFree(e.second);
    c.privateEntries.clear();
}

HGLOBAL findEntry(const Clipboard& c, UINT format) {
    for (auto& e : isProcessPrivateFormat(format) ? c.privateEntries : c.entries)
        if (e.first == format)
            return e.second;
    return nullptr;
}

// The rest of an EmptyClipboard over another program's content, done once the
// caller set a shared format or closed without setting a private one.
void emptyShared(Clipboard& c) {
    c.emptyPending = false;
    freeEntries(c);
    c.outside = false;
    c.outsideFormats.clear();
    c.changed = true;
}

bool openedHere(const Clipboard& c) { return c.openerThread != 0 && c.openerThread == GetCurrentThreadId(); }

// Runs a call of the backend without the clipboard's lock (the display's thread
// reads the clipboard while it serves other programs); answers false without one.
template <class Fn>
bool callBackend(Clipboard& c, std::unique_lock<std::mutex>& lock, Fn&& fn) {
    ClipboardBackend* backend = c.backend;
    if (!backend)
        return false;
    ++c.backendCalls;
    lock.unlock();
    fn(*backend);
    lock.lock();
    if (--c.backendCalls == 0)
        c.backendIdle.notify_all();
    return true;
}

// Takes the display's word on who owns the session clipboard.
void followDisplay(Clipboard& c, std::unique_lock<std::mutex>& lock) {
    std::vector<UINT> formats;
    bool outside = false;
    if (!callBackend(c, lock, [&](ClipboardBackend& b) { outside = b.outsideOwner(formats); }))
        return;
    const bool replaced = std::exchange(c.outsideReplaced, false);
    if (outside) {
        // A new outside owner may offer the same formats: its data is new all the same.
        if (!c.outside || replaced || formats != c.outsideFormats) {
            freeEntries(c);
            c.owner = nullptr;
            c.outside = true;
            c.outsideFormats = std::move(formats);
        }
    } else if (c.outside) {
        freeEntries(c);
        c.outside = false;
        c.outsideFormats.clear();
    }
}

HGLOBAL blockOf(const std::vector<uint8_t>& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!h)
        return nullptr;
    if (void* p = GlobalLock(h)) {
        std::memcpy(p, bytes.data(), bytes.size());
        GlobalUnlock(h);
    }
    return h;
}

std::vector<uint8_t> copyOf(HGLOBAL h) {
    std::vector<uint8_t> out;
    SIZE_T size = GlobalSize(h);
    if (const void* p = GlobalLock(h)) {
        out.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
        GlobalUnlock(h);
    }
    return out;
}

// The "Edit" control cuts, copies and pastes through the clipboard as CF_TEXT.
bool editPut(const std::string& text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    void* p = h ? GlobalLock(h) : nullptr;
    if (!p) {
        GlobalFree(h);
        return false;
    }
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(h);
        return false;
    }
    EmptyClipboard();
    bool taken = SetClipboardData(CF_TEXT, h) != nullptr;
    if (!taken)
        GlobalFree(h);
    CloseClipboard();
    return taken;
}

bool editGet(std::string& text) {
    if (!OpenClipboard(nullptr))
        return false;
    bool got = false;
    if (HGLOBAL h = GetClipboardData(CF_TEXT)) {
        SIZE_T size = GlobalSize(h);
        if (const char* p = static_cast<const char*>(GlobalLock(h))) {
            text.assign(p, strnlen(p, size));
            got = true;
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return got;
}

const bool g_editHooked = (setEditClipboard(EditClipboard{editPut, editGet}), true);

}  // namespace

void setClipboardBackend(ClipboardBackend* backend) {
    auto& c = clipboard();
    std::unique_lock lock(c.mutex);
    c.backend = backend;
    c.backendIdle.wait(lock, [&] { return c.backendCalls == 0; });
    if (!backend) {
        c.outside = false;
        c.outsideFormats.clear();
    }
}

void clipboardChangedOutside() {
    HWND viewer;
    {
        auto& c = clipboard();
        std::lock_guard lock(c.mutex);
        c.outsideReplaced = true;
        viewer = c.viewer;
    }
    if (viewer)
        std::thread([viewer] {
            if (IsWindow(viewer))
                SendMessageA(viewer, WM_DRAWCLIPBOARD, 0, 0);
        }).detach();
}

std::vector<uint8_t> clipboardSnapshot(UINT format) {
    auto& c = clipboard();
    std::lock_guard lock(c.mutex);
    if (c.outside)
        return {};
    HGLOBAL h = findEntry(c, format);
    return h ? copyOf(h) : std::vector<uint8_t>{};
}

std::vector<UINT> clipboardSnapshotFormats() {
    auto& c = clipboard();
    std::lock_guard lock(c.mutex);
    std::vector<UINT> out;
    if (!c.outside)
        for (auto& e : c.entries)
            out.push_back(e.first);
    return out;
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
    auto& c = clipboard();
    std::unique_lock lock(c.mutex);
    DWORD tid = GetCurrentThreadId();
    if (c.openerThread && c.openerThread != tid) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    c.openerThread = tid;
    c.openerWindow = hWndNewOwner;
    c.changed = false;
    c.emptyPending = false;
    c.privateSet = false;
    followDisplay(c, lock);
    return TRUE;
}

BOOL WINAPI CloseClipboard(void) {
    auto& c = clipboard();
    HWND viewer = nullptr;
    {
        std::unique_lock lock(c.mutex);
        if (!openedHere(c)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        c.openerThread = 0;
        c.openerWindow = nullptr;
        if (c.emptyPending && !c.privateSet)
            emptyShared(c);
        c.emptyPending = false;
        if (c.changed) {
            viewer = c.viewer;
            c.changed = false;
            callBackend(c, lock, [](ClipboardBackend& b) { b.layerChanged(); });
        }
    }
    if (viewer && IsWindow(viewer))
        SendMessageA(viewer, WM_DRAWCLIPBOARD, 0, 0);
    return TRUE;
}

BOOL WINAPI EmptyClipboard(void) {
    auto& c = clipboard();
    HWND previous;
    {
        std::lock_guard lock(c.mutex);
        if (!openedHere(c)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        freePrivateEntries(c);
        freeEntries(c);
        previous = c.owner;
        c.owner = c.openerWindow;
        c.privateSet = false;
        // The process's own content goes at once, as it always did. Another
        // program's content is only let go once a shared format is set, or at
        // the close when no private one was: a private hand-over keeps it.
        if (c.outside) {
            c.emptyPending = true;
        } else {
            c.emptyPending = false;
            c.changed = true;
        }
    }
    if (previous && IsWindow(previous))
        SendMessageA(previous, WM_DESTROYCLIPBOARD, 0, 0);
    return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
    auto& c = clipboard();
    std::lock_guard lock(c.mutex);
    if (!openedHere(c)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // Rendering on request is not offered: the data must come with the call.
    if (!uFormat || !hMem || GlobalSize(hMem) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (isProcessPrivateFormat(uFormat)) {
        c.privateSet = true;
        for (auto& e : c.privateEntries)
            if (e.first == uFormat) {
                if (e.second != hMem)
                    GlobalFree(e.second);
                e.second = hMem;
                return hMem;
            }
        c.privateEntries.push_back({uFormat, hMem});
        return hMem;
    }
    if (c.emptyPending)
        emptyShared(c);
    if (c.outside) {
        c.outside = false;
        c.outsideFormats.clear();
        freeEntries(c);
    }
    for (auto& e : c.entries)
        if (e.first == uFormat) {
            if (e.second != hMem)
                GlobalFree(e.second);
            e.second = hMem;
            c.changed = true;
            return hMem;
        }
    c.entries.push_back({uFormat, hMem});
    c.changed = true;
    return hMem;
}

HANDLE WINAPI GetClipboardData(UINT uFormat) {
    auto& c = clipboard();
    std::unique_lock lock(c.mutex);
    if (!openedHere(c)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (c.emptyPending && !isProcessPrivateFormat(uFormat)) {
        SetLastError(ERROR_SUCCESS);
        return nullptr;
    }
    if (HGLOBAL h = findEntry(c, uFormat))
        return h;
    if (isProcessPrivateFormat(uFormat) || !c.outside || !c.backend ||
        std::find(c.outsideFormats.begin(), c.outsideFormats.end(), uFormat) == c.outsideFormats.end()) {
        SetLastError(ERROR_SUCCESS);
        return nullptr;
    }
    // The display's read is bounded in time; nobody else can open the clipboard meanwhile.
    std::vector<uint8_t> bytes;
    callBackend(c, lock, [&](ClipboardBackend& b) { bytes = b.fetch(uFormat); });
    if (bytes.empty() || !c.outside || findEntry(c, uFormat))
        return findEntry(c, uFormat);
    HGLOBAL h = blockOf(bytes);
    if (h)
        c.entries.push_back({uFormat, h});
    return h;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    auto& c = clipboard();
    std::unique_lock lock(c.mutex);
    if (!c.openerThread)
        followDisplay(c, lock);
    if (findEntry(c, format))
        return !c.emptyPending || isProcessPrivateFormat(format);
    return !c.emptyPending && !isProcessPrivateFormat(format) && c.outside && std::find(c.outsideFormats.begin(), c.outsideFormats.end(), format) != c.outsideFormats.end();
}

static std::vector<UINT> formatsOf(const Clipboard& c) {
    std::vector<UINT> out;
    if (!c.emptyPending) {
        for (auto& e : c.entries)
            out.push_back(e.first);
        if (c.outside)
            for (UINT f : c.outsideFormats)
                if (std::find(out.begin(), out.end(), f) == out.end())
                    out.push_back(f);
    }
    for (auto& e : c.privateEntries)
        out.push_back(e.first);
    return out;
}

int WINAPI CountClipboardFormats(void) {
    auto& c = clipboard();
    std::unique_lock lock(c.mutex);
    if (!c.openerThread)
        followDisplay(c, lock);
    return static_cast<int>(formatsOf(c).size());
}

UINT WINAPI EnumClipboardFormats(UINT format) {
    auto& c = clipboard();
    std::lock_guard lock(c.mutex);
    if (!openedHere(c)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    auto all = formatsOf(c);
    if (format == 0)
        return all.empty() ? 0 : all.front();
    auto it = std::find(all.begin(), all.end(), format);
    return it == all.end() || it + 1 == all.end() ? 0 : *(it + 1);
}

HWND WINAPI GetClipboardOwner(void) {
    auto& c = clipboard();
    std::lock_guard lock(c.mutex);
    return c.owner && IsWindow(c.owner) ? c.owner : nullptr;
}

HWND WINAPI GetOpenClipboardWindow(void) {
    auto& c = clipboard();
    std::lock_guard lock(c.mutex);
    return c.openerThread ? c.openerWindow : nullptr;
}

UINT WINAPI RegisterClipboardFormatA(LPCSTR lpszFormat) {
    if (!lpszFormat || !*lpszFormat) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& c = clipboard();
    std::lock_guard lock(c.mutex);
    std::string name = lpszFormat;
    for (std::size_t i = 0; i < c.registered.size(); ++i)
        if (sameNameIgnoringCase(c.registered[i], name))
            return static_cast<UINT>(kFirstRegisteredFormat + i);
    if (c.registered.size() >= kMaxRegisteredFormats) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    c.registered.push_back(name);
    return static_cast<UINT>(kFirstRegisteredFormat + c.registered.size() - 1);
}

int WINAPI GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount) {
    auto& c = clipboard();
    std::lock_guard lock(c.mutex);
    if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= c.registered.size() || !lpszFormatName ||
        cchMaxCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string& name = c.registered[format - kFirstRegisteredFormat];
    std::size_t n = std::min(name.size(), static_cast<std::size_t>(cchMaxCount - 1));
    std::memcpy(lpszFormatName, name.data(), n);
    lpszFormatName[n] = '\0';
    return static_cast<int>(n);
}

HWND WINAPI SetClipboardViewer(HWND hWndNewViewer) {
    if (!IsWindow(hWndNewViewer)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto& c = clipboard();
    HWND next;
    {
        std::lock_guard lock(c.mutex);
        next = c.viewer && IsWindow(c.viewer) ? c.viewer : nullptr;
        c.viewer = hWndNewViewer;
    }
    SendMessageA(hWndNewViewer, WM_DRAWCLIPBOARD, 0, 0);
    SetLastError(ERROR_SUCCESS);
    return next;
}

BOOL WINAPI ChangeClipboardChain(HWND hWndRemove, HWND hWndNewNext) {
    auto& c = clipboard();
    HWND first;
    {
        std::lock_guard lock(c.mutex);
        first = c.viewer;
        if (first == hWndRemove) {
            // The head leaves: the next window becomes the first; nobody before it needs telling.
            c.viewer = hWndNewNext;
            return TRUE;
        }
    }
    if (first && IsWindow(first))
        SendMessageA(first, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(hWndRemove),
                     reinterpret_cast<LPARAM>(hWndNewNext));
    return TRUE;
}

HWND WINAPI GetClipboardViewer(void) {
    auto& c = clipboard();
    std::lock_guard lock(c.mutex);
    return c.viewer && IsWindow(c.viewer) ? c.viewer : nullptr;
}

}  // extern "C"
