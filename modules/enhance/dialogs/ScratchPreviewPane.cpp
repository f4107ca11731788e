/*
 * Shows the same part of a photo in two panes, one unchanged and one filtered. The unchanged pane
 * resamples the visible part of the source into a small view document and gives its peer a deep
 * copy, marked dirty; the peer filters that copy on a timer tick, a parameter change or a zoom
 * step. The pair passes its calls to the first pane before the second, and this order matters,
 * because the second works on the copy the first has just made. A drag in either pane goes through
 * the pair, so both move.
 */
#include "ScratchPreviewPane.h"

#include "EnhanceOps.h"
#include "orlo/OrloDLL.h"
#include "pixwork/Pixwork.h"
#include "support/LibraryClasses.h"
#include "support/ModuleShell.h"
#include "support/UserWnd.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace enhance {

namespace {

// The document locked for as long as the object lives.
struct LockedDoc {
    explicit LockedDoc(HGLOBAL h) : handle(h), doc(h ? static_cast<LayeredImage*>(GlobalLock(h)) : nullptr) {}
    ~LockedDoc() {
        if (doc)
            GlobalUnlock(handle);
    }
    LockedDoc(const LockedDoc&) = delete;
    LockedDoc& operator=(const LockedDoc&) = delete;
    // The index is checked against the slot array as well as the layer count, so a count larger
    // than the array cannot lead past its end.
    tagLAYER* active() const {
        if (!doc || doc->activeLayer < 0 || doc->activeLayer >= doc->layerCount || doc->activeLayer >= kOrloLayerSlots)
            return nullptr;
        return &doc->layers[doc->activeLayer];
    }
    HGLOBAL handle;
    LayeredImage* doc;
};

HGLOBAL duplicateField(uint32_t field) {
    HGLOBAL h = OrloHandleFromField(field);
    return h ? OrloDibDuplicate(h) : nullptr;
}

// Library reports stay off while a pane works, so that a held Escape or a
// progress meter cannot interrupt a redraw.
struct QuietLibrary {
    QuietLibrary() {
        EnableAbort(0);
        EnableProgressMeter(0);
    }
    ~QuietLibrary() {
        EnableAbort(1);
        EnableProgressMeter(1);
    }
};

// Rounds to the nearest pixel: 333 at 50 per cent gives (16650 + 50) / 100 = 167. The product is
// taken in 64 bits so that large sizes do not overflow.
int scaled(int size, int zoom) { return static_cast<int>((static_cast<long long>(size) * zoom + 50) / 100); }

// Keeps the span inside a width x height image.
void clampSpan(ImageSpan* s, int width, int height) {
    // The upper limit is held at 0 or more because std::clamp needs low <= high; a span wider than
    // the image then starts at 0.
    s->x = std::clamp(s->x, 0, std::max(0, width - s->width));
    s->y = std::clamp(s->y, 0, std::max(0, height - s->height));
}

}  // namespace

// Steps are whole hundreds from 100 up, 100 divided by a whole number below that, and single per
// cents at the low end, where the divisors would lie too close together.
int NextZoomStep(int z, ZoomStep direction) {
    switch (direction) {
    case ZoomStep::Round:
        if (z > 100)
            return z / 100 * 100;
        if (z < 1)
            return 1;
        // The divisor is 100 / z rounded up, so the result does not exceed z: 45 gives 144 / 45 =
        // 3 and so 33.
        return 100 / ((100 + z - 1) / z);
    case ZoomStep::In:
        if (z >= 100)
            return (z / 100 + 1) * 100;
        // One divisor lower is one step larger: 25 has divisor 4, goes to 3 and gives 33; 33 gives
        // 50.
        if (z >= 8) {
            // Above 50 the divisor truncates to 0: the next step is 100.
            const int divisor = static_cast<int>(100.0 / z - 1);
            return divisor < 1 ? 100 : 100 / divisor;
        }
        return z + 1;
    case ZoomStep::Out:
        if (z > 100)
            return (z / 100 - 1) * 100;
        // One divisor higher is one step smaller: 100 gives 50, 50 gives 33, 33 gives 25. 9 gives
        // 8, and from there the zoom falls by 1 down to 1.
        if (z >= 9)
            return 100 / static_cast<int>(100.0 / z + 1);
        return z > 1 ? z - 1 : 1;
    }
    return z;
}

