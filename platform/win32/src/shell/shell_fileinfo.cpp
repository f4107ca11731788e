// SHGetFileInfoA over the system image lists: icons drawn here for folders,
// drive kinds, special folders, files and pictures (small and large lists
// hold the same pictures at 16 and 32 pixels), plus each ".ico" file asked
// for, read once and kept at the next free index. Item-id lists (SHGFI_PIDL)
// are the namespace's: virtual folders by their special-folder lists, other
// items by their file-system path.
#include "ico_p.h"
#include "icon_p.h"
#include "imagelist_p.h"
#include "paths_p.h"
#include "shell_fileinfo_p.h"
#include "win32/file.h"
#include "win32/objbase.h"
#include "win32/text.h"
#include "win32/shell.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace lh::win32 {

namespace {

// ---- icons drawn on a 16-pixel grid, scaled for the large list -------------------------------

class Painter {
public:
    // Pixels start at 0, which is fully transparent, so whatever a drawing leaves untouched stays
    // see-through.
    explicit Painter(int side) : side_(side), px_(static_cast<std::size_t>(side) * side, 0) {}
    // A rectangle in grid units [x0, x1) x [y0, y1).
    void rect(double x0, double y0, double x1, double y1, uint32_t c) {
        // Grid units become pixels by truncation. The factor is 1 for side 16 and 2 for side 32,
        // so a y of 9.5 starts at row 9 in the small picture and row 19 in the large one.
        double k = side_ / 16.0;
        for (int y = static_cast<int>(y0 * k); y < static_cast<int>(y1 * k); ++y)
            for (int x = static_cast<int>(x0 * k); x < static_cast<int>(x1 * k); ++x)
                set(x, y, c);
    }
    // An outlined rectangle: the outline one grid unit wide at 16, two at 32.
    void box(double x0, double y0, double x1, double y1, uint32_t fill, uint32_t edge) {
        // The edge colour fills the whole rectangle first and the fill then covers all but a
        // one-unit rim, so a box needs more than two units each way to show any fill.
        rect(x0, y0, x1, y1, edge);
        rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill);
    }
    void disc(double cx, double cy, double r, uint32_t c) {
        double k = side_ / 16.0;
        for (int y = 0; y < side_; ++y)
            for (int x = 0; x < side_; ++x) {
                // The pixel's centre is converted back to grid units, so cx, cy and r mean the
                // same at both sizes; at side 32 the first pixel's centre lies at 0.25.
                double dx = (x + 0.5) / k - cx, dy = (y + 0.5) / k - cy;
                if (dx * dx + dy * dy <= r * r)
                    set(x, y, c);
            }
    }
    // Moves the buffer out, so this must be the last call on a Painter: set() would index into an
    // emptied vector afterwards.
    std::vector<uint32_t> take() { return std::move(px_); }

private:
    // Clips to the picture, so shapes may reach past the grid. The pixel is replaced rather than
    // blended, which is why drawing with colour 0 erases.
    void set(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < side_ && y < side_)
            px_[static_cast<std::size_t>(y) * side_ + x] = c;
    }
    int side_;
    std::vector<uint32_t> px_;
};

// Colours are 0xAARRGGBB; the FF on top makes each of these opaque.
constexpr uint32_t kEdge = 0xFF404040, kFolder = 0xFFF0C850, kFolderDark = 0xFFC89828, kPage = 0xFFFFFFFF,
                   kGray = 0xFFB8B8B8, kDark = 0xFF606060, kBlue = 0xFF3070D0, kSky = 0xFF90C8F0, kGreen = 0xFF40A040,
                   kLed = 0xFF30E030, kSilver = 0xFFD8D8E0;

// Later shapes cover earlier ones: the body hides the lower edge of the tab, and the open flap
// goes over the body.
void folder(Painter& p, bool open) {
    p.box(1, 2, 8, 5, kFolderDark, kEdge);
    p.box(1, 4, 15, 14, kFolder, kEdge);
    if (open)
        p.box(3, 7, 16, 14, 0xFFF8E080, kEdge);
}

