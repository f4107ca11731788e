// The folder tree's drag loop: folders dragged inside the tree are moved or
// copied into the folder dropped on; photos dragged from the browser's views
// are moved, copied, put into an album or made a new album. Each move over
// an item decides the operation and its cursor (5 no drop, 6 move, 7 copy);
// Ctrl turns a move into a copy while it is held.
//
// Views that drag photos call BeginDrag(nullptr), then DragOver with the
// tree's client point on every move, then Drop with the double-NUL list of
// the dragged paths; IsDragging tells them a drag runs.
#include "FolderTree.h"

#include "TreeEnvironment.h"
#include "TreeIds.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"
#include "tree_p.h"
#include "model/PathList.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"

#include <cstring>
#include <string>

namespace browser {

using namespace tree_detail;

namespace {

// Runs a drag over the tree from its first move to the drop. BeginDrag records what is dragged: a
// folder's item, or a null dragItem_ for photos. DragOver turns a point into an item and leaves
// its decision in operation_ (0 nothing, 1 move, 2 copy), targetItem_ and dropTarget_. Drop
// carries out what the last DragOver left, so it needs one before it, and ends through ResetDrag
// so that the next drag starts without an old target.
constexpr int kCursorNoDrop = 5;
constexpr int kCursorMove = 6;
constexpr int kCursorCopy = 7;

bool isFolder(const std::string& path) {
    // A path that can't be read answers INVALID_FILE_ATTRIBUTES, which has the directory bit set
    // too, so it is ruled out first.
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string albumsFolder() {
    char albums[MAX_PATH] = "";
    return GetAlbumsTempFolder(albums) ? std::string(albums) : std::string();
}

// The path is the album working folder or lies inside it.
bool inAlbums(const std::string& path) {
    std::string albums = albumsFolder();
    if (albums.empty() || path.empty())
        return false;
    std::string p = withoutBackslash(path);
    return lstrcmpiA(p.c_str(), albums.c_str()) == 0 || IsInAlbumsFolder(p.c_str());
}

// The drive a path counts with: album folders count with My Pictures' drive.
std::string driveOf(const std::string& path) {
    // With the album folder on C: and My Pictures on D:, an album path gives D:, so shortcuts
    // dragged from one album to another compare as the same drive. A network path has no colon in
    // second place and gives an empty drive.
    if (inAlbums(path)) {
        char pictures[MAX_PATH] = "";
        if (GetMyPicturesPath(pictures))
            return std::string(pictures).substr(0, 2);
    }
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();
}

}  // namespace

void FolderTree::SetDragCursor(int id) {
    cursor_ = id;
    if (HCURSOR cursor = ResLibrary::LoadCursor(id))
        SetCursor(cursor);
}

void FolderTree::BeginDrag(NMTREEVIEWA* notification) {
    HWND tree = TreeWindow();
    if (!tree)
        return;
    if (notification) {
        HTREEITEM item = notification->itemNew.hItem;
        if (!CanModify(item))
            return;
        dragImage_ = reinterpret_cast<HIMAGELIST>(
            SendMessageA(tree, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(item)));
        // The control may answer no image; the drag then runs with the cursor alone, and DragOver
        // and Drop skip their image calls by the same test.
        if (dragImage_) {
            ImageList_BeginDrag(dragImage_, 0, 0, 0);
            ImageList_DragEnter(tree, notification->ptDrag.x, notification->ptDrag.y);
        }
        char path[MAX_PATH] = "";
        GetItemPath(path, item, 1);
        dragSource_ = path;
        dragItem_ = item;
        ::SetFocus(tree);
        SetCapture();
    } else {
        // dragItem_ is what tells a photo drag from a folder drag in DragOver and Drop, so one
        // left from before must go.
        dragSource_.clear();
        dragItem_ = nullptr;
    }
    operation_ = 0;
    copyByCtrl_ = 0;
    dragging_ = 1;
}

void FolderTree::DragOver(int x, int y) {
    HWND tree = TreeWindow();
    if (!dragging_ || !tree)
        return;
    if (dragImage_)
        ImageList_DragMove(x, y);
    TVHITTESTINFO hit = {};
    hit.pt = {x, y};
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // Over the empty part of the tree a move or copy decided on the item passed before must not be
    // carried out.
    if (!item) {
        SetDragCursor(kCursorNoDrop);
        operation_ = 0;
        return;
    }
    SendMessageA(tree, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(item));

    // Near an edge the tree scrolls one line, and the skin bar follows.
    RECT itemRect = {}, client = {};
    std::memcpy(&itemRect, &item, sizeof item);  // TVM_GETITEMRECT takes the item in the rectangle
    if (SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&itemRect)) && ::GetClientRect(tree, &client)) {
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(tree, SB_VERT, &info);
        int before = info.nPos;
        // The last position the bar can reach is the range's end less a page: nMax 99 with nPage
        // 20 gives 80, and at 80 no further line down is sent. With no page set it is nMax itself.
        int top = info.nMax - static_cast<int>(info.nPage > 0 ? info.nPage - 1 : 0);
        if (itemRect.bottom >= client.bottom && info.nPos < top)
            SendMessageA(tree, WM_VSCROLL, SB_LINEDOWN, 0);
        else if (itemRect.top <= client.top && info.nPos > info.nMin)
            SendMessageA(tree, WM_VSCROLL, SB_LINEUP, 0);
        int after = GetScrollPos(tree, SB_VERT);
        if (after != before)
            TrlSetScrollPos(GetParent(hwnd_), kTreeScrollV, after);
    }