HGLOBAL DuplicateViewDocument(HGLOBAL document) {
    LockedDoc from(document);
    if (!from.doc)
        return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LayeredImage));
    if (!copy)
        return nullptr;
    auto* to = static_cast<LayeredImage*>(GlobalLock(copy));
    // The flat copy also takes over the source's handles. Those replaced or zeroed below must not
    // stay, or two documents would hold the same blocks and deleting one would pull them from
    // under the other.
    std::memcpy(to, from.doc, sizeof(LayeredImage));
    // The block the source owns stays the source's.
    to->geomHandle = 0;
    to->selectionMask = OrloFieldFromHandle(duplicateField(from.doc->selectionMask));
    const int count = std::clamp(from.doc->layerCount, 0, kOrloLayerSlots);
    for (int i = 0; i < kOrloLayerSlots; ++i) {
        tagLAYER& layer = to->layers[i];
        // Slots past the layer count are blanked so that no leftover handle from the source
        // survives in the copy.
        if (i >= count) {
            layer = tagLAYER{};
            continue;
        }
        layer.image = OrloFieldFromHandle(duplicateField(from.doc->layers[i].image));
        layer.mask = OrloFieldFromHandle(duplicateField(from.doc->layers[i].mask));
        layer.text = 0;
    }
    GlobalUnlock(copy);
    return copy;
}

// ---- the pane ----

ScratchPreviewPane::ScratchPreviewPane(ScratchPreviewPair* pair, int filtering)
    : pair_(pair), filtering_(filtering) {}

ScratchPreviewPane::~ScratchPreviewPane() {
    if (window_ && IsWindow(window_)) {
        // With the user data cleared, the messages DestroyWindow sends go to DefWindowProcA
        // instead of an object being destroyed. The WM_DESTROY case therefore does not run, and
        // the timer is stopped here.
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        KillTimer(window_, kPreviewTimer);
        DestroyWindow(window_);
    }
    if (view_)
        OrloImageDelete(view_);
}

HWND ScratchPreviewPane::Create(HWND parent, const RECT& rect) {
    HINSTANCE instance = GetModuleInstance();
    WNDCLASSA wc{};
    if (!GetClassInfoA(instance, kPreviewClass, &wc)) {
        // Registered once while the library is loaded (its detach takes the
        // class away); the object lives in the window's user data.
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = &ScratchPreviewPane::proc;
        wc.hInstance = instance;
        wc.hCursor = ResLibrary::LoadCursor(kPreviewCursor);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        wc.lpszClassName = kPreviewClass;
        if (!RegisterLibraryClass(wc))
            return nullptr;
    }
    window_ = CreateWindowExA(0, kPreviewClass, "", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, instance, nullptr);
    if (!window_)
        return nullptr;
    // Messages sent during creation arrive before this store, so proc gives them to the default
    // handler.
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ShowWindow(window_, SW_SHOW);
    SetTimer(window_, kPreviewTimer, kPreviewTimerPeriod, nullptr);
    return window_;
}

SIZE ScratchPreviewPane::clientSize() const {
    RECT r{};
    if (window_)
        ::GetClientRect(window_, &r);
    return {r.right - r.left, r.bottom - r.top};
}

int ScratchPreviewPane::sourceSize(int* width, int* height) const {
    LockedDoc doc(source_);
    tagLAYER* layer = doc.active();
    if (!layer || !layer->image)
        return 0;
    return OrloDibGetSize(OrloHandleFromField(layer->image), width, height) > 0 && *width > 0 ? 1 : 0;
}

// Keeps the handle, so the document must outlive its use here. Without an image or a client area
// it returns early and the former view stays.
void ScratchPreviewPane::SetSource(HGLOBAL document) {
    source_ = document;
    int W = 0, H = 0;
    const SIZE c = clientSize();
    if (!sourceSize(&W, &H) || c.cx <= 0 || c.cy <= 0)
        return;
    // The fitting zoom of each axis in per cent, rounded and capped at 100. A 3000 x 2000 photo in
    // a 400 x 300 pane gives 13 and 15; the smaller, 13, is snapped down to 12, which also becomes
    // the lower limit for zooming out.
    const int zx = std::min(100, static_cast<int>((W / 2 + static_cast<long long>(c.cx) * 100) / W));
    const int zy = std::min(100, static_cast<int>((H / 2 + static_cast<long long>(c.cy) * 100) / H));
    zoom_ = minZoom_ = NextZoomStep(std::max(1, std::min(zx, zy)), ZoomStep::Round);
    // The pane's size in image pixels, limited to the image: at 12 per cent, 400 pixels cover 3333
    // columns, so all 3000 are visible.
    visible_.width = std::min(W, static_cast<int>((zoom_ / 2 + static_cast<long long>(c.cx) * 100) / zoom_));
    visible_.height = std::min(H, static_cast<int>((zoom_ / 2 + static_cast<long long>(c.cy) * 100) / zoom_));
    visible_.x = (W - visible_.width) / 2;
    visible_.y = (H - visible_.height) / 2;
    buildView();
}

