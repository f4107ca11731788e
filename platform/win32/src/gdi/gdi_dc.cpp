// DCs, stock objects, object selection and deletion, device capabilities,
// saved states, coordinate mapping and DC attributes.
#include "gdi_p.h"
#include "gdi_path_p.h"
#include "printer_p.h"
#include "headless/presenter_p.h"
#include "win32/metafile.h"

#if __has_include("window_p.h")
#include "window_p.h"
// Set only when the window header is there. Without it createWindowDC fails with
// ERROR_INVALID_WINDOW_HANDLE for a non-null window, and only the null-window route to a screen DC
// still works.
#define LH_HAVE_WINDOW_DRAW_TARGET 1
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

namespace lh::win32 {

namespace {

// DC_PEN is the highest stock index used here, so one more than it gives an array that the stock
// constants can index directly.
constexpr int kStockCount = DC_PEN + 1;

// Handles of the objects that exist once per process. stock() fills it on first use; a slot with
// no stock object stays null.
struct Stock {
    std::array<HGDIOBJ, kStockCount> objects{};
    HBITMAP monoBitmap = nullptr;  // the 1x1 bitmap every new memory DC starts with
};

HGDIOBJ addStock(std::shared_ptr<HandleObject> o) { return handles().insert(std::move(o)); }

// With dcBrush set, the colour stored here is not the one painted with: brushColourOf takes the
// colour from the DC instead.
HGDIOBJ stockBrush(COLORREF c, int style = BS_SOLID, bool dcBrush = false) {
    auto b = std::make_shared<BrushObject>();
    b->style = style;
    b->colour = c;
    b->stock = true;
    b->dcBrush = dcBrush;
    return addStock(b);
}

HGDIOBJ stockPen(COLORREF c, int style = PS_SOLID, bool dcPen = false) {
    auto p = std::make_shared<PenObject>();
    p->style = style;
    p->colour = c;
    p->width = 1;
    p->stock = true;
    p->dcPen = dcPen;
    return addStock(p);
}

// A negative height asks for a character height and a positive one for a cell height, as in
// LOGFONT. A face name too long for LF_FACESIZE is cut and still terminated.
HGDIOBJ stockFont(const char* face, int height, int weight, int pitch) {
    auto f = std::make_shared<FontObject>();
    f->log.lfHeight = height;
    f->log.lfWeight = weight;
    f->log.lfCharSet = ANSI_CHARSET;
    f->log.lfPitchAndFamily = static_cast<BYTE>(pitch);
    std::snprintf(f->log.lfFaceName, LF_FACESIZE, "%s", face);
    f->stock = true;
    return addStock(f);
}

// The 20 static colours of the default palette.
const PALETTEENTRY kDefaultPalette[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

// The first caller builds the whole set inside a function-local static, which C++ initialises once
// even when threads race. The Stock is never deleted, so the handles stay usable while other
// static objects are being destroyed.
const Stock& stock() {
    static const Stock* s = [] {
        auto* st = new Stock;
        auto& o = st->objects;
        o[WHITE_BRUSH] = stockBrush(RGB(255, 255, 255));
        o[LTGRAY_BRUSH] = stockBrush(RGB(192, 192, 192));
        o[GRAY_BRUSH] = stockBrush(RGB(128, 128, 128));
        o[DKGRAY_BRUSH] = stockBrush(RGB(64, 64, 64));
        o[BLACK_BRUSH] = stockBrush(RGB(0, 0, 0));
        o[NULL_BRUSH] = stockBrush(0, BS_NULL);
        o[WHITE_PEN] = stockPen(RGB(255, 255, 255));
        o[BLACK_PEN] = stockPen(RGB(0, 0, 0));
        o[NULL_PEN] = stockPen(0, PS_NULL);
        o[OEM_FIXED_FONT] = stockFont("Courier New", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        o[ANSI_FIXED_FONT] = stockFont("Courier New", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        o[ANSI_VAR_FONT] = stockFont("MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
        o[SYSTEM_FONT] = stockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
        o[DEVICE_DEFAULT_FONT] = stockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
        o[SYSTEM_FIXED_FONT] = stockFont("Courier New", 16, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        o[DEFAULT_GUI_FONT] = stockFont("MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
        auto pal = std::make_shared<PaletteObject>();
        pal->entries.assign(std::begin(kDefaultPalette), std::end(kDefaultPalette));
        pal->stock = true;
        o[DEFAULT_PALETTE] = addStock(pal);
        o[DC_BRUSH] = stockBrush(RGB(255, 255, 255), BS_SOLID, true);
        o[DC_PEN] = stockPen(RGB(0, 0, 0), PS_SOLID, true);
        auto bm = std::make_shared<BitmapObject>();
        bm->width = bm->height = 1;
        bm->bpp = 1;
        // One pixel of 1 bit still takes a full 4-byte row, as DIB rows are padded to 32 bits.
        bm->stride = 4;
        bm->bytes = 4;
        // Must come from the malloc family, because the BitmapObject destructor releases it with
        // std::free. The zeroed bits select colour 0, so the pixel starts out black.
        bm->bits = static_cast<uint8_t*>(std::calloc(1, 4));
        bm->colours = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        bm->stock = true;
        st->monoBitmap = static_cast<HBITMAP>(addStock(bm));
        return st;
    }();
    return *s;
}

// Resets the whole state before putting in the stock handles, so nothing of an earlier state
// survives. The bitmap is not set here; CreateCompatibleDC adds it for memory DCs.
void initState(DCState& s) {
    const Stock& st = stock();
    s = DCState{};
    s.pen = static_cast<HPEN>(st.objects[BLACK_PEN]);
    s.brush = static_cast<HBRUSH>(st.objects[WHITE_BRUSH]);
    s.font = static_cast<HFONT>(st.objects[SYSTEM_FONT]);
    s.palette = static_cast<HPALETTE>(st.objects[DEFAULT_PALETTE]);
}

// A null handle from the table is reported as ERROR_NOT_ENOUGH_MEMORY, and callers pass the null
// on. The DC object is then freed when its last shared pointer goes.
HDC insertDC(std::shared_ptr<DCObject> dc) {
    HDC h = reinterpret_cast<HDC>(handles().insert(dc));
    if (!h)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

// Whether any DC (current or saved state) holds the object.
bool selectedAnywhere(HGDIOBJ obj) {
    bool found = false;
    // Visits the DCs in the handle table and locks each one while its handles are compared.
    // DeleteObject relies on the answer to refuse an object that is still in use.
    handles().forEach(HandleKind::DC, [&](HANDLE, const std::shared_ptr<HandleObject>& o) {
        // Returning leaves only this callback; the walk goes on, but the remaining DCs are neither
        // locked nor compared.
        if (found)
            return;
        auto dc = std::static_pointer_cast<DCObject>(o);
        std::lock_guard<std::recursive_mutex> guard(dc->mutex);
        auto holds = [&](const DCState& s) {
            return s.pen == obj || s.brush == obj || s.font == obj || s.palette == obj || s.bitmap == obj;
        };
        if (holds(dc->state))
            found = true;
        // Saved states count as well, because RestoreDC would bring their handles back into use.
        for (const DCState& s : dc->saved)
            found = found || holds(s);
    });
    return found;
}

// Records which DC holds a bitmap, or clears the record when dc is null. Stock bitmaps are left
// out, so the shared 1x1 bitmap can sit in many memory DCs at once. A handle that is no bitmap is
// ignored.
void setSelected(HBITMAP h, HDC dc) {
    if (auto bm = bitmapOf(h); bm && !bm->stock)
        bm->selectedInto = dc;
}

// Computes a * b / c rounded to the nearest integer, with halves going up: 5 * 1 / 2 gives 3 and
// -5 * 1 / 2 gives -2. A zero divisor yields 0 instead of a division fault.
int64_t mulDivRound(int64_t a, int64_t b, int64_t c) {
    if (c == 0)
        return 0;
    // The product is formed in double, so it cannot overflow an integer; above 2^53 it is no
    // longer exact.
    double v = static_cast<double>(a) * static_cast<double>(b) / static_cast<double>(c);
    return static_cast<int64_t>(std::floor(v + 0.5));
}

}  // namespace

// ---- lookups ------------------------------------------------------------------------

std::shared_ptr<DCObject> dcOf(HDC hdc) { return handleObject<DCObject>(hdc, HandleKind::DC); }
std::shared_ptr<BitmapObject> bitmapOf(HBITMAP h) { return handleObject<BitmapObject>(h, HandleKind::Bitmap); }
std::shared_ptr<PenObject> penOf(HPEN h) { return handleObject<PenObject>(h, HandleKind::Pen); }
std::shared_ptr<BrushObject> brushOf(HBRUSH h) { return handleObject<BrushObject>(h, HandleKind::Brush); }
std::shared_ptr<FontObject> fontOf(HFONT h) { return handleObject<FontObject>(h, HandleKind::Font); }
std::shared_ptr<PaletteObject> paletteOf(HPALETTE h) { return handleObject<PaletteObject>(h, HandleKind::Palette); }

// The stock DC_BRUSH is one object shared by every DC, so its colour has to live in the DC's
// state. Takes no lock itself; the caller should hold the DC's mutex if another thread may change
// the state.
COLORREF brushColourOf(const DCObject& dc, const BrushObject& b) {
    return b.dcBrush ? dc.state.dcBrushColour : b.colour;
}
// Same rule as brushColourOf, for the stock DC_PEN.
COLORREF penColourOf(const DCObject& dc, const PenObject& p) { return p.dcPen ? dc.state.dcPenColour : p.colour; }

// Pairs with malloc or calloc; a bitmap without bits is fine, since free accepts null.
BitmapObject::~BitmapObject() { std::free(bits); }

DCObject::~DCObject() = default;

namespace {
// Rounds halves up like mulDivRound, so the transform path and the extent path agree. NaN and
// infinity become 0, and the clamp comes before the cast, because converting an out-of-range
// double to LONG is undefined.
LONG roundedCoordinate(double v) {
    if (!std::isfinite(v))
        return 0;
    return static_cast<LONG>(std::clamp(std::floor(v + 0.5), -double(kMaxCoordinate), double(kMaxCoordinate)));
}
}  // namespace

// Logical to device, by one of three routes: the full transform when advanced mapping is on, a
// plain shift in MM_TEXT, otherwise a scale by viewport extent over window extent around the two
// origins.
POINT DCObject::toDevice(int x, int y) const {
    const DCState& s = state;
    if (advancedMapping()) {
        PointD p = toDeviceD(x, y);
        return {roundedCoordinate(p.x), roundedCoordinate(p.y)};
    }
    if (s.mapMode == MM_TEXT)
        return {x - s.windowOrg.x + s.viewportOrg.x, y - s.windowOrg.y + s.viewportOrg.y};
    // With window origin 10, viewport origin 5, window extent 100 and viewport extent 200, x = 30
    // becomes (30 - 10) * 200 / 100 + 5 = 45.
    return {static_cast<LONG>(mulDivRound(x - s.windowOrg.x, s.viewportExt.cx, s.windowExt.cx) + s.viewportOrg.x),
            static_cast<LONG>(mulDivRound(y - s.windowOrg.y, s.viewportExt.cy, s.windowExt.cy) + s.viewportOrg.y)};
}

// The reverse of toDevice, taking the same three routes. Rounding in either direction can keep a
// round trip from returning the exact starting point.
POINT DCObject::toLogical(int x, int y) const {
    const DCState& s = state;
    if (advancedMapping()) {
        XformD inv;
        // A transform that flattens the plane has no inverse, so the point is handed back
        // unchanged.
        if (!logicalToDevice().inverse(inv))
            return {x, y};
        PointD p = inv.apply(x, y);
        return {roundedCoordinate(p.x), roundedCoordinate(p.y)};
    }
    if (s.mapMode == MM_TEXT)
        return {x - s.viewportOrg.x + s.windowOrg.x, y - s.viewportOrg.y + s.windowOrg.y};
    // The extents trade places compared with toDevice: its example value 45 goes back as (45 - 5)
    // * 100 / 200 + 10 = 30.
    return {static_cast<LONG>(mulDivRound(x - s.viewportOrg.x, s.windowExt.cx, s.viewportExt.cx) + s.windowOrg.x),
            static_cast<LONG>(mulDivRound(y - s.viewportOrg.y, s.windowExt.cy, s.viewportExt.cy) + s.windowOrg.y)};
}

// Scales a length, not a position, so the origins play no part. The result is positive even when
// an extent is negative, except in MM_TEXT, where v comes back untouched with its sign.
int DCObject::scaleX(int v) const {
    if (advancedMapping()) {
        XformD m = logicalToDevice();
        // A rotated or sheared axis has no single horizontal scale, so the square root of the
        // determinant serves as the mean one. Scales of 2 and 8 give sqrt(16) = 4, and a length of
        // 3 becomes 12.
        return roundedCoordinate(std::fabs(v * std::sqrt(std::fabs(m.determinant()))));
    }
    if (state.mapMode == MM_TEXT)
        return v;
    return static_cast<int>(std::llabs(mulDivRound(v, state.viewportExt.cx, state.windowExt.cx)));
}

// Under advanced mapping both axes share the mean scale, so scaleX answers for this one too.
int DCObject::scaleY(int v) const {
    if (advancedMapping())
        return scaleX(v);
    if (state.mapMode == MM_TEXT)
        return v;
    return static_cast<int>(std::llabs(mulDivRound(v, state.viewportExt.cy, state.windowExt.cy)));
}

// The extent of what the DC draws on, in device pixels. A memory DC whose bitmap can't be found
// counts as 1x1, and a printer DC without a printer as 0x0.
SIZE DCObject::deviceSize() {
    switch (dcKind) {
    case DCKind::Memory:
        if (auto bm = bitmapOf(state.bitmap))
            return {bm->width, bm->height};
        return {1, 1};
    case DCKind::Window: {
        RECT b = visible.bounds();
        // The visible region is in surface coordinates, so the DC's origin is taken off: a right
        // edge of 110 with origin 10 gives a width of 100. A region lying wholly before the origin
        // gives 0, not a negative size.
        return {std::max<LONG>(0, b.right - origin.x), std::max<LONG>(0, b.bottom - origin.y)};
    }
    case DCKind::Screen:
    case DCKind::Info:
        return screenSize();
    case DCKind::Printer:
        if (printer)
            return {printer->deviceCaps(HORZRES), printer->deviceCaps(VERTRES)};
        return {0, 0};
    }
    return {0, 0};
}

// Fills ctx with the pixels to draw on, the offset from DC to target coordinates and the clip in
// target coordinates. False means a bad handle only. A DC without a pixel target still returns
// true, with the clip left as a default Region, so callers must not take true to mean there are
// bits to write.
bool beginDraw(HDC hdc, DrawContext& ctx) {
    ctx.dc = dcOf(hdc);
    if (!ctx.dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // The lock moves into ctx and lasts as long as ctx does, so the state can't change in the
    // middle of a drawing call. The shared pointer in ctx keeps the DC itself alive even if its
    // handle is removed.
    ctx.dcLock = std::unique_lock<std::recursive_mutex>(ctx.dc->mutex);
    DCObject& dc = *ctx.dc;
    ctx.clip = Region();
    switch (dc.dcKind) {
    case DCKind::Memory: {
        // Holding the bitmap in ctx keeps its bits allocated until drawing ends.
        ctx.bitmap = bitmapOf(dc.state.bitmap);
        if (!ctx.bitmap)
            return true;
        ctx.target = targetOf(*ctx.bitmap);
        ctx.offset = {0, 0};
        ctx.clip = Region(0, 0, ctx.target.width, ctx.target.height);
        break;
    }
    case DCKind::Window:
    case DCKind::Screen: {
        ctx.surface = dc.surface;
        if (!ctx.surface)
            return true;
        // The surface is locked after the DC. beginDrawPair keeps the same order, and code that
        // takes both locks has to follow it to avoid a deadlock.
        ctx.surfaceLock = std::unique_lock<std::recursive_mutex>(ctx.surface->lock);
        Surface& s = *ctx.surface;
        ctx.target.width = s.width;
        ctx.target.height = s.height;
        ctx.target.bpp = 32;
        ctx.target.bits = reinterpret_cast<uint8_t*>(s.pixels.data());
        // Surface pixels take 4 bytes each, with no padding between rows: a width of 100 gives a
        // stride of 400.
        ctx.target.stride = static_cast<std::ptrdiff_t>(s.width) * 4;
        ctx.offset = dc.origin;
        // Visible region and surface are intersected so that a region reaching past the surface,
        // for instance one recorded before a resize, can't lead to writes outside the pixel
        // buffer.
        ctx.clip = Region::intersected(dc.visible, Region(0, 0, s.width, s.height));
        break;
    }
    case DCKind::Info:
    // Neither kind has pixels to write to here, so the context carries just the locked DC.
    case DCKind::Printer:
        return true;
    }
    if (dc.state.hasClip) {
        // The application's clip is relative to the DC's origin. A copy is shifted to target
        // coordinates, leaving the stored clip as it was: with offset (10, 20) a clip corner at
        // (0, 0) lands on (10, 20).
        Region c = dc.state.clip;
        c.offset(ctx.offset.x, ctx.offset.y);
        ctx.clip.intersect(c);
    }
    return true;
}

// Opens two DCs for an operation such as a blit. Locks are taken in one global order, DCs by
// handle value and then surfaces by address, so that a copy from A to B and one from B to A on
// another thread can't wait for each other.
bool beginDrawPair(HDC first, DrawContext& a, HDC second, DrawContext& b) {
    auto da = dcOf(first), db = dcOf(second);
    if (!da || !db) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Every lock is recursive: take them all in order here, then beginDraw takes each again
    // without waiting and keeps it in its context.
    bool firstLow = reinterpret_cast<uintptr_t>(first) <= reinterpret_cast<uintptr_t>(second);
    DCObject& low = firstLow ? *da : *db;
    DCObject& high = firstLow ? *db : *da;
    // Both names may refer to the same DC; the mutex is recursive, so locking it twice is allowed.
    std::unique_lock<std::recursive_mutex> lowLock(low.mutex), highLock(high.mutex);
    auto surfaceOf = [](const DCObject& dc) {
        return dc.dcKind == DCKind::Window || dc.dcKind == DCKind::Screen ? dc.surface : nullptr;
    };
    std::shared_ptr<Surface> sa = surfaceOf(*da), sb = surfaceOf(*db);
    // Puts the surface with the lower address first, or the only surface there is. std::less is
    // used because a plain < on unrelated pointers has no guaranteed order.
    if (sb && (!sa || std::less<Surface*>()(sb.get(), sa.get())))
        std::swap(sa, sb);
    std::unique_lock<std::recursive_mutex> surfaceA, surfaceB;
    if (sa)
        surfaceA = std::unique_lock<std::recursive_mutex>(sa->lock);
    if (sb)
        surfaceB = std::unique_lock<std::recursive_mutex>(sb->lock);
    // The local locks go when this returns, while those inside a and b remain. If the second call
    // fails, a still holds its locks until that context is destroyed.
    return beginDraw(first, a) && beginDraw(second, b);
}

// ---- window and screen DCs ----------------------------------------------------------------

HDC createWindowDC(HWND hwnd, bool wholeWindow, const Region* extraClip) {
    // A null window means the screen, as with GetDC(NULL).
    if (!hwnd)
        return createScreenDC();
#ifdef LH_HAVE_WINDOW_DRAW_TARGET
    WindowDrawTarget t;
    if (!windowDrawTarget(hwnd, wholeWindow, t) || !t.surface) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto dc = std::make_shared<DCObject>();
    dc->dcKind = DCKind::Window;
    initState(dc->state);
    dc->hwnd = hwnd;
    dc->surface = t.surface;
    dc->origin = t.origin;
    // The visible region is taken at creation, so this DC does not follow later changes to the
    // window's region.
    dc->visible = t.visible;
    // Intersected without any shift, so extraClip has to be in surface coordinates, like the
    // visible region.
    if (extraClip)
        dc->visible.intersect(*extraClip);
    return insertDC(dc);
#else
    (void)wholeWindow;
    (void)extraClip;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
#endif
}

// Draws on the overlay surface, with the origin left at its default and the visible region set to
// the screen size at the time of the call.
HDC createScreenDC() {
    auto dc = std::make_shared<DCObject>();
    dc->dcKind = DCKind::Screen;
    initState(dc->state);
    dc->surface = screenOverlay();
    SIZE size = screenSize();
    dc->visible = Region(0, 0, size.cx, size.cy);
    return insertDC(dc);
}

// Reports the DC's visible bounds as changed while leaving the DC usable. It does nothing for
// other kinds of DC, for a surface the presenter can't match to a window, or for an empty visible
// region.
void presentWindowDC(HDC hdc) {
    auto dc = dcOf(hdc);
    HWND top = nullptr;
    if (dc && dc->dcKind == DCKind::Window && presenter::windowOfSurface(dc->surface.get(), top) &&
        !dc->visible.empty())
        surfaceDirty(top, dc->visible.bounds());
}

bool releaseWindowDC(HDC hdc) {
    // Memory, printer and info DCs are turned down with false and keep their handles; they end
    // through DeleteDC.
    auto dc = dcOf(hdc);
    if (!dc || (dc->dcKind != DCKind::Window && dc->dcKind != DCKind::Screen))
        return false;
    // What the DC could draw on may have changed: tell the presenter of the window's surface.
    HWND top = nullptr;
    if (dc->dcKind == DCKind::Window && presenter::windowOfSurface(dc->surface.get(), top) && !dc->visible.empty())
        surfaceDirty(top, dc->visible.bounds());
    // The remove call decides the result: if another thread took the handle out first, this
    // returns false.
    return handles().remove(hdc, HandleKind::DC) != nullptr;
}

HWND windowOfDC(HDC hdc) {
    auto dc = dcOf(hdc);
    return dc ? dc->hwnd : nullptr;
}

// Returns the region shared with the handle object, not a copy: changes made through the pointer
// show up under the handle, and the region outlives the handle while the pointer is held.
std::shared_ptr<Region> regionOf(HRGN rgn) {
    auto r = handleObject<RegionObject>(rgn, HandleKind::Region);
    return r ? r->region : nullptr;
}

// The handle gets its own copy of the region, so the caller may go on changing or drop the one
// passed in.
HRGN createRegionHandle(const Region& region) {
    auto r = std::make_shared<RegionObject>();
    *r->region = region;
    HRGN h = reinterpret_cast<HRGN>(handles().insert(r));
    if (!h)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

}  // namespace lh::win32

using namespace lh::win32;

namespace {

// Replaces one attribute of the DC's state and answers the old value; `fail` for a bad
// handle or (ERROR_INVALID_PARAMETER) a value the attribute cannot take.
template <class T>
T exchangeState(HDC hdc, T DCState::*field, T value, bool valid, T fail) {
    // The handle is checked before the value, so when both are bad the error is
    // ERROR_INVALID_HANDLE and the state stays as it was.
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return fail;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return fail;
    }
    T old = dc->state.*field;
    dc->state.*field = value;
    return old;
}

// The read-only partner of exchangeState. The value is copied under the DC's lock; where `fail`
// could also be a real value, the last error tells them apart.
template <class T>
T readState(HDC hdc, T DCState::*field, T fail) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return fail;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    return dc->state.*field;
}

// Colours are kept without the high byte, which only palette-relative values use.
COLORREF exchangeColour(HDC hdc, COLORREF DCState::*field, COLORREF colour) {
    // 0x01000005 is stored as 0x00000005. With the high byte gone, a colour stored here can never
    // equal CLR_INVALID, so that value is free to signal failure.
    return exchangeState(hdc, field, colour & 0x00FFFFFF, true, static_cast<COLORREF>(CLR_INVALID));
}

}  // namespace

extern "C" {

// The given DC is only checked for being valid; none of its state is copied. Null is accepted.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
    if (hdc && !dcOf(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto dc = std::make_shared<DCObject>();
    dc->dcKind = DCKind::Memory;
    initState(dc->state);
    // Until a bitmap is selected, drawing reaches just the single monochrome pixel.
    dc->state.bitmap = stock().monoBitmap;
    return insertDC(dc);
}

HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const void* devmode) {
    // DISPLAY is matched without regard to case. The device name is looked at only when no driver
    // is given, so driver "WINSPOOL" with device "DISPLAY" still goes to the printer path.
    bool display = (driver && strcasecmp(driver, "DISPLAY") == 0) || (!driver && device && strcasecmp(device, "DISPLAY") == 0);
    if (display)
        return createScreenDC();
    if (!device || !*device) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return createPrinterDC(driver, device, port, static_cast<const DEVMODEA*>(devmode));
}

BOOL WINAPI DeleteDC(HDC hdc) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        // Clearing the mark lets the bitmap be selected into another DC at once. The inner scope
        // gives up the DC's lock before the handle is removed.
        std::lock_guard<std::recursive_mutex> guard(dc->mutex);
        setSelected(dc->state.bitmap, nullptr);
    }
    handles().remove(hdc, HandleKind::DC);
    return TRUE;
}

HGDIOBJ WINAPI GetStockObject(int index) {
    // Index 9 lies inside the range but has no stock object; its slot is never filled.
    if (index < 0 || index >= kStockCount || index == 9)
        return nullptr;
    return stock().objects[index];
}

// Swaps one object of the DC and returns the handle it replaces, which callers keep to put back
// later. Regions differ: they return a clip result code. Palettes reach the default case and are
// refused, as they go through SelectPalette.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ obj) {
    auto dc = dcOf(hdc);
    auto o = handles().lookup(obj);
    if (!dc || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    [[maybe_unused]] DCState& s = dc->state;
    HGDIOBJ old = nullptr;
    switch (o->kind()) {
    case HandleKind::Pen:
        old = s.pen;
        s.pen = static_cast<HPEN>(obj);
        return old;
    case HandleKind::Brush:
        old = s.brush;
        s.brush = static_cast<HBRUSH>(obj);
        return old;
    case HandleKind::Font:
        old = s.font;
        s.font = static_cast<HFONT>(obj);
        return old;
    case HandleKind::Bitmap: {
        if (dc->dcKind != DCKind::Memory)
            return nullptr;
        // The check below also asks whether the recorded DC still exists, so a mark left by a DC
        // that is gone doesn't block the bitmap.
        auto bm = std::static_pointer_cast<BitmapObject>(o);
        // A bitmap can be selected into only one DC at a time.
        if (!bm->stock && bm->selectedInto && bm->selectedInto != hdc && dcOf(bm->selectedInto))
            return nullptr;
        old = s.bitmap;
        // Selecting the current bitmap again changes nothing. Otherwise the old mark is cleared
        // first, while s.bitmap still names the outgoing bitmap.
        if (old != obj) {
            setSelected(s.bitmap, nullptr);
            s.bitmap = static_cast<HBITMAP>(obj);
            setSelected(s.bitmap, hdc);
        }
        return old;
    }
    case HandleKind::Region: {
        // Called with the DC's mutex held, which works because the mutex is recursive. The int
        // result is widened through intptr_t to fit the handle-sized return value.
        int r = SelectClipRgn(hdc, static_cast<HRGN>(obj));
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(r));
    }
    default:
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
}

BOOL WINAPI DeleteObject(HGDIOBJ obj) {
    auto o = handles().lookup(obj);
    // DCs are refused here even though they share the handle table; they have to go through
    // DeleteDC, which also clears the bitmap's mark.
    if (!o || !isGdiKind(o->kind()) || o->kind() == HandleKind::DC) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Deleting a stock object reports success but leaves it in place, so code that deletes
    // whatever SelectObject returned does no harm to the shared objects.
    switch (o->kind()) {
    case HandleKind::Pen:
        if (std::static_pointer_cast<PenObject>(o)->stock)
            return TRUE;
        break;
    case HandleKind::Brush:
        if (std::static_pointer_cast<BrushObject>(o)->stock)
            return TRUE;
        break;
    case HandleKind::Font:
        if (std::static_pointer_cast<FontObject>(o)->stock)
            return TRUE;
        break;
    case HandleKind::Palette:
        if (std::static_pointer_cast<PaletteObject>(o)->stock)
            return TRUE;
        break;
    case HandleKind::Bitmap: {
        auto bm = std::static_pointer_cast<BitmapObject>(o);
        if (bm->stock)
            return TRUE;
        break;
    }
    default:
        break;
    }
    // An object still selected into a DC is not deleted.
    if (o->kind() != HandleKind::Region && selectedAnywhere(obj))
        return FALSE;
    // Only the handle goes at this point. The object lives on while something else, such as an
    // open DrawContext, still holds a shared pointer to it. Regions skip the check above because a
    // DCState keeps the clip as a region, not as a handle.
    handles().remove(obj, o->kind());
    return TRUE;
}

DWORD WINAPI GetObjectType(HGDIOBJ obj) {
    auto o = handles().lookup(obj);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (o->kind()) {
    case HandleKind::Pen:
        return std::static_pointer_cast<PenObject>(o)->extended ? OBJ_EXTPEN : OBJ_PEN;
    case HandleKind::Brush:
        return OBJ_BRUSH;
    case HandleKind::Font:
        return OBJ_FONT;
    case HandleKind::Bitmap:
        return OBJ_BITMAP;
    case HandleKind::Region:
        return OBJ_REGION;
    case HandleKind::Palette:
        return OBJ_PAL;
    case HandleKind::DC:
        // Window, screen, info and printer DCs all report OBJ_DC; only memory DCs are told apart.
        return std::static_pointer_cast<DCObject>(o)->dcKind == DCKind::Memory ? OBJ_MEMDC : OBJ_DC;
    default:
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
}

int WINAPI GetObjectA(HGDIOBJ obj, int size, LPVOID out) {
    auto o = handles().lookup(obj);
    if (!o || size < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // With a null buffer the answer is the full size, so callers can ask before allocating. A
    // short buffer gets the leading bytes and the count copied: 10 bytes of room yields 10.
    auto copyOut = [&](const void* data, int n) -> int {
        if (!out)
            return n;
        int c = std::min(n, size);
        std::memcpy(out, data, static_cast<std::size_t>(c));
        return c;
    };
    switch (o->kind()) {
    case HandleKind::Pen: {
        auto p = std::static_pointer_cast<PenObject>(o);
        // An extended pen's record varies in length with its style entries, so it has a function
        // of its own.
        if (p->extended)
            return extPenObject(*p, size, out);
        LOGPEN lp{static_cast<UINT>(p->style), {p->width, 0}, p->colour};
        return copyOut(&lp, sizeof lp);
    }
    case HandleKind::Brush: {
        auto b = std::static_pointer_cast<BrushObject>(o);
        // The last field has two meanings: the hatch number for a hatched brush, otherwise the
        // pattern bitmap's handle.
        LOGBRUSH lb{static_cast<UINT>(b->style), b->colour,
                    b->style == BS_HATCHED ? static_cast<ULONG_PTR>(b->hatch)
                                           : reinterpret_cast<ULONG_PTR>(b->patternBitmap)};
        return copyOut(&lb, sizeof lb);
    }
    case HandleKind::Font: {
        auto f = std::static_pointer_cast<FontObject>(o);
        return copyOut(&f->log, sizeof f->log);
    }
    case HandleKind::Palette: {
        auto p = std::static_pointer_cast<PaletteObject>(o);
        // A palette reports just its number of entries as a WORD, 20 for the default palette, and
        // not the entries themselves.
        WORD n = static_cast<WORD>(p->entries.size());
        return copyOut(&n, sizeof n);
    }
    case HandleKind::Bitmap: {
        auto bm = std::static_pointer_cast<BitmapObject>(o);
        // DIBSECTION starts with a BITMAP, so one structure serves both answers. For the row size
        // of a device bitmap, 17 pixels at 1 bit give (17 + 15) / 16 * 2 = 4 bytes, while 16
        // pixels give 2.
        DIBSECTION ds{};
        ds.dsBm.bmType = 0;
        ds.dsBm.bmWidth = bm->width;
        ds.dsBm.bmHeight = bm->height;
        // Device bitmaps report WORD-aligned rows, DIB sections their DWORD-aligned rows.
        ds.dsBm.bmWidthBytes = bm->dib ? bm->stride : ((bm->width * bm->bpp + 15) / 16) * 2;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = static_cast<WORD>(bm->bpp);
        ds.dsBm.bmBits = bm->dib ? bm->bits : nullptr;
        // A DIB section also falls back to the plain BITMAP when the buffer can't take the full
        // record. A size query with a null buffer and size 0 therefore answers sizeof(BITMAP).
        if (!bm->dib || size < static_cast<int>(sizeof(DIBSECTION)))
            return copyOut(&ds.dsBm, sizeof(BITMAP));
        ds.dsBmih = bm->header;
        ds.dsBitfields[0] = bm->bitfields ? bm->masks[0] : 0;
        ds.dsBitfields[1] = bm->bitfields ? bm->masks[1] : 0;
        ds.dsBitfields[2] = bm->bitfields ? bm->masks[2] : 0;
        return copyOut(&ds, sizeof ds);
    }
    default:
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    switch (type) {
    case OBJ_PEN:
        return dc->state.pen;
    case OBJ_BRUSH:
        return dc->state.brush;
    case OBJ_FONT:
        return dc->state.font;
    case OBJ_PAL:
        return dc->state.palette;
    case OBJ_BITMAP:
        return dc->state.bitmap;
    default:
        return nullptr;
    }
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(dc->mutex);
        // A DC with a printer canvas answers every index from the canvas; the values below
        // describe the screen. The lock is dropped before the screen is consulted.
        if (PrinterCanvas* canvas = printerCanvasOf(*dc))
            return canvas->deviceCaps(index);
    }
    SIZE screen = screenSize();
    switch (index) {
    case DRIVERVERSION:
        return 0x4000;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZSIZE:
        // Physical size follows from a fixed 96 dots per inch: 1920 pixels give 1920 * 25.4 / 96 =
        // 508 mm. LOGPIXELSX and LOGPIXELSY have to stay at the same 96 or the figures disagree.
        return static_cast<int>(std::lround(screen.cx * 25.4 / 96.0));
    case VERTSIZE:
        return static_cast<int>(std::lround(screen.cy * 25.4 / 96.0));
    case HORZRES:
    case DESKTOPHORZRES:
        return screen.cx;
    case VERTRES:
    case DESKTOPVERTRES:
        return screen.cy;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
        return -1;
    case NUMFONTS:
        return 0;
    case RASTERCAPS:
        // RC_PALETTE is absent, in line with the palette size of 0 reported below.
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case SIZEPALETTE:
    case NUMRESERVED:
        return 0;
    case COLORRES:
        return 24;
    case VREFRESH:
        return 60;
    default:
        // Printer-only capabilities (PHYSICALWIDTH, ...) are 0 for a display.
        return 0;
    }
}

int WINAPI SaveDC(HDC hdc) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    // Pushes a full copy and leaves the current state in force. The returned depth is the level
    // RestoreDC takes, counted from 1, which leaves 0 free for failure.
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int level) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    int count = static_cast<int>(dc->saved.size());
    // With three saves, -1 becomes 3 + -1 + 1 = 3 and -2 becomes 2, while a positive level is used
    // as it is. Level 0 falls outside the range and is refused.
    int target = level < 0 ? count + level + 1 : level;  // -1 is the latest save
    if (target < 1 || target > count)
        return FALSE;
    // Copied out first, because the resize below destroys this entry along with the later ones.
    // Restoring level 2 of 3 leaves one save on the stack.
    DCState restored = dc->saved[static_cast<std::size_t>(target - 1)];
    dc->saved.resize(static_cast<std::size_t>(target - 1));
    // The bitmap marks have to follow the handle when the restore changes it. If the saved
    // bitmap's handle no longer resolves, the 1x1 stock bitmap takes its place, so the DC isn't
    // left with a dead handle.
    if (restored.bitmap != dc->state.bitmap) {
        auto bm = bitmapOf(restored.bitmap);
        if (!bm)
            restored.bitmap = stock().monoBitmap;
        setSelected(dc->state.bitmap, nullptr);
        setSelected(restored.bitmap, hdc);
    }
    dc->state = restored;
    return TRUE;
}

// Opening lines shared by the attribute calls. It expects a parameter named hdc and declares dc,
// guard and s in the function's own scope, so it fits once per function and the lock lasts until
// that function returns.
#define LH_DC_OR(ret)                        \
    auto dc = dcOf(hdc);                     \
    if (!dc) {                               \
        SetLastError(ERROR_INVALID_HANDLE);  \
        return ret;                          \
    }                                        \
    std::lock_guard<std::recursive_mutex> guard(dc->mutex); \
    [[maybe_unused]] DCState& s = dc->state;

namespace {

// In MM_ISOTROPIC a logical unit is as long on both axes: the viewport extent
// of the axis that would scale more shrinks to the other axis's scale.
void keepIsotropic(DCState& s) {
    // Extents serve as divisors below, so a zero in any of them leaves the state alone.
    if (s.mapMode != MM_ISOTROPIC || !s.windowExt.cx || !s.windowExt.cy || !s.viewportExt.cx || !s.viewportExt.cy)
        return;
    // A scale that isn't positive counts as 1 pixel per millimetre, which keeps the divisions
    // defined.
    const double pxX = s.pxPerMm.x > 0 ? s.pxPerMm.x : 1, pxY = s.pxPerMm.y > 0 ? s.pxPerMm.y : 1;
    // Millimetres one logical unit spans on each axis.
    const double ux = std::fabs(double(s.viewportExt.cx) / s.windowExt.cx) / pxX;
    const double uy = std::fabs(double(s.viewportExt.cy) / s.windowExt.cy) / pxY;
    // Rounds the new length, keeps it between 1 and LONG_MAX so that the extent never turns into
    // zero, and gives it the old extent's sign so a flipped axis stays flipped.
    auto shrunk = [](LONG ext, double length) {
        LONG v = static_cast<LONG>(std::max(1.0, std::min(std::floor(length + 0.5), double(LONG_MAX))));
        return ext < 0 ? -v : v;
    };
    // With window 100x100, viewport 400x200 and equal pixel density, ux is twice uy, so the
    // viewport width shrinks to 200. Equal scales change nothing.
    if (ux > uy)
        s.viewportExt.cx = shrunk(s.viewportExt.cx, uy * pxX * std::fabs(double(s.windowExt.cx)));
    else if (uy > ux)
        s.viewportExt.cy = shrunk(s.viewportExt.cy, ux * pxY * std::fabs(double(s.windowExt.cy)));
}

}  // namespace

// Returns the previous mode, or 0 for a bad handle or an unknown mode. The device sizes are read
// before the handle check; a bad handle just yields zeros there, and the macro then returns.
int WINAPI SetMapMode(HDC hdc, int mode) {
    // The device's size, for the extents the fixed modes report.
    const int mmX = GetDeviceCaps(hdc, HORZSIZE), mmY = GetDeviceCaps(hdc, VERTSIZE);
    const int pxX = GetDeviceCaps(hdc, HORZRES), pxY = GetDeviceCaps(hdc, VERTRES);
    LH_DC_OR(0)
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    int old = s.mapMode;
    // Has to be set before keepIsotropic runs, as that function acts only when the state already
    // says MM_ISOTROPIC.
    s.mapMode = mode;
    // Units per millimetre times 10, so that the English units stay whole.
    int tenthUnitsPerMm = 0;
    switch (mode) {
    case MM_TEXT:
        s.windowExt = {1, 1};
        s.viewportExt = {1, 1};
        break;
    case MM_LOMETRIC: tenthUnitsPerMm = 100; break;
    case MM_HIMETRIC: tenthUnitsPerMm = 1000; break;
    default: break;
    }
    // The fixed modes report the device in their units against its pixels, y up.
    auto fixed = [&](long long num, long long den) {
        // For a screen 508 mm and 1920 pixels wide, MM_LOMETRIC gives 508 * 100 / 10 = 5080 units
        // across 1920 pixels, and MM_LOENGLISH 508 * 1000 / 254 = 2000. The negative viewport
        // height makes y grow upwards.
        s.windowExt = {static_cast<LONG>(mmX * num / den), static_cast<LONG>(mmY * num / den)};
        s.viewportExt = {pxX, -pxY};
    };
    // The inch-based modes divide by 254, the tenths of a millimetre in an inch. MM_ISOTROPIC
    // starts from the extents already in force and evens them out; MM_ANISOTROPIC keeps them
    // unchanged.
    if (tenthUnitsPerMm)
        fixed(tenthUnitsPerMm, 10);
    else if (mode == MM_LOENGLISH)
        fixed(1000, 254);
    else if (mode == MM_HIENGLISH)
        fixed(10000, 254);
    else if (mode == MM_TWIPS)
        fixed(14400, 254);
    else if (mode == MM_ISOTROPIC)
        keepIsotropic(s);
    return old;
}

int WINAPI GetMapMode(HDC hdc) {
    LH_DC_OR(0)
    return s.mapMode;
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    LH_DC_OR(FALSE)
    if (old)
        *old = s.viewportOrg;
    s.viewportOrg = {x, y};
    return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT out) {
    LH_DC_OR(FALSE)
    if (!out)
        return FALSE;
    *out = s.viewportOrg;
    return TRUE;
}

BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
    LH_DC_OR(FALSE)
    if (old)
        *old = s.viewportOrg;
    // Goes through wrapAdd because overflow in a plain signed addition would be undefined in C++.
    s.viewportOrg = {wrapAdd(s.viewportOrg.x, dx), wrapAdd(s.viewportOrg.y, dy)};
    return TRUE;
}

BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    LH_DC_OR(FALSE)
    if (old)
        *old = s.windowOrg;
    s.windowOrg = {x, y};
    return TRUE;
}

BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT out) {
    LH_DC_OR(FALSE)
    if (!out)
        return FALSE;
    *out = s.windowOrg;
    return TRUE;
}

BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
    LH_DC_OR(FALSE)
    if (old)
        *old = s.windowOrg;
    s.windowOrg = {wrapAdd(s.windowOrg.x, dx), wrapAdd(s.windowOrg.y, dy)};
    return TRUE;
}

BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old) {
    // The old extent is written out even when the call then changes nothing. In the modes with
    // fixed extents the call still returns TRUE.
    LH_DC_OR(FALSE)
    if (old)
        *old = s.viewportExt;
    // Extents only change in the scaling modes; zero is refused.
    if (s.mapMode != MM_ANISOTROPIC && s.mapMode != MM_ISOTROPIC)
        return TRUE;
    if (x == 0 || y == 0)
        return FALSE;
    // In MM_ISOTROPIC the stored extent may end up smaller than the one asked for, so callers who
    // need the real value must read it back.
    s.viewportExt = {x, y};
    keepIsotropic(s);
    return TRUE;
}

BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old) {
    LH_DC_OR(FALSE)
    if (old)
        *old = s.windowExt;
    if (s.mapMode != MM_ANISOTROPIC && s.mapMode != MM_ISOTROPIC)
        return TRUE;
    if (x == 0 || y == 0)
        return FALSE;
    // Only the viewport is adjusted, so in MM_ISOTROPIC the order of calls matters. From 1x1
    // extents and equal pixel density, window 200x100 then viewport 400x200 keeps 400x200; the
    // other way round the viewport is cut to 200x200 first and ends as 200x100.
    s.windowExt = {x, y};
    keepIsotropic(s);
    return TRUE;
}

