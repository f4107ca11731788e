// The shell namespace: item ids of our own, the desktop, My Computer, the
// virtual folders and file-system folders behind IShellFolder, their listings
// behind IEnumIDList, special-folder locations and paths of id lists.
//
// An item id is {cb, kind, data}: kind kRoot with one byte naming a desktop
// item, kind kDrive with the drive letter, kind kEntry with a file or folder
// name (UTF-8) and its zero. Names come from the disk in their exact case, so
// one item always has the same bytes.
#include "file_p.h"
#include "win32/shell.h"
#include "win32/text.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <vector>

extern "C" {
const IID IID_IShellFolder = {0x000214E6, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IEnumIDList = {0x000214F2, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

namespace lh::win32 {

namespace {

constexpr BYTE kRoot = 0x1F, kDrive = 0x2F, kEntry = 0x31;

// The desktop's own items in their fixed order.
enum class RootItem : BYTE { MyDocuments = 1, MyComputer = 2, Network = 3, RecycleBin = 4, Internet = 5 };
// EnumObjects lists the items in this order, while compareOne sorts them by their code. The two
// agree because the codes rise along the array, so a new item has to keep that.
constexpr RootItem kRootItems[] = {RootItem::MyDocuments, RootItem::MyComputer, RootItem::Network,
                                   RootItem::RecycleBin, RootItem::Internet};

struct RootInfo {
    RootItem item;
    const char* name;
    const char* parsing;  // "::{class id}" as the desktop parses it
};
constexpr RootInfo kRootInfo[] = {
    {RootItem::MyDocuments, "My Documents", "::{450D8FBA-AD25-11D0-98A8-0800361B1103}"},
    {RootItem::MyComputer, "My Computer", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"},
    {RootItem::Network, "Network", "::{208D2C60-3AEA-1069-A2D7-08002B30309D}"},
    {RootItem::RecycleBin, "Recycle Bin", "::{645FF040-5081-101B-9F08-00AA002F954E}"},
    {RootItem::Internet, "Internet", "::{871C5380-42A0-1069-A2EA-08002B30309D}"},
};

// Null for a code that no desktop item has, which can happen since ids also come from callers.
const RootInfo* rootInfo(BYTE code) {
    for (const auto& r : kRootInfo)
        if (BYTE(r.item) == code)
            return &r;
    return nullptr;
}

using Bytes = std::string;  // the bytes of one item id or of a list without its terminator

// cb is stored low byte first and counts itself and the kind as well as the data. The id of drive
// C is 04 00 2F 43, four bytes. Since cb has 16 bits, the data must stay under 65533 bytes.
Bytes makeId(BYTE kind, const std::string& data) {
    const size_t cb = 3 + data.size();
    Bytes id;
    id += char(cb & 0xFF);
    id += char(cb >> 8);
    id += char(kind);
    id += data;
    return id;
}
Bytes rootId(RootItem item) { return makeId(kRoot, std::string(1, char(item))); }
Bytes driveId(char letter) { return makeId(kDrive, std::string(1, letter)); }
// The closing zero is part of the data and is counted in cb, so "ab" gives an id of 3 + 3 = 6
// bytes.
Bytes entryId(const std::string& name) { return makeId(kEntry, name + '\0'); }

// The ids of a list, each checked: a size below 3 or past `limit` ends the
// walk as malformed (nullopt).
std::optional<std::vector<Bytes>> splitList(LPCITEMIDLIST pidl, size_t limit = 1u << 16) {
    // Copies the ids out, so the result does not depend on the caller's memory. A list holding
    // just its terminator gives an empty vector, which stands for the starting folder itself,
    // while a null pointer is an error.
    std::vector<Bytes> ids;
    if (!pidl)
        return std::nullopt;
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    size_t total = 0;
    for (;;) {
        // The size is read byte by byte because ids of odd length leave the following ones
        // unaligned.
        const size_t cb = size_t(p[0]) | size_t(p[1]) << 8;
        if (cb == 0)
            return ids;
        total += cb;
        // The minimum of 3 guarantees a kind byte, which kindOf and dataOf rely on. The total is
        // checked before the id is copied and ends the walk if no terminator turns up.
        if (cb < 3 || total > limit)
            return std::nullopt;
        ids.emplace_back(reinterpret_cast<const char*>(p), cb);
        p += cb;
    }
}

// Joins the ids and adds the two zero bytes that end a list, so no ids at all give a list of 2
// bytes. The memory comes from CoTaskMemAlloc and has to go back through CoTaskMemFree.
LPITEMIDLIST allocList(const std::vector<Bytes>& ids) {
    size_t size = 2;
    for (const auto& id : ids)
        size += id.size();
    auto* out = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (!out)
        return nullptr;
    size_t at = 0;
    for (const auto& id : ids) {
        std::memcpy(out + at, id.data(), id.size());
        at += id.size();
    }
    out[at] = out[at + 1] = 0;
    return reinterpret_cast<LPITEMIDLIST>(out);
}

BYTE kindOf(const Bytes& id) { return BYTE(id[2]); }
std::string dataOf(const Bytes& id) { return id.substr(3); }
// An entry's name: its data up to the zero; empty for a malformed entry.
std::string entryName(const Bytes& id) {
    const std::string d = dataOf(id);
    const size_t zero = d.find('\0');
    // Both a missing zero and a zero in first place yield the empty name, which usableName then
    // refuses.
    return zero == std::string::npos || zero == 0 ? std::string() : d.substr(0, zero);
}

// Where a folder is.
struct Location {
    enum Kind { Desktop, Computer, Network, RecycleBin, Internet, FileSystem } kind = Desktop;
    std::string path;  // FileSystem: its Windows path ("C:\" for a drive)
};

// The flag asks for the path without checking that the folder exists, so callers have to cope with
// one that is absent. Failure gives an empty string.
std::string specialPath(int csidl) {
    char buf[MAX_PATH];
    return SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, 0, buf) == S_OK ? buf : "";
}
std::string desktopPath() { return specialPath(CSIDL_DESKTOPDIRECTORY); }

// A drive's root already ends in a backslash, so "C:\" and "a" give "C:\a", while "C:\x" and "a"
// give "C:\x\a".
std::string joinPath(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// Names that a Windows path cannot carry (a '\', a ':' or another refused
// character) are left out of listings, so every listed item has a path.
bool usableName(const std::string& name) {
    // step applies this to ids handed in by callers as well. An entry therefore names exactly one
    // child and cannot climb with ".." or reach deeper with a backslash.
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            return false;
    return true;
}

// The location an item leads to from `from`; nullopt when it leads nowhere.
std::optional<Location> step(const Location& from, const Bytes& id) {
    const BYTE kind = kindOf(id);
    // A length of 4 means exactly one data byte, the item's code, which makes reading id[3] valid.
    if (from.kind == Location::Desktop && kind == kRoot && id.size() == 4) {
        switch (RootItem(BYTE(id[3]))) {
        case RootItem::MyDocuments: return Location{Location::FileSystem, specialPath(CSIDL_PERSONAL)};
        case RootItem::MyComputer: return Location{Location::Computer, {}};
        case RootItem::Network: return Location{Location::Network, {}};
        case RootItem::RecycleBin: return Location{Location::RecycleBin, {}};
        case RootItem::Internet: return Location{Location::Internet, {}};
        }
        return std::nullopt;
    }
    if (from.kind == Location::Computer && kind == kDrive && id.size() == 4) {
        // The drive has to be present now, so an id kept from earlier leads nowhere once its drive
        // is gone.
        if (!findDrive(id[3]))
            return std::nullopt;
        return Location{Location::FileSystem, std::string(1, id[3]) + ":\\"};
    }
    // The desktop has real entries beside its fixed items; they lie in the desktop directory. Only
    // the name is checked here, and whether the entry exists on disk is left to the callers.
    if ((from.kind == Location::FileSystem || from.kind == Location::Desktop) && kind == kEntry) {
        const std::string name = entryName(id);
        if (!usableName(name))
            return std::nullopt;
        const std::string folder = from.kind == Location::Desktop ? desktopPath() : from.path;
        if (folder.empty())
            return std::nullopt;
        return Location{Location::FileSystem, joinPath(folder, name)};
    }
    return std::nullopt;
}

// Applies step id by id, each from the place the one before led to. No ids give from itself, and
// one bad id fails the whole list.
std::optional<Location> locate(const Location& from, const std::vector<Bytes>& ids) {
    Location at = from;
    for (const auto& id : ids) {
        auto next = step(at, id);
        if (!next)
            return std::nullopt;
        at = *next;
    }
    return at;
}

// Host facts of a file-system item.
struct HostInfo {
    bool exists = false, folder = false, link = false, readOnly = false;
};
HostInfo hostInfo(const std::string& windowsPath) {
    HostInfo info;
    auto host = windowsPath.size() < kMaxWindowsPath ? toHostPath(windowsPath.c_str()) : std::nullopt;
    struct stat st;
    // lstat comes first because it sees the link itself. stat then follows the link, so a link to
    // a folder counts as both link and folder.
    if (!host || lstat(host->c_str(), &st) != 0)
        return info;
    info.exists = true;
    info.link = S_ISLNK(st.st_mode);
    if (info.link && stat(host->c_str(), &st) != 0)
        return info;  // a dangling link: a file
    info.folder = S_ISDIR(st.st_mode);
    // Folders are never reported as read-only, whatever their mode says.
    info.readOnly = !info.folder && isReadOnly(st);
    return info;
}

// The usable entries of a host folder in listing order; nullopt when it cannot be read.
std::optional<std::vector<std::string>> folderNames(const std::string& windowsPath) {
    auto host = windowsPath.size() < kMaxWindowsPath ? toHostPath(windowsPath.c_str()) : std::nullopt;
    if (!host)
        return std::nullopt;
    DIR* dir = opendir(host->c_str());
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (usableName(e->d_name))
            names.emplace_back(e->d_name);
    closedir(dir);
    // compareOne uses the same comparison, so listings and CompareIDs order names alike.
    std::sort(names.begin(), names.end(), nameLessIgnoringCase);
    return names;
}

// Stops at the first folder found, so the cost is usually far below that of a full listing. A
// folder that cannot be opened counts as having none.
bool hasSubfolder(const std::string& windowsPath) {
    auto host = toHostPath(windowsPath.c_str());
    DIR* dir = host ? opendir(host->c_str()) : nullptr;
    if (!dir)
        return false;
    bool found = false;
    while (dirent* e = readdir(dir)) {
        if (!usableName(e->d_name))
            continue;
        struct stat st;
        // The root is treated apart so that a child is "/name" and not "//name".
        const std::string child = *host == "/" ? "/" + std::string(e->d_name) : *host + "/" + e->d_name;
        // The type in the directory entry usually settles the matter without a stat. Links need
        // one to see where they lead, as do file systems that report no type.
        if (e->d_type == DT_DIR || ((e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) && stat(child.c_str(), &st) == 0 &&
                                    S_ISDIR(st.st_mode))) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// ---- folder listeners ----

struct Listeners {
    // Guards both the counter and the list. The counter starts at 1, which leaves 0 free for
    // LhAddFolderListener to signal a refusal.
    std::mutex mutex;
    DWORD next = 1;
    std::vector<std::pair<DWORD, std::pair<LHFOLDERLISTENER, void*>>> list;
};
Listeners& listeners() {
    static Listeners* l = new Listeners;
    return *l;
}

void tellListeners(const std::string& path) {
    std::vector<std::pair<LHFOLDERLISTENER, void*>> copy;
    {
        // The lock is held for the copying alone. Since std::mutex is not recursive, a listener
        // that adds or removes listeners would deadlock if it were called under it.
        std::lock_guard lock(listeners().mutex);
        for (const auto& [cookie, l] : listeners().list)
            copy.push_back(l);
    }
    for (const auto& [fn, context] : copy)  // unlocked: a listener may list folders itself
        fn(path.c_str(), context);
}

// ---- the objects ----

template <class Interface, const IID& Iid>
class RefCounted : public Interface {
public:
    // Success hands out a new reference that the caller has to release. A failed query clears the
    // pointer and leaves the count as it was.
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == Iid) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is kept in a local because the object may be gone by the time it is returned.
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // Being protected, it keeps outside code from deleting through this base, so heap objects go
    // by Release. The final classes can still live on the stack, as the temporary ShellFolder
    // objects do, and those must not be released.
    virtual ~RefCounted() = default;

private:
    // Starts at 1, so whoever creates the object already owns a reference.
    std::atomic<ULONG> refs_{1};
};

// Walks a fixed copy of the ids, so changes on disk after EnumObjects do not show up in it.
class IdEnumerator final : public RefCounted<IEnumIDList, IID_IEnumIDList> {
public:
    explicit IdEnumerator(std::vector<Bytes> ids, size_t at = 0) : ids_(std::move(ids)), at_(at) {}
    HRESULT Next(ULONG celt, LPITEMIDLIST* rgelt, ULONG* fetched) override {
        // Without fetched the caller could not tell how many items a partial answer holds, so it
        // may be left out for at most one item.
        if (!rgelt || (celt > 1 && !fetched))
            return E_INVALIDARG;
        ULONG n = 0;
        while (n < celt && at_ < ids_.size()) {
            // Each item is returned as a list of its own, which the caller frees. If the
            // allocation fails, the position stays put and the same item comes next time.
            rgelt[n] = allocList({ids_[at_]});
            if (!rgelt[n])
                break;
            ++n;
            ++at_;
        }
        if (fetched)
            *fetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override {
        const size_t left = ids_.size() - at_;
        // The step is cut to what is left, so at_ cannot pass the end. With 5 ids and the position
        // at 3, skipping 4 moves to 5 and answers S_FALSE.
        at_ += std::min<size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        at_ = 0;
        return S_OK;
    }
    // The copy starts at the current position, not at the beginning, and then moves independently.
    HRESULT Clone(IEnumIDList** out) override {
        if (!out)
            return E_POINTER;
        *out = new IdEnumerator(ids_, at_);
        return S_OK;
    }

private:
    std::vector<Bytes> ids_;
    size_t at_;
};

std::u16string utf16(const std::string& s) {
    // One UTF-8 byte never yields more than one UTF-16 unit, so the byte count plus the terminator
    // is always enough room. The returned length includes the terminator, hence the n - 1 below.
    std::u16string w(s.size() + 1, u'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, reinterpret_cast<LPWSTR>(w.data()), int(w.size()));
    w.resize(size_t(n > 0 ? n - 1 : 0));
    return w;
}
std::string narrow(LPCWSTR w) {
    // The first call only measures, terminator included; the second one fills the string, and the
    // terminator is then cut off.
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    s.resize(size_t(n - 1));
    return s;
}

std::string driveName(const Drive& d) {
    const std::string letter = std::string(1, d.letter) + ":";
    // The label is the last part of the host folder, so a drive E rooted at "/media/usb" shows as
    // "usb (E:)". The root "/" has no last part and gets a name by the drive's kind.
    std::string label = d.root == "/" ? "" : d.root.substr(d.root.rfind('/') + 1);
    if (label.empty())
        label = d.kind == DriveKind::Removable ? "Removable Disk" : d.kind == DriveKind::CdRom ? "CD Drive" : "Local Disk";
    return label + " (" + letter + ")";
}

HRESULT fileNotFound() { return HRESULT(0x80070002L); }

// A folder is a Location plus the ids that lead to it from the desktop. Items passed to its
// methods are relative to that Location, and step decides what they mean there.
class ShellFolder final : public RefCounted<IShellFolder, IID_IShellFolder> {
public:
    ShellFolder(Location where, std::vector<Bytes> absolute) : where_(std::move(where)), absolute_(std::move(absolute)) {}

    HRESULT ParseDisplayName(HWND, IBindCtx*, LPWSTR name, ULONG* eaten, LPITEMIDLIST* pidl, ULONG* attributes) override {
        if (!name || !pidl)
            return E_INVALIDARG;
        *pidl = nullptr;
        const std::string text = narrow(name);
        auto ids = parse(text);
        if (!ids)
            return fileNotFound();
        // parse takes the whole text or fails, so everything was consumed. The length is counted
        // in UTF-16 units, as the caller's text is.
        if (eaten)
            *eaten = ULONG(utf16(text).size());
        *pidl = allocList(*ids);
        if (!*pidl)
            return E_OUTOFMEMORY;
        // On entry the value names the attributes wanted. They are asked of the folder that holds
        // the last item, so the ids before it are located first. An empty list has no last item.
        if (attributes && *attributes && !ids->empty()) {
            auto last = locate(where_, std::vector<Bytes>(ids->begin(), ids->end() - 1));
            // Two zero bytes after the single id turn it into a complete list.
            const Bytes childList = ids->back() + std::string(2, '\0');
            LPCITEMIDLIST child = reinterpret_cast<LPCITEMIDLIST>(childList.data());
            if (last)
                ShellFolder(*last, {}).GetAttributesOf(1, &child, attributes);
        }
        return S_OK;
    }

    HRESULT EnumObjects(HWND, SHCONTF flags, IEnumIDList** out) override {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        std::vector<Bytes> ids;
        const bool folders = flags & SHCONTF_FOLDERS, files = flags & SHCONTF_NONFOLDERS,
                   hidden = flags & SHCONTF_INCLUDEHIDDEN;
        switch (where_.kind) {
        case Location::Desktop:
            if (folders)
                for (RootItem r : kRootItems)
                    ids.push_back(rootId(r));
            // The result is ignored on purpose of the listing: the fixed items are still returned
            // when the desktop directory cannot be read.
            listFolder(desktopPath(), folders, files, hidden, ids);
            break;
        case Location::Computer:
            if (folders)
                for (const auto& d : driveTable())
                    ids.push_back(driveId(d.letter));
            break;
        case Location::FileSystem:
            // Here the directory is all there is to list, so an unreadable one gives S_FALSE and a
            // null enumerator.
            if (!listFolder(where_.path, folders, files, hidden, ids))
                return S_FALSE;
            break;
        default:
            break;  // Network, Recycle Bin and Internet list nothing
        }
        *out = new IdEnumerator(std::move(ids));
        return S_OK;
    }

    HRESULT BindToObject(LPCITEMIDLIST pidl, IBindCtx*, REFIID riid, void** out) override {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        auto ids = splitList(pidl);
        if (!ids || ids->empty())
            return E_INVALIDARG;
        // The list may hold several ids, so a folder many levels down can be opened in one call.
        auto where = locate(where_, *ids);
        if (!where)
            return E_INVALIDARG;
        // The disk is asked only for file-system places; virtual folders have nothing there to
        // check.
        if (where->kind == Location::FileSystem && !hostInfo(where->path).folder)
            return E_FAIL;
        std::vector<Bytes> absolute = absolute_;
        absolute.insert(absolute.end(), ids->begin(), ids->end());
        auto* folder = new ShellFolder(*where, std::move(absolute));
        // The new folder starts with one reference and a successful query adds the caller's. The
        // Release below drops the first, which also deletes the folder when the interface is not
        // supported.
        const HRESULT hr = folder->QueryInterface(riid, out);
        folder->Release();
        return hr;
    }

    HRESULT BindToStorage(LPCITEMIDLIST, IBindCtx*, REFIID, void** out) override {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }

    HRESULT CompareIDs(LPARAM, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
        auto ia = splitList(a), ib = splitList(b);
        if (!ia || !ib)
            return E_INVALIDARG;
        Location at = where_;
        for (size_t i = 0;; ++i) {
            // If one list ends while all ids so far were equal, the shorter comes first: 2 ids
            // against 3 give 0 - 1 = -1. Lists of the same length are equal.
            if (i == ia->size() || i == ib->size())
                return result(int(ia->size() > i) - int(ib->size() > i));
            const int order = compareOne(at, (*ia)[i], (*ib)[i]);
            if (order != 0)
                return result(order);
            // Items of the next level have meaning only inside the folder just compared, so the
            // walk moves into it.
            auto next = step(at, (*ia)[i]);
            if (!next)
                return result(0);
            at = *next;
        }
    }

    HRESULT CreateViewObject(HWND, REFIID, void** out) override {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }

    HRESULT GetAttributesOf(UINT cidl, LPCITEMIDLIST* apidl, SFGAOF* inOut) override {
        if (!inOut || (cidl && !apidl))
            return E_INVALIDARG;
        const SFGAOF asked = *inOut;
        // Starts with all bits set and is narrowed by each item, so what remains is what the items
        // share. Without any items the caller gets back what was asked.
        SFGAOF common = ~SFGAOF(0);
        for (UINT i = 0; i < cidl; ++i) {
            auto ids = splitList(apidl[i]);
            // Items have to be direct children of this folder, so a longer list is refused.
            if (!ids || ids->size() != 1)
                return E_INVALIDARG;
            auto attributes = attributesOf(ids->front(), asked);
            if (!attributes)
                return E_INVALIDARG;
            common &= *attributes;
        }
        *inOut = asked & common;
        return S_OK;
    }

    HRESULT GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, REFIID, UINT*, void** out) override {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }

    HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, SHGDNF flags, STRRET* name) override {
        if (!name)
            return E_INVALIDARG;
        auto ids = splitList(pidl);
        if (!ids || ids->empty())
            return E_INVALIDARG;
        std::string text;
        if (ids->size() == 1) {
            auto t = displayName(ids->front(), flags);
            if (!t)
                return E_INVALIDARG;
            text = *t;
        } else {
            // A longer list: its last item, named by the folder that holds it.
            auto parent = locate(where_, std::vector<Bytes>(ids->begin(), ids->end() - 1));
            if (!parent)
                return E_INVALIDARG;
            auto t = ShellFolder(*parent, {}).displayName(ids->back(), flags);
            if (!t)
                return E_INVALIDARG;
            text = *t;
        }
        // The strict comparison leaves room for the closing zero in the inline buffer of MAX_PATH
        // bytes.
        if (text.size() < MAX_PATH) {
            name->uType = STRRET_CSTR;
            std::memcpy(name->cStr, text.c_str(), text.size() + 1);
            return S_OK;
        }
        const std::u16string w = utf16(text);  // too long for the inline text: never cut
        // The receiver of the STRRET has to free this text with CoTaskMemFree.
        auto* out = static_cast<WCHAR*>(CoTaskMemAlloc((w.size() + 1) * sizeof(WCHAR)));
        if (!out)
            return E_OUTOFMEMORY;
        std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
        name->uType = STRRET_WSTR;
        name->pOleStr = out;
        return S_OK;
    }

    HRESULT SetNameOf(HWND, LPCITEMIDLIST, LPCWSTR, SHGDNF, LPITEMIDLIST* out) override {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }

private:
    // The order travels in the low 16 bits of a success code. -1 becomes 0x0000FFFF, which is not
    // negative as an HRESULT, and callers turn the low word back into a signed short.
    static HRESULT result(int order) { return HRESULT(USHORT(SHORT(order < 0 ? -1 : order > 0 ? 1 : 0))); }

    bool listFolder(const std::string& path, bool folders, bool files, bool hidden, std::vector<Bytes>& ids) {
        if (path.empty())
            return false;
        auto names = folderNames(path);
        if (!names)
            return false;
        // Listeners hear of a folder once it has been read, even if the flags then leave all its
        // entries out.
        tellListeners(path);
        // Folders first, then files, each in name order (as CompareIDs orders them).
        std::vector<Bytes> fileIds;
        for (const auto& n : *names) {
            // A leading dot marks a hidden name, as attributesOf also reports.
            if (!hidden && n[0] == '.')
                continue;
            // hostInfo follows links, so a link to a folder is listed among the folders.
            const bool folder = hostInfo(joinPath(path, n)).folder;
            if (folder && folders)
                ids.push_back(entryId(n));
            else if (!folder && files)
                fileIds.push_back(entryId(n));
        }
        ids.insert(ids.end(), fileIds.begin(), fileIds.end());
        return true;
    }

    // The path an entry of this folder has, or empty.
    std::string childPath(const Bytes& id) const {
        // Works for the My Documents item too, since step leads from it to a file-system path.
        // Other virtual items give an empty string.
        auto at = step(where_, id);
        return at && at->kind == Location::FileSystem ? at->path : std::string();
    }

    int compareOne(const Location& at, const Bytes& a, const Bytes& b) const {
        // The desktop's fixed items come before drives, and drives before files and folders.
        auto rank = [](BYTE kind) { return kind == kRoot ? 0 : kind == kDrive ? 1 : 2; };
        if (kindOf(a) != kindOf(b))
            return rank(kindOf(a)) - rank(kindOf(b));
        // Fixed items compare by their code and drives by their letter. The length test covers an
        // id of just 3 bytes, which splitList lets through.
        if (kindOf(a) != kEntry)
            return int(BYTE(a.size() > 3 ? a[3] : 0)) - int(BYTE(b.size() > 3 ? b[3] : 0));
        const std::string na = entryName(a), nb = entryName(b);
        // Equal names need no look at the disk, which the folder test below does for both items.
        if (na == nb)
            return 0;
        auto pa = step(at, a), pb = step(at, b);
        const bool fa = pa && hostInfo(pa->path).folder, fb = pb && hostInfo(pb->path).folder;
        if (fa != fb)
            return fa ? -1 : 1;
        return nameLessIgnoringCase(na, nb) ? -1 : 1;
    }

    std::optional<SFGAOF> attributesOf(const Bytes& id, SFGAOF asked) const {
        auto at = step(where_, id);
        if (!at)
            return std::nullopt;
        switch (at->kind) {
        case Location::Computer:
            return SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR;
        case Location::Network:
        case Location::Internet:
            return SFGAO_FOLDER;
        case Location::RecycleBin:
            return SFGAO_FOLDER | SFGAO_DROPTARGET;
        case Location::Desktop:
            return SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR;
        case Location::FileSystem:
            break;
        }
        const HostInfo info = hostInfo(at->path);
        // Only entries have to exist. A drive, or My Documents with its directory missing, still
        // has attributes.
        if (kindOf(id) == kEntry && !info.exists)
            return std::nullopt;  // a stale item
        SFGAOF a = SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANLINK;
        if (kindOf(id) == kDrive) {
            const auto drive = findDrive(id[3]);
            a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_DROPTARGET;
            if (drive && drive->kind != DriveKind::Fixed)
                a |= SFGAO_REMOVABLE;
        } else {
            a |= SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
            if (info.folder)
                a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_DROPTARGET;
            else
                a |= SFGAO_STREAM;
            // For My Documents entryName is empty, and index 0 of an empty std::string is its
            // closing zero, so the test is simply false.
            if (entryName(id)[0] == '.')
                a |= SFGAO_HIDDEN;
            // Both symbolic links and names ending in ".lnk" count as links. The extension needs
            // something before it: "a.lnk" qualifies by name, ".lnk" alone does not.
            if (info.link || namesEqualIgnoringCase(entryName(id).size() > 4
                                                        ? entryName(id).substr(entryName(id).size() - 4)
                                                        : std::string(),
                                                    ".lnk"))
                a |= SFGAO_LINK;
            if (info.readOnly)
                a |= SFGAO_READONLY;
        }
        // Finding a subfolder means opening and reading the directory, so it is done only when the
        // caller asked for this attribute.
        if ((asked & SFGAO_HASSUBFOLDER) && (a & SFGAO_FOLDER) && hasSubfolder(at->path))
            a |= SFGAO_HASSUBFOLDER;
        return a;
    }

    std::optional<std::string> displayName(const Bytes& id, SHGDNF flags) const {
        const bool parsing = flags & SHGDN_FORPARSING, inFolder = flags & SHGDN_INFOLDER;
        switch (kindOf(id)) {
        case kRoot: {
            // An item has a name only in the folder it belongs to, so a desktop item shown to any
            // other folder is refused.
            const RootInfo* info = where_.kind == Location::Desktop && id.size() == 4 ? rootInfo(BYTE(id[3])) : nullptr;
            if (!info)
                return std::nullopt;
            // My Documents is a real directory, so its full parsing name is a path. Within the
            // folder it keeps the class id form, as the other desktop items do.
            if (parsing && info->item == RootItem::MyDocuments && !inFolder)
                return childPath(id);
            return parsing ? info->parsing : info->name;
        }
        case kDrive: {
            const auto drive = where_.kind == Location::Computer && id.size() == 4 ? findDrive(id[3]) : std::nullopt;
            if (!drive)
                return std::nullopt;
            // For drive C without a label the parsing name is "C:\" and the shown one "Local Disk
            // (C:)".
            return parsing ? std::string(1, drive->letter) + ":\\" : driveName(*drive);
        }
        case kEntry: {
            const std::string path = childPath(id);
            if (path.empty())
                return std::nullopt;
            // The full path is given only for parsing outside the folder; any other combination of
            // these flags gives the bare name.
            return parsing && !inFolder ? path : entryName(id);
        }
        default:
            return std::nullopt;
        }
    }

    // The ids of a display name relative to this folder, checked against the disk.
    std::optional<std::vector<Bytes>> parse(std::string text) const {
        // The desktop accepts class ids and drive paths besides names of its own. File-system
        // folders take relative names alone. Empty text yields no ids, which means this folder
        // itself.
        std::vector<Bytes> ids;
        Location at = where_;
        if (where_.kind == Location::Desktop) {
            for (const auto& r : kRootInfo)
                if (namesEqualIgnoringCase(text, r.parsing))
                    return std::vector<Bytes>{rootId(r.item)};
            if (text.size() >= 2 && text[1] == ':') {
                auto host = toHostPath(text.c_str());
                struct stat st;
                // lstat lets a dangling link be parsed, as the link itself is an item even without
                // a target.
                if (!host || lstat(host->c_str(), &st) != 0)
                    return std::nullopt;
                // The drive that holds the host path (the deepest one), so one
                // file has one list whichever letter named it.
                auto drive = findDrive(toWindowsPath(*host)[0]);
                if (!drive)
                    return std::nullopt;
                ids = {rootId(RootItem::MyComputer), driveId(drive->letter)};
                // The names below the drive's root, as the disk spells them.
                std::string rest = drive->root == "/" ? host->substr(1) : host->substr(std::min(host->size(), drive->root.size() + 1));
                // For a drive rooted at "/mnt/data" and the host path "/mnt/data/a/b", rest is
                // "a/b", which gives the ids My Computer, drive, a, b. The drive's root itself
                // leaves rest empty and ends with the drive's id.
                size_t i = 0;
                while (i < rest.size()) {
                    size_t j = rest.find('/', i);
                    if (j == std::string::npos)
                        j = rest.size();
                    ids.push_back(entryId(rest.substr(i, j - i)));
                    i = j + 1;
                }
                return ids;
            }
            if (text.rfind("\\\\", 0) == 0)
                return std::nullopt;  // no network here
        }
        if (at.kind != Location::FileSystem && at.kind != Location::Desktop)
            return std::nullopt;
        // A name relative to this folder.
        size_t i = 0;
        while (i < text.size()) {
            size_t j = text.find('\\', i);
            if (j == std::string::npos)
                j = text.size();
            const std::string part = text.substr(i, j - i);
            i = j + 1;
            // Doubled and trailing backslashes leave empty parts, which are skipped, so "a\b\"
            // parses like "a\b".
            if (part.empty())
                continue;
            const std::string folder = at.kind == Location::Desktop ? desktopPath() : at.path;
            // Each level is read from disk, so the id gets the spelling found there. A part that
            // follows a file fails here, as a file cannot be listed.
            auto names = folderNames(folder);
            if (!names)
                return std::nullopt;
            // An exact match goes first, because the host may hold "readme" and "README" side by
            // side. Otherwise the first name that differs in case alone is taken.
            auto found = std::find(names->begin(), names->end(), part);
            if (found == names->end())
                found = std::find_if(names->begin(), names->end(),
                                     [&](const std::string& n) { return namesEqualIgnoringCase(n, part); });
            if (found == names->end())
                return std::nullopt;
            ids.push_back(entryId(*found));
            at = Location{Location::FileSystem, joinPath(folder, *found)};
        }
        return ids;
    }

    Location where_;
    std::vector<Bytes> absolute_;
};

// The absolute ids of an existing Windows path (My Computer, drive, names).
std::optional<std::vector<Bytes>> idsOfPath(const std::string& path) {
    // Lives on the stack and must not be released, since Release would try to delete it.
    ShellFolder desktop(Location{}, {});
    // ParseDisplayName takes a pointer to writable text, so it gets this local copy.
    std::u16string w = utf16(path);
    LPITEMIDLIST pidl = nullptr;
    if (desktop.ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(w.data()), nullptr, &pidl, nullptr) != S_OK)
        return std::nullopt;
    auto ids = splitList(pidl);
    // splitList has copied the ids by now, so the list can be freed whether or not it was well
    // formed.
    CoTaskMemFree(pidl);
    return ids;
}

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

HRESULT WINAPI SHGetMalloc(IMalloc** out) { return CoGetMalloc(1, out); }

// Each call makes a new desktop folder, whose first reference passes to the caller.
HRESULT WINAPI SHGetDesktopFolder(IShellFolder** out) {
    if (!out)
        return E_INVALIDARG;
    *out = new ShellFolder(Location{}, {});
    return S_OK;
}

HRESULT WINAPI SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    std::vector<Bytes> ids;
    // The flags are masked off to choose the case, but the default case passes csidl on with them,
    // as they affect how the path is found.
    switch (csidl & ~CSIDL_FLAG_MASK) {
    // The desktop is the root of all lists, so its own list has no ids, just the terminator.
    case CSIDL_DESKTOP: break;
    case CSIDL_PERSONAL:
    case CSIDL_MYDOCUMENTS: ids = {rootId(RootItem::MyDocuments)}; break;
    case CSIDL_DRIVES: ids = {rootId(RootItem::MyComputer)}; break;
    case CSIDL_NETWORK: ids = {rootId(RootItem::Network)}; break;
    case CSIDL_BITBUCKET: ids = {rootId(RootItem::RecycleBin)}; break;
    case CSIDL_INTERNET: ids = {rootId(RootItem::Internet)}; break;
    default: {
        char path[MAX_PATH];
        const HRESULT hr = SHGetFolderPathA(nullptr, csidl, nullptr, 0, path);
        // S_FALSE is a success code, but here it means that the folder is not there. It is turned
        // into an error, because a success without a list would mislead the caller.
        if (hr != S_OK)
            return hr == S_FALSE ? fileNotFound() : hr;
        auto found = idsOfPath(path);
        if (!found)
            return fileNotFound();
        ids = *found;
    }
    }
    *out = allocList(ids);
    return *out ? S_OK : E_OUTOFMEMORY;
}

BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR path) {
    if (!path)
        return FALSE;
    // Cleared first, so a caller that ignores the result finds an empty string.
    path[0] = 0;
    auto ids = splitList(pidl);
    if (!ids)
        return FALSE;
    std::string result;
    // The empty list is the desktop, which has a path through its directory although locate would
    // answer a virtual place.
    if (ids->empty()) {
        result = desktopPath();
    } else {
        auto at = locate(Location{}, *ids);
        if (!at || at->kind != Location::FileSystem)
            return FALSE;
        result = at->path;
    }
    // The buffer carries no size, so the caller has to provide kMaxWindowsPath bytes, the closing
    // zero included.
    if (result.empty() || result.size() >= kMaxWindowsPath)
        return FALSE;  // refused rather than cut short
    std::memcpy(path, result.c_str(), result.size() + 1);
    return TRUE;
}

DWORD WINAPI LhAddFolderListener(LHFOLDERLISTENER listener, void* context) {
    if (!listener)
        return 0;
    std::lock_guard lock(listeners().mutex);
    // Each registration gets its own cookie, so the same function can be added twice and each one
    // removed separately.
    const DWORD cookie = listeners().next++;
    listeners().list.push_back({cookie, {listener, context}});
    return cookie;
}

BOOL WINAPI LhRemoveFolderListener(DWORD cookie) {
    std::lock_guard lock(listeners().mutex);
    auto& list = listeners().list;
    // Entries are found by cookie, so 0 or a cookie already removed matches nothing and gives
    // FALSE.
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == cookie; });
    if (it == list.end())
        return FALSE;
    list.erase(it);
    return TRUE;
}

}  // extern "C"
