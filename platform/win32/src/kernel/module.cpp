// Libraries over the dynamic linker: LoadLibraryA, FreeLibrary, GetProcAddress,
// module handles and file names.
//
// Every module (the host program, the layer, linked and loaded libraries) is
// known by the dynamic linker's record of it, so an address inside a library,
// a name and a handle all lead to the same ModuleObject. All of it runs under
// one re-entrant loader lock: DllMain may load and free libraries itself.
#include "module_p.h"

#include "file_p.h"

#include "paths_p.h"
#include "resource_p.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace lh::win32 {

namespace {

// Re-entrant because one thread takes it in layers: GetModuleHandleExA calls GetModuleHandleA
// while holding it, and loadLibrary runs DllMain under it. It is allocated once and never deleted,
// so it still works while other static objects are being destroyed.
std::recursive_mutex& loaderLock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

// State shared by the functions below, read and changed under the loader lock. byLinkMap holds one
// record for each linker map: recordFor adds entries and unload erases them.
struct Registry {
    std::map<const void*, std::shared_ptr<ModuleObject>> byLinkMap;
    // Keyed by rising ids, so unload calls the listeners in the order they were added.
    std::map<int, std::function<void(HMODULE)>> unloadListeners;
    // Libraries beside the layer that answer for system library names too.
    std::vector<std::shared_ptr<ModuleObject>> companions;
    int nextListener = 1;
};

// Never destroyed: libraries may be freed from other static destructors.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

// System libraries whose calls the layer itself provides.
constexpr const char* kSystemLibraries[] = {
    "kernel32.dll", "user32.dll",  "gdi32.dll",   "shell32.dll",  "advapi32.dll", "ole32.dll",
    "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "version.dll", "winmm.dll",    "shfolder.dll",
    "shlwapi.dll",  "msacm32.dll",
};

// Folds only ASCII letters, 'A' (65) to 'a' (97), whatever the locale; other bytes must match
// exactly. The size test comes first because std::equal is given no end for b and would read past
// it.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

// Takes either separator, so it serves Windows and host paths alike: "C:\lib\a.dll" gives "a.dll".
// A path that ends in a separator gives an empty name.
std::string baseName(const std::string& path) {
    auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/opt/app/a.so" gives "/opt/app". "/a.so" has its only slash at index 0, where cutting would
// leave an empty string, so the root is returned instead.
std::string hostFolder(const std::string& hostPath) {
    auto slash = hostPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// A bare name has no folder and no drive: it is searched for.
bool isBareName(const std::string& name) {
    // "a.dll" is bare; "C:a.dll" is not, although it has no separator, because its second
    // character is a colon.
    return name.find_first_of("\\/") == std::string::npos && !(name.size() >= 2 && name[1] == ':');
}

// Windows' rule for library names: no extension means ".dll"; a trailing dot
// means no extension at all.
std::string withDefaultExtension(std::string name) {
    // Only the last component is examined, so a dot in a folder name does not count as an
    // extension: "v1.2\foo" becomes "v1.2\foo.dll", "foo." becomes "foo", and "foo.drv" stays as
    // it is.
    std::string last = baseName(name);
    if (!last.empty() && last.back() == '.')
        name.pop_back();
    else if (last.find('.') == std::string::npos)
        name += ".dll";
    return name;
}

// The table holds bare names with their extension, so callers apply withDefaultExtension first and
// test isBareName; a name with a folder in it never matches.
bool isSystemLibrary(const std::string& name) {
    return std::any_of(std::begin(kSystemLibraries), std::end(kSystemLibraries),
                       [&](const char* s) { return equalsIgnoringCase(name, s); });
}

// Resolves symbolic links and relative parts so that two spellings of one file compare equal as
// strings. If the file cannot be resolved, the path comes back unchanged rather than empty.
std::string realPath(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

bool isRegularFile(const std::string& hostPath) {
    struct stat st;
    return stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The dynamic linker's record of the object that holds an address, and its file name.
const void* linkMapOf(const void* address, std::string* fileName = nullptr) {
    Dl_info info;
    link_map* map = nullptr;
    // Null means that the address is null or lies in no object the linker knows. The returned map
    // pointer serves as the module's identity and as the key in the registry.
    if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map)
        return nullptr;
    if (fileName)
        *fileName = info.dli_fname ? info.dli_fname : "";
    return map;
}

void* hostDl() {
    // Opening a null name yields the main program. The handle is taken once and shared with the
    // host's record.
    static void* dl = dlopen(nullptr, RTLD_NOW);
    return dl;
}

const void* hostLinkMap() {
    static const void* map = [] {
        link_map* m = nullptr;
        if (!hostDl() || dlinfo(hostDl(), RTLD_DI_LINKMAP, &m) != 0)
            return static_cast<const void*>(nullptr);
        return static_cast<const void*>(m);
    }();
    return map;
}

const std::string& hostProgramPath() {
    static const std::string path = realPath("/proc/self/exe");
    return path;
}

const void* layerLinkMap() {
    // The address of one of the layer's functions leads to the object that contains it.
    static const void* map = linkMapOf(reinterpret_cast<const void*>(&GetModuleHandleA));
    return map;
}

// The record of a module known by its link map, made on first ask.
// Caller holds the loader lock.
std::shared_ptr<ModuleObject> recordFor(const void* linkMap, const std::string& fileName) {
    // Reusing the existing record is what keeps a module's handle the same however it is reached:
    // by name, by path or by address.
    auto& reg = registry();
    if (auto it = reg.byLinkMap.find(linkMap); it != reg.byLinkMap.end())
        return it->second;
    auto rec = std::make_shared<ModuleObject>();
    rec->linkMap = linkMap;
    // The host test comes before the layer test, so if both maps are the same object the record is
    // the host's.
    if (linkMap == hostLinkMap()) {
        rec->origin = ModuleOrigin::Host;
        rec->hostPath = hostProgramPath();
        rec->dl = hostDl();
    } else {
        // A new record starts as Linked; loadLibrary changes it to Loaded when its own dlopen
        // brought the library in.
        rec->origin = linkMap == layerLinkMap() ? ModuleOrigin::Layer : ModuleOrigin::Linked;
        rec->hostPath = realPath(fileName);
    }
    // The handle is made before the registry entry, so a failed insert leaves no record in
    // byLinkMap without a handle.
    if (!handles().insert(rec))
        return nullptr;
    reg.byLinkMap.emplace(linkMap, rec);
    return rec;
}

std::shared_ptr<ModuleObject> hostRecord() {
    return recordFor(hostLinkMap(), hostProgramPath());
}

std::shared_ptr<ModuleObject> layerRecord() {
    std::string file;
    const void* map = linkMapOf(reinterpret_cast<const void*>(&GetModuleHandleA), &file);
    return recordFor(map, file);
}

std::shared_ptr<ModuleObject> recordOfAddress(const void* address) {
    std::string file;
    const void* map = linkMapOf(address, &file);
    return map ? recordFor(map, file) : nullptr;
}

// Module handles come from the handle table, whose values carry a nonzero
// generation above bit 22: never below 32, which callers of LoadLibraryA
// take as the failure codes of old.
HMODULE handleOf(const std::shared_ptr<ModuleObject>& rec) {
    return rec ? reinterpret_cast<HMODULE>(rec->handle()) : nullptr;
}

// Every object the dynamic linker has mapped, with its file name and an address inside it.
struct MappedObject {
    std::string fileName;
    const void* address;
};

std::vector<MappedObject> mappedObjects() {
    std::vector<MappedObject> out;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* ctx) {
            // The first loadable segment is enough to identify the object. Its address is the load
            // base plus the segment's own address: base 0x7f0000 and p_vaddr 0x1000 give 0x7f1000.
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                    auto* list = static_cast<std::vector<MappedObject>*>(ctx);
                    list->push_back({info->dlpi_name ? info->dlpi_name : "",
                                     reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr)});
                    break;
                }
            }
            // A nonzero result would end the iteration at this object.
            return 0;
        },
        &out);
    return out;
}

