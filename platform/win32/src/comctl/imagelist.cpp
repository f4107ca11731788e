// Image lists: equal-sized images kept as 32-bit ARGB pixels (a mask folded
// into alpha), drawn with transparency and blending; and the drag image, a
// shaped pop-up window above everything that never takes input.
#include "gdi_bitmap_p.h"
#include "gdi_p.h"
#include "icon_p.h"
#include "imagelist_p.h"
#include "window_p.h"
#include "win32/commctrl.h"

#include <algorithm>
#include <mutex>

namespace lh::win32 {

namespace {

// Create rejects larger sides, so one image is at most 1024 * 1024 pixels, or 4 MiB, and cx * cy
// fits an int.
constexpr int kMaxImageSide = 1024;
constexpr std::size_t kMaxImages = 1u << 20;

// Each entry of `images` holds exactly cx * cy pixels in rows from the top, and every reader
// indexes by that rule. cx, cy and flags are set before the handle exists and never change
// afterwards; `images` does change, so it is touched under the mutex.
class ImageListObject : public HandleObject {
public:
    ImageListObject() : HandleObject(HandleKind::Other) {}
    std::mutex mutex;
    int cx = 16, cy = 16;
    UINT flags = 0;
    COLORREF bk = CLR_NONE;
    bool kept = false;
    std::vector<std::vector<uint32_t>> images;
};

// HandleKind::Other does not identify an image list by itself, so the cast rejects other objects
// of that kind. The returned shared_ptr keeps the list alive for the caller even if its handle is
// removed meanwhile.
std::shared_ptr<ImageListObject> listOf(HIMAGELIST h) {
    auto o = std::dynamic_pointer_cast<ImageListObject>(handles().lookup(reinterpret_cast<HANDLE>(h), HandleKind::Other));
    if (!o)
        SetLastError(ERROR_INVALID_HANDLE);
    return o;
}

// COLORREF keeps red in the low byte while the stored pixels keep blue there: RGB(0x12, 0x34,
// 0x56) is 0x00563412 and becomes 0xFF123456.
uint32_t argbOf(COLORREF c) {
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// Cuts a bitmap into cx-wide images; `transparent(x, y, rgb)` says which pixels go.
// A 32-bit list takes a 32-bit bitmap's alpha channel as each pixel's opacity
// when any pixel of the image has one; other depths, and images without alpha,
// are opaque where no mask makes them transparent.
template <class Fn>
int addSlices(ImageListObject& l, const BitmapObject& bm, Fn transparent) {
    PixelTarget t = targetOf(bm);
    // Columns left over at the right are dropped: a bitmap 50 wide in a list 16 wide gives 3
    // images and ignores the last 2 columns.
    int count = t.width / l.cx;
    // Checked before anything is appended, so a refused bitmap leaves the list unchanged.
    if (count <= 0 || l.images.size() + static_cast<std::size_t>(count) > kMaxImages)
        return -1;
    // ILC_COLORDDB covers the colour depth bits, so the comparison ignores ILC_MASK and other
    // flags.
    bool alphaList = (l.flags & ILC_COLORDDB) == ILC_COLOR32 && t.bpp == 32;
    auto alphaAt = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(t.row(y))[x] >> 24; };
    int first = static_cast<int>(l.images.size());
    for (int n = 0; n < count; ++n) {
        // Decided anew for each slice, so one strip can mix images with alpha and images without.
        bool alpha = false;
        for (int y = 0; alphaList && !alpha && y < l.cy && y < t.height; ++y)
            for (int x = 0; x < l.cx && !alpha; ++x)
                alpha = alphaAt(n * l.cx + x, y) != 0;
        // Starts fully transparent; a bitmap shorter than cy leaves the missing rows that way,
        // while rows beyond cy are not read.
        std::vector<uint32_t> px(static_cast<std::size_t>(l.cx) * l.cy, 0);
        for (int y = 0; y < l.cy && y < t.height; ++y)
            for (int x = 0; x < l.cx; ++x) {
                int sx = n * l.cx + x;
                COLORREF c = t.colourOf(t.get(sx, y));
                uint32_t v = argbOf(c);
                if (alpha)
                    v = (alphaAt(sx, y) << 24) | (v & 0x00FFFFFF);
                // Tested last so that a masked pixel is transparent whatever its alpha. The whole
                // value becomes 0, colour included.
                if (transparent(sx, y, c))
                    v = 0;
                px[static_cast<std::size_t>(y) * l.cx + x] = v;
            }
        l.images.push_back(std::move(px));
    }
    // The new images are consecutive, so the caller finds slice n at first + n.
    return first;
}

// Nearest-neighbour scaling that rounds down: going from 32 to 16 wide, column 5 reads source
// column 10; from 16 to 32, it reads column 2. The rounding keeps the source index below sw and
// sh. `src` must hold sw * sh pixels.
std::vector<uint32_t> scaled(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh) {
    if (sw == dw && sh == dh)
        return src;
    std::vector<uint32_t> out(static_cast<std::size_t>(dw) * dh);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            out[static_cast<std::size_t>(y) * dw + x] =
                src[static_cast<std::size_t>(y * sh / dh) * sw + static_cast<std::size_t>(x * sw / dw)];
    return out;
}

// `a` over `b` at opacity alpha/255: b + (a - b) * alpha / 256, an opaque pixel
// counting as 256, so it keeps its colour exactly.
BYTE mix(uint32_t a, uint32_t b, uint32_t alpha) {
    // The arithmetic is signed because a may be darker than b: a = 0, b = 100, alpha = 64 gives
    // 100 - 6400 / 256 = 75. Unsigned subtraction would wrap.
    int weight = alpha >= 255 ? 256 : static_cast<int>(alpha);
    return static_cast<BYTE>(static_cast<int>(b) + (static_cast<int>(a) - static_cast<int>(b)) * weight / 256);
}

}  // namespace

// Draws srcW * srcH pixels stretched to w * h logical units, silently doing nothing when there is
// no surface or the size is empty. For each pixel the blend colour is mixed in first, then the
// result is laid over the background by its alpha.
void drawArgb(HDC hdc, int x, int y, int w, int h, int srcW, int srcH, const std::vector<uint32_t>& px, UINT style,
              COLORREF bk, COLORREF blendWith) {
    DrawContext d;
    if (!beginDraw(hdc, d) || !d.target.bits || w <= 0 || h <= 0)
        return;
    // Both corners are mapped and then sorted, since a mapping mode may flip an axis. Only the
    // rectangle is normalised; the image itself is not mirrored.
    POINT a = d.map(x, y), b = d.map(x + w, y + h);
    RECT dr{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    if (dw <= 0 || dh <= 0)
        return;
    Region area = Region::intersected(Region(dr), d.clip);
    // Limiting the area to the surface is what keeps the get and set calls below within its
    // bounds.
    area.intersect(Region(0, 0, d.target.width, d.target.height));
    // Weights out of 256: 128 is half, 64 a quarter. ILD_BLEND50 wins when both bits are set.
    int blend = (style & ILD_BLEND50) ? 128 : (style & ILD_BLEND25) ? 64 : 0;
    for (const RECT& q : area.rectangles())
        for (int yy = q.top; yy < q.bottom; ++yy) {
            // Measured from the full rectangle, not the clipped one, so a partial repaint picks
            // the same source pixels as a full one. The 64-bit product avoids overflow on large
            // stretches.
            int sy = static_cast<int>(static_cast<int64_t>(yy - dr.top) * srcH / dh);
            for (int xx = q.left; xx < q.right; ++xx) {
                int sx = static_cast<int>(static_cast<int64_t>(xx - dr.left) * srcW / dw);
                uint32_t p = px[static_cast<std::size_t>(sy) * srcW + sx];
                uint32_t alpha = p >> 24;
                // Draws the mask instead of the image: black where alpha is at least 128, white
                // elsewhere, the same sense ImageList_Add reads masks in. Background and blend
                // colours play no part.
                if (style & ILD_MASK) {
                    d.target.set(xx, yy, d.target.valueOf(alpha >= 128 ? RGB(0, 0, 0) : RGB(255, 255, 255)));
                    continue;
                }
                // With a background colour, partly transparent pixels blend with that colour and
                // the surface is not read.
                COLORREF under = bk != CLR_NONE ? bk : d.target.colourOf(d.target.get(xx, yy));
                if (alpha == 0) {
                    if (bk != CLR_NONE)
                        d.target.set(xx, yy, d.target.valueOf(bk));
                    continue;
                }
                uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
                if (blend) {
                    // For red 200, blend colour 100 and weight 64 this is (200 * 192 + 100 * 64)
                    // >> 8 = 175.
                    r = (r * (256 - blend) + GetRValue(blendWith) * blend) >> 8;
                    g = (g * (256 - blend) + GetGValue(blendWith) * blend) >> 8;
                    bl = (bl * (256 - blend) + GetBValue(blendWith) * blend) >> 8;
                }
                COLORREF out = RGB(mix(r, GetRValue(under), alpha), mix(g, GetGValue(under), alpha),
                                   mix(bl, GetBValue(under), alpha));
                d.target.set(xx, yy, d.target.valueOf(out));
            }
        }
}

// Copies one image out under the lock, so the caller can work on it without holding the mutex. On
// failure the outputs are left untouched.
bool imageListImage(HIMAGELIST himl, int i, int& w, int& h, std::vector<uint32_t>& px) {
    auto l = listOf(himl);
    if (!l)
        return false;
    std::lock_guard<std::mutex> g(l->mutex);
    if (i < 0 || static_cast<std::size_t>(i) >= l->images.size())
        return false;
    w = l->cx;
    h = l->cy;
    px = l->images[static_cast<std::size_t>(i)];
    return true;
}

// Makes ImageList_Destroy refuse this list from now on; nothing clears the mark.
void keepImageList(HIMAGELIST himl) {
    if (auto l = listOf(himl))
        l->kept = true;
}

// `px` must hold w * h pixels, because it is stored as it comes and later read by the list's size.
// A size that ImageList_Create rejects yields a null handle.
HIMAGELIST imageListFromPixels(int w, int h, std::vector<uint32_t> px) {
    HIMAGELIST l = ImageList_Create(w, h, ILC_COLOR32 | ILC_MASK, 1, 1);
    if (auto o = listOf(l)) {
        std::lock_guard<std::mutex> g(o->mutex);
        o->images.push_back(std::move(px));
    }
    return l;
}

// ---- the drag image ------------------------------------------------------------------------

namespace {

// The single drag in progress, shared by the ImageList_Drag calls and the popup's window
// procedure. `pixels` is w * h ARGB, `hotspot` is the point of the image held at the pointer, and
// `popup` belongs to this state until it is swapped out and destroyed.
struct DragState {
    std::mutex mutex;
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    POINT hotspot{0, 0};
    bool dragging = false;
    HWND lock = nullptr;
    POINT at{0, 0};  // relative to the lock window
    bool shown = false;
    HWND popup = nullptr;
};

// Allocated once and never freed, so no destructor runs at exit while a window might still use it.
DragState& drag() {
    static DragState* d = new DragState;
    return *d;
}

LRESULT CALLBACK dragProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    // Hit testing goes on to the window beneath, so the image under the pointer does not catch the
    // mouse messages meant for it.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // Claims the background is erased, so nothing is filled in before the image is painted.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        std::vector<uint32_t> px;
        int w, h;
        {
            // The pixels are copied and the lock released before drawing, so the mutex is not held
            // across the GDI calls.
            DragState& d = drag();
            std::lock_guard<std::mutex> g(d.mutex);
            px = d.pixels;
            w = d.w;
            h = d.h;
        }
        if (dc && w > 0 && h > 0)
            drawArgb(dc, 0, 0, w, h, w, h, px, ILD_NORMAL, CLR_NONE, 0);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

constexpr const char* kDragClass = "LhDragImageWnd";

// The drag window: shaped to the image's opaque pixels, topmost, never activated.
HWND makeDragWindow(const std::vector<uint32_t>& px, int w, int h) {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = dragProc;
        wc.lpszClassName = kDragClass;
        wc.style = CS_GLOBALCLASS;
        RegisterClassA(&wc);
    });
    HWND hwnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT, kDragClass, "",
                                WS_POPUP, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd)
        return nullptr;
    // An empty region to which each run of visible pixels is added.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w;) {
            if ((px[static_cast<std::size_t>(y) * w + x] >> 24) == 0) {
                ++x;
                continue;
            }
            // One rectangle per horizontal run keeps the region smaller than one per pixel. Alphas
            // 0, 0, 9, 9, 0 give a single run from x = 2 to 4, the right edge being exclusive.
            int run = x;
            while (run < w && (px[static_cast<std::size_t>(y) * w + run] >> 24))
                ++run;
            HRGN r = CreateRectRgn(x, y, run, y + 1);
            CombineRgn(shape, shape, r, RGN_OR);
            DeleteObject(r);
            x = run;
        }
    // A region set successfully belongs to the system, so unlike the run regions it is not deleted
    // here.
    SetWindowRgn(hwnd, shape, FALSE);
    return hwnd;
}