BOOL WINAPI LPtoDP(HDC hdc, LPPOINT pts, int count) {
    LH_DC_OR(FALSE)
    if (!pts || count < 0)
        return FALSE;
    // Points are converted in place under one lock, so all of them see the same mapping. A count
    // of 0 succeeds without touching the array.
    for (int i = 0; i < count; ++i)
        pts[i] = dc->toDevice(pts[i].x, pts[i].y);
    return TRUE;
}

BOOL WINAPI DPtoLP(HDC hdc, LPPOINT pts, int count) {
    LH_DC_OR(FALSE)
    if (!pts || count < 0)
        return FALSE;
    // Going there and back may shift a point: at window extent 100 and viewport extent 50, 31 maps
    // to 16, and 16 maps back to 32.
    for (int i = 0; i < count; ++i)
        pts[i] = dc->toLogical(pts[i].x, pts[i].y);
    return TRUE;
}

BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    LH_DC_OR(FALSE)
    if (old)
        *old = s.brushOrg;
    s.brushOrg = {x, y};
    return TRUE;
}

BOOL WINAPI GetDCOrgEx(HDC hdc, LPPOINT out) {
    LH_DC_OR(FALSE)
    if (!out)
        return FALSE;
    // The DC's origin in screen coordinates: the window's surface position plus the DC's offset on it.
    POINT p = dc->dcKind == DCKind::Window ? dc->origin : POINT{0, 0};
    // If the presenter knows no position for the surface, only the DC's own offset is reported.
    // With offset (8, 30) on a surface at (100, 50) the answer is (108, 80); DCs of other kinds
    // give (0, 0).
    POINT at{0, 0};
    if (dc->dcKind == DCKind::Window && presenter::positionOfSurface(dc->surface.get(), at)) {
        p.x += at.x;
        p.y += at.y;
    }
    *out = p;
    return TRUE;
}