void page(Painter& p) {
    p.box(3, 1, 13, 15, kPage, kEdge);
    p.rect(9, 1, 13, 5, 0x00000000);
    p.box(9, 1, 13, 5, 0xFFD8D8D8, kEdge);
}

// The ground overpaints the lower half of the sky, then a sun of radius 1 is set near the top
// right corner. For the Picture icon (4, 6, 12, 13) the ground starts at y = 9.5 and the sun is
// centred on (10, 7.5).
void landscape(Painter& p, double x0, double y0, double x1, double y1) {
    p.rect(x0, y0, x1, y1, kSky);
    p.rect(x0, (y0 + y1) / 2, x1, y1, kGreen);
    p.disc(x1 - 2, y0 + 1.5, 1, 0xFFF8E040);
}

void drive(Painter& p) {
    p.box(1, 5, 15, 12, kGray, kEdge);
    p.rect(3, 9, 9, 10, kDark);
}

// Draws one icon at the given side length. A value without a case yields a fully transparent
// picture, which still takes up a slot when added to a list.
std::vector<uint32_t> drawIcon(SystemIcon which, int side) {
    Painter p(side);
    switch (which) {
    case SystemIcon::File: page(p); break;
    case SystemIcon::Folder: folder(p, false); break;
    case SystemIcon::FolderOpen: folder(p, true); break;
    case SystemIcon::DriveFixed:
        drive(p);
        p.rect(12, 8, 14, 10, kLed);
        break;
    case SystemIcon::DriveRemovable:
        drive(p);
        p.rect(3, 7, 13, 8, kEdge);
        break;
    case SystemIcon::DriveCdrom:
        // Discs go from largest to smallest, each leaving a ring of the one before; the last, in
        // colour 0, punches the transparent hole.
        p.disc(8, 8, 7, kEdge);
        p.disc(8, 8, 6, kSilver);
        p.disc(8, 8, 2, kEdge);
        p.disc(8, 8, 1, 0x00000000);
        break;
    case SystemIcon::DriveNetwork:
        drive(p);
        p.rect(7, 12, 9, 15, kEdge);
        p.rect(3, 14, 13, 15, kEdge);
        break;
    case SystemIcon::Desktop:
        p.box(1, 1, 15, 12, kBlue, kEdge);
        p.rect(6, 12, 10, 14, kDark);
        p.rect(4, 14, 12, 15, kDark);
        break;
    case SystemIcon::Documents:
        folder(p, false);
        p.box(5, 1, 12, 10, kPage, kEdge);
        break;
    case SystemIcon::Computer:
        p.box(2, 1, 14, 10, 0xFFE0D8C0, kEdge);
        p.rect(4, 3, 12, 8, kBlue);
        p.box(1, 11, 15, 15, 0xFFE0D8C0, kEdge);
        break;
    case SystemIcon::Pictures:
        folder(p, false);
        landscape(p, 4, 7, 13, 12);
        break;
    case SystemIcon::Network:
        p.disc(8, 8, 7, kEdge);
        p.disc(8, 8, 6, kBlue);
        p.rect(4, 5, 9, 8, kGreen);
        p.rect(8, 9, 12, 12, kGreen);
        break;
    case SystemIcon::RecycleBin:
        p.box(3, 4, 13, 15, kGray, kEdge);
        p.rect(2, 2, 14, 4, kEdge);
        p.rect(6, 1, 10, 2, kEdge);
        p.rect(6, 6, 7, 13, kDark);
        p.rect(9, 6, 10, 13, kDark);
        break;
    case SystemIcon::Picture:
        page(p);
        landscape(p, 4, 6, 12, 13);
        break;
    default: break;
    }
    return p.take();
}

// ---- the lists ---------------------------------------------------------------------------------