// Call this with d.mutex released: UpdateWindow sends WM_PAINT straight to dragProc, which locks
// the same non-recursive mutex and would deadlock.
void placeDrag(DragState& d) {
    if (!d.popup)
        return;
    // Stays zero without a lock window, which makes `at` a screen position. Otherwise it is the
    // whole window's rectangle, so `at` counts from the outer corner and not the client area.
    RECT wr{0, 0, 0, 0};
    if (d.lock)
        GetWindowRect(d.lock, &wr);
    // With the lock window's left edge at 300, at.x 40 and hotspot.x 8, the popup goes to x = 332.
    int x = wr.left + d.at.x - d.hotspot.x, y = wr.top + d.at.y - d.hotspot.y;
    SetWindowPos(d.popup, HWND_TOPMOST, x, y, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | (d.shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    // Paint now: while the pointer moves the queue never runs dry, so a WM_PAINT
    // left to the message loop would keep the image blank for the whole drag.
    if (d.shown)
        UpdateWindow(d.popup);
}

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

// The two unnamed counts are ignored, since the vector grows as images are added.
HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int, int) {
    if (cx <= 0 || cy <= 0 || cx > kMaxImageSide || cy > kMaxImageSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto l = std::make_shared<ImageListObject>();
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    // Inserted only once the fields are filled in, so no other thread can look up a half-made
    // list.
    HANDLE h = handles().insert(l);
    if (!h)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return reinterpret_cast<HIMAGELIST>(h);
}

// Only the handle goes away here; a call already holding the list finishes with its own reference.
BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
    auto l = listOf(himl);
    if (!l || l->kept)
        return FALSE;
    handles().remove(reinterpret_cast<HANDLE>(himl), HandleKind::Other);
    return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
    auto l = listOf(himl);
    if (!l)
        return 0;
    std::lock_guard<std::mutex> g(l->mutex);
    return static_cast<int>(l->images.size());
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    auto l = listOf(himl);
    if (!l || !cx || !cy)
        return FALSE;
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask) {
    auto l = listOf(himl);
    auto bm = bitmapOf(image);
    if (!l || !bm)
        return -1;
    auto mk = mask ? bitmapOf(mask) : nullptr;
    std::lock_guard<std::mutex> g(l->mutex);
    // A list made without ILC_MASK ignores the mask bitmap and treats it as not given.
    if (mk && (l->flags & ILC_MASK)) {
        PixelTarget mt = targetOf(*mk);
        return addSlices(*l, *bm, [&](int x, int y, COLORREF) {
            // A non-black mask pixel makes the image pixel transparent. Coordinates run over the
            // whole strip, so the mask is laid out like the image bitmap; beyond its edges nothing
            // is masked.
            return x < mt.width && y < mt.height && mt.colourOf(mt.get(x, y)) != RGB(0, 0, 0);
        });
    }
    return addSlices(*l, *bm, [](int, int, COLORREF) { return false; });
}

int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF mask) {
    auto l = listOf(himl);
    auto bm = bitmapOf(image);
    if (!l || !bm)
        return -1;
    std::lock_guard<std::mutex> g(l->mutex);
    // Only the three colour bytes are compared, so a flag in the high byte of the COLORREF does
    // not prevent a match.
    COLORREF key = mask & 0x00FFFFFF;
    bool masked = (l->flags & ILC_MASK) != 0;
    return addSlices(*l, *bm, [&](int, int, COLORREF c) { return masked && (c & 0x00FFFFFF) == key; });
}

