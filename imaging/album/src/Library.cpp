// Library start and end, the format plug-ins, the format and video lists and
// shortcut resolution.
#include "Library_p.h"
#include "CacheIndex.h"

#include "orlo/OrloDLL.h"
#include "win32/file_lock.h"
#include "win32/module.h"
#include "win32/shelllink.h"
#include "win32/text.h"

#include <cstring>
#include <mutex>

namespace album {

namespace {

// Recursive, so code that runs during start or shutdown can call state() on the same thread.
std::recursive_mutex g_startLock;
LibraryState* g_state = nullptr;

// Changes ASCII letters only, so the result does not depend on the locale and other bytes stay as
// they are.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// Builds a counted string of 16-bit units: the length, the characters, then a zero. "ab" becomes
// 2, 97, 98, 0.
std::vector<uint16_t> qstr(const char* s) {
    std::vector<uint16_t> v{uint16_t(std::strlen(s))};
    for (const char* p = s; *p; ++p)
        v.push_back(uint8_t(*p));
    v.push_back(0);
    return v;
}

// This library's folder, with its trailing backslash.
std::string ownFolder() {
    HMODULE self = nullptr;
    // Finds the module by the address of one of its own functions. The reference count is left
    // alone, so there is nothing to release.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&myOpenAlbum), &self);
    char path[MAX_PATH] = {};
    if (!self || !GetModuleFileNameA(self, path, MAX_PATH))
        return {};
    std::string p(path);
    return p.substr(0, p.rfind('\\') + 1);
}

struct PluginListing {
    std::string folder;
    std::vector<PluginRecord>* list;
};

// Called for each file the enumeration finds, with the listing passed through the user value. It
// returns 1 whether or not the library was kept.
int loadPlugin(QimFileEntry* e, uintptr_t user) {
    auto* l = reinterpret_cast<PluginListing*>(user);
    PluginRecord r{};
    try {
        r.module = qimCompOpen((l->folder + e->name).c_str());
        auto entry = [&](const char* name) { return qimCompProc(r.module, qstr(name).data()); };
        r.importProc = reinterpret_cast<QimImportProc>(entry("qimImportProc"));
        r.exportProc = reinterpret_cast<QimExportProc>(entry("qimExportProc"));
        r.infoProc = reinterpret_cast<QimInfoProc>(entry("qimInfoProc"));
        auto comp = reinterpret_cast<QimIOCompProc>(entry("qimIOCompProc"));
        comp(&r.info);
    } catch (const lh::win32::StructuredException&) {
        // A library that does not load, or lacks an entry, is left out.
        if (r.module)
            qimCompClose(r.module);
        return 1;
    }
    // Inserted at the front, so the library found last comes first in the list.
    l->list->insert(l->list->begin(), r);
    return 1;
}

void addOnce(std::vector<std::string>& set, const std::string& v) {
    for (const auto& s : set)
        if (s == v)
            return;
    set.push_back(v);
}

bool contains(const std::vector<std::string>& set, const std::string& v) {
    for (const auto& s : set)
        if (s == v)
            return true;
    return false;
}

void removeFrom(std::vector<std::string>& set, const std::string& v) {
    for (auto it = set.begin(); it != set.end(); ++it)
        if (*it == v) {
            set.erase(it);
            // Stopping here is needed because erase ends the iterator. One removal is enough, as
            // entries are added only when absent.
            return;
        }
}

void start() {
    auto* s = new LibraryState;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    void* link = nullptr;
    if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &link) == S_OK)
        s->shellLink = static_cast<IShellLinkA*>(link);
    const std::string folder = ownFolder();
    PluginListing listing{folder, &s->plugins};
    try {
        qimFileEnum((folder + "*.fll").c_str(), loadPlugin, reinterpret_cast<uintptr_t>(&listing));
    } catch (const lh::win32::StructuredException&) {
        // No plug-ins: nothing is listed.
    }
    for (const PluginRecord& r : s->plugins) {
        if (!r.info.extensions)
            continue;
        std::string word;
        for (const char* p = r.info.extensions;; ++p) {
            // The ending zero counts as a separator too, so the last word is not lost. "jpg, png"
            // gives JPG and PNG; the empty word between comma and space is skipped.
            if (*p == ' ' || *p == ',' || *p == 0) {
                if (!word.empty()) {
                    addOnce(s->known, upper(word));
                    if (r.info.version == 16)
                        addOnce(s->knownVideo, upper(word));
                }
                word.clear();
                if (*p == 0)
                    break;
            } else {
                word.push_back(*p);
            }
        }
    }
    // Every known format starts enabled. The known lists stay as they are, so a format disabled
    // later can be enabled again.
    s->enabled = s->known;
    s->enabledVideo = s->knownVideo;
    s->videoFrame = OrloLoadBmpFileThumbnail((folder + "videothumb.bmp").c_str(), 0, 0);
    RECT r{0, 0, 10, 10};
    try {
        s->view = qimCreateView(nullptr, &r);
    } catch (const lh::win32::StructuredException&) {
        s->view = nullptr;
    }
    // Published before the steps below, so that canWrite and nested calls to state() find it and
    // do not start the library again.
    g_state = s;
    const std::string lock = cacheFolder() + kWriterLockName;
    s->writerLock = CreateFileA(lock.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED at{};
    // The sharing flags let several processes open the file; the lock on its first byte decides
    // which one may write. The others do not wait, drop their handle and work with the caches
    // read-only.
    if (s->writerLock != INVALID_HANDLE_VALUE &&
        !LockFileEx(s->writerLock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        CloseHandle(s->writerLock);
        s->writerLock = INVALID_HANDLE_VALUE;
    }
    // Made after the lock is settled, so canWrite already gives its final answer.
    s->index = new CacheIndex;
}

}  // namespace

// Starts the library on first use. The pointer holds until shutdown, and a call after that starts
// it anew.
LibraryState* state() {
    ensureStarted();
    return g_state;
}

void ensureStarted() {
    std::lock_guard<std::recursive_mutex> g(g_startLock);
    if (!g_state)
        start();
}

// Does nothing when the library is not running, so repeated calls do no harm.
void shutdown() {
    std::lock_guard<std::recursive_mutex> g(g_startLock);
    LibraryState* s = g_state;
    if (!s)
        return;
    if (s->shellLink)
        s->shellLink->Release();
    // With no link left, ResolveShortcut leaves paths unchanged while the rest is taken down. COM
    // objects must be released before CoUninitialize.
    s->shellLink = nullptr;
    CoUninitialize();
    if (s->view) {
        try {
            qimDestroyView(s->view);
        } catch (const lh::win32::StructuredException&) {
        }
    }
    if (s->videoFrame)
        GlobalFree(s->videoFrame);
    // Must come while g_state is set and the writer lock is held: closing a cache flushes it, and
    // flush does nothing when canWrite is false.
    delete s->index;  // writes "index.dat" and closes every open cache
    s->index = nullptr;
    for (auto& [type, icon] : s->typeIcons)
        if (icon)
            qimDeleteBlock(icon);
    s->typeIcons.clear();
    for (PluginRecord& r : s->plugins)
        qimCompClose(r.module);
    if (s->writerLock != INVALID_HANDLE_VALUE)
        CloseHandle(s->writerLock);
    g_state = nullptr;
    delete s;
}

// Upper case and without the dot: "a.tar.gz" gives "GZ". Only the file name is searched, so a dot
// in a folder's name does not count; no dot gives an empty text.
std::string extensionOf(const char* path) {
    const std::string name = fileNameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : upper(name.substr(dot + 1));
}

bool IsFormatEnabled(const char* path) {
    LibraryState* s = state();
    return s->acceptAll || contains(s->enabled, extensionOf(path));
}

// Does not start the library: before start and after shutdown the answer is false.
bool canWrite() { return g_state && g_state->writerLock != INVALID_HANDLE_VALUE; }

OpenFlsProc openCallback() { return g_state ? g_state->openCallback : nullptr; }

// Takes what follows the last backslash, or the whole text when there is none. A path ending in a
// backslash gives an empty name.
std::string fileNameOf(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

// A quick test before the costly load. The text may stand anywhere in the path, so a true answer
// is only a hint.
bool MayBeShortcut(const char* path) {
    LibraryState* s = state();
    return s->shellLink && upper(path).find(".LNK") != std::string::npos;
}

// Replaces path, attributes and size with those of the shortcut's target. When any step fails, the
// item stays as it was.
void ResolveShortcut(AlbumItem& item) {
    LibraryState* s = state();
    if (!MayBeShortcut(item.path))
        return;
    void* persist = nullptr;
    if (s->shellLink->QueryInterface(IID_IPersistFile, &persist) != S_OK)
        return;
    auto* file = static_cast<IPersistFile*>(persist);
    char16_t wide[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, item.path, -1, reinterpret_cast<LPWSTR>(wide), MAX_PATH) > 0 &&
        file->Load(reinterpret_cast<LPCOLESTR>(wide), STGM_READ) == S_OK) {
        WIN32_FIND_DATAA found{};
        char target[MAX_PATH] = {};
        // GetPath answers S_FALSE for a link without a file path, so only S_OK may replace the
        // item's path.
        if (s->shellLink->GetPath(target, MAX_PATH, &found, SLGP_UNCPRIORITY) == S_OK) {
            std::memcpy(item.path, target, MAX_PATH);
            item.attributes = found.dwFileAttributes;
            item.sizeHigh = found.nFileSizeHigh;
            item.sizeLow = found.nFileSizeLow;
        }
    }
    // Releases only the reference from QueryInterface; the link object itself is shared and serves
    // the next shortcut.
    file->Release();
}

}  // namespace album

