// The page edit window on its screen: the fit and fixed zooms with the
// skinned scroll bars, the slot outlines, photo drags over the view, the
// double click that edits a text, and the queries the screen and panels ask.
#include "EditWnd_p.h"
#include "PageLock_p.h"
#include "project_engine/PageModel.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/SlotTracker.h"
#include "project_engine/TextPanel.h"
#include "support/ModuleShell.h"
#include "project_engine/PageScroller.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

using namespace edit_wnd;

namespace {

constexpr char kCustOptionScreen[] = "folivra_custoption";
constexpr int kCursorDragForbidden = 5;
constexpr int kCursorDragPhoto = 6;

// Does nothing when the screen or the control can't be found, so callers may ask for controls that
// aren't open at the moment.
void enableControl(const char* screen, const char* control, bool on) {
    HWND s = TrlFindScreen(screen);
    if (HWND c = s ? TrlFindControl(s, control) : nullptr)
        EnableWindow(c, on ? TRUE : FALSE);
}

// A folder of that name doesn't count as a file, and neither does a null or empty path.
bool fileExists(const char* path) {
    if (!path || !*path)
        return false;
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The buffer must hold MAX_PATH characters; a longer path is cut to fit with its terminator, and a
// null path gives an empty string. A null buffer is accepted, so the queries below can be asked
// for their return value alone.
void copyPath(char* out, const char* path) {
    if (out)
        std::snprintf(out, MAX_PATH, "%s", path ? path : "");
}

// "AddPhotoMode" of "Projects.ini": any slot is a drop target (1) or only empty ones (0).
int addPhotoMode() {
    // Read again on each call, so a changed setting applies from the next drag move; a missing
    // entry counts as 1.
    char ini[MAX_PATH] = {};
    GetProjectsIniPath(ini);
    return int(GetPrivateProfileIntA("AddPhotoMode", "Mode", 1, ini));
}

// One axis of the fixed zoom: the scroll range and the origin. With
// `centre` the layer's centre comes to the middle of the box, else the old
// origin is kept within the new range.
void fixedAxis(double pageSize, double zoom, int box, double layerCentre, bool centre, LONG* origin, LONG* range) {
    // Example: page size 1000, zoom 0.5 and box 300 give size 500 and range 200. Centring on 800
    // wants 400 - 150 = 250, which is clamped to 200, so the origin becomes -200 and the page's
    // end meets the edge of the box.
    const double size = std::floor(pageSize * zoom);
    const double over = size - box;
    if (over <= 0) {
        *origin = 0;
        *range = 0;
        return;
    }
    *range = LONG(over);
    // The origin is minus the scroll position, so it stays between -range and 0. Without centring,
    // an old origin of -250 in a range of 200 is pulled back to -200.
    const double start = centre ? std::clamp(layerCentre * zoom - box / 2.0, 0.0, over)
                                : std::clamp(-double(*origin), 0.0, over);
    *origin = -LONG(std::lround(start));
}

}  // namespace

// Returns null when the screen has no "View" control to take the rectangle from. Without scroll
// bars both pointers stay unset on a new object, which is why every use of them tests for null.
HWND ProjectEditWnd::Create(HWND screen, int withScrollBars, HBRUSH background) {
    RECT r{};
    if (!screen || !TrlFindControl(screen, "View") || !TrlGetControlRect(screen, "View", &r))
        return nullptr;
    HWND h = CreateView(screen, &r, background);
    if (!h || !withScrollBars)
        return h;
    vScroll_ = std::make_unique<PageScroller>();
    vScroll_->Attach(screen, h, "scr_v", 21, 29, 1);
    vScroll_->Layout(SW_HIDE);
    hScroll_ = std::make_unique<PageScroller>();
    hScroll_->Attach(screen, h, "scr_h", 18, 27, 0);
    hScroll_->Layout(SW_HIDE);
    // Clipping siblings keeps this control from painting over the windows that overlap it.
    if (HWND mode = TrlFindControl(screen, "ScrollShowmode")) {
        SetWindowLongA(mode, GWL_STYLE, GetWindowLongA(mode, GWL_STYLE) | WS_CLIPSIBLINGS);
        ShowWindow(mode, SW_HIDE);
    }
    return h;
}

// In the fixed zoom a strip at the right and bottom is kept out of the box. The result depends on
// zoomMode_, so the mode must be set before this is called; the max calls stop a tiny window from
// giving a negative size.
RECT ProjectEditWnd::viewBox() const {
    RECT client{};
    if (hwnd_)
        ::GetClientRect(hwnd_, &client);
    if (zoomMode_ == kZoomFixed) {
        client.right = std::max(client.left, client.right - kScrollMargin);
        client.bottom = std::max(client.top, client.bottom - kScrollMargin);
    }
    return client;
}

// SendMessage returns only after the parent has handled the message, so the zoom, origin and
// ranges must be final before this call.
void ProjectEditWnd::notifyRelaid() {
    if (HWND parent = hwnd_ ? GetParent(hwnd_) : nullptr)
        SendMessageA(parent, kMsgViewRelaid, 0, 0);
}

void ProjectEditWnd::layoutScrollBars() {
    const RECT box = viewBox();
    for (PageScroller* bar : {vScroll_.get(), hScroll_.get()}) {
        if (!bar)
            continue;
        const bool vertical = bar == vScroll_.get();
        bar->SetRange(0, vertical ? scrollRange_.y : scrollRange_.x, &box);
        // Scroll positions count up from 0 while origins go down from 0, hence the sign change.
        bar->SetPos(vertical ? -view_.origin.y : -view_.origin.x);
        bar->Layout(scrollBarsShown_ ? SW_SHOW : SW_HIDE);
    }
}

// With needPage set and no page open, the whole view state is left as it was. The parent hears of
// the new layout only when relayout is set.
void ProjectEditWnd::FitToView(int relayout, int needPage) {
    if (needPage && !page_)
        return;
    zoomMode_ = kZoomFit;
    scrollBarsShown_ = false;
    scrollRange_ = {0, 0};
    // This is the other overload, not a recursion; the mode and the zeroed range are set ahead of
    // it and of layoutScrollBars, which reads them.
    FitToView(nullptr);
    layoutScrollBars();
    UpdateSelection(0);
    repaint();
    if (relayout)
        notifyRelaid();
}

// Returns 1 when the view was laid out anew, and 0 when the fixed zoom already had this value or
// the page can't be locked. The value is clamped before the comparison, so repeating a request
// beyond the limit changes nothing.
int ProjectEditWnd::SetZoom(double zoom) {
    zoom = std::clamp(zoom, kMinViewZoom, kMaxViewZoom);
    if (zoomMode_ == kZoomFixed && zoom == view_.zoom)
        return 0;
    PageLock p(page_);
    if (!p)
        return 0;
    view_.zoom = zoom;
    // Must come before viewBox, which leaves room for the bars only in the fixed mode.
    zoomMode_ = kZoomFixed;
    RECT bounds{};
    const bool hasLayer = GetLayerBounds(page_, &bounds, p->activeLayer) != 0;
    const RECT box = viewBox();
    // Without bounds for the active layer, the middle of the page is centred instead.
    const double cx = hasLayer ? (bounds.left + bounds.right) / 2.0 : p->width / 2.0;
    const double cy = hasLayer ? (bounds.top + bounds.bottom) / 2.0 : p->height / 2.0;
    fixedAxis(p->width, zoom, box.right - box.left, cx, true, &view_.origin.x, &scrollRange_.x);
    fixedAxis(p->height, zoom, box.bottom - box.top, cy, true, &view_.origin.y, &scrollRange_.y);
    scrollBarsShown_ = scrollRange_.x > 0 || scrollRange_.y > 0;
    view_.margin = scrollBarsShown_ ? POINT{kScrollMargin, kScrollMargin} : POINT{kFitMargin, kFitMargin};
    // The page rectangle in window coordinates: a page 1000 wide at zoom 0.5 with origin -200 runs
    // from -200 to 300.
    view_.pageRect = {view_.origin.x, view_.origin.y, LONG(view_.origin.x + std::floor(p->width * zoom)),
                      LONG(view_.origin.y + std::floor(p->height * zoom))};
    pageChanged_ = true;
    // The lock is given up before the parent is notified, so its handler runs without this method
    // holding the page.
    p.release();
    layoutScrollBars();
    UpdateSelection(0);
    repaint();
    notifyRelaid();
    return 1;
}

// Keeps the current mode: the fit zoom is worked out again, while the fixed zoom keeps its factor
// and only moves the origin as far as the new box demands.
void ProjectEditWnd::UpdateLayout() {
    if (zoomMode_ != kZoomFixed) {
        FitToView(1, 1);
        return;
    }
    {
        PageLock p(page_);
        if (!p)
            return;
        const RECT box = viewBox();
        // The layer centre of 0 is ignored, as centring is off.
        fixedAxis(p->width, view_.zoom, box.right - box.left, 0, false, &view_.origin.x, &scrollRange_.x);
        fixedAxis(p->height, view_.zoom, box.bottom - box.top, 0, false, &view_.origin.y, &scrollRange_.y);
        scrollBarsShown_ = scrollRange_.x > 0 || scrollRange_.y > 0;
        view_.margin = scrollBarsShown_ ? POINT{kScrollMargin, kScrollMargin} : POINT{kFitMargin, kFitMargin};
    }
    layoutScrollBars();
    UpdateSelection(0);
    repaint();
    notifyRelaid();
}

// Takes a position from 0 to the range and clamps anything beyond it, so with a range of 200 a
// request for 250 gives origin -200 and puts the bar at 200. With refresh 0 the caller has to
// bring the selection and the picture up to date.
void ProjectEditWnd::ScrollPage(int vertical, int position, int refresh) {
    const LONG range = vertical ? scrollRange_.y : scrollRange_.x;
    const LONG origin = -std::clamp<LONG>(position, 0, range);
    (vertical ? view_.origin.y : view_.origin.x) = origin;
    if (PageScroller* bar = vertical ? vScroll_.get() : hScroll_.get())
        bar->SetPos(-origin);
    if (refresh) {
        UpdateSelection(0);
        repaint();
    }
}

// ---- outlines and photo drags ----

bool ProjectEditWnd::SlotOutline(int index, RECT* out) const {
    PageLock p(page_);
    if (!p || index < 0 || index >= p.count())
        return false;
    const tagLAYER& l = p->layers[index];
    RECT pageRect{};
    if (IsPhotoSlotName(l.name)) {
        int x = 0, y = 0, w = 0, h = 0;
        // With page height 1000, y 100 and h 200, top is 700 and the frame covers rows 700 to 900.
        // A frame without width or height has no outline.
        if (!ParseSlotRect(SplitLayerName(l.name)[4], &x, &y, &w, &h) || w <= 0 || h <= 0)
            return false;
        // The frame is kept in layer coordinates, rows counted from the bottom.
        const int64_t top = int64_t(p->height) - y - h;
        // The sums are made in 64 bits and clamped, so extreme numbers in a layer name can't
        // overflow a LONG.
        pageRect = {LONG(x), LONG(std::clamp<int64_t>(top, INT32_MIN / 4, INT32_MAX / 4)),
                    LONG(std::clamp<int64_t>(int64_t(x) + w, INT32_MIN / 4, INT32_MAX / 4)),
                    LONG(std::clamp<int64_t>(top + h, INT32_MIN / 4, INT32_MAX / 4))};
    } else if (IsCaptionName(l.name)) {
        // The layer reference points into the locked page and mustn't be read after this; the
        // index was checked above.
        p.release();
        if (!GetLayerBounds(page_, &pageRect, index))
            return false;
    } else {
        return false;
    }
    *out = PageToScreen(pageRect);
    return true;
}

// The lock is held only for the count, as SlotOutline takes its own for each layer. Where outlines
// overlap, the lowest index wins. Captions are found too, so a caller that wants photo slots has
// to filter the result.
int ProjectEditWnd::SlotAtPoint(POINT windowPoint) const {
    int count = 0;
    {
        PageLock p(page_);
        count = p.count();
    }
    for (int i = 0; i < count; ++i) {
        RECT r{};
        if (SlotOutline(i, &r) && PtInRect(&r, windowPoint))
            return i;
    }
    return -1;
}

void ProjectEditWnd::DrawSlotOutline(HDC dc, int index) const {
    RECT r{};
    if (!dc || !SlotOutline(index, &r))
        return;
    // Right and bottom exclusive, so the outline runs just outside the frame.
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // XOR makes a second identical call erase the first, so each outline needs paired calls with
    // an unchanged view. The black dots leave pixels as they are; the visible marks come from the
    // gaps, which an opaque background mode fills with the background colour.
    const int oldRop = SetROP2(dc, R2_XORPEN);
    Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
    SetROP2(dc, oldRop);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

void ProjectEditWnd::DrawCurrentOutline(HDC dc) const {
    const int index = CurrentLayer();
    if (index < 0 || !IsLayerVisible(page_, index))
        return;
    bool wanted = false;
    {
        PageLock p(page_);
        const char* n = p->layers[index].name;
        // A photo slot gets this outline only while it is empty; a caption gets it in either case.
        wanted = IsCaptionName(n) || (IsPhotoSlotName(n) && IsSlotEmpty(page_, layers_.get(), index));
    }
    if (wanted)
        DrawSlotOutline(dc, index);
}

void ProjectEditWnd::OnDragOver(int) {
    POINT pt{};
    GetCursorPos(&pt);
    RECT client{};
    if (hwnd_) {
        ScreenToClient(hwnd_, &pt);
        ::GetClientRect(hwnd_, &client);
    }
    const bool over = hwnd_ && PtInRect(&client, pt);
    const bool open = page_ && view_.pageIndex >= 0;
    HCURSOR cursor = ResLibrary::LoadCursor(open && over ? kCursorDragPhoto : kCursorDragForbidden);
    SetCursor(cursor ? cursor : LoadCursorA(nullptr, open && over ? IDC_ARROW : IDC_NO));
    // Without an open page only the cursor changes, and the hover state stays untouched.
    if (!open)
        return;
    HDC dc = hwnd_ ? GetDC(hwnd_) : nullptr;
    const int current = CurrentLayer();
    // Entering the view hides the current slot's outline; leaving shows it again.
    if (over && hoveredSlot_ == kHoverOutside)
        DrawCurrentOutline(dc);
    const int mode = addPhotoMode();
    int target = over ? SlotAtPoint(pt) : -1;
    if (target >= 0 && !IsPhotoSlotLayer(page_, target))
        target = -1;
    // In mode 0 a filled slot is refused, unless its layer is hidden.
    if (target >= 0 && mode == 0 && !(IsSlotEmpty(page_, layers_.get(), target) || !IsLayerVisible(page_, target)))
        target = -1;
    if (target != highlighted_) {
        // The old highlight is drawn a second time, which removes it.
        if (highlighted_ >= 0)
            DrawSlotOutline(dc, highlighted_);
        highlighted_ = -1;
        // The current slot, if it already holds a photo, gets no highlight but still becomes
        // hoveredSlot_ below, so a drop on it counts.
        if (target >= 0 && !(target == current && isPlacedPhoto(current))) {
            DrawSlotOutline(dc, target);
            highlighted_ = target;
        }
    }
    const int before = hoveredSlot_;
    // Both special values must be negative and differ: ApplyPendingSelection takes 0 and up as a
    // slot, and entering or leaving the view is told by kHoverOutside alone.
    hoveredSlot_ = target >= 0 ? target : over ? kHoverNoSlot : kHoverOutside;
    if (!over && before != kHoverOutside)
        DrawCurrentOutline(dc);
    if (dc)
        ReleaseDC(hwnd_, dc);
}

void ProjectEditWnd::ApplyPendingSelection() {
    if (highlighted_ >= 0) {
        // The highlight goes with the drop; the next paint draws the current outline.
        if (HDC dc = hwnd_ ? GetDC(hwnd_) : nullptr) {
            DrawSlotOutline(dc, highlighted_);
            ReleaseDC(hwnd_, dc);
        }
        highlighted_ = -1;
    }
    // A drop beside the slots keeps a current photo slot; otherwise FindPhotoSlot picks the layer.
    if (hoveredSlot_ >= 0)
        SetCurrentLayer(hoveredSlot_);
    else if (!IsPhotoSlotLayer(page_, CurrentLayer()))
        SetCurrentLayer(FindPhotoSlot(page_, 1));
    hoveredSlot_ = kHoverOutside;
    UpdateSelection(0);
    repaint();
}

LRESULT ProjectEditWnd::OnDoubleClick(WPARAM, LPARAM lParam) {
    const POINT pt = ScreenToPage({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    const int index = CurrentLayer();
    RECT b{};
    bool text = false;
    {
        PageLock p(page_);
        text = p && index >= 0 && p->layers[index].type == ORLO_LAYER_TEXT && p->layers[index].text;
    }
    // The bounds are in page coordinates, so the click was converted first. A double click outside
    // the current text layer does nothing.
    if (!text || !GetLayerBounds(page_, &b, index) || !PtInRect(&b, pt))
        return 0;
    // A runner that has been set replaces the text panel.
    if (textEditRunner_)
        textEditRunner_();
    else if (hwnd_)
        RunTextPanel(hwnd_, 0);
    return 0;
}

// ---- queries ----

int ProjectEditWnd::IsCurrentPhotoSlot() const { return IsPhotoSlotLayer(page_, CurrentLayer()) ? 1 : 0; }

// The first background layer decides: if its file is missing the answer is -1, with no look at
// later layers and the buffer unwritten. On success the return value is the source layer, not a
// flag.
int ProjectEditWnd::GetBackgroundFile(char* out) const {
    int count = 0;
    {
        PageLock p(page_);
        count = p.count();
        for (int i = 0; i < count; ++i) {
            if (!IsBackgroundName(p->layers[i].name))
                continue;
            const LayerInfoNode* n = node(i);
            if (!n || !fileExists(n->sourcePath))
                return -1;
            copyPath(out, n->sourcePath);
            return n->sourceLayer;
        }
    }
    return -1;
}

int ProjectEditWnd::FindLayoutFile(char* out) const {
    if (!layers_)
        return 0;
    char folder[MAX_PATH] = {};
    GetContentFolder(folder);
    const std::string contents = folder;
    for (LayerInfoNode* n = layers_->Head(); n; n = n->next) {
        const char* base = std::strrchr(n->sourcePath, '\\');
        base = base ? base + 1 : n->sourcePath;
        // The name test ignores case and includes the dot, so "cover.jpg" matches and "Cover2.jpg"
        // doesn't. Such a file in the content folder goes before any mask layer, which is tried
        // only after the whole list.
        if (strncasecmp(base, "Cover.", 6) == 0 && strncasecmp(n->sourcePath, contents.c_str(), contents.size()) == 0 &&
            fileExists(n->sourcePath)) {
            copyPath(out, n->sourcePath);
            return 1;
        }
    }
    PageLock p(page_);
    for (int i = 0; p && i < p.count(); ++i)
        if (IsMaskName(p->layers[i].name))
            if (const LayerInfoNode* n = node(i); n && fileExists(n->sourcePath)) {
                copyPath(out, n->sourcePath);
                return 1;
            }
    return 0;
}

int ProjectEditWnd::GetFirstPlacedPhoto(char* out) const {
    int count = 0;
    {
        PageLock p(page_);
        count = p.count();
    }
    for (int i = 0; i < count; ++i)
        if (isPlacedPhoto(i)) {
            const LayerInfoNode* n = node(i);
            // A placed photo without a layer record still returns 1, with an empty path, so
            // callers must check the text too.
            copyPath(out, n ? n->sourcePath : "");
            return 1;
        }
    return 0;
}

int ProjectEditWnd::GetCurrentSlotPhoto(char* out) const {
    const int index = CurrentLayer();
    if (!isPlacedPhoto(index))
        return 0;
    const LayerInfoNode* n = node(index);
    if (n && n->sourcePath[0]) {
        copyPath(out, n->sourcePath);
        return 1;
    }
    // When the layer record names no file, the path is looked up by the hand-over index kept in
    // the slot's name.
    char path[MAX_PATH] = {};
    if (!GetHandedPhotoPath(GetSlotHandOverIndex(index), path))
        return 0;
    copyPath(out, path);
    return 1;
}

int ProjectEditWnd::GetCurrentDecoration(char* out) const {
    const int deco = decorationIndexOf(CurrentLayer());
    if (deco < 0)
        return 0;
    copyPath(out, node(deco)->sourcePath);
    return 1;
}

void ProjectEditWnd::SetSlotHandOverIndex(int index, int handOver) {
    PageLock p(page_);
    if (!p || index < 0 || index >= p.count() || !IsPhotoSlotName(p->layers[index].name))
        return;
    LayerNameFields f = SplitLayerName(p->layers[index].name);
    // The index lives in the second field of the layer name, so it stays with the page; the other
    // fields are written back as they were split.
    f[1] = std::to_string(handOver);
    JoinLayerName(f, p->layers[index].name);
}

int ProjectEditWnd::GetSlotHandOverIndex(int index) const {
    PageLock p(page_);
    if (!p || index < 0 || index >= p.count() || !IsPhotoSlotName(p->layers[index].name))
        return -1;
    const std::string f = SplitLayerName(p->layers[index].name)[1];
    // An empty field gives -1, like a layer that is no photo slot, while text that isn't a number
    // reads as 0.
    return f.empty() ? -1 : std::atoi(f.c_str());
}

// The photo options sit on one screen and "Remove" on the toolbar of the current module, so each
// is switched separately.
void ProjectEditWnd::refreshControls(bool photoOptions, bool remove) const {
    enableControl(kCustOptionScreen, "SelectFrame", photoOptions);
    enableControl(kCustOptionScreen, "Customize", photoOptions);
    enableControl(GetProjectModuleNames().toolbarScreen, "Remove", remove);
}