// Whether a module's file answers to a name asked for: the file name itself, or
// for a linked "libX.so" also "X.dll", so linked libraries keep their Windows names.
bool fileAnswersTo(const std::string& hostPath, const std::string& name) {
    std::string file = baseName(hostPath);
    if (equalsIgnoringCase(file, name))
        return true;
    // "libfoo.so" has 9 characters, so substr(3, 3) leaves "foo" and the alias is "foo.dll". More
    // than 6 characters are required so that something remains between "lib" and ".so";
    // "libfoo.so.1" gets no alias.
    if (file.size() > 6 && file.compare(0, 3, "lib") == 0 && file.compare(file.size() - 3, 3, ".so") == 0)
        return equalsIgnoringCase(file.substr(3, file.size() - 6) + ".dll", name);
    return false;
}

// A module already in the process under the name (bare) or at the path.
std::shared_ptr<ModuleObject> findLoaded(const std::string& name) {
    // A bare name is compared with file names, anything else with the full resolved host path. A
    // path that has no host form matches nothing.
    std::optional<std::string> wantedPath;
    if (!isBareName(name)) {
        wantedPath = toHostPath(name.c_str());
        if (!wantedPath)
            return nullptr;
        *wantedPath = realPath(*wantedPath);
    }
    auto matches = [&](const std::string& hostPath) {
        return wantedPath ? hostPath == *wantedPath : fileAnswersTo(hostPath, name);
    };
    // Existing records are tried first, then the host program, and only then the linker's own
    // list, which needs a fresh walk over the mapped objects.
    for (auto& [map, rec] : registry().byLinkMap)
        if (matches(rec->hostPath))
            return rec;
    if (matches(hostProgramPath()))
        return hostRecord();
    // Finds libraries that are mapped but have no record yet, and makes one. Objects with an empty
    // name are skipped, since there is no file to compare.
    for (auto& obj : mappedObjects())
        if (!obj.fileName.empty() && matches(realPath(obj.fileName)))
            return recordOfAddress(obj.address);
    return nullptr;
}