struct SystemLists {
    // Held around makeLists, iconFileIndex and describePath, which change or read the members
    // below without locking themselves.
    std::mutex mutex;
    HIMAGELIST small = nullptr;
    HIMAGELIST large = nullptr;
    std::map<std::string, int> iconFiles;  // host path of an ".ico" file -> its index (-1: unreadable)
};

// Created on first use and deliberately not deleted, so the lists remain usable while other static
// objects are being destroyed at exit.
SystemLists& lists() {
    static SystemLists* s = new SystemLists;
    return *s;
}

// Index -1 appends the picture. The list keeps its own copy, so the temporary icon is destroyed
// straight away.
void addPixels(HIMAGELIST l, int side, std::vector<uint32_t> px) {
    HICON icon = iconFromPixels(side, side, std::move(px));
    ImageList_ReplaceIcon(l, -1, icon);
    DestroyIcon(icon);
}

// Runs on each request but builds only once, with a non-null small list marking the work as done.
// The caller must hold s.mutex.
void makeLists(SystemLists& s) {
    if (s.small)
        return;
    s.small = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 32, 16);
    s.large = ImageList_Create(32, 32, ILC_COLOR32 | ILC_MASK, 32, 16);
    // Appending in enum order to empty lists makes each picture's index equal its SystemIcon
    // value. describePath and the item-id branch depend on this when they cast a SystemIcon to an
    // index, so nothing may be added before this loop.
    for (int i = 0; i < static_cast<int>(SystemIcon::Count); ++i) {
        addPixels(s.small, 16, drawIcon(static_cast<SystemIcon>(i), 16));
        addPixels(s.large, 32, drawIcon(static_cast<SystemIcon>(i), 32));
    }
    keepImageList(s.small);
    keepImageList(s.large);
}

// The index of an ".ico" file's picture, read once per file; -1 when it cannot be read.
int iconFileIndex(SystemLists& s, const std::string& host) {
    // Failures are remembered as -1 too, so an unreadable file isn't tried again, and a file
    // changed on disk later keeps the picture first read.
    auto it = s.iconFiles.find(host);
    if (it != s.iconFiles.end())
        return it->second;
    std::optional<IcoImage> small = readIcoFile(host, 16), large = readIcoFile(host, 32);
    int index = -1;
    // Both sizes are required, because one index has to serve whichever list the caller picks.
    if (small && large) {
        HICON a = iconFromPixels(small->width, small->height, std::move(small->argb));
        HICON b = iconFromPixels(large->width, large->height, std::move(large->argb));
        if (a && b) {
            index = ImageList_ReplaceIcon(s.small, -1, a);
            if (ImageList_ReplaceIcon(s.large, -1, b) != index)
                index = -1;
        }
        DestroyIcon(a);
        DestroyIcon(b);
    }
    s.iconFiles[host] = index;
    return index;
}

// Compares the text after the last dot, ignoring case, with extensions given without their dot:
// "photo.JPG" matches "jpg". A separator after the dot means the dot belongs to a folder name, as
// in "a.b\c", and gives false.
bool extensionIn(const std::string& name, std::initializer_list<const char*> exts) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos || name.find_first_of("\\/", dot) != std::string::npos)
        return false;
    std::string ext = name.substr(dot + 1);
    for (const char* e : exts)
        if (namesEqualIgnoringCase(ext, e))
            return true;
    return false;
}

// FALSE asks for the folder's path without creating it; a folder that can't be resolved counts as
// no match.
bool samePath(const std::string& a, int csidl) {
    char buf[MAX_PATH];
    if (!SHGetSpecialFolderPathA(nullptr, buf, csidl, FALSE))
        return false;
    std::string b = buf;
    auto trim = [](std::string s) {
        // Trailing separators are dropped so "C:\Pics\" equals "C:\Pics", while the length limit
        // of 3 keeps the one in "C:\".
        while (s.size() > 3 && (s.back() == '\\' || s.back() == '/'))
            s.pop_back();
        return s;
    };
    return namesEqualIgnoringCase(trim(a), trim(b));
}

