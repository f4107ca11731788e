#include "views/PhotoViewInput.h"

#include "shell/BrowserIds.h"
#include "support/ModuleShell.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"
#include "views/AlbumView.h"

namespace browser {

LRESULT ForwardDropFiles(UserWnd*, WPARAM k, LPARAM l) {
    PhotoList* list = ThePhotoList();
    HWND module = list ? list->Host().ModuleWindow() : g_BrowserFrame;
    return module ? SendMessageA(module, WM_DROPFILES, k, l) : 0;
}

void DrawBandFrame(HWND view, HPEN pen, int rop, const RECT& shown, const std::vector<HWND>& children) {
    auto frame = [&](HWND window, int dx, int dy) {
        HDC dc = GetDCEx(window, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
        if (!dc)
            return;
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        const int oldRop = SetROP2(dc, rop);
        Rectangle(dc, shown.left - dx, shown.top - dy, shown.right - dx, shown.bottom - dy);
        SetROP2(dc, oldRop);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        ReleaseDC(window, dc);
    };
    frame(view, 0, 0);
    for (HWND child : children) {
        RECT at = {}, crossed = {};
        ::GetWindowRect(child, &at);
        MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&at), 2);
        if (IntersectRect(&crossed, &at, &shown))
            frame(child, at.left, at.top);
    }
}

int BandItemState(PhotoList& list, int i, bool inside, bool ctrl, bool keepLeft) {
    if (!inside) {
        if (list.GetSavedFlag(0, i) == 0 || keepLeft)
            return -1;
        list.SetSavedFlag(0, i, 0);
        return ctrl ? list.GetSavedFlag(1, i) : 0;
    }
    list.SetSavedFlag(0, i, 1);
    return ctrl ? !list.GetSavedFlag(1, i) : 1;
}

void DragOverTree(HWND view, PhotoDragTarget* tree, POINT point) {
    POINT screen = point;
    ClientToScreen(view, &screen);
    RECT treeRect = {};
    if (tree && ::GetWindowRect(tree->Window(), &treeRect) && PtInRect(&treeRect, screen)) {
        POINT inTree = screen;
        ScreenToClient(tree->Window(), &inTree);
        tree->DragOver(inTree);
    } else if (HCURSOR noDrop = ResLibrary::LoadCursor(kCursorNoDrop)) {
        SetCursor(noDrop);
    }
}

TreeDrop DropSelectionOnTree(PhotoList& list, PhotoDragTarget& tree, WPARAM keys,
                             const std::function<std::string()>& paths) {
    POINT screen = {};
    GetCursorPos(&screen);
    RECT treeRect = {};
    if (!::GetWindowRect(tree.Window(), &treeRect) || !PtInRect(&treeRect, screen)) {
        tree.Drop(nullptr);
        return TreeDrop::Cancelled;
    }
    char target[MAX_PATH] = "", albums[MAX_PATH] = "";
    tree.DropTargetFolder(target, MAX_PATH);
    GetAlbumsTempFolder(albums);
    const bool ctrl = (keys & MK_CONTROL) != 0;
    if (list.IsScanning() && list.includeSubfolders && !ctrl && lstrcmpiA(target, albums) != 0) {
        // The list still grows from the folder and its subfolders: nothing is moved meanwhile.
        tree.Drop(nullptr);
        return TreeDrop::HeldBack;
    }
    const std::string packed = paths();
    tree.Drop(packed.data());
    return TreeDrop::Dropped;
}

void AfterDropOnTree(PhotoList& list, HWND parent) {
    if (g_ListIsSearchResult && TheAlbumCommands().RemoveMissing()) {
        SendMessageA(list.Host().ModuleWindow(), kMsgViewsChanged, 0, 0);
        if (list.GetCount() == 0 && parent)
            SendMessageA(parent, kMsgDisableModeRadio, 5, 0);
    }
}

}  // namespace browser
