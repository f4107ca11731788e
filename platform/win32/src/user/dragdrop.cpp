// File drops: accepting windows, WM_DROPFILES with its DROPFILES block, the
// HDROP queries, and file URI lists as the displays exchange them.
#include "win32/dragdrop.h"

#include "dragdrop_p.h"
#include "paths_p.h"
#include "win32/memory.h"
#include "win32/user.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <unistd.h>

namespace lh::win32 {

namespace {

// Carries dropped files from a screen point to a window and back out through the shell calls.
// deliverDrop finds the nearest accepting window, packs the paths into a global memory block and
// posts it; the receiver reads it with DragQueryFileA and DragQueryPoint and ends with DragFinish,
// which frees it. The set of accepting windows is the only state shared between calls, and its
// mutex guards every access. The URI list functions stand apart from this path and only translate
// between file URIs and Windows paths.
struct Acceptors {
    std::mutex mutex;
    std::set<HWND> windows;
};

// Allocated on first use and never deleted, so the set stays usable while static objects are being
// destroyed.
Acceptors& acceptors() {
    static auto* a = new Acceptors;
    return *a;
}

// Takes the lock for this one lookup only, so dropTargetAt does not hold it while it walks up the
// window tree.
bool accepts(HWND h) {
    auto& a = acceptors();
    std::lock_guard lock(a.mutex);
    return a.windows.count(h) != 0;
}

// Expects a code point up to 0x10FFFF that is not a surrogate; readDropFiles replaces lone halves
// before it calls this.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool localHost(const std::string& host) {
    if (host.empty() || host == "localhost")
        return true;
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 && host == name;
}

// The host path of one file URI, or empty.
std::string hostPathOfUri(const std::string& uri) {
    static const std::string scheme = "file://";
    if (uri.size() <= scheme.size() || !std::equal(scheme.begin(), scheme.end(), uri.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        }))
        return {};
    std::size_t slash = uri.find('/', scheme.size());
    if (slash == std::string::npos || !localHost(uri.substr(scheme.size(), slash - scheme.size())))
        return {};
    std::string path;
    for (std::size_t i = slash; i < uri.size(); ++i) {
        char c = uri[i];
        // Tested before decoding, so a bare '#' ends the path while "%23" still yields a '#'
        // inside a file name.
        if (c == '?' || c == '#')
            break;
        if (c == '%') {
            // Both digits must lie inside the string: "%2" at the end gives -1 and refuses the
            // whole URI. "%20" gives 2 * 16 + 0 = 32, a space.
            int hi = i + 2 < uri.size() ? hexValue(uri[i + 1]) : -1, lo = i + 2 < uri.size() ? hexValue(uri[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return {};
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // Catches "%00" as well, since the test runs after decoding; a zero would cut the path
        // short in later C string calls.
        if (c == '\0')
            return {};
        path += c;
    }
    return path;
}

}  // namespace

std::vector<std::string> windowsPathsFromUriList(const std::string& list) {
    std::vector<std::string> out;
    if (list.size() > kMaxUriListBytes)
        return out;
    std::size_t i = 0;
    while (i < list.size() && out.size() < kMaxDroppedPaths) {
        std::size_t j = list.find('\n', i);
        if (j == std::string::npos)
            j = list.size();
        std::string line = list.substr(i, j - i);
        i = j + 1;
        // Splitting at '\n' leaves the '\r' of a CR LF pair on the line, and a list may also
        // arrive with a closing zero.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\0'))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::string host = hostPathOfUri(line);
        if (host.empty() || host[0] != '/')
            continue;
        // Backslashes in a host name would change which path it is.
        if (host.find('\\') != std::string::npos)
            continue;
        // Names Windows refuses (":", "?", control characters, ...) cannot be handed on.
        auto win = fullWindowsPath(toWindowsPath(host).c_str());
        if (!win || win->size() >= kMaxWindowsPath)
            continue;
        out.push_back(*win);
    }
    return out;
}

std::string uriListFromWindowsPaths(const std::vector<std::string>& windowsPaths) {
    std::string out;
    for (auto& p : windowsPaths) {
        auto host = toHostPath(p.c_str());
        if (!host)
            continue;
        out += "file://";
        // Works on single bytes, so a UTF-8 "é" (C3 A9) becomes "%C3%A9". The slash stays bare
        // because it separates the path's parts.
        for (unsigned char c : *host) {
            if (std::isalnum(c) || std::strchr("/-._~", c)) {
                out += static_cast<char>(c);
            } else {
                static const char* digits = "0123456789ABCDEF";
                out += '%';
                out += digits[c >> 4];
                out += digits[c & 15];
            }
        }
        out += "\r\n";
    }
    return out;
}

std::vector<uint8_t> buildDropFiles(const std::vector<std::string>& windowsPaths, POINT pt, bool nonClient) {
    DROPFILES header{};
    // pFiles is the offset from the block's start to the first path, here directly behind the
    // header.
    header.pFiles = sizeof header;
    header.pt = pt;
    header.fNC = nonClient;
    header.fWide = FALSE;
    std::vector<uint8_t> out(sizeof header);
    std::memcpy(out.data(), &header, sizeof header);
    for (auto& p : windowsPaths) {
        // An empty path would look like the end of the list, and a zero inside a path would split
        // it into two entries.
        if (p.empty() || p.size() >= kMaxWindowsPath || p.find('\0') != std::string::npos)
            continue;
        out.insert(out.end(), p.begin(), p.end());
        out.push_back(0);
    }
    out.push_back(0);
    if (out.size() == sizeof header + 1)
        out.push_back(0);  // an empty list still ends with two zeros
    return out;
}

std::vector<std::string> readDropFiles(const uint8_t* data, std::size_t size) {
    std::vector<std::string> out;
    if (!data || size < sizeof(DROPFILES))
        return out;
    DROPFILES header;
    std::memcpy(&header, data, sizeof header);
    // The offset comes from the block itself, so it must point behind the header and inside the
    // data before it is used.
    if (header.pFiles < sizeof header || header.pFiles >= size)
        return out;
    std::size_t at = header.pFiles;
    if (!header.fWide) {
        while (at < size && data[at] && out.size() < kMaxDroppedPaths) {
            const void* end = std::memchr(data + at, 0, size - at);
            if (!end)
                return {};  // a list without its ending zero is damaged
            std::size_t len = static_cast<const uint8_t*>(end) - (data + at);
            out.emplace_back(reinterpret_cast<const char*>(data + at), len);
            at += len + 1;
        }
        return out;
    }
    while (at + 1 < size && out.size() < kMaxDroppedPaths) {
        std::string path;
        bool ended = false;
        while (at + 1 < size) {
            uint32_t u = data[at] | (data[at + 1] << 8);
            at += 2;
            if (u == 0) {
                ended = true;
                break;
            }
            // A high half with a matching low half is joined and both are consumed. With another
            // partner it becomes U+FFFD and that next unit is read again as a character of its
            // own.
            if (u >= 0xD800 && u < 0xDC00 && at + 1 < size) {
                uint32_t lo = data[at] | (data[at + 1] << 8);
                if (lo >= 0xDC00 && lo < 0xE000) {
                    at += 2;
                    u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                } else {
                    u = 0xFFFD;
                }
            } else if (u >= 0xD800 && u < 0xE000) {
                u = 0xFFFD;
            }
            appendUtf8(path, u);
        }
        if (!ended)
            return {};
        if (path.empty())
            break;
        out.push_back(path);
    }
    return out;
}

// Climbs from the innermost window to the first ancestor that accepts files, so a drop on a child
// control reaches the dialog around it. The desktop itself is never answered.
HWND dropTargetAt(POINT screen) {
    HWND target = WindowFromPoint(screen);
    while (target && !accepts(target))
        target = GetAncestor(target, GA_PARENT);
    return target == GetDesktopWindow() ? nullptr : target;
}

HWND deliverDrop(POINT screen, const std::vector<std::string>& windowsPaths) {
    HWND target = dropTargetAt(screen);
    if (!target)
        return nullptr;
    std::vector<std::string> kept;
    for (auto& p : windowsPaths)
        if (!p.empty() && p.size() < kMaxWindowsPath)
            kept.push_back(p);
    if (kept.empty())
        return nullptr;
    POINT client = screen;
    ScreenToClient(target, &client);
    RECT rc{};
    GetClientRect(target, &rc);
    // The client rectangle excludes its right and bottom edges: in a client area 200 wide, x = 199
    // is inside and x = 200 is not.
    bool nonClient = client.x < rc.left || client.y < rc.top || client.x >= rc.right || client.y >= rc.bottom;
    auto bytes = buildDropFiles(kept, client, nonClient);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    if (!block)
        return nullptr;
    if (void* p = GlobalLock(block)) {
        std::memcpy(p, bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    // A successful post passes the block to the receiver, which frees it with DragFinish. When the
    // post fails nobody else knows the handle, so it is freed here.
    if (!PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0)) {
        GlobalFree(block);
        return nullptr;
    }
    return target;
}

}  // namespace lh::win32

using namespace lh::win32;

namespace {

// Answers copies, so the block is unlocked again before the caller looks at them. A handle whose
// size is zero gives an empty list.
std::vector<std::string> pathsOf(HDROP drop) {
    HGLOBAL h = reinterpret_cast<HGLOBAL>(drop);
    SIZE_T size = GlobalSize(h);
    const void* p = size ? GlobalLock(h) : nullptr;
    if (!p)
        return {};
    auto paths = readDropFiles(static_cast<const uint8_t*>(p), size);
    GlobalUnlock(h);
    return paths;
}

}  // namespace

extern "C" {

void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept) {
    if (!IsWindow(hWnd))
        return;
    auto& a = acceptors();
    // The lock is held over the sweep and the change together, so another thread cannot see the
    // set half updated.
    std::lock_guard lock(a.mutex);
    // Windows that are gone leave the set as others are added.
    for (auto it = a.windows.begin(); it != a.windows.end();)
        it = IsWindow(*it) ? std::next(it) : a.windows.erase(it);
    if (fAccept)
        a.windows.insert(hWnd);
    else
        a.windows.erase(hWnd);
}

// Parses the block anew on each call. Index 0xFFFFFFFF asks for the number of paths, and a null
// buffer asks for a path's length without its ending zero.
UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
    auto paths = pathsOf(hDrop);
    if (iFile == 0xFFFFFFFFu)
        return static_cast<UINT>(paths.size());
    if (iFile >= paths.size()) {
        if (lpszFile && cch)
            lpszFile[0] = '\0';
        return 0;
    }
    const std::string& p = paths[iFile];
    if (!lpszFile)
        return static_cast<UINT>(p.size());
    if (!cch)
        return 0;
    // One byte is kept for the zero: with cch = 4, "C:\a.txt" is cut to "C:\" and 3 is returned.
    std::size_t n = std::min<std::size_t>(p.size(), cch - 1);
    std::memcpy(lpszFile, p.data(), n);
    lpszFile[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL WINAPI DragQueryPoint(HDROP hDrop, LPPOINT lppt) {
    HGLOBAL h = reinterpret_cast<HGLOBAL>(hDrop);
    SIZE_T size = GlobalSize(h);
    const void* p = size >= sizeof(DROPFILES) ? GlobalLock(h) : nullptr;
    // A null lppt can arrive with the block already locked, so the lock is released before
    // failing.
    if (!p || !lppt) {
        if (p)
            GlobalUnlock(h);
        return FALSE;
    }
    DROPFILES header;
    std::memcpy(&header, p, sizeof header);
    GlobalUnlock(h);
    *lppt = header.pt;
    return !header.fNC;
}

// Frees the block, so hDrop must not be used in another query afterwards.
void WINAPI DragFinish(HDROP hDrop) { GlobalFree(reinterpret_cast<HGLOBAL>(hDrop)); }

}  // extern "C"

#include "win32/headless_input.h"

namespace lh::win32::headless {

HWND dropFiles(int x, int y, const std::vector<std::string>& windowsPaths) {
    return deliverDrop(POINT{x, y}, windowsPaths);
}

}  // namespace lh::win32::headless