void ScratchPreviewPane::buildView() {
    // Only the unchanged pane resamples; the filtering pane shows its copies.
    if (!ownView_ || filtering_) {
        repaint();
        return;
    }
    const SIZE c = clientSize();
    const int w = std::max(1, scaled(visible_.width, zoom_));
    const int h = std::max(1, scaled(visible_.height, zoom_));
    HGLOBAL image = nullptr, mask = nullptr;
    LayeredImage header{};
    {
        LockedDoc doc(source_);
        tagLAYER* layer = doc.active();
        if (!layer || !layer->image)
            return;
        // The header is copied while the source is locked, as it is needed after the lock is gone.
        header = *doc.doc;
        QuietLibrary quiet;
        image = ProcessPartialResample(OrloHandleFromField(layer->image), visible_.x, visible_.y, visible_.width,
                                       visible_.height, w, h);
        // A layer without a mask is opaque: its view gets an opaque mask.
        mask = layer->mask ? ProcessPartialResample(OrloHandleFromField(layer->mask), visible_.x, visible_.y,
                                                    visible_.width, visible_.height, w, h)
                           : OrloDibNew(w, h, 8, 0, RGB(255, 255, 255));
    }
    // If either part failed, the other is freed and the former view stays in use.
    if (!image || !mask) {
        if (image)
            GlobalFree(image);
        if (mask)
            GlobalFree(mask);
        return;
    }
    HGLOBAL view = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LayeredImage));
    if (!view) {
        GlobalFree(image);
        GlobalFree(mask);
        return;
    }
    {
        LockedDoc doc(view);
        LayeredImage* d = doc.doc;
        // The source's header only: no layers, no owned blocks, no selection.
        std::memcpy(d, &header, offsetof(LayeredImage, layers));
        d->geomHandle = 0;
        d->width = c.cx;
        d->height = c.cy;
        d->layerCount = 1;
        d->activeLayer = 0;
        tagLAYER& layer = d->layers[0];
        // From here the view document holds both blocks, so this method no longer frees them.
        layer.image = OrloFieldFromHandle(image);
        layer.mask = OrloFieldFromHandle(mask);
        // Centres the image in a document of the pane's size: 360 pixels in a 400 pixel pane start
        // at 20.
        layer.x = (c.cx - w) / 2;
        layer.y = (c.cy - h) / 2;
        layer.type = ORLO_LAYER_BITMAP;
        layer.visible = 1;
        layer.opacity = 100;
    }
    // The old view goes only now that the new one is complete. The peer gets its own copy, since
    // filtering changes the pixels and each pane deletes its view by itself.
    if (view_)
        OrloImageDelete(view_);
    view_ = view;
    dirty_ = 1;
    if (peer_)
        peer_->takeView(DuplicateViewDocument(view_));
    repaint();
}

// Replaces the view without repainting; the pane's own turn in the pair's call or the filter run
// does that. A null copy leaves the former view in place.
void ScratchPreviewPane::takeView(HGLOBAL copy) {
    if (!copy)
        return;
    if (view_)
        OrloImageDelete(view_);
    view_ = copy;
    ownView_ = 0;
    dirty_ = 1;
}

// Puts the filtered result into the view, with a separate copy of the pixels as input. A second
// run on the same view would start from filtered pixels, which is why SetParameters has the peer
// supplied with a fresh copy first.
void ScratchPreviewPane::filter() {
    if (!filtering_ || !view_)
        return;
    HGLOBAL copy = nullptr;
    {
        LockedDoc doc(view_);
        tagLAYER* layer = doc.active();
        if (!layer || !layer->image)
            return;
        copy = OrloDibDuplicate(OrloHandleFromField(layer->image));
    }
    if (!copy)
        return;
    ApplyScratchRemoval(copy, view_, threshold_, radius_);
    GlobalFree(copy);
    repaint();
}

