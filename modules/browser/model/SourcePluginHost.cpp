/*
 * Admits plug-in libraries into records_ and forwards calls to their exports. Load turns a name or
 * a folder listing into paths, LoadOne vets each path and adds a record, and Clear takes the
 * records down again. The forwarding wrappers are static and need only a module handle, so LoadOne
 * can already use one before the record is listed. One shared host is made on demand at the
 * bottom, and module handles taken from it are dead once Clear has run.
 */
#include "SourcePluginHost.h"

#include "sources/SourcePluginExports.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"

#include <cstring>
#include <memory>
#include <string>

namespace browser {

namespace {

// The cast is unchecked, so Fn has to match the export's real signature and calling convention. A
// null module gives a null function, which sends each wrapper to its default.
template <typename Fn>
Fn entry(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
}

bool endsWithBackslash(const std::string& s) { return !s.empty() && s.back() == '\\'; }

}  // namespace

SourcePluginHost::~SourcePluginHost() { Clear(); }

// UnRegister runs code inside the library, so it has to come before FreeLibrary. That FreeLibrary
// balances the one load reference LoadOne kept for the record.
void SourcePluginHost::Clear() {
    for (SourcePlugin* record : records_) {
        UnRegister(record->module);
        FreeLibrary(record->module);
        delete record;
    }
    // The destructor calls Clear too; records left in the list would then be freed twice.
    records_.clear();
}

void SourcePluginHost::SetFolderForTesting(const char* folder) {
    // Null becomes the empty string, which Load reads as no override. Longer paths are cut to
    // MAX_PATH - 1 characters.
    lstrcpynA(testFolder_, folder ? folder : "", MAX_PATH);
}

int SourcePluginHost::Load(HWND treeWindow, const char* fileName) {
    if (fileName) {
        std::string name = fileName;
        if (name.find(".pll") == std::string::npos)
            name += ".pll";
        // No folder is put in front: "x" becomes "x.pll", which LoadOne refuses, so a caller has
        // to pass a full path.
        return LoadOne(treeWindow, name.c_str());
    }
    char folder[MAX_PATH] = "";
    if (testFolder_[0])
        lstrcpynA(folder, testFolder_, MAX_PATH);
    else if (!GetDataFolder(folder))
        return 1;
    std::string base = folder;
    if (base.empty())
        return 1;
    // With or without its final backslash, "D:\data" gives the pattern "D:\data\*.pll".
    if (!endsWithBackslash(base))
        base += '\\';
    // A folder others can write could hand us their code.
    if (!LhIsFolderPrivateA(base.c_str()))
        return 1;
    WIN32_FIND_DATAA found = {};
    HANDLE search = FindFirstFileA((base + "*.pll").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 1;
    do {
        // The find data holds a bare name, so the folder is added back. LoadOne's answer is
        // ignored, so one refused library does not stop the rest.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            LoadOne(treeWindow, (base + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return 1;
}

// The third character must be a backslash: "Z:x.pll" names a drive but depends on that drive's
// current folder, so it is refused. After LoadLibraryA each refusal gives its reference back, and
// only an added record keeps one.
int SourcePluginHost::LoadOne(HWND treeWindow, const char* path) {
    // Only absolute paths, so no search order can pick up another file.
    if (!PathHasDrive(path) || path[2] != '\\' || !LhIsFolderPrivateA(path))
        return 0;
    HMODULE module = LoadLibraryA(path);
    if (!module)
        return 0;
    // Loading a library again returns the same handle and raises its count. Comparing handles
    // therefore finds duplicates, and the FreeLibrary drops just the extra count while the first
    // record's library stays loaded.
    for (const SourcePlugin* record : records_)
        if (record->module == module) {
            // Already loaded (a second tree window loads again): one record per library.
            FreeLibrary(module);
            return 0;
        }
    auto confirm = entry<ConfirmPhotoSourceIDFn>(module, source_exports::kConfirmPhotoSourceID);
    if (!confirm || confirm(treeWindow, 0, 0) != 1) {
        FreeLibrary(module);
        return 0;
    }
    auto describe = entry<GetDescripationNameFn>(module, source_exports::kGetDescripationName);
    if (!describe) {
        FreeLibrary(module);
        return 0;
    }
    auto record = std::make_unique<SourcePlugin>();
    record->module = module;
    describe(record->descriptionName);
    record->descriptionName[MAX_PATH - 1] = '\0';
    record->haveChild = HaveChild(module);
    // From here records_ owns the record, and Clear deletes it.
    records_.push_back(record.release());
    return 1;
}

// LoadOne stores this answer in the record once; a direct call asks the plug-in again.
int SourcePluginHost::HaveChild(HMODULE module) {
    auto fn = entry<bHaveChildFn>(module, source_exports::kHaveChild);
    return fn ? fn() : 1;
}

int SourcePluginHost::HaveSubFolder(HMODULE module) {
    auto fn = entry<bHaveSubFolderFn>(module, source_exports::kHaveSubFolder);
    return fn ? fn() : 1;
}

int SourcePluginHost::NeverHaveChild(HMODULE module) {
    auto fn = entry<bNeverHaveChildFn>(module, source_exports::kNeverHaveChild);
    return fn ? fn() : 0;
}

int SourcePluginHost::GetIconFileName(HMODULE module, char* buffer, int which) {
    if (!buffer)
        return 0;
    // The whole MAX_PATH bytes are written, so the caller's buffer must be that large; without the
    // export it is left as an empty string.
    std::memset(buffer, 0, MAX_PATH);
    auto fn = entry<GetICONFileNameFn>(module, source_exports::kGetICONFileName);
    int answer = fn ? fn(buffer, which) : 0;
    buffer[MAX_PATH - 1] = '\0';
    return answer;
}

int SourcePluginHost::Register(HMODULE module) {
    auto fn = entry<RegisterFn>(module, source_exports::kRegister);
    return fn ? fn() : 0;
}

int SourcePluginHost::UnRegister(HMODULE module) {
    auto fn = entry<UnRegisterFn>(module, source_exports::kUnRegister);
    return fn ? fn() : 0;
}

int SourcePluginHost::FindChild(HMODULE module, const char* nodeText, HWND treeWindow, TVITEMA* node) {
    auto fn = entry<FindChildFn>(module, source_exports::kFindChild);
    return fn ? fn(nodeText, treeWindow, node) : 0;
}

int SourcePluginHost::FindNextChild(HMODULE module, char* nameOut, int* hasChildrenOut) {
    auto fn = entry<FindNextChildFn>(module, source_exports::kFindNextChild);
    if (!fn || !nameOut)
        return 0;
    nameOut[0] = '\0';
    // A local takes the flag, so the plug-in has somewhere to write even when the caller passes
    // null for hasChildrenOut.
    int hasChildren = 0;
    int answer = fn(0, &hasChildren, nameOut);
    nameOut[MAX_PATH - 1] = '\0';
    if (hasChildrenOut)
        *hasChildrenOut = hasChildren;
    return answer;
}

int SourcePluginHost::ItemSelected(HMODULE module, const char* itemText, void* node, char* pathOut, LPARAM extra) {
    if (!pathOut)
        return 0;
    pathOut[0] = '\0';
    int answer = 0;
    // A zero extra and a missing ItemSelected2 both leave this null, so one test sends both to
    // ItemSelected, which has no parameter for extra.
    auto second = extra ? entry<ItemSelected2Fn>(module, source_exports::kItemSelected2) : nullptr;
    if (second) {
        answer = second(itemText, node, pathOut, extra);
    } else if (auto first = entry<ItemSelectedFn>(module, source_exports::kItemSelected)) {
        answer = first(itemText, node, pathOut);
    }
    pathOut[MAX_PATH - 1] = '\0';
    return answer;
}

int SourcePluginHost::SaveAlbum(HMODULE module, const char* albumText) {
    auto fn = entry<SaveAlbumFn>(module, source_exports::kSaveAlbum);
    return fn ? fn(albumText) : 0;
}

int SourcePluginHost::Refresh(HMODULE module, LPARAM a, LPARAM b, LPARAM c) {
    auto fn = entry<bRefreshFn>(module, source_exports::kRefresh);
    return fn ? fn(a, b, c) : 0;
}

namespace {
SourcePluginHost* g_host = nullptr;
}

SourcePluginHost& SourcePlugins() {
    if (!g_host)
        g_host = new SourcePluginHost();
    return *g_host;
}

void ReleaseSourcePlugins() {
    delete g_host;
    // With the pointer reset, a later SourcePlugins call makes a new, empty host; references taken
    // earlier are no longer valid.
    g_host = nullptr;
}

}  // namespace browser