using namespace album;

extern "C" {

// A null extension switches the acceptance of all files and leaves the lists alone. Extensions are
// given without a dot, in any case. The result is 0 only when enabling a format that no plug-in
// named.
int myAlbumEnableFormat(const char* extension, int enable) {
    LibraryState* s = state();
    if (!extension) {
        s->acceptAll = enable != 0;
        return 1;
    }
    const std::string e = upper(extension);
    if (enable) {
        if (contains(s->enabled, e))
            return 1;
        if (!contains(s->known, e))
            return 0;
        s->enabled.push_back(e);
        if (contains(s->knownVideo, e))
            addOnce(s->enabledVideo, e);
        return 1;
    }
    if (contains(s->enabled, e)) {
        removeFrom(s->enabled, e);
        removeFrom(s->enabledVideo, e);
    }
    return 1;
}

// Asks the known list, so a video format counts even while it is disabled.
bool IsVideoFile(const char* path) { return path && contains(state()->knownVideo, extensionOf(path)); }

bool IsVideoFileSupported(const char* path) {
    LibraryState* s = state();
    // While all files are accepted the path is not looked at, so even null gives true.
    return s->acceptAll || (path && contains(s->enabledVideo, extensionOf(path)));
}

// Switches each known video format in both the general and the video list; other formats keep
// their setting.
void EnableVideoFileSupport(int enable) {
    LibraryState* s = state();
    const std::vector<std::string> video = s->knownVideo;
    for (const auto& e : video)
        myAlbumEnableFormat(e.c_str(), enable);
    s->videoFlag = enable;
}

// Reflects the last call of EnableVideoFileSupport; changes to single formats do not show here.
bool IsEnableVideoFileSupport(void) { return (state()->videoFlag & 0xFF) != 0; }

// Set it before albums are opened: a cache gathers its listed paths only at opening, and with a
// callback set picturePath looks nowhere else.
void mySetOpenFlsCallBack(OpenFlsProc proc) { state()->openCallback = proc; }

void qimAlbumShutdown(void) { shutdown(); }

LH_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH)
        shutdown();
    return TRUE;
}

}  // extern "C"