void ScratchPreviewPane::SetParameters(int threshold, int radius) {
    threshold_ = threshold;
    radius_ = radius;
    if (filtering_) {
        dirty_ = 1;
    } else if (view_ && peer_) {
        // The visible part is unchanged: the peer gets a fresh copy of this
        // view to filter, and this pane keeps its pixels and is not redrawn.
        peer_->takeView(DuplicateViewDocument(view_));
    }
    // Filters at once instead of waiting for the timer. In the unchanged pane filter() returns
    // immediately; before a source is set there is no view, and the values are just stored for
    // later.
    if (dirty_)
        filter();
    dirty_ = 0;
}

void ScratchPreviewPane::Zoom(ZoomStep direction) {
    const int next = NextZoomStep(zoom_, direction);
    int W = 0, H = 0;
    // A step that changes nothing, or leaves the range from the fitted zoom to the maximum, is
    // ignored.
    if (next == zoom_ || next < minZoom_ || next > kPreviewMaxZoom || !sourceSize(&W, &H))
        return;
    const SIZE c = clientSize();
    // The image point in the middle of the pane stays there unless the clamp moves it. For the
    // 3000 pixel wide photo, 12 goes to 14, 2857 columns are visible and the span starts at 1500 -
    // 1428 = 72.
    const int cx = visible_.x + visible_.width / 2;
    const int cy = visible_.y + visible_.height / 2;
    zoom_ = next;
    visible_.width = std::max(1, std::min(W, static_cast<int>(static_cast<long long>(c.cx) * 100 / zoom_)));
    visible_.height = std::max(1, std::min(H, static_cast<int>(static_cast<long long>(c.cy) * 100 / zoom_)));
    visible_.x = cx - visible_.width / 2;
    visible_.y = cy - visible_.height / 2;
    clampSpan(&visible_, W, H);
    buildView();
    // The filtering pane already holds the copy from the first pane's Zoom and filters it now, so
    // the unfiltered pixels need not wait for a tick.
    filter();
    dirty_ = 0;
    repaint();
}

void ScratchPreviewPane::Pan(int dx, int dy) {
    int W = 0, H = 0;
    if (!sourceSize(&W, &H) || zoom_ <= 0)
        return;
    ImageSpan moved = visible_;
    // Screen distances become image pixels: 10 pixels at 50 per cent move the span by 20. The
    // photo follows the mouse, so x falls as the mouse goes right; y rises as it goes down because
    // image rows count from the bottom.
    moved.x -= dx * 100 / zoom_;
    moved.y += dy * 100 / zoom_;
    clampSpan(&moved, W, H);
    if (moved.x == visible_.x && moved.y == visible_.y)
        return;
    visible_ = moved;
    // No filtering here, which keeps dragging quick: the second pane shows the unfiltered copy
    // until its next timer tick.
    buildView();
}

void ScratchPreviewPane::OnTimer() {
    if (!dirty_)
        return;
    {
        QuietLibrary quiet;
        filter();
    }
    // Cleared even if the filter had nothing to work on; the next view taken over sets it again.
    dirty_ = 0;
}

void ScratchPreviewPane::repaint() {
    // No background erase is requested, since onPaint covers the whole client area.
    if (window_)
        InvalidateRect(window_, nullptr, FALSE);
}

LRESULT CALLBACK ScratchPreviewPane::proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* pane = reinterpret_cast<ScratchPreviewPane*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!pane)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    return pane->onMessage(msg, wParam, lParam);
}

LRESULT ScratchPreviewPane::onMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: onPaint(); return 0;
    // Reports the background as erased, which avoids flicker; onPaint fills the margins itself.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: onButtonDown(lParam); return 0;
    case WM_MOUSEMOVE: onMouseMove(lParam); return 0;
    case WM_LBUTTONUP: onButtonUp(); return 0;
    // Losing the capture to another window ends the drag, as no button-up message may follow.
    case WM_CAPTURECHANGED: dragging_ = 0; return 0;
    case WM_TIMER:
        if (wParam == kPreviewTimer)
            OnTimer();
        return 0;
    case WM_DESTROY:
        KillTimer(window_, kPreviewTimer);
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        // When the parent destroys the window first, the null handle keeps the destructor and
        // repaint() from using it.
        window_ = nullptr;
        return 0;
    default: break;
    }
    return DefWindowProcA(window_, msg, wParam, lParam);
}

