// Folder changes made outside the browser: the copy hook reports folders
// copied, deleted, moved, renamed or appeared (message 2022), and the tree
// shows the new folders under parents whose children are loaded and drops the
// items of folders that went, with their twins.
#include "FolderTree.h"

#include "TreeIds.h"
#include "tree_p.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace browser {

using namespace tree_detail;

namespace {

constexpr const char* kSeparator = "***";
// The shell finishes its operation before the tree looks at the folders: a
// notice is handled no sooner than this after it was posted. A notice that
// has already waited that long in the queue is handled at once, so a burst of
// changes does not hold the window thread for a pause each.
constexpr DWORD kSettleMs = 100;

void settle() {
    const DWORD age = GetTickCount() - static_cast<DWORD>(GetMessageTime());
    if (age < kSettleMs)
        Sleep(kSettleMs - age);
}

std::string specialFolder(int csidl) {
    char path[MAX_PATH] = "";
    if (!SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE))
        return {};
    return withoutBackslash(path);
}

// When `*path` starts with `folder` followed by a backslash, the pointer moves
// past both.
int stripPrefix(const char** path, const std::string& folder) {
    if (!path || !*path || folder.empty())
        return 0;
    size_t n = folder.size();
    if (std::strlen(*path) <= n || (*path)[n] != '\\' || CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, *path,
                                                                        static_cast<int>(n), folder.c_str(),
                                                                        static_cast<int>(n)) != CSTR_EQUAL)
        return 0;
    *path += n + 1;
    return 1;
}

std::vector<std::string> components(const std::string& rest) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from < rest.size()) {
        size_t end = rest.find('\\', from);
        if (end == std::string::npos)
            end = rest.size();
        if (end > from)
            out.push_back(rest.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

}  // namespace

int StripDesktopPrefix(const char** path) { return stripPrefix(path, specialFolder(CSIDL_DESKTOPDIRECTORY)); }
int StripMyDocumentsPrefix(const char** path) { return stripPrefix(path, withoutBackslash(myDocuments())); }

// Where a reported path starts in the tree: 1 with the start item and the
// rest of the path, 0 for a path the tree does not show.
int FolderTree::ChangeStart(const std::string& path, HTREEITEM* start, std::string* rest) {
    const char* p = path.c_str();
    if (StripDesktopPrefix(&p)) {
        *start = FindDesktopRoot();
    } else if (StripMyDocumentsPrefix(&p)) {
        *start = FindMyDocumentsNode();
    } else if (path.find("\\\\") != std::string::npos) {
        return 0;  // a network path
    } else {
        if (path.size() < 3 || path[1] != ':' || path[2] != '\\')
            return 0;
        *start = FindDriveNode(path.substr(0, 2).c_str());
        p = path.c_str() + 3;
    }
    *rest = p;
    return *start != nullptr;
}

// Looks each component up under the item found so far, or under that item's
// twin when it is not there; the item of the last component looked up, or
// null when one is missing. Without `all` the last component is left.
HTREEITEM FolderTree::WalkComponents(HWND tree, HTREEITEM start, const std::string& rest, bool all) {
    std::vector<std::string> parts = components(rest);
    if (!all && !parts.empty())
        parts.pop_back();
    HTREEITEM at = start;
    for (const std::string& part : parts) {
        HTREEITEM next = FindChildItem(tree, at, part.c_str(), 0);
        if (!next)
            if (HTREEITEM twin = FindTwinItem(tree, at))
                next = FindChildItem(tree, twin, part.c_str(), 0);
        if (!next)
            return nullptr;
        at = next;
    }
    return at;
}

void FolderTree::DeleteWithTwin(HWND tree, HTREEITEM item) {
    if (!tree || !item)
        return;
    HTREEITEM twin = FindTwinItem(tree, item);
    for (HTREEITEM gone : {item, twin}) {
        if (!gone)
            continue;
        if (gone == clipboardItem_) {
            clipboardItem_ = nullptr;
            cut_ = 0;
        }
        if (gone == contextItem_)
            contextItem_ = nullptr;
        HTREEITEM parent = parentOf(tree, gone);
        DeleteTreeItem(tree, gone, 1);
        if (parent && !firstChild(tree, parent))
            setChildren(tree, parent, 0);
    }
}

void FolderTree::AddPath(const char* path) {
    HWND tree = TreeWindow();
    if (!tree || !path || !*path)
        return;
    std::string full = withoutBackslash(path);
    HTREEITEM start = nullptr;
    std::string rest;
    if (!ChangeStart(full, &start, &rest) || rest.empty())
        return;
    if (rest.find('\\') == std::string::npos && (start == FindDesktopRoot() || start == FindMyDocumentsNode())) {
        if (start == FindDesktopRoot())
            AddChildFolder(tree, start, nullptr, rest.c_str());
        else
            RefreshItem(tree, start, rest.c_str());
        return;
    }
    HTREEITEM parent = WalkComponents(tree, start, rest, false);
    if (!parent)
        return;
    std::vector<std::string> parts = components(rest);
    RefreshItem(tree, parent, parts.back().c_str());
}

void FolderTree::RemovePath(const char* path) {
    HWND tree = TreeWindow();
    if (!tree || !path || !*path)
        return;
    // Every component, the folder's own name too, ends in a backslash.
    std::string full = withBackslash(path);
    HTREEITEM start = nullptr;
    std::string rest;
    if (!ChangeStart(full, &start, &rest) || rest.empty())
        return;
    HTREEITEM item = WalkComponents(tree, start, rest, true);
    if (item && item != start)
        DeleteWithTwin(tree, item);
}

LRESULT FolderTree::OnShellChange(WPARAM code, char* text) {
    std::unique_ptr<char[]> owned(text);
    settle();
    if (!text)
        return 1;
    if (code < 1 || code > 5)
        return 0;
    std::string notice = text;
    size_t at = notice.find(kSeparator);
    bool paired = code == 1 || code == 3 || code == 4;
    if (paired && at == std::string::npos)
        return 1;
    std::string source = paired ? notice.substr(0, at) : notice;
    std::string target = paired ? notice.substr(at + std::strlen(kSeparator)) : notice;
    switch (code) {
    case 1:
    case 5:
        AddPath(target.c_str());
        break;
    case 2:
        RemovePath(source.c_str());
        break;
    default:
        RemovePath(source.c_str());
        AddPath(target.c_str());
        break;
    }
    return 1;
}

}  // namespace browser