BOOL WINAPI GdiFlush(void) { return TRUE; }

int WINAPI SetROP2(HDC hdc, int mode) {
    // The raster modes form an unbroken range, so two comparisons cover them. 0 lies outside it
    // and can stand for failure.
    return exchangeState(hdc, &DCState::rop2, mode, mode >= R2_BLACK && mode <= R2_WHITE, 0);
}

int WINAPI GetROP2(HDC hdc) { return readState(hdc, &DCState::rop2, 0); }

int WINAPI SetBkMode(HDC hdc, int mode) {
    return exchangeState(hdc, &DCState::bkMode, mode, mode == TRANSPARENT || mode == OPAQUE, 0);
}

int WINAPI GetBkMode(HDC hdc) { return readState(hdc, &DCState::bkMode, 0); }

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF colour) {
    return exchangeColour(hdc, &DCState::bkColour, colour);
}

COLORREF WINAPI GetBkColor(HDC hdc) { return readState(hdc, &DCState::bkColour, CLR_INVALID); }

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF colour) {
    return exchangeColour(hdc, &DCState::textColour, colour);
}

COLORREF WINAPI GetTextColor(HDC hdc) { return readState(hdc, &DCState::textColour, CLR_INVALID); }

int WINAPI SetPolyFillMode(HDC hdc, int mode) {
    return exchangeState(hdc, &DCState::polyFillMode, mode, mode == ALTERNATE || mode == WINDING, 0);
}