void ScratchPreviewPane::onPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window_, &ps);
    const SIZE c = clientSize();
    HGLOBAL dib = nullptr;
    RECT part{};
    bool hasPart = false;
    {
        LockedDoc doc(view_);
        if (tagLAYER* layer = doc.active(); layer && layer->image) {
            int w = 0, h = 0;
            OrloDibGetSize(OrloHandleFromField(layer->image), &w, &h);
            part = {layer->x, layer->y, layer->x + w, layer->y + h};
            hasPart = true;
        }
    }
    // Crops just the layer's rectangle from the view, after the lock above has been released.
    if (hasPart)
        dib = OrloImageCropToDib(view_, -1, &part, nullptr);
    int w = 0, h = 0;
    if (dib)
        OrloDibGetSize(dib, &w, &h);
    const RECT at{(c.cx - w) / 2, (c.cy - h) / 2, (c.cx - w) / 2 + w, (c.cy - h) / 2 + h};
    HBRUSH grey = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    // Only the strips around the photo are filled, so the photo is not painted over first. Without
    // an image the rectangle is empty at the centre, and the top and bottom strips cover the whole
    // pane.
    const RECT margins[4] = {{0, 0, c.cx, at.top}, {0, at.bottom, c.cx, c.cy}, {0, at.top, at.left, at.bottom},
                             {at.right, at.top, c.cx, at.bottom}};
    for (const RECT& m : margins)
        if (m.right > m.left && m.bottom > m.top)
            FillRect(dc, &m, grey);
    if (dib) {
        OrloDibDisplay(dc, &at, dib, 0, 0, 0);
        GlobalFree(dib);
    }
    EndPaint(window_, &ps);
}

void ScratchPreviewPane::onButtonDown(LPARAM lParam) {
    // The signed casts matter: under capture the mouse can be left of or above the pane, where
    // coordinates are negative.
    last_ = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    dragging_ = 1;
    SetCapture(window_);
}

void ScratchPreviewPane::onMouseMove(LPARAM lParam) {
    if (!dragging_)
        return;
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    const int dx = p.x - last_.x, dy = p.y - last_.y;
    last_ = p;
    // Goes through the pair rather than this pane's Pan, so that both views move together.
    if (pair_ && (dx || dy))
        pair_->Pan(dx, dy);
}

void ScratchPreviewPane::onButtonUp() {
    if (dragging_)
        ReleaseCapture();
    dragging_ = 0;
}

// ---- the pair ----

ScratchPreviewPair::~ScratchPreviewPair() {
    delete first_;
    delete second_;
}

int ScratchPreviewPair::Create(HWND parent, const RECT& left, const RECT& right) {
    first_ = new ScratchPreviewPane(this, 0);
    second_ = new ScratchPreviewPane(this, 1);
    // If the first window fails the second is not tried, but both pane objects stay until the pair
    // is deleted.
    const int made = first_->Create(parent, left) && second_->Create(parent, right);
    // Peers must be linked before a source is set, or the first pane would have nobody to give its
    // copy to.
    first_->SetPeer(second_);
    second_->SetPeer(first_);
    SetParameters(0, 3);
    return made ? 1 : 0;
}

void ScratchPreviewPair::SetSource(HGLOBAL document) {
    // The first pane builds and hands over the view; the second then works out its own zoom and
    // span and repaints.
    for (ScratchPreviewPane* p : {first_, second_})
        if (p)
            p->SetSource(document);
}

void ScratchPreviewPair::SetParameters(int threshold, int radius) {
    // The first pane renews the second's copy, then the second filters it with the new values; in
    // reverse order the filter would run on old pixels.
    for (ScratchPreviewPane* p : {first_, second_})
        if (p)
            p->SetParameters(threshold, radius);
}

void ScratchPreviewPair::Zoom(ZoomStep direction) {
    for (ScratchPreviewPane* p : {first_, second_})
        if (p)
            p->Zoom(direction);
}

void ScratchPreviewPair::Pan(int dx, int dy) {
    for (ScratchPreviewPane* p : {first_, second_})
        if (p)
            p->Pan(dx, dy);
}

int ScratchPreviewPair::GetZoom() const { return first_ ? first_->GetZoom() : 100; }

}  // namespace enhance