// Index -1 appends; any other index must already exist. The icon is scaled to the list's size,
// which keeps every entry at cx * cy pixels.
int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon) {
    auto l = listOf(himl);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!l || !iconPixels(icon, w, h, px)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    std::lock_guard<std::mutex> g(l->mutex);
    auto img = scaled(px, w, h, l->cx, l->cy);
    if (i == -1) {
        if (l->images.size() >= kMaxImages)
            return -1;
        l->images.push_back(std::move(img));
        return static_cast<int>(l->images.size()) - 1;
    }
    if (i < 0 || static_cast<std::size_t>(i) >= l->images.size())
        return -1;
    l->images[static_cast<std::size_t>(i)] = std::move(img);
    return i;
}

BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i) {
    auto l = listOf(himl);
    if (!l)
        return FALSE;
    std::lock_guard<std::mutex> g(l->mutex);
    if (i == -1) {
        l->images.clear();
        return TRUE;
    }
    if (i < 0 || static_cast<std::size_t>(i) >= l->images.size())
        return FALSE;
    // Later images move down by one: after removing index 1, the former image 2 is image 1, so
    // indexes kept by callers shift.
    l->images.erase(l->images.begin() + i);
    return TRUE;
}

// CLR_NONE is both the answer for a bad handle and the colour of a new list, so the result alone
// does not tell them apart.
COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF bk) {
    auto l = listOf(himl);
    if (!l)
        return CLR_NONE;
    std::lock_guard<std::mutex> g(l->mutex);
    COLORREF old = l->bk;
    l->bk = bk;
    return old;
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl) {
    auto l = listOf(himl);
    return l ? l->bk : CLR_NONE;
}

BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF rgbBk,
                             COLORREF rgbFg, UINT style) {
    int w, h;
    std::vector<uint32_t> px;
    COLORREF listBk;
    {
        auto l = listOf(himl);
        if (!l)
            return FALSE;
        std::lock_guard<std::mutex> g(l->mutex);
        if (i < 0 || static_cast<std::size_t>(i) >= l->images.size())
            return FALSE;
        w = l->cx;
        h = l->cy;
        // Copied so that drawing, which may be slow, runs after the list's lock is released.
        px = l->images[static_cast<std::size_t>(i)];
        listBk = l->bk;
    }
    COLORREF bk = rgbBk == CLR_DEFAULT ? listBk : rgbBk;
    // ILD_TRANSPARENT comes after the default is resolved, so it overrides both the caller's
    // colour and the list's own.
    if (style & ILD_TRANSPARENT)
        bk = CLR_NONE;
    COLORREF fg = (rgbFg == CLR_DEFAULT || rgbFg == CLR_NONE) ? GetSysColor(COLOR_HIGHLIGHT) : rgbFg;
    // A zero or negative dx or dy means the image's own size, which is how ImageList_Draw gets an
    // unstretched image.
    drawArgb(hdc, x, y, dx > 0 ? dx : w, dy > 0 ? dy : h, w, h, px, style, bk, fg);
    return TRUE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdc, int x, int y, UINT style) {
    return ImageList_DrawEx(himl, i, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT) {
    int w, h;
    std::vector<uint32_t> px;
    if (!imageListImage(himl, i, w, h, px))
        return nullptr;
    return iconFromPixels(w, h, std::move(px));
}

BOOL WINAPI ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot) {
    int w, h;
    std::vector<uint32_t> px;
    if (!imageListImage(himlTrack, iTrack, w, h, px))
        return FALSE;
    // Runs after the image has been fetched, so a bad index leaves a current drag alone, and
    // before the lock below, because ImageList_EndDrag takes the same mutex.
    ImageList_EndDrag();
    HWND popup = makeDragWindow(px, w, h);
    DragState& d = drag();
    std::lock_guard<std::mutex> g(d.mutex);
    d.pixels = std::move(px);
    d.w = w;
    d.h = h;
    d.hotspot = POINT{dxHotspot, dyHotspot};
    d.dragging = true;
    // The image stays hidden until ImageList_DragEnter or ImageList_DragShowNolock sets this and
    // places the popup.
    d.shown = false;
    d.lock = nullptr;
    d.popup = popup;
    return popup != nullptr;
}