// Copies as much as fits and terminates it; room must be at least 1, or room - 1 wraps around.
void copyText(char* dst, std::size_t room, const std::string& s) {
    std::size_t n = std::min(s.size(), room - 1);
    // When the text is cut, back up past UTF-8 continuation bytes so no character is split. With
    // room 4 and the bytes 61 62 C3 A9, n starts at 3, s[3] is a continuation byte, and only "ab"
    // is copied.
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(dst, s.data(), n);
    dst[n] = 0;
}

// What a lookup collects before SHGetFileInfoA copies out the parts asked for; index is valid in
// both the small and the large list.
struct Found {
    int index = 0;
    std::string display;
    std::string type;
};

// Kinds not named here, including unknown ones, read as a local disk: 'c' on a fixed drive gives
// "Local Disk (C:)".
std::string driveName(char letter, UINT kind) {
    const char* what = kind == DRIVE_REMOVABLE ? "Removable Disk"
                       : kind == DRIVE_CDROM   ? "CD Drive"
                       : kind == DRIVE_REMOTE  ? "Network Drive"
                                               : "Local Disk";
    return std::string(what) + " (" + static_cast<char>(std::toupper(static_cast<unsigned char>(letter))) + ":)";
}

// What a Windows path shows; false when it does not exist (and attributes are not to be used).
bool describePath(SystemLists& s, const std::string& path, DWORD attributes, UINT flags, Found& out) {
    bool open = (flags & SHGFI_OPENICON) != 0;
    // "C:", "C:\" and "C:/" count as a drive root; "C:\x" does not.
    bool root = path.size() >= 2 && path[1] == ':' && (path.size() == 2 || (path.size() == 3 && (path[2] == '\\' || path[2] == '/')));
    std::optional<std::string> host = toHostPath(path.c_str());
    bool isDir = false;
    // With this flag the caller's attributes stand in for the disk's, so the item need not exist
    // and a path without a host equivalent is still accepted.
    if (flags & SHGFI_USEFILEATTRIBUTES) {
        isDir = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || root;
    } else {
        // stat follows symbolic links, so a link to a directory is shown as a folder.
        struct stat st {};
        if (!host || ::stat(host->c_str(), &st) != 0)
            return false;
        isDir = S_ISDIR(st.st_mode);
    }
    if (root) {
        // Whatever form the root came in, GetDriveTypeA is given "X:\", since it expects the
        // trailing backslash.
        std::string r = path.substr(0, 2) + "\\";
        UINT kind = GetDriveTypeA(r.c_str());
        out.index = static_cast<int>(kind == DRIVE_REMOVABLE ? SystemIcon::DriveRemovable
                                     : kind == DRIVE_CDROM   ? SystemIcon::DriveCdrom
                                     : kind == DRIVE_REMOTE  ? SystemIcon::DriveNetwork
                                                             : SystemIcon::DriveFixed);
        out.display = driveName(path[0], kind);
        out.type = "Local Disk";
        return true;
    }
    std::string name = splitLastComponent(path).second;
    out.display = name;
    if (isDir) {
        out.type = "File Folder";
        // The first match wins if two special folders share a path. The open variant applies only
        // to ordinary folders.
        if (samePath(path, CSIDL_DESKTOPDIRECTORY))
            out.index = static_cast<int>(SystemIcon::Desktop);
        else if (samePath(path, CSIDL_MYPICTURES))
            out.index = static_cast<int>(SystemIcon::Pictures);
        else if (samePath(path, CSIDL_PERSONAL))
            out.index = static_cast<int>(SystemIcon::Documents);
        else
            out.index = static_cast<int>(open ? SystemIcon::FolderOpen : SystemIcon::Folder);
        return true;
    }
    // The type is built from the upper-cased extension: "photo.jpg" gives "JPG File", while
    // "README" and "name." both give "File".
    auto dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out.type = ext.empty() ? "File" : ext + " File";
    // The file's own picture is read only when real files are being described. If that yields -1,
    // control falls through to the generic icons below.
    if (host && hasIcoExtension(path) && !(flags & SHGFI_USEFILEATTRIBUTES)) {
        int i = iconFileIndex(s, *host);
        if (i >= 0) {
            out.index = i;
            return true;
        }
    }
    bool picture = extensionIn(name, {"jpg", "jpeg", "jpe", "png", "bmp", "gif", "tif", "tiff", "pcx", "tga", "psd"});
    out.index = static_cast<int>(picture ? SystemIcon::Picture : SystemIcon::File);
    return true;
}

