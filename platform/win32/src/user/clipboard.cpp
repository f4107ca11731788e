// The clipboard: its content, owner, opener, registered formats and viewer
// chain, and the link to a display's session clipboard.
#include "win32/clipboard.h"

#include "clipboard_p.h"
#include "edit_p.h"
#include "win32/gdi.h"
#include "win32/memory.h"
#include "win32/text.h"
#include "win32/sync.h"
#include "win32/user.h"

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <functional>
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
    // Formats made from the ones set (CF_UNICODETEXT from CF_TEXT, CF_BITMAP
    // from CF_DIB, ...), rendered on the first GetClipboardData.
    std::vector<std::pair<UINT, HGLOBAL>> synthEntries;
    // The content was closed since it was last changed: only then are the
    // other forms of its formats offered.
    bool settled = true;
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

// A CF_BITMAP is a GDI bitmap; every other format a global block.
void freeData(UINT format, HANDLE h) {
    if (format == CF_BITMAP)
        DeleteObject(h);
    else
        GlobalFree(h);
}

void freeSynthesized(Clipboard& c) {
    for (auto& e : c.synthEntries)
        freeData(e.first, e.second);
    c.synthEntries.clear();
}

void freeEntries(Clipboard& c) {
    for (auto& e : c.entries)
        freeData(e.first, e.second);
    c.entries.clear();
    freeSynthesized(c);
}

// The forms one format can be had in; the clipboard offers the missing ones.
constexpr UINT kTextForms[] = {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT};
constexpr UINT kPictureForms[] = {CF_DIB, CF_BITMAP, CF_DIBV5};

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

// Shared formats the content really has (set here, or offered by an outside program).
std::vector<UINT> realFormats(const Clipboard& c) {
    std::vector<UINT> out;
    for (auto& e : c.entries)
        out.push_back(e.first);
    if (c.outside)
        for (UINT f : c.outsideFormats)
            if (std::find(out.begin(), out.end(), f) == out.end())
                out.push_back(f);
    return out;
}

// The formats made from the real ones: the other text forms and CF_LOCALE
// beside any text, the other picture forms beside any picture.
std::vector<UINT> synthesizedFormats(const Clipboard& c) {
    std::vector<UINT> out;
    if (!c.settled || c.emptyPending)
        return out;
    auto real = realFormats(c);
    auto has = [&](UINT f) { return std::find(real.begin(), real.end(), f) != real.end(); };
    auto addMissing = [&](const auto& group) {
        if (std::any_of(std::begin(group), std::end(group), has))
            for (UINT f : group)
                if (!has(f))
                    out.push_back(f);
    };
    addMissing(kTextForms);
    if (std::any_of(std::begin(kTextForms), std::end(kTextForms), has) && !has(CF_LOCALE))
        out.push_back(CF_LOCALE);
    addMissing(kPictureForms);
    return out;
}

bool isSynthesized(const Clipboard& c, UINT format) {
    auto s = synthesizedFormats(c);
    return std::find(s.begin(), s.end(), format) != s.end();
}

std::string textOfBlock(HANDLE h) {
    std::string out;
    SIZE_T size = GlobalSize(h);
    if (const char* p = static_cast<const char*>(GlobalLock(h))) {
        out.assign(p, strnlen(p, size));
        GlobalUnlock(h);
    }
    return out;
}

HGLOBAL blockOf(const void* data, std::size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!h)
        return nullptr;
    if (void* p = GlobalLock(h)) {
        std::memcpy(p, data, size);
        GlobalUnlock(h);
    }
    return h;
}

HGLOBAL blockOf(const std::vector<uint8_t>& bytes) { return bytes.empty() ? nullptr : blockOf(bytes.data(), bytes.size()); }

std::vector<uint8_t> copyOf(HGLOBAL h) {
    std::vector<uint8_t> out;
    SIZE_T size = GlobalSize(h);
    if (const void* p = GlobalLock(h)) {
        out.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
        GlobalUnlock(h);
    }
    return out;
}

