// The mouse and keyboard pieces the album grid and the detail list share:
// message thunks onto a view's handlers, the drag threshold, the rubber band
// drawn over child windows, a band's effect on one item's selection, and the
// drag of the selection onto the folder tree.
#pragma once

#include "model/PhotoList.h"
#include "support/UserWnd.h"
#include "win32.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace browser {

class PhotoDragTarget;

// How far the mouse must move with a button down before a drag starts.
constexpr int kDragDistance = 4;
// The resource library's cursor shown where a photo drag cannot drop.
constexpr int kCursorNoDrop = 5;

inline POINT PointOfLParam(LPARAM l) { return POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }
inline bool KeyIsDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }
inline RECT NormalisedRect(POINT a, POINT b) {
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}
// Whether the mouse has moved far enough from where the button went down to start a drag.
inline bool PastDragDistance(POINT down, POINT now) {
    return std::abs(now.x - down.x) >= kDragDistance || std::abs(now.y - down.y) >= kDragDistance;
}

namespace view_thunks {

template <class>
struct ClassOf;
template <class R, class C, class... A>
struct ClassOf<R (C::*)(A...)> {
    using type = C;
    using result = R;
};

// Calls member `F` of the window's view; a void handler answers 0.
template <auto F, class... A>
LRESULT call(UserWnd* w, A... args) {
    using Of = ClassOf<decltype(F)>;
    auto* view = static_cast<typename Of::type*>(w);
    if constexpr (std::is_void_v<typename Of::result>) {
        (view->*F)(args...);
        return 0;
    } else {
        return static_cast<LRESULT>((view->*F)(args...));
    }
}

}  // namespace view_thunks

// Message handlers for a view's message map, each unpacking its message for member `F`.
template <auto F>
LRESULT OnPoint(UserWnd* w, WPARAM, LPARAM l) {
    return view_thunks::call<F>(w, PointOfLParam(l));
}
template <auto F>
LRESULT OnKeysAndPoint(UserWnd* w, WPARAM k, LPARAM l) {
    return view_thunks::call<F>(w, k, PointOfLParam(l));
}
// A button handler taking (keys, point, button), button 1 left, 2 right.
template <auto F, int Button>
LRESULT OnButton(UserWnd* w, WPARAM k, LPARAM l) {
    return view_thunks::call<F>(w, k, PointOfLParam(l), Button);
}
template <auto F>
LRESULT OnKey(UserWnd* w, WPARAM k, LPARAM) {
    return view_thunks::call<F>(w, static_cast<UINT>(k));
}
template <auto F>
LRESULT OnCommandId(UserWnd* w, WPARAM k, LPARAM) {
    return view_thunks::call<F>(w, static_cast<int>(LOWORD(k)));
}
template <auto F>
LRESULT OnWindow(UserWnd* w, WPARAM k, LPARAM) {
    return view_thunks::call<F>(w, reinterpret_cast<HWND>(k));
}
template <auto F>
LRESULT OnPlain(UserWnd* w, WPARAM, LPARAM) {
    return view_thunks::call<F>(w);
}

// Files dropped on a view go to the browser module's window.
LRESULT ForwardDropFiles(UserWnd*, WPARAM k, LPARAM l);

// Draws the band's visible part `shown` (view client coordinates) with `pen`
// and `rop` into the view and into each visible child it crosses: the view's
// own DC leaves out its children, so every pixel of the band changes once.
void DrawBandFrame(HWND view, HPEN pen, int rop, const RECT& shown, const std::vector<HWND>& children);

// The visible windows of a view's cells or rows, for DrawBandFrame.
template <class Cell>
std::vector<HWND> VisibleWindows(const std::vector<Cell*>& cells) {
    std::vector<HWND> windows;
    for (Cell* cell : cells)
        if (cell->IsAlive() && IsWindowVisible(cell->GetHwnd()))
            windows.push_back(cell->GetHwnd());
    return windows;
}

// What a band move makes of item `i`: -1 to leave it, else its new selection.
// The list's saved flag 0 marks the items the band holds, flag 1 the selection
// a Ctrl band toggles against; `keepLeft` keeps what the band leaves selected.
int BandItemState(PhotoList& list, int i, bool inside, bool ctrl, bool keepLeft);

// Passes a photo drag over `point` of `view` to the tree where the cursor is
// over it, else shows the no-drop cursor.
void DragOverTree(HWND view, PhotoDragTarget* tree, POINT point);

// How a photo drag ended on the tree.
enum class TreeDrop { Cancelled, HeldBack, Dropped };

// Ends a photo drag on the tree: the selection is dropped on the folder under
// the cursor (`paths` gives its packed list); the drag is cancelled when the
// cursor is off the tree, and held back (nothing moves) while the list still
// grows from the folder and its subfolders, unless Ctrl copies or the target
// is the albums' folder.
TreeDrop DropSelectionOnTree(PhotoList& list, PhotoDragTarget& tree, WPARAM keys,
                             const std::function<std::string()>& paths);

// After photos went to the tree: a search result drops the ones no longer
// where it found them; `parent` (the view's parent) disables the search mode
// once none is left.
void AfterDropOnTree(PhotoList& list, HWND parent);

}  // namespace browser