    char target[MAX_PATH] = "";
    GetItemPath(target, item, 1);
    dropTarget_ = target;
    std::string source = dragSource_;
    // Photos bring no source path here; the folder selected in the tree stands for it.
    if (!dragItem_) {
        char current[MAX_PATH] = "";
        GetItemPath(current, caret(tree), 0);
        source = current;
    }
    bool folderDrag = dragItem_ != nullptr;
    targetItem_ = item;
    if (dropTarget_.empty() || !isFolder(withBackslash(dropTarget_))) {
        SetDragCursor(kCursorNoDrop);
        operation_ = 0;
        return;
    }
    auto copy = [&] {
        copyByCtrl_ = 0;
        operation_ = 2;
        SetDragCursor(kCursorCopy);
    };
    if (inAlbums(dropTarget_)) {
        if (folderDrag) {
            SetDragCursor(kCursorNoDrop);
            operation_ = 0;
            return;
        }
        // Over the album folder itself operation_ stays 0 although the cursor may show a copy.
        // Drop reads 0 together with this target as a new album to be made. While this window
        // holds the capture the cursor shows a refusal.
        if (lstrcmpiA(withoutBackslash(dropTarget_).c_str(), albumsFolder().c_str()) == 0) {
            operation_ = 0;
            SetDragCursor(GetCapture() == hwnd_ ? kCursorNoDrop : kCursorCopy);
            return;
        }
        // Files that aren't shortcuts are copied into an album whatever the drive. A list of
        // shortcuts alone goes on to the drive rule below, where they can move between albums.
        if (TreePathListHasNonShortcut()) {
            copy();
            return;
        }
    } else if (GetFolderKind(item, 1) == 4) {
        if (folderDrag) {
            SetDragCursor(kCursorNoDrop);
            operation_ = 0;
        } else {
            copy();
        }
        return;
    }
    // D:\Trips onto d:\Work moves, since the comparison ignores case; onto E:\Work it copies. An
    // unknown source drive copies too, which leaves the source in place.
    std::string from = driveOf(source), to = driveOf(dropTarget_);
    if (!from.empty() && lstrcmpiA(from.c_str(), to.c_str()) == 0) {
        if (ctrlDown_) {
            copyByCtrl_ = 1;
            operation_ = 2;
            SetDragCursor(kCursorCopy);
        } else {
            operation_ = 1;
            SetDragCursor(kCursorMove);
        }
    } else {
        copy();
    }
}

void FolderTree::ResetDrag() {
    operation_ = 0;
    targetItem_ = nullptr;
    ctrlDown_ = 0;
}

