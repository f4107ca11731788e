// tree_demo: a framed window holding a tree view over the system image list:
// a drive with folders, one of them cut (ghosted), another being renamed in its
// label edit, and a native vertical scroll bar; writes a screenshot.
//
//   tree_demo [screenshot.png]     (default: tree_demo.png in the current folder)
#include "win32.h"
#include "win32/headless.h"

#include <cstdio>

namespace {

// Builds a framed tree view, puts it into a chosen state and saves the frame as a PNG. main
// attaches the system image list, adds items parent first through add with icon indexes from
// iconOf, then expands, selects and opens a label edit before draining the message queue. The
// picture is taken while that edit is still open. The tree sends its notifications to the frame,
// whose procedure returns 0 to let an edit begin and TRUE to accept the new text.
LRESULT CALLBACK frameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->code == TVN_BEGINLABELEDITA)
            return 0;  // renaming allowed
        if (hdr->code == TVN_ENDLABELEDITA)
            return TRUE;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// Only the index is used. With SHGFI_USEFILEATTRIBUTES the path need not exist, as the directory
// attribute passed here decides the icon. The zeroed structure makes a failed lookup return 0.
int iconOf(const char* path, UINT flags) {
    SHFILEINFOA fi{};
    SHGetFileInfoA(path, FILE_ATTRIBUTE_DIRECTORY, &fi, sizeof fi, flags);
    return fi.iIcon;
}

HTREEITEM add(HWND tree, HTREEITEM parent, const char* text, int image, int selected, UINT state = 0) {
    TVINSERTSTRUCTA is{};
    is.hParent = parent;
    // Keeps siblings in the order of the calls.
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    is.item.pszText = const_cast<char*>(text);
    is.item.iImage = image;
    is.item.iSelectedImage = selected;
    is.item.state = state;
    // The mask equals the state, so 0 changes no state bits and TVIS_CUT sets just that one.
    is.item.stateMask = state;
    return TreeView_InsertItem(tree, &is);
}

}  // namespace

int main(int argc, char** argv) {
    const char* out = argc > 1 ? argv[1] : "tree_demo.png";
    InitCommonControls();
    WNDCLASSA wc{};
    wc.lpfnWndProc = frameProc;
    // A class background given as a system colour has to be the colour index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "TreeDemoFrame";
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, "TreeDemoFrame", "Folders", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 280, 260,
                                 nullptr, nullptr, nullptr, nullptr);
    RECT rc;
    GetClientRect(frame, &rc);
    HWND tree = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                                WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                    TVS_EDITLABELS | TVS_SHOWSELALWAYS,
                                6, 6, rc.right - 12, rc.bottom - 12, frame, nullptr, nullptr, nullptr);
    SendMessageA(tree, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    SHFILEINFOA fi{};
    // One call supplies two things: its return value is the image list, and fi.iIcon is the
    // drive's index in it.
    auto small = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA("Z:\\", 0, &fi, sizeof fi, 0x4001));
    TreeView_SetImageList(tree, small, TVSIL_NORMAL);
    int drive = fi.iIcon;
    int folder = iconOf("Z:\\demo", SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
    int open = iconOf("Z:\\demo", SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON | SHGFI_USEFILEATTRIBUTES);

    HTREEITEM root = add(tree, TVI_ROOT, "Local Disk (Z:)", drive, drive);
    HTREEITEM photos = add(tree, root, "Photos", folder, open);
    const char* years[] = {"2019", "2020", "2021", "2022", "2023", "2024", "2025"};
    HTREEITEM renamed = nullptr;
    for (const char* y : years) {
        // The last digit picks the special years: "2021" is shown as cut, and "2023" is kept for
        // renaming.
        HTREEITEM h = add(tree, photos, y, folder, open, y[3] == '1' ? TVIS_CUT : 0);
        if (y[3] == '3')
            renamed = h;
    }
    add(tree, root, "Scans", folder, open);
    add(tree, root, "Videos", folder, open);
    // Expanding comes after the children are added, because an item without children has nothing
    // to expand.
    TreeView_Expand(tree, root, TVE_EXPAND);
    TreeView_Expand(tree, photos, TVE_EXPAND);
    TreeView_SelectItem(tree, renamed);
    HWND edit = TreeView_EditLabel(tree, renamed);
    if (edit) {
        SetWindowTextA(edit, "2023 Holidays");
        // Selects from character 5 to the end, so "Holidays" is highlighted and "2023 " is not.
        SendMessageA(edit, EM_SETSEL, 5, -1);
    }
    MSG m;
    // Ends once the queue is empty, leaving the label edit open for the picture.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    if (!lh::win32::headless::writeWindowPng(frame, out)) {
        std::fprintf(stderr, "tree_demo: cannot write %s\n", out);
        return 1;
    }
    std::printf("tree_demo: wrote %s\n", out);
    DestroyWindow(frame);
    return 0;
}