// Renders a synthesized format from the real data `source` answers (null when
// the content has no such format); the caller owns what comes back.
HANDLE synthesize(UINT format, const std::function<HANDLE(UINT)>& source) {
    if (format == CF_TEXT || format == CF_OEMTEXT) {
        // The ANSI and OEM code pages are both UTF-8 here.
        if (HANDLE h = source(format == CF_TEXT ? CF_OEMTEXT : CF_TEXT)) {
            std::string t = textOfBlock(h);
            return blockOf(t.c_str(), t.size() + 1);
        }
        if (HANDLE h = source(CF_UNICODETEXT)) {
            std::u16string w;
            SIZE_T size = GlobalSize(h) / sizeof(WCHAR);
            if (const WCHAR* p = static_cast<const WCHAR*>(GlobalLock(h))) {
                w.assign(p, std::find(p, p + size, u'\0'));
                GlobalUnlock(h);
            }
            int n = w.empty() ? 0 : WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
            std::string t(static_cast<std::size_t>(n), '\0');
            if (n)
                WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), t.data(), n, nullptr, nullptr);
            return blockOf(t.c_str(), t.size() + 1);
        }
        return nullptr;
    }
    if (format == CF_UNICODETEXT) {
        HANDLE h = source(CF_TEXT);
        if (!h)
            h = source(CF_OEMTEXT);
        if (!h)
            return nullptr;
        std::string t = textOfBlock(h);
        int n = t.empty() ? 0 : MultiByteToWideChar(CP_UTF8, 0, t.data(), static_cast<int>(t.size()), nullptr, 0);
        std::u16string w(static_cast<std::size_t>(n), u'\0');
        if (n)
            MultiByteToWideChar(CP_UTF8, 0, t.data(), static_cast<int>(t.size()), w.data(), n);
        return blockOf(w.c_str(), (w.size() + 1) * sizeof(WCHAR));
    }
    if (format == CF_LOCALE) {
        DWORD lcid = GetUserDefaultLCID();
        return blockOf(&lcid, sizeof lcid);
    }
    auto bytesOf = [&](UINT f) {
        HANDLE h = source(f);
        return h ? copyOf(h) : std::vector<uint8_t>{};
    };
    if (format == CF_DIB || format == CF_DIBV5) {
        std::vector<uint8_t> dib;
        if (format == CF_DIB) {
            auto v5 = bytesOf(CF_DIBV5);
            if (!v5.empty())
                dib = dibFromDibV5(v5.data(), v5.size());
        } else {
            auto plain = bytesOf(CF_DIB);
            if (!plain.empty())
                dib = dibV5FromDib(plain.data(), plain.size());
        }
        if (dib.empty())
            if (HANDLE bm = source(CF_BITMAP)) {
                dib = dibFromBitmap(static_cast<HBITMAP>(bm));
                if (format == CF_DIBV5 && !dib.empty())
                    dib = dibV5FromDib(dib.data(), dib.size());
            }
        return blockOf(dib);
    }
    if (format == CF_BITMAP) {
        auto dib = bytesOf(CF_DIB);
        if (dib.empty())
            dib = bytesOf(CF_DIBV5);
        return dib.empty() ? nullptr : bitmapFromDib(dib.data(), dib.size());
    }
    return nullptr;
}

bool openedHere(const Clipboard& c) { return c.openerThread != 0 && c.openerThread == GetCurrentThreadId(); }

// Lets the clipboard go when the thread that holds it open ends without closing
// it, so that one forgotten CloseClipboard does not lock it for the process.
struct OpenerThreadGuard {
    DWORD tid = GetCurrentThreadId();
    ~OpenerThreadGuard() {
        auto& c = clipboard();
        std::lock_guard lock(c.mutex);
        if (c.openerThread == tid) {
            c.openerThread = 0;
            c.openerWindow = nullptr;
            c.emptyPending = false;
        }
    }
};
thread_local OpenerThreadGuard t_openerGuard;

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
            c.settled = true;
        }
    } else if (c.outside) {
        freeEntries(c);
        c.outside = false;
        c.outsideFormats.clear();
    }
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

// The data of a format the content really has: the block set here, or an
// outside program's, fetched through the display on the first request.
HANDLE realData(Clipboard& c, std::unique_lock<std::mutex>& lock, UINT format) {
    if (HGLOBAL h = findEntry(c, format))
        return h;
    if (isProcessPrivateFormat(format) || !c.outside || !c.backend ||
        std::find(c.outsideFormats.begin(), c.outsideFormats.end(), format) == c.outsideFormats.end())
        return nullptr;
    // The display's read is bounded in time; nobody else can open the clipboard meanwhile.
    std::vector<uint8_t> bytes;
    callBackend(c, lock, [&](ClipboardBackend& b) { bytes = b.fetch(format); });
    if (bytes.empty() || !c.outside || findEntry(c, format))
        return findEntry(c, format);
    HGLOBAL h = blockOf(bytes);
    if (h)
        c.entries.push_back({format, h});
    return h;
}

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