// Joins a Windows folder and a name.
std::string joinWindows(std::string folder, const std::string& name) {
    // "C:\app" and "a.dll" give "C:\app\a.dll"; a folder that already ends in a backslash gets no
    // second one, and an empty folder leaves the name relative.
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder + name;
}

// The folders of PATH: Windows folders separated by ';', or host folders by ':'.
std::vector<std::string> pathFolders() {
    std::vector<std::string> out;
    const char* path = std::getenv("PATH");
    if (!path)
        return out;
    auto split = [](const std::string& s, char sep) {
        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= s.size()) {
            size_t end = s.find(sep, start);
            if (end == std::string::npos)
                end = s.size();
            // Empty parts, as in "a;;b", are dropped. The test of host[0] further down relies on
            // each part having at least one character.
            if (end > start)
                parts.push_back(s.substr(start, end - start));
            start = end + 1;
        }
        return parts;
    };
    for (auto& piece : split(path, ';')) {
        // This must be decided before splitting at ':', which would tear the drive letter off
        // "C:\tools". "/usr/bin:/bin" contains no ';', arrives as one piece, and is then split
        // into two host folders; relative host folders are left out.
        bool windows = piece.find('\\') != std::string::npos || (piece.size() >= 2 && piece[1] == ':');
        if (windows)
            out.push_back(piece);
        else
            for (auto& host : split(piece, ':'))
                if (host[0] == '/')
                    out.push_back(toWindowsPath(host));
    }
    return out;
}

// The host path of the library a name asks for, on the search order.
std::optional<std::string> findLibraryFile(const std::string& name, const void* caller) {
    // Candidates are built as Windows paths and translated here. The result is resolved, so it has
    // the same form as the hostPath kept in the records.
    auto tryPath = [](const std::string& windowsPath) -> std::optional<std::string> {
        auto host = toHostPath(windowsPath.c_str());
        if (host && isRegularFile(*host))
            return realPath(*host);
        return std::nullopt;
    };
    // A name with a folder or drive is tried exactly once, with no search.
    if (!isBareName(name))
        return tryPath(name);

    std::vector<std::string> folders;
    std::string callerFile;
    // The folder of the calling library comes first. It is left out when the caller is the host
    // program, because that folder is added next anyway.
    const void* callerMap = linkMapOf(caller, &callerFile);
    if (callerMap && callerMap != hostLinkMap() && !callerFile.empty())
        folders.push_back(toWindowsPath(hostFolder(realPath(callerFile))));
    folders.push_back(toWindowsPath(hostFolder(hostProgramPath())));
    // Then the Windows folder, as Windows searches it.
    folders.push_back(toWindowsPath(windowsFolderHost()));
    // The first hit wins, so the order is the caller's folder, the program's, the Windows folder,
    // the current directory, then PATH.
    for (auto& folder : folders)
        if (auto found = tryPath(joinWindows(folder, name)))
            return found;
    // A relative name resolves against the current directory.
    if (auto found = tryPath(name))
        return found;
    for (auto& folder : pathFolders())
        if (auto found = tryPath(joinWindows(folder, name)))
            return found;
    return std::nullopt;
}