// ---- item-id lists ------------------------------------------------------------------------------

constexpr std::size_t kMaxPidlBytes = 64 * 1024;

// The bytes of a list up to its end marker; nullopt when it runs past the sanity bound.
std::optional<std::vector<uint8_t>> pidlBytes(const void* pidl) {
    // Each item begins with a little-endian 16-bit size that counts itself, and a size of 0 ends
    // the list. For 04 00 AA BB 00 00 the walk goes from 0 to 4, finds the 0 and returns the first
    // four bytes. A lone end marker gives an empty vector, which is distinct from nullopt.
    const auto* p = static_cast<const uint8_t*>(pidl);
    std::size_t at = 0;
    for (;;) {
        if (at + 2 > kMaxPidlBytes)
            return std::nullopt;
        uint16_t cb = static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
        if (cb == 0)
            return std::vector<uint8_t>(p, p + at);
        // A size of 1 can't even cover its own size field, so the list is malformed.
        if (cb < 2)
            return std::nullopt;
        at += cb;
    }
}

// Any failure, or a STRRET kind not handled below, gives an empty string, which SHGetFileInfoA
// takes as "keep the name already found".
std::string displayNameOf(LPCITEMIDLIST pidl) {
    IShellFolder* desktop = nullptr;
    std::string out;
    if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop)
        return out;
    STRRET r{};
    if (SUCCEEDED(desktop->GetDisplayNameOf(pidl, SHGDN_NORMAL, &r))) {
        if (r.uType == STRRET_CSTR) {
            // strnlen bounds the read to the array in case the text fills it without a terminator.
            out.assign(r.cStr, strnlen(r.cStr, sizeof r.cStr));
        } else if (r.uType == STRRET_WSTR && r.pOleStr) {
            // A length of -1 makes the count include the terminator, so n is 1 for an empty string
            // and the last byte is trimmed off after converting.
            int n = WideCharToMultiByte(CP_UTF8, 0, r.pOleStr, -1, nullptr, 0, nullptr, nullptr);
            if (n > 1) {
                out.assign(static_cast<std::size_t>(n), '\0');
                WideCharToMultiByte(CP_UTF8, 0, r.pOleStr, -1, out.data(), n, nullptr, nullptr);
                out.resize(static_cast<std::size_t>(n - 1));
            }
            // The wide string was allocated for the caller, who has to free it whether or not the
            // conversion gave any text.
            CoTaskMemFree(r.pOleStr);
        }
    }
    desktop->Release();
    return out;
}

// A virtual folder's icon when the list is one of theirs.
std::optional<SystemIcon> virtualIcon(const std::vector<uint8_t>& bytes) {
    struct Special {
        int csidl;
        SystemIcon icon;
    };
    const Special specials[] = {{CSIDL_DESKTOP, SystemIcon::Desktop},   {CSIDL_DRIVES, SystemIcon::Computer},
                                {CSIDL_NETWORK, SystemIcon::Network},   {CSIDL_BITBUCKET, SystemIcon::RecycleBin},
                                {CSIDL_PERSONAL, SystemIcon::Documents}, {CSIDL_INTERNET, SystemIcon::Network}};
    // Lists match only when byte for byte equal, so an item inside a virtual folder doesn't get
    // that folder's icon. A folder whose list can't be obtained is skipped.
    for (const Special& sp : specials) {
        LPITEMIDLIST list = nullptr;
        if (FAILED(SHGetSpecialFolderLocation(nullptr, sp.csidl, &list)) || !list)
            continue;
        // The bytes are copied out before the list is freed.
        auto theirs = pidlBytes(list);
        CoTaskMemFree(list);
        if (theirs && *theirs == bytes)
            return sp.icon;
    }
    return std::nullopt;
}

}  // namespace

