// Small helpers over the tree-view messages the tree's files share.
#pragma once

#include "win32.h"

#include <string>

namespace browser::tree_detail {

// Each wrapper down to caret is this one message with a different relation in `how`. The root and
// caret relations do not depend on a starting item, so those two pass null. A null answer means
// that there is no such item, which is what ends the sibling walks.
inline HTREEITEM next(HWND tree, HTREEITEM item, UINT how) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}
inline HTREEITEM firstChild(HWND tree, HTREEITEM item) { return next(tree, item, TVGN_CHILD); }
inline HTREEITEM nextSibling(HWND tree, HTREEITEM item) { return next(tree, item, TVGN_NEXT); }
inline HTREEITEM parentOf(HWND tree, HTREEITEM item) { return next(tree, item, TVGN_PARENT); }
inline HTREEITEM firstRoot(HWND tree) { return next(tree, nullptr, TVGN_ROOT); }
inline HTREEITEM caret(HWND tree) { return next(tree, nullptr, TVGN_CARET); }

// An empty string stands for a null item, a failed message and an item without text alike. Text
// that does not fit in MAX_PATH bytes with its zero is cut.
inline std::string itemText(HWND tree, HTREEITEM item) {
    char text[MAX_PATH] = "";
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = MAX_PATH;
    if (!item || !SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)))
        return {};
    return text;
}

// 0 is also what an item holding a zero parameter gives, so callers cannot tell that from a
// failure.
inline LPARAM itemParam(HWND tree, HTREEITEM item) {
    TVITEMA tv = {};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    if (!item || !SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)))
        return 0;
    return tv.lParam;
}

inline UINT itemState(HWND tree, HTREEITEM item, UINT mask) {
    return item ? static_cast<UINT>(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask)) : 0;
}
// The control sets this bit at an item's first expansion and keeps it through a plain collapse, so
// it tells more than whether the item is open now.
inline bool expandedOnce(HWND tree, HTREEITEM item) { return itemState(tree, item, TVIS_EXPANDEDONCE) & TVIS_EXPANDEDONCE; }

// Sets only the child count the control uses to draw the expand button: 1 shows a button on an
// item that has no children inserted yet, 0 takes it away.
inline void setChildren(HWND tree, HTREEITEM item, int children) {
    TVITEMA tv = {};
    tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
    tv.hItem = item;
    tv.cChildren = children;
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
}

inline void expand(HWND tree, HTREEITEM item, UINT how) {
    SendMessageA(tree, TVM_EXPAND, how, reinterpret_cast<LPARAM>(item));
}
inline void select(HWND tree, HTREEITEM item) {
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

// `item.mask` must name the fields the caller filled in, since the control ignores the others.
// `after` is a sibling or one of the TVI_ constants such as TVI_LAST.
inline HTREEITEM insert(HWND tree, HTREEITEM parent, HTREEITEM after, TVITEMA item) {
    TVINSERTSTRUCTA in = {};
    in.hParent = parent;
    in.hInsertAfter = after;
    in.item = item;
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
}

// The top-level item whose text equals `text` (any case), or null.
inline HTREEITEM rootNamed(HWND tree, const char* text) {
    if (!text || !*text)
        return nullptr;
    // Only the top level is walked, so a deeper item of the same name is not found; among equal
    // names the first wins.
    for (HTREEITEM item = firstRoot(tree); item; item = nextSibling(tree, item))
        if (lstrcmpiA(itemText(tree, item).c_str(), text) == 0)
            return item;
    return nullptr;
}

inline std::string withBackslash(std::string s) {
    if (s.empty() || s.back() != '\\')
        s += '\\';
    return s;
}
inline std::string withoutBackslash(std::string s) {
    // Stopping at three characters keeps a drive root whole for the next step: "C:\Photos\"
    // becomes "C:\Photos", while "C:\\" shrinks to "C:\" here and to "C:" below.
    while (s.size() > 3 && s.back() == '\\')
        s.pop_back();
    if (s.size() == 3 && s[1] == ':' && s[2] == '\\')
        s.pop_back();
    return s;
}

// Small system image-list index of a file's icon (0x4001), 0 when the shell has none.
inline int fileIconIndex(const char* path, UINT extra) {
    SHFILEINFOA info = {};
    if (!SHGetFileInfoA(path, 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra))
        return 0;
    return info.iIcon;
}
inline int pidlIconIndex(LPCITEMIDLIST list, UINT extra) {
    SHFILEINFOA info = {};
    // With SHGFI_PIDL the first argument is read as an item-ID list; the cast only satisfies the
    // string parameter.
    if (!SHGetFileInfoA(reinterpret_cast<LPCSTR>(list), 0, &info, sizeof(info),
                        SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra))
        return 0;
    return info.iIcon;
}

std::string myDocuments();
std::string tempFolder();

}  // namespace browser::tree_detail