BOOL WINAPI ImageList_DragEnter(HWND hwndLock, int x, int y) {
    DragState& d = drag();
    {
        std::lock_guard<std::mutex> g(d.mutex);
        if (!d.dragging)
            return FALSE;
        d.lock = hwndLock;
        d.at = POINT{x, y};
        d.shown = true;
    }
    placeDrag(d);
    return TRUE;
}

BOOL WINAPI ImageList_DragMove(int x, int y) {
    DragState& d = drag();
    {
        std::lock_guard<std::mutex> g(d.mutex);
        if (!d.dragging)
            return FALSE;
        // Recorded even while hidden, so the image reappears at the latest position.
        d.at = POINT{x, y};
    }
    placeDrag(d);
    return TRUE;
}

BOOL WINAPI ImageList_DragLeave(HWND) {
    DragState& d = drag();
    {
        std::lock_guard<std::mutex> g(d.mutex);
        if (!d.dragging)
            return FALSE;
        // The lock window and position are kept, so ImageList_DragShowNolock can bring the image
        // back where it was.
        d.shown = false;
    }
    placeDrag(d);
    return TRUE;
}

BOOL WINAPI ImageList_DragShowNolock(BOOL show) {
    DragState& d = drag();
    {
        std::lock_guard<std::mutex> g(d.mutex);
        if (!d.dragging)
            return FALSE;
        d.shown = show != 0;
    }
    placeDrag(d);
    return TRUE;
}