void clipboardWindowGone(HWND hwnd) {
    auto& c = clipboard();
    HWND viewer = nullptr;
    {
        std::lock_guard lock(c.mutex);
        // A window that dies with the clipboard open closes it.
        if (c.openerThread && c.openerWindow == hwnd) {
            c.openerThread = 0;
            c.openerWindow = nullptr;
            c.emptyPending = false;
        }
        // The content outlives its owner, which had nothing left to render
        // (every format comes with its data); the viewers hear of the change.
        if (c.owner == hwnd) {
            c.owner = nullptr;
            viewer = c.viewer;
        }
    }
    if (viewer && IsWindow(viewer))
        SendMessageA(viewer, WM_DRAWCLIPBOARD, 0, 0);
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
    if (c.outside || format == CF_BITMAP)
        return {};
    if (HGLOBAL h = findEntry(c, format))
        return copyOf(h);
    // Another form of what was set (text set as CF_UNICODETEXT, a picture as CF_BITMAP).
    if (!isProcessPrivateFormat(format) && isSynthesized(c, format)) {
        HANDLE made = synthesize(format, [&](UINT f) -> HANDLE { return findEntry(c, f); });
        std::vector<uint8_t> out = made ? copyOf(made) : std::vector<uint8_t>{};
        if (made)
            GlobalFree(made);
        return out;
    }
    return {};
}

std::vector<UINT> clipboardSnapshotFormats() {
    auto& c = clipboard();
    std::lock_guard lock(c.mutex);
    std::vector<UINT> out;
    if (!c.outside) {
        for (auto& e : c.entries)
            out.push_back(e.first);
        for (UINT f : synthesizedFormats(c))
            out.push_back(f);
    }
    return out;
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
    auto& c = clipboard();
    std::unique_lock lock(c.mutex);
    DWORD tid = GetCurrentThreadId();
    // Held open by another thread, or by another window of this one.
    if (c.openerThread && (c.openerThread != tid || c.openerWindow != hWndNewOwner)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    (void)t_openerGuard.tid;  // constructs this thread's guard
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
        c.settled = true;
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
        c.settled = false;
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
    // A CF_BITMAP is a GDI bitmap, every other format a global block.
    if (!uFormat || !hMem ||
        (uFormat == CF_BITMAP ? GetObjectType(hMem) != OBJ_BITMAP : GlobalSize(hMem) == 0)) {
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
    freeSynthesized(c);
    c.settled = false;
    c.changed = true;
    for (auto& e : c.entries)
        if (e.first == uFormat) {
            if (e.second != hMem)
                freeData(uFormat, e.second);
            e.second = hMem;
            return hMem;
        }
    c.entries.push_back({uFormat, hMem});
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
    if (HGLOBAL h = realData(c, lock, uFormat))
        return h;
    if (isProcessPrivateFormat(uFormat) || !isSynthesized(c, uFormat)) {
        SetLastError(ERROR_SUCCESS);
        return nullptr;
    }
    for (auto& e : c.synthEntries)
        if (e.first == uFormat)
            return e.second;
    HANDLE made = synthesize(uFormat, [&](UINT f) { return realData(c, lock, f); });
    if (made)
        c.synthEntries.push_back({uFormat, made});
    else
        SetLastError(ERROR_SUCCESS);
    return made;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    auto& c = clipboard();
    std::unique_lock lock(c.mutex);
    if (!c.openerThread)
        followDisplay(c, lock);
    if (findEntry(c, format))
        return !c.emptyPending || isProcessPrivateFormat(format);
    if (c.emptyPending || isProcessPrivateFormat(format))
        return FALSE;
    return (c.outside && std::find(c.outsideFormats.begin(), c.outsideFormats.end(), format) != c.outsideFormats.end()) ||
           isSynthesized(c, format);
}

static std::vector<UINT> formatsOf(const Clipboard& c) {
    std::vector<UINT> out;
    if (!c.emptyPending)
        out = realFormats(c);
    for (auto& e : c.privateEntries)
        out.push_back(e.first);
    // The synthesized forms come after every real one.
    for (UINT f : synthesizedFormats(c))
        out.push_back(f);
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