// The order matters: listeners run while the handle and the code are still there, then the handle
// and the registry entry go, and dlclose comes last. An entry left behind could be found again if
// the linker reused the same map address for another library.
void unload(const std::shared_ptr<ModuleObject>& rec) {
    HMODULE h = handleOf(rec);
    // A copy is walked because a listener may add or remove listeners; the lock is re-entrant and
    // would let it change the map in mid-loop.
    auto listeners = registry().unloadListeners;
    for (auto& [id, fn] : listeners)
        fn(h);
    handles().remove(rec->handle(), HandleKind::Module);
    registry().byLinkMap.erase(rec->linkMap);
    if (rec->dl)
        dlclose(rec->dl);
    // Someone may still hold the record. With dl null, moduleOwnSymbol asks the linker again
    // instead of using the closed handle.
    rec->dl = nullptr;
}

BOOL callEntry(const std::shared_ptr<ModuleObject>& rec, DWORD reason) {
    // The module's own symbol is needed here: a plain dlsym could find the DllMain of a dependency
    // and run that one. A library without an entry point counts as having accepted.
    auto entry = reinterpret_cast<PDLL_MAIN>(moduleOwnSymbol(*rec, "DllMain"));
    if (!entry)
        return TRUE;
    try {
        return entry(handleOf(rec), reason, nullptr);
    } catch (...) {
        // An exception out of the entry point counts as a refusal.
        return FALSE;
    }
}

// Finds or opens the library, counts the reference and runs DllMain on the first load. The caller
// address only decides which folder is searched first. The lock is held throughout, so another
// thread cannot obtain a handle here before attach has finished.
HMODULE loadLibrary(LPCSTR fileName, const void* caller) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Checked before the extension is added, which would turn an empty name into ".dll".
    if (!*fileName) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Comes before the system library test so that "kernel32" matches "kernel32.dll".
    std::string name = withDefaultExtension(fileName);
    std::lock_guard lock(loaderLock());
    if (isBareName(name) && isSystemLibrary(name))
        return handleOf(layerRecord());

    // A bare name that is already loaded is reused without looking at the disk. A path goes
    // through the file search, and recordFor then finds the existing record by its link map.
    auto rec = isBareName(name) ? findLoaded(name) : nullptr;
    if (!rec) {
        auto path = findLibraryFile(name, caller);
        if (!path) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        // The first dlopen only asks whether the library is already in the process, which decides
        // below whether it is marked as Loaded. Either call takes one linker reference.
        void* present = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        void* dl = present ? present : dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!dl) {
            // dlerror clears its message when read, so the text is kept for both the log line and
            // the choice of error code.
            const char* why = dlerror();
            std::fprintf(stderr, "LoadLibraryA(\"%s\"): %s\n", fileName, why ? why : "cannot load");
            // A library it needs is missing, or the file is no library.
            bool missingDependency = why && std::strstr(why, "cannot open shared object file");
            SetLastError(missingDependency ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        link_map* map = nullptr;
        if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !(rec = recordFor(map, *path))) {
            dlclose(dl);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // A record keeps a single linker reference however often the library is loaded; repeated
        // loads are counted in loadCount. Loading by path twice gives loadCount 2, with the second
        // dlopen closed again at once.
        if (rec->dl)
            dlclose(dl);
        else
            rec->dl = dl;
        // A library that was not yet in the process is ours to attach and detach.
        if (!present && rec->origin == ModuleOrigin::Linked)
            rec->origin = ModuleOrigin::Loaded;
    }
    // The host program and the layer are neither counted nor attached.
    if (rec->origin == ModuleOrigin::Host || rec->origin == ModuleOrigin::Layer)
        return handleOf(rec);
    ++rec->loadCount;
    if (rec->origin == ModuleOrigin::Loaded && !rec->attached) {
        // Set before the call, so a DllMain that loads its own library again only raises the count
        // and is not entered a second time for attach.
        rec->attached = true;
        if (!callEntry(rec, DLL_PROCESS_ATTACH)) {
            // After a refusal the library gets its detach call and is then unloaded whatever
            // loadCount says, so the handle stops being valid before the caller sees the failure.
            callEntry(rec, DLL_PROCESS_DETACH);
            unload(rec);
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
    }
    return handleOf(rec);
}

}  // namespace