void WINAPI ImageList_EndDrag(void) {
    DragState& d = drag();
    HWND popup;
    {
        std::lock_guard<std::mutex> g(d.mutex);
        // The popup is taken out of the state under the lock and destroyed after it, since
        // DestroyWindow calls back into dragProc. A second call finds null and destroys nothing.
        popup = d.popup;
        d.popup = nullptr;
        d.dragging = false;
        d.shown = false;
        d.pixels.clear();
    }
    if (popup)
        DestroyWindow(popup);
}

BOOL WINAPI ImageList_SetDragCursorImage(HIMAGELIST himlDrag, int iDrag, int dxHotspot, int dyHotspot) {
    int cw, ch;
    std::vector<uint32_t> cursor;
    if (!imageListImage(himlDrag, iDrag, cw, ch, cursor))
        return FALSE;
    DragState& d = drag();
    std::vector<uint32_t> merged;
    int w, h;
    {
        std::lock_guard<std::mutex> g(d.mutex);
        if (!d.dragging)
            return FALSE;
        // The cursor image goes over the drag image, its hotspot on the drag hotspot.
        int ox = std::max(0, d.hotspot.x - dxHotspot), oy = std::max(0, d.hotspot.y - dyHotspot);
        // Grows to hold both images: a drag hotspot of 10 and a cursor hotspot of 2 give offset 8,
        // so a 32-wide cursor over a 32-wide image needs 40. Offsets never go below 0, so the drag
        // image stays at the top left and its hotspot need not change.
        w = std::max(d.w, ox + cw);
        h = std::max(d.h, oy + ch);
        merged.assign(static_cast<std::size_t>(w) * h, 0);
        // Copied row by row because the merged image may be wider than the old one.
        for (int y = 0; y < d.h; ++y)
            std::copy_n(&d.pixels[static_cast<std::size_t>(y) * d.w], d.w, &merged[static_cast<std::size_t>(y) * w]);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                uint32_t p = cursor[static_cast<std::size_t>(y) * cw + x];
                // Visible cursor pixels replace those below, keeping their own alpha; the two are
                // not blended.
                if (p >> 24)
                    merged[static_cast<std::size_t>(y + oy) * w + x + ox] = p;
            }
    }
    // The popup's size and shape are fixed when it is made, so a changed image needs a new window.
    // It is created outside the lock, as creation calls dragProc.
    HWND popup = makeDragWindow(merged, w, h);
    HWND old;
    {
        std::lock_guard<std::mutex> g(d.mutex);
        old = d.popup;
        d.popup = popup;
        d.pixels = std::move(merged);
        d.w = w;
        d.h = h;
    }
    if (old)
        DestroyWindow(old);
    // The new popup starts hidden at 0, 0; this gives it the current position and shows it if the
    // drag is visible.
    placeDrag(d);
    return TRUE;
}

}  // extern "C"