void FolderTree::Drop(const char* photos) {
    HWND tree = TreeWindow();
    if (!dragging_ || !tree)
        return;
    // Cleared before the shell work: copying and moving can show windows and pump messages, and a
    // mouse move arriving then must not run DragOver again.
    dragging_ = 0;
    SendMessageA(tree, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
    if (dragImage_) {
        ImageList_DragLeave(tree);
        ImageList_EndDrag();
        ImageList_Destroy(dragImage_);
        dragImage_ = nullptr;
    }
    // Read before ReleaseCapture, after which the answer would be lost; the new-album case below
    // needs it.
    bool captured = GetCapture() == hwnd_;
    if (!photos)
        ReleaseCapture();
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    cursor_ = 0;
    std::string target = dropTarget_;
    if (dragItem_) {
        std::string source = dragSource_;
        HTREEITEM item = dragItem_;
        dragItem_ = nullptr;
        if (!targetItem_ || targetItem_ == item || source.empty()) {
            ResetDrag();
            return;
        }
        // The shell wants a list ended by two NULs: one is added here, c_str() supplies the
        // second.
        std::string list = source + '\0';
        if (operation_ == 2) {
            if (ShellCopyFiles(hwnd_, list.c_str(), target.c_str(), FOF_NOCONFIRMMKDIR) == 0 && exists(target) &&
                IsUsefulTransfer(target.c_str(), source.c_str()))
                UpdateAfterTransfer(tree, item, targetItem_);
        } else if (operation_ == 1) {
            int kind = GetFolderKind(item, 1);
            // A zero answer isn't enough to change the tree: the source must be gone and the
            // target there, or nodes would move when the folder had not.
            if (ShellMoveFiles(hwnd_, list.c_str(), target.c_str(), FOF_NOCONFIRMMKDIR) == 0 && !exists(source) &&
                exists(target) && IsUsefulTransfer(target.c_str(), source.c_str())) {
                if (kind == 3) {
                    char folder[MAX_PATH] = "";
                    if (GetAlbumShareFolder(folder)) {
                        // A source ending in \Trip deletes Trip.fls in the share folder.
                        std::string file = withBackslash(folder) + source.substr(source.find_last_of('\\') + 1) + ".fls";
                        DeleteFileA(file.c_str());
                    }
                }
                UpdateAfterTransfer(tree, item, targetItem_);
            }
        }
        ResetDrag();
        return;
    }
    if (targetItem_ && photos && *photos) {
        if (operation_ == 1) {
            TreeForgetShownFolderPaths();
            ShellMoveFiles(hwnd_, photos, target.c_str(), FOF_NOCONFIRMMKDIR);
        } else if (operation_ == 2 && !inAlbums(target)) {
            ShellCopyFiles(hwnd_, photos, withBackslash(target).c_str(), FOF_NOCONFIRMMKDIR);
        } else if (operation_ == 2) {
            std::string folder = withBackslash(target);
            // The step is a string's length plus one: a.jpg and b.jpg start at 0 and 6, and the
            // NUL at 12 ends the loop.
            for (const char* p = photos; *p; p += std::strlen(p) + 1)
                TreeAddAlbumShortcut(p, folder.c_str());
        } else if (!captured && lstrcmpiA(withoutBackslash(target).c_str(), albumsFolder().c_str()) == 0) {
            TreeSaveCurrentPhotosAsAlbum();
        }
    }
    ResetDrag();
}

LRESULT FolderTree::OnMouseMove(int x, int y) {
    if (dragging_) {
        // The tree window holds the capture: its point is the control's too.
        POINT point = {x, y};
        MapWindowPoints(hwnd_, TreeWindow(), &point, 1);
        DragOver(point.x, point.y);
    }
    return 1;
}

LRESULT FolderTree::OnLButtonUp() {
    // A null list finishes a folder drag. A photo drag ended this way transfers nothing, and with
    // no drag running Drop returns at once.
    Drop(nullptr);
    return 1;
}

}  // namespace browser
