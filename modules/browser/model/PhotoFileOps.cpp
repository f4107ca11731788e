// Copy, cut, paste and delete of the selected photos, and keeping the list in
// line with the disk afterwards.
#include "model/PathList.h"
#include "model/PhotoList.h"
#include "model/SourcePluginHost.h"

#include "support/ModuleShell.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace browser {

std::atomic<int> g_ShellDeleteInProgress{0};
std::atomic<int> g_ShellDeleteChanged{0};

namespace {

CopyPhotosToFolderFn g_copyPhotos = nullptr;

constexpr unsigned kPasteFlags = 0x200;  // FOF_NOCONFIRMMKDIR
constexpr int kStrFolderCount = 6098;
constexpr int kStrAlbumCount = 6099;
constexpr int kStrSearchCount = 7000;
// The display name of the source plug-in whose tree node opens after a copy.
constexpr int kStrMyPicturesSource = 91;

bool exists(const char* path) { return path && *path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

std::string lastComponent(const char* folder) {
    std::string f = folder ? folder : "";
    while (!f.empty() && f.back() == '\\')
        f.pop_back();
    size_t at = f.find_last_of('\\');
    return at == std::string::npos ? f : f.substr(at + 1);
}

std::string withBackslash(const char* folder) {
    std::string f = folder ? folder : "";
    if (f.empty() || f.back() != '\\')
        f.push_back('\\');
    return f;
}

// The album working folder with its closing backslash ("" when unknown).
std::string albumsFolder() {
    char albums[MAX_PATH] = "";
    if (!GetAlbumsTempFolder(albums))
        return "";
    return withBackslash(albums);
}

// Each entry of a zero-separated, double-zero-ended list.
template <typename Fn>
void forEachEntry(const char* list, size_t size, Fn&& fn) {
    const char* end = list + size;
    for (const char* entry = list; entry < end && *entry; entry += std::strlen(entry) + 1)
        fn(entry);
}

}  // namespace

void SetCopyPhotosToFolder(CopyPhotosToFolderFn copy) { g_copyPhotos = copy; }

int PhotoList::PutSelectionAside(int cut) {
    PathList& paths = ThePathList();
    paths.ResetClipboard();
    cutPending_ = cut ? 1 : 0;
    for (int i = 0; i < items_.size(); ++i) {
        if (!items_.at(i)->selected)
            continue;
        char path[MAX_PATH] = "";
        GetItemStoredPath(path, i);
        if (!paths.AddToClipboard(path))
            break;
    }
    return 1;
}

int PhotoList::IsClipboardEmpty() const { return ThePathList().IsClipboardEmpty(); }

int PhotoList::CanPaste() const {
    const std::string scan = withBackslash(g_ScanFolder);
    const std::string albums = albumsFolder();
    if (!albums.empty() && lstrcmpiA(scan.c_str(), albums.c_str()) == 0)
        return 0;
    if (!exists(g_ScanFolder) || g_ListIsSearchResult || IsClipboardEmpty() || IsScanning())
        return 0;
    return 1;
}

void PhotoList::PasteInto(const char* folder) {
    PathList& paths = ThePathList();
    if (paths.IsClipboardEmpty()) {
        MessageBeep(0);
        return;
    }
    const std::string target = withBackslash(folder);
    HWND owner = host_->ModuleWindow();
    auto shellPaste = [&] {
        if (cutPending_) {
            ShellMoveFiles(owner, paths.Clipboard(), target.c_str(), kPasteFlags);
            paths.ResetClipboard();
        } else {
            ShellCopyFiles(owner, paths.Clipboard(), target.c_str(), kPasteFlags);
        }
    };
    if (!IsInAlbumsFolder(target.c_str())) {
        shellPaste();
        return;
    }
    if (std::strcmp(target.c_str(), albumsFolder().c_str()) == 0) {
        MessageBeep(0);
        return;
    }
    // Shortcuts taken from an album are files of their own; photos get a shortcut each.
    if (!paths.ClipboardHasNonShortcut()) {
        shellPaste();
        return;
    }
    forEachEntry(paths.Clipboard(), PathList::kClipboardSize, [&](const char* entry) {
        if (exists(entry))
            paths.AddShortcut(entry, target.c_str(), 1);
    });
}

int PhotoList::DeleteSelected(HWND owner, int toRecycleBin) {
    if ((IsScanning() && includeSubfolders) || items_.size() == 0 || CountSelected() == 0)
        return 0;
    // Grows with the selection: a large selection is never cut short.
    std::string list;
    for (int i = 0; i < items_.size(); ++i) {
        if (!items_.at(i)->selected)
            continue;
        char path[MAX_PATH] = "";
        GetItemStoredPath(path, i);
        if (!path[0])
            continue;
        list.append(path);
        list.push_back('\0');
    }
    if (list.empty())
        return 0;
    list.push_back('\0');

    // The workers only post to this thread and never wait for it while they hold
    // the item lock, so waiting here without a time-out cannot lock up.
    HANDLE lock = ItemLock();
    const bool held = lock && WaitForSingleObject(lock, INFINITE) != WAIT_FAILED;
    g_ShellDeleteInProgress.store(1);
    const int answer = ShellDeleteFiles(owner, list.data(), toRecycleBin);
    bool removed = false;
    const bool correct = g_ShellDeleteChanged.load() || g_ListIsSearchResult || (IsScanning() && !includeSubfolders);
    if (correct)
        removed = RemoveMissing() != 0;
    g_ShellDeleteInProgress.store(0);
    g_ShellDeleteChanged.store(0);
    if (held)
        ReleaseMutex(lock);

    // The views are told after the lock is given back, so whatever they run may take it.
    if (removed) {
        g_ResetLoading.store(1);
        if (viewMode >= 2 && viewMode <= 4)
            SendMessageA(host_->ModuleWindow(), kMsgViewsChanged, 0, 0);
        else if (viewMode == 1 || viewMode == 5)
            SetCurrent(currentIndex, 1);
        if (items_.size() == 0)
            SendMessageA(host_->ActiveScreen(), kMsgDisableModeRadio, 5, 0);
    }
    if (correct)
        g_ItemsRemoved.store(0);
    return answer;
}

int PhotoList::RemoveMissing() {
    bool removed = false;
    for (int i = 0; i < items_.size();) {
        PhotoListItem* item = items_.at(i);
        char path[MAX_PATH] = "";
        GetItemStoredPath(path, i);
        if (exists(path)) {
            ++i;
            continue;
        }
        freeDisplayImage(*item);
        // A gone photo leaves the selection too, so no later command acts on its path.
        if (item->selected)
            ThePathList().Remove(path);
        if (!item->thumbnailLoaded)
            g_ItemsToLoad.fetch_sub(1);
        items_.erase(i);
        removed = true;
    }
    if (!removed)
        return 0;
    g_ItemsRemoved.store(1);
    const int count = items_.size();
    if (currentIndex > count - 1)
        currentIndex = count > 0 ? count - 1 : 0;
    if (!IsScanning() && !IsSearching()) {
        char format[MAX_PATH] = "", text[2 * MAX_PATH] = "";
        if (g_ListIsSearchResult) {
            ResLibrary::LoadString(kStrSearchCount, format, sizeof format);
            std::snprintf(text, sizeof text, format, count);
            host_->ShowStatus(text);
        } else {
            ShowStringStatus(g_AlbumMode ? kStrAlbumCount : kStrFolderCount, lastComponent(g_ScanFolder).c_str(),
                             count, true);
        }
    }
    return 1;
}

int PhotoList::CopyToFolder(const char* folder) {
    if (items_.size() == 0) {
        MessageBeep(0);
        return 1;
    }
    std::string target = folder ? folder : "";
    if (!target.empty() && target.back() == '\\')
        target.pop_back();
    if (target.empty())
        return 0;
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        if (!CreateDirectoryA(target.c_str(), nullptr))
            return 0;
    const bool some = CountSelected() > 0;
    std::vector<std::string> sources;
    for (int i = 0; i < items_.size(); ++i) {
        if (some && !items_.at(i)->selected)
            continue;
        char path[MAX_PATH] = "";
        GetItemPath(path, i);
        if (path[0])
            sources.emplace_back(path);
    }
    if (!g_copyPhotos)
        return 0;
    g_copyPhotos(sources, target.c_str(), 1);
    // The pictures' source node opens, so that the copies' folder can be seen in the tree.
    char name[MAX_PATH] = "";
    ResLibrary::LoadString(kStrMyPicturesSource, name, sizeof name);
    HWND tree = host_ ? host_->FolderTreeWindow() : nullptr;
    SourcePluginHost& plugins = SourcePlugins();
    if (SourcePlugin* plugin = name[0] && tree ? plugins.At(plugins.FindByName(name)) : nullptr; plugin && plugin->rootItem)
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(plugin->rootItem));
    return 1;
}

}  // namespace browser