// Hands out the same shared lists that SHGetFileInfoA reports, building them if this is the first
// request.
HIMAGELIST systemImageList(bool small) {
    SystemLists& s = lists();
    std::lock_guard<std::mutex> g(s.mutex);
    makeLists(s);
    return small ? s.small : s.large;
}


}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

// Returns 0 on failure, the image list's handle when SHGFI_SYSICONINDEX is set, and 1 otherwise.
// psfi may be null when only the return value matters.
DWORD_PTR WINAPI SHGetFileInfoA(LPCSTR pszPath, DWORD dwFileAttributes, SHFILEINFOA* psfi, UINT cbFileInfo, UINT uFlags) {
    if (!pszPath || (psfi && cbFileInfo < sizeof(SHFILEINFOA))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SystemLists& s = lists();
    {
        // The lock covers just the building and is released at the brace. The mutex isn't
        // recursive, so holding it further would deadlock when it is taken again below.
        std::lock_guard<std::mutex> g(s.mutex);
        makeLists(s);
    }
    Found found;
    if (uFlags & SHGFI_PIDL) {
        // The namespace is asked without the lists' lock held: it may come back here.
        auto pidl = reinterpret_cast<LPCITEMIDLIST>(pszPath);
        auto bytes = pidlBytes(pidl);
        if (!bytes)
            return 0;
        // A virtual folder match takes precedence over a file-system path, so a list that has both
        // gets the special icon and "System Folder".
        std::optional<SystemIcon> special = virtualIcon(*bytes);
        char path[MAX_PATH] = {};
        bool hasPath = SHGetPathFromIDListA(pidl, path) && path[0];
        // The namespace is asked for a name only when the caller wants one.
        std::string display = (uFlags & SHGFI_DISPLAYNAME) ? displayNameOf(pidl) : std::string();
        if (special) {
            found.index = static_cast<int>(*special);
            found.type = "System Folder";
        } else {
            if (!hasPath)
                return 0;
            std::lock_guard<std::mutex> g(s.mutex);
            if (!describePath(s, path, dwFileAttributes, uFlags & ~static_cast<UINT>(SHGFI_PIDL), found))
                return 0;
        }
        // The namespace's name replaces the last path component that describePath supplied.
        if (!display.empty())
            found.display = display;
    } else {
        // The path is made absolute before the lock is taken; one that can't be resolved fails the
        // call.
        std::optional<std::string> full = fullWindowsPath(pszPath);
        std::lock_guard<std::mutex> g(s.mutex);
        if (!full || !describePath(s, *full, dwFileAttributes, uFlags, found))
            return 0;
    }
    // The handles are set once by makeLists and not replaced, so they are read here without the
    // lock.
    HIMAGELIST list = (uFlags & SHGFI_SMALLICON) ? s.small : s.large;
    if (psfi) {
        // Only the fields asked for are written; the rest of the caller's structure keeps its
        // contents. SHGFI_ICON fills in the index as well.
        if (uFlags & (SHGFI_SYSICONINDEX | SHGFI_ICON))
            psfi->iIcon = found.index;
        // This makes a new icon that belongs to the caller, who must release it with DestroyIcon.
        if (uFlags & SHGFI_ICON)
            psfi->hIcon = ImageList_GetIcon(list, found.index, ILD_NORMAL);
        if (uFlags & SHGFI_DISPLAYNAME)
            copyText(psfi->szDisplayName, sizeof psfi->szDisplayName, found.display);
        if (uFlags & SHGFI_TYPENAME)
            copyText(psfi->szTypeName, sizeof psfi->szTypeName, found.type);
    }
    if (uFlags & SHGFI_SYSICONINDEX)
        return reinterpret_cast<DWORD_PTR>(list);
    return 1;
}

}  // extern "C"