int WINAPI GetPolyFillMode(HDC hdc) { return readState(hdc, &DCState::polyFillMode, 0); }

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
    return exchangeState(hdc, &DCState::stretchMode, mode,
                         mode >= BLACKONWHITE && mode <= HALFTONE, 0);
}

int WINAPI GetStretchBltMode(HDC hdc) { return readState(hdc, &DCState::stretchMode, 0); }

// Affects painting only through brushColourOf, while the stock DC_BRUSH is the brush in use. The
// colour belongs to this DC's state, so SaveDC and RestoreDC carry it along.
COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF colour) {
    return exchangeColour(hdc, &DCState::dcBrushColour, colour);
}

COLORREF WINAPI GetDCBrushColor(HDC hdc) {
    return readState(hdc, &DCState::dcBrushColour, CLR_INVALID);
}

COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF colour) {
    return exchangeColour(hdc, &DCState::dcPenColour, colour);
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    // Any combination of alignment flags is stored unchecked; GDI_ERROR therefore signals a bad
    // handle here.
    return exchangeState(hdc, &DCState::textAlign, align, true, static_cast<UINT>(GDI_ERROR));
}

UINT WINAPI GetTextAlign(HDC hdc) {
    return readState(hdc, &DCState::textAlign, static_cast<UINT>(GDI_ERROR));
}

int WINAPI SetTextCharacterExtra(HDC hdc, int extra) {
    // Zero and negative spacing are ordinary values, so failure is reported as the lowest int
    // instead.
    return exchangeState(hdc, &DCState::charExtra, extra, true, static_cast<int>(0x80000000));
}

int WINAPI GetTextCharacterExtra(HDC hdc) {
    return readState(hdc, &DCState::charExtra, static_cast<int>(0x80000000));
}

}  // extern "C"