// Null needs the loader lock because the host's record may have to be made now; other values are
// looked up in the handle table.
std::shared_ptr<ModuleObject> moduleObject(HMODULE module) {
    if (!module) {
        std::lock_guard lock(loaderLock());
        return hostRecord();
    }
    return handleObject<ModuleObject>(module, HandleKind::Module);
}

void* moduleOwnSymbol(const ModuleObject& module, const char* name) {
    void* dl;
    {
        std::lock_guard lock(loaderLock());
        // Linked modules start without a linker handle. It is taken on first need and kept in the
        // record, hence the const_cast; RTLD_NOLOAD ensures that asking for a symbol never loads a
        // library.
        if (!module.dl && module.origin != ModuleOrigin::Host)
            const_cast<ModuleObject&>(module).dl =
                dlopen(module.hostPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        dl = module.dl;
    }
    if (!dl)
        return nullptr;
    void* symbol = dlsym(dl, name);
    // dlsym also searches the library's dependencies, so a symbol counts only if its address lies
    // in this very module.
    return symbol && linkMapOf(symbol) == module.linkMap ? symbol : nullptr;
}

void addLayerCompanion(const void* addressInside) {
    std::lock_guard lock(loaderLock());
    if (auto rec = recordOfAddress(addressInside))
        registry().companions.push_back(rec);
}

void* companionSymbol(const char* name) {
    // The list is copied under the lock and searched after it is released. Companions are asked in
    // the order they registered, and the first one that has the symbol answers.
    std::vector<std::shared_ptr<ModuleObject>> companions;
    {
        std::lock_guard lock(loaderLock());
        companions = registry().companions;
    }
    for (auto& rec : companions)
        if (void* symbol = moduleOwnSymbol(*rec, name))
            return symbol;
    return nullptr;
}

int addModuleUnloadListener(std::function<void(HMODULE)> listener) {
    std::lock_guard lock(loaderLock());
    int id = registry().nextListener++;
    registry().unloadListeners.emplace(id, std::move(listener));
    return id;
}

// An unknown id is ignored. An unload already in progress works on its own copy, so the removal
// counts from the next unload.
void removeModuleUnloadListener(int id) {
    std::lock_guard lock(loaderLock());
    registry().unloadListeners.erase(id);
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
    // The return address must be read in the exported function itself; inside loadLibrary it would
    // point into the layer instead of the library or program that called.
    return loadLibrary(lpLibFileName, __builtin_return_address(0));
}

HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
    // Any file handle, or any flag other than the altered search path, is refused before loading.
    // With that flag the search runs in the same order as for LoadLibraryA.
    if (hFile || (dwFlags & ~static_cast<DWORD>(LOAD_WITH_ALTERED_SEARCH_PATH))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return loadLibrary(lpLibFileName, __builtin_return_address(0));
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    std::lock_guard lock(loaderLock());
    auto rec = handleObject<ModuleObject>(hLibModule, HandleKind::Module);
    if (!rec) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    // Modules the layer did not load are only counted down, never below zero, and are never
    // detached or unloaded.
    if (rec->origin != ModuleOrigin::Loaded) {
        if (rec->loadCount > 0)
            --rec->loadCount;
        return TRUE;
    }
    // Evaluated left to right: a pinned module keeps its count, and a count of 0 returns before it
    // could go negative. That happens when DllMain frees its own library during detach. A count of
    // 2 drops to 1 and returns; a count of 1 drops to 0 and goes on to unload.
    if (rec->pinned || rec->loadCount == 0 || --rec->loadCount > 0)
        return TRUE;
    // DllMain runs while the handle and the registry entry still exist, so it can still use its
    // own HMODULE.
    if (rec->attached)
        callEntry(rec, DLL_PROCESS_DETACH);
    unload(rec);
    return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    auto rec = moduleObject(hModule);
    if (!rec) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::string byOrdinal;
    // A pointer value below 65536 is an ordinal, not a string, so it must not be dereferenced; it
    // is first translated into a name.
    if (lpProcName && IS_INTRESOURCE(lpProcName)) {
        // An ordinal names what the library's resource file declares under it.
        auto name = findModuleResource(hModule, res::kExportsType, lpProcName);
        if (!name) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        // The copy supplies the terminating zero. byOrdinal is declared outside this block because
        // lpProcName points into it until the lookup is done.
        byOrdinal.assign(name->begin(), name->end());
        lpProcName = byOrdinal.c_str();
    }
    if (!lpProcName || !*lpProcName) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = moduleOwnSymbol(*rec, lpProcName);
    // The layer's own symbols take precedence; companions are asked only through the layer's
    // handle, which is also the handle of every system library name.
    if (!symbol && rec->origin == ModuleOrigin::Layer)
        symbol = companionSymbol(lpProcName);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

// Applies the same name rules as LoadLibraryA, but neither loads anything nor changes loadCount. A
// linked library may get its record and handle here for the first time.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    std::lock_guard lock(loaderLock());
    if (!lpModuleName)
        return handleOf(hostRecord());
    std::string name = withDefaultExtension(lpModuleName);
    if (isBareName(name) && isSystemLibrary(name))
        return handleOf(layerRecord());
    if (auto rec = findLoaded(name))
        return handleOf(rec);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule) {
    constexpr DWORD known = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    // Pinning and leaving the count unchanged exclude each other. The output is set to null on
    // failure whenever there is a place to write it.
    if (!phModule || (dwFlags & ~known) ||
        ((dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) && (dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))) {
        if (phModule)
            *phModule = nullptr;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(loaderLock());
    std::shared_ptr<ModuleObject> rec;
    // With this flag lpModuleName is not a string but an address inside the module, so it must not
    // reach the name lookup.
    if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)
        rec = recordOfAddress(lpModuleName);
    else if (HMODULE h = GetModuleHandleA(lpModuleName))
        rec = handleObject<ModuleObject>(h, HandleKind::Module);
    if (!rec) {
        *phModule = nullptr;
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    // Pinning leaves loadCount alone, since FreeLibrary tests pinned first. Otherwise a loaded
    // library gains a reference that the caller has to give back with FreeLibrary.
    if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN)
        rec->pinned = true;
    else if (!(dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) && rec->origin == ModuleOrigin::Loaded)
        ++rec->loadCount;
    *phModule = handleOf(rec);
    return TRUE;
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    auto rec = moduleObject(hModule);
    if (!rec) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::string path = toWindowsPath(rec->hostPath);
    // Strictly less, to leave room for the terminator: a path of 10 bytes needs nSize 11. The
    // returned length does not include it.
    if (path.size() < nSize) {
        std::memcpy(lpFilename, path.c_str(), path.size() + 1);
        return static_cast<DWORD>(path.size());
    }
    // Cut to the buffer without splitting a UTF-8 sequence; always terminated.
    size_t cut = nSize - 1;
    // UTF-8 continuation bytes have the top bits 10. With the 5 bytes of "C:\é" and nSize 5, cut
    // starts at 4 on the second byte of "é", moves back to 3, and "C:\" is stored.
    while (cut > 0 && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80)
        --cut;
    std::memcpy(lpFilename, path.data(), cut);
    lpFilename[cut] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    // A truncated path reports the full buffer size, even if fewer bytes were stored to keep a
    // character whole.
    return nSize;
}

// DllMain is called only for process attach and detach, so there are no thread calls to turn off
// and only the handle is checked.
BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
    if (!handleObject<ModuleObject>(hLibModule, HandleKind::Module)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

}  // extern "C"
