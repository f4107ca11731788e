/*
 * Shows a small live sample of the text's drop shadow and lets the user drag the shadow to a new
 * offset. The picture is built from a composition block in global memory, which owns its target
 * picture and a stack of layers: text, shadow and background, top first. Setters change the style
 * and then call RefreshFromStyle, which rebuilds the two upper layers, composes the block and
 * repaints. A drag goes the other way: ShadowBoxTracker moves the box, and its place is turned
 * back into style offsets before the callback tells the panel.
 */
#include "project_engine/TextShadowPreview.h"

#include "dib/PackedDib.h"
#include "project_engine/Compositor.h"
#include "project_engine/PageRaster.h"
#include "project_engine/TextLayer.h"
#include "support/ModuleShell.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr char kPreviewClass[] = "__TextShadowClass__";
constexpr COLORREF kPreviewBackground = 0xDFD7D3;
constexpr int kSampleGlyph = 5908;
// Records of the preview's block, top first.
constexpr int kTextRecord = 0;
// Create inserts the background first and then two layers at index 0, which pushes the background
// down to record 2.
constexpr int kShadowRecord = 1;

void freeDib(HGLOBAL dib) {
    if (dib)
        GlobalFree(dib);
}

// Keeps the block locked for the scope. A null handle or memory smaller than a CompositionBlock
// gives a false object, so test it before using `->`.
struct BlockLock {
    explicit BlockLock(HGLOBAL h)
        : handle(h), block(h && GlobalSize(h) >= sizeof(CompositionBlock)
                               ? static_cast<CompositionBlock*>(GlobalLock(h))
                               : nullptr) {}
    ~BlockLock() {
        if (block)
            GlobalUnlock(handle);
    }
    CompositionBlock* operator->() const { return block; }
    explicit operator bool() const { return block != nullptr; }
    HGLOBAL handle;
    CompositionBlock* block;
};

int bitsOf(HGLOBAL dib) {
    DibView v(dib);
    return v ? v.bitCount : 0;
}

// A 24-bit packed DIB of a bitmap of the resource library; null without it.
HGLOBAL dibFromBitmap(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth < 1 || bm.bmHeight < 1)
        return nullptr;
    HGLOBAL dib = OrloDibNew(bm.bmWidth, bm.bmHeight, 24, 72, 0);
    if (!dib)
        return nullptr;
    DibView v(dib);
    HDC dc = GetDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader = *v.header;
    const int rows = GetDIBits(dc, bitmap, 0, UINT(v.height), v.bits, &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (rows != v.height) {
        GlobalFree(dib);
        return nullptr;
    }
    return dib;
}

void setResolution(HGLOBAL dib, LONG xPelsPerMeter) {
    DibView v(dib);
    if (v)
        v.header->biXPelsPerMeter = xPelsPerMeter;
}

}  // namespace

// ---- composition block ----

HGLOBAL NewTextCompositionBlock(HGLOBAL picture, int depth) {
    // Width and height go into 16-bit fields, hence the limit. On success the block owns
    // `picture`; when null comes back the caller still does.
    DibView view(picture);
    if (!view || view.width > 0xFFFF || view.height > 0xFFFF)
        return nullptr;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(CompositionBlock));
    if (!h)
        return nullptr;
    BlockLock b(h);
    b->picture = OrloFieldFromHandle(picture);
    b->width = uint16_t(view.width);
    b->height = uint16_t(view.height);
    b->depth = uint16_t(depth);
    return h;
}

// Returns 0 on success, -1 for bad arguments, -2 for a full block, -3 for a wrong depth or failed
// conversion and -4 when no mask can be made. On 0 the block owns `picture` and `mask`; on an
// error both still belong to the caller.
int InsertCompositionLayer(HGLOBAL block, HGLOBAL picture, HGLOBAL mask, int index, int to8Bit, HGLOBAL text) {
    if (!block || !picture || index < 0)
        return -1;
    BlockLock b(block);
    if (!b)
        return -1;
    if (b->count >= kCompositionInsertLimit)
        return -2;
    const int bits = bitsOf(picture);
    if (bits != 8 && bits != 24)
        return -3;
    if (mask && bitsOf(mask) != 8)
        return -3;
    HGLOBAL converted = nullptr;
    // The block's depth decides the conversion unless `to8Bit` asks for grey. A block of depth 0,
    // as the preview uses, converts nothing by itself.
    if (bits == 24 && (b->depth == 8 || to8Bit))
        converted = GreyDib(picture);
    else if (bits == 8 && b->depth == 24 && !to8Bit)
        converted = OrloDibConvert8BitToTrueColor(picture);
    if ((bits == 24 && (b->depth == 8 || to8Bit)) || (bits == 8 && b->depth == 24 && !to8Bit)) {
        if (!converted)
            return -3;
    }
    HGLOBAL used = converted ? converted : picture;
    int w = 0, h = 0;
    OrloDibGetSize(used, &w, &h);
    HGLOBAL ownMask = mask ? mask : OrloDibNew(w, h, 8, 72, 0);
    if (!ownMask) {
        freeDib(converted);
        return -4;
    }
    // The original goes only now, after the last error exit, because until here a failure must
    // leave it to the caller.
    if (converted)
        GlobalFree(picture);

    if (index > b->count)
        index = b->count;
    // The ranges overlap, so memmove is needed. Inserting at 0 with two records moves both;
    // inserting at the end moves none.
    std::memmove(&b->records[index + 1], &b->records[index], sizeof(CompositionRecord) * size_t(b->count - index));
    CompositionRecord& r = b->records[index];
    std::memset(&r, 0, sizeof r);
    {
        DibView target(OrloHandleFromField(b->picture));
        if (target)
            setResolution(used, target.header->biXPelsPerMeter);
    }
    r.layer.image = OrloFieldFromHandle(used);
    r.layer.mask = OrloFieldFromHandle(ownMask);
    r.layer.text = text ? OrloFieldFromHandle(text) : 0;
    r.layer.x = 0;
    // y counts from the bottom edge, so this aligns the tops: a 30 high picture in a 100 high
    // block gets y = 70.
    r.layer.y = b->height - h;
    wsprintfA(r.layer.name, "layer%d", b->count + 1);
    r.layer.visible = 1;
    r.layer.opacity = 100;
    r.layer.type = text ? ORLO_LAYER_TEXT : 0;
    r.aspect = double(w) / double(h < 1 ? 1 : h);
    ++b->count;
    // Keeps `active` on the same record when the new one goes in at or above it. The first layer
    // leaves it at its starting value.
    if (b->active >= index && b->count > 1)
        ++b->active;
    return 0;
}

// Takes over both handles and frees the old pair, so the new ones must not be those already in the
// record. Position, name and visibility stay. On 0 nothing has changed and the caller keeps the
// handles.
int ReplaceCompositionLayer(HGLOBAL block, int index, HGLOBAL picture, HGLOBAL mask) {
    BlockLock b(block);
    if (!b || index < 0 || index >= b->count || !picture || !mask)
        return 0;
    tagLAYER& l = b->records[index].layer;
    freeDib(OrloHandleFromField(l.image));
    freeDib(OrloHandleFromField(l.mask));
    l.image = OrloFieldFromHandle(picture);
    l.mask = OrloFieldFromHandle(mask);
    int w = 0, h = 0;
    OrloDibGetSize(picture, &w, &h);
    b->records[index].aspect = double(w) / double(h < 1 ? 1 : h);
    return 1;
}

int ComposeTextBlock(HGLOBAL block) {
    std::vector<tagLAYER> layers;
    HGLOBAL target = nullptr;
    {
        BlockLock b(block);
        if (!b || b->count < 0 || b->count > kCompositionRecords)
            return 0;
        target = OrloHandleFromField(b->picture);
        for (int i = 0; i < b->count; ++i)
            layers.push_back(b->records[i].layer);
    }
    HGLOBAL compose = NewCompositionBlock(target, layers.data(), int(layers.size()));
    if (!compose)
        return 0;
    const int ok = CompositeLayers(compose, nullptr, 0);
    // Only the temporary block is freed; the DIBs its layers refer to belong to `block`.
    GlobalFree(compose);
    return ok;
}

void FreeTextCompositionBlock(HGLOBAL block) {
    if (!block)
        return;
    {
        // The lock has to end with this scope, before GlobalFree gets the handle.
        BlockLock b(block);
        if (b) {
            for (int i = 0; i < b->count && i < kCompositionRecords; ++i) {
                freeDib(OrloHandleFromField(b->records[i].layer.image));
                freeDib(OrloHandleFromField(b->records[i].layer.mask));
            }
            freeDib(OrloHandleFromField(b->picture));
        }
    }
    GlobalFree(block);
}

// ---- tracker ----

namespace {

HCURSOR g_cursors[9] = {};
HBRUSH g_hatch = nullptr;
// Number of live trackers; the first creates the shared hatch brush and the last deletes it.
int g_trackers = 0;

void loadCursors() {
    if (g_cursors[8])
        return;
    const LPCSTR ids[9] = {IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENS,
                           IDC_SIZEWE,   IDC_SIZENS,   IDC_SIZEWE,   IDC_SIZEALL};
    for (int i = 0; i < 9; ++i)
        g_cursors[i] = LoadCursorA(nullptr, ids[i]);
}

}  // namespace

ShadowBoxTracker::ShadowBoxTracker() {
    if (g_trackers++ == 0) {
        loadCursors();
        // Each row sets one pixel in four and the next row moves it by one, which gives thin
        // diagonal lines.
        const WORD pattern[8] = {0x1111, 0x2222, 0x4444, 0x8888, 0x1111, 0x2222, 0x4444, 0x8888};
        if (HBITMAP bits = CreateBitmap(8, 8, 1, 1, pattern)) {
            g_hatch = CreatePatternBrush(bits);
            DeleteObject(bits);
        }
    }
}

ShadowBoxTracker::~ShadowBoxTracker() {
    if (--g_trackers == 0 && g_hatch) {
        DeleteObject(g_hatch);
        g_hatch = nullptr;
    }
}

HBRUSH ShadowBoxTracker::HatchBrush() { return g_hatch; }

// Draws by inverting, so a second call with the same rectangle over the same pixels restores them.
void ShadowBoxTracker::DrawOutline(HDC dc, const RECT& rect) {
    if (!dc || !g_hatch || IsRectEmpty(&rect))
        return;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    HGDIOBJ old = SelectObject(dc, g_hatch);
    // The pattern's set bits take the background colour: white inverts them, black leaves the rest.
    const COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
    PatBlt(dc, rect.left, rect.top, w, 1, PATINVERT);
    PatBlt(dc, rect.left, rect.bottom - 1, w, 1, PATINVERT);
    // The sides leave out the first and last row, already covered above, because inverting a
    // corner twice would undo it.
    PatBlt(dc, rect.left, rect.top + 1, 1, h - 2, PATINVERT);
    PatBlt(dc, rect.right - 1, rect.top + 1, 1, h - 2, PATINVERT);
    SetBkColor(dc, back);
    SetTextColor(dc, text);
    SelectObject(dc, old);
}

int ShadowBoxTracker::HitTest(POINT pt) const { return !IsRectEmpty(&rect) && PtInRect(&rect, pt) ? 8 : -1; }

// Clamps the top-left corner only; in each range x is the lowest and y the highest value. With
// leftRange {15, 95} a left of 110 becomes 95. The inner std::max keeps the bounds in order, which
// std::clamp requires.
RECT ShadowBoxTracker::Place(POINT topLeft) const {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    const int left = std::clamp<int>(topLeft.x, leftRange.x, std::max(leftRange.x, leftRange.y));
    const int top = std::clamp<int>(topLeft.y, topRange.x, std::max(topRange.x, topRange.y));
    return {left, top, left + w, top + h};
}

int ShadowBoxTracker::SetCursor(POINT pt) const {
    if (HitTest(pt) != 8)
        return 0;
    loadCursors();
    ::SetCursor(g_cursors[8]);
    return 1;
}

// Runs its own message loop until the button is released, the capture is lost or no more messages
// can be fetched, and returns 1 only if the box ends somewhere else than it began. Refuses to
// start while this thread already has a capture or when `start` is outside the box.
int ShadowBoxTracker::Track(HWND window, POINT start, const std::function<void()>& moved) {
    if (!window || GetCapture() || HitTest(start) != 8)
        return 0;
    ::SetCapture(window);
    const RECT before = rect;
    last = rect;
    lastSize = {rect.right - rect.left, rect.bottom - rect.top};
    // Remembers where in the box it was grabbed, so it doesn't jump: box at 55, press at 60, mouse
    // at 75 gives a left edge of 70.
    const POINT grab{start.x - rect.left, start.y - rect.top};
    bool movedAtAll = false;
    MSG msg{};
    for (;;) {
        if (GetCapture() != window)
            break;
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // WM_QUIT was meant for the outer loop, so it's posted again.
            if (got == 0)
                PostQuitMessage(int(msg.wParam));
            break;
        }
        if (msg.message == WM_MOUSEMOVE && msg.hwnd == window) {
            const RECT r = Place({GET_X_LPARAM(msg.lParam) - grab.x, GET_Y_LPARAM(msg.lParam) - grab.y});
            movedAtAll = true;
            // The callback reads `rect`, so that is set first, and a mouse move that leaves the
            // clamped box in place costs no redraw.
            if (!EqualRect(&r, &rect)) {
                last = rect;
                rect = r;
                if (moved)
                    moved();
            }
            continue;
        }
        if (msg.message == WM_LBUTTONUP)
            break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (GetCapture() == window)
        ReleaseCapture();
    if (!movedAtAll)
        rect = before;
    return EqualRect(&rect, &before) ? 0 : 1;
}

// ---- the preview window ----

struct TextShadowWnd::Preview {
    HWND hwnd = nullptr;
    RECT client{};
    RECT square{};
    int side = 0;
    // Its rectangle is the sample square moved by the shadow offset, in client coordinates, and
    // empty while the shadow is off.
    ShadowBoxTracker box;
    HGLOBAL sampleMask = nullptr;  // side x side
    HGLOBAL block = nullptr;       // records: text, shadow, background
    int state = 0;

    void freeBlock() {
        FreeTextCompositionBlock(block);
        block = nullptr;
        freeDib(sampleMask);
        sampleMask = nullptr;
    }
};

namespace {

LRESULT CALLBACK previewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TextShadowWnd& self = TextShadowWnd::Instance();
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (HGLOBAL block = self.Block()) {
            HGLOBAL picture = nullptr;
            if (auto* b = static_cast<CompositionBlock*>(GlobalLock(block))) {
                picture = OrloHandleFromField(b->picture);
                GlobalUnlock(block);
            }
            RECT client;
            GetClientRect(hwnd, &client);
            if (picture)
                OrloDibDisplay(dc, &client, picture, 0, 0, 0);
            // The shadow box shows where it can be grabbed.
            ShadowBoxTracker::DrawOutline(dc, self.ShadowBox());
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        self.OnLButtonDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

bool registerPreviewClass() {
    HINSTANCE instance = ResLibrary::Instance();
    WNDCLASSEXA wc{};
    if (GetClassInfoExA(instance, kPreviewClass, &wc))
        return true;
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = previewProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kPreviewClass;
    if (RegisterClassExA(&wc))
        return true;
    WNDCLASSA plain{};
    plain.style = wc.style;
    plain.lpfnWndProc = wc.lpfnWndProc;
    plain.hInstance = instance;
    plain.hCursor = wc.hCursor;
    plain.hbrBackground = wc.hbrBackground;
    plain.lpszClassName = kPreviewClass;
    return RegisterClassA(&plain) != 0;
}

// The sample glyph as an 8-bit mask of side x side; a white square without it.
HGLOBAL makeSampleMask(int side) {
    HGLOBAL mask = nullptr;
    if (HINSTANCE res = ResLibrary::Instance()) {
        if (HBITMAP bitmap = LoadBitmapA(res, MAKEINTRESOURCEA(kSampleGlyph))) {
            if (HGLOBAL colour = dibFromBitmap(bitmap)) {
                HGLOBAL grey = OrloDibConvertTrueColorToGrayScale(colour);
                GlobalFree(colour);
                int w = 0, h = 0;
                if (grey && OrloDibGetSize(grey, &w, &h) && (w != side || h != side)) {
                    HGLOBAL sized = OrloDibResample(grey, side, side);
                    GlobalFree(grey);
                    grey = sized;
                }
                // The glyph is dark ink on white: the ink is what shows.
                if (DibView v(grey); v.depth(8))
                    for (int y = 0; y < v.height; ++y)
                        for (BYTE *p = v.row(y), *end = p + v.width; p < end; ++p)
                            *p = BYTE(255 - *p);
                mask = grey;
            }
            DeleteObject(bitmap);
        }
    }
    if (!mask || bitsOf(mask) != 8) {
        freeDib(mask);
        mask = OrloDibNew(side, side, 8, 72, 0xFFFFFF);
    }
    return mask;
}

// The sample mask padded by `softness` on every side and blurred.
HGLOBAL makeShadowMask(HGLOBAL sample, int side, int softness) {
    // The padding leaves the blur room to spread: side 40 and softness 5 give a 50 pixel mask with
    // the sample starting at row and column 5.
    const int padded = side + 2 * softness;
    HGLOBAL mask = OrloDibNew(padded, padded, 8, 72, 0);
    if (!mask)
        return nullptr;
    {
        DibView dst(mask), src(sample);
        if (!dst || !src.depth(8) || src.width != side || src.height != side) {
            GlobalFree(mask);
            return nullptr;
        }
        for (int y = 0; y < side; ++y)
            std::memcpy(dst.rowFromTop(y + softness) + softness, src.rowFromTop(y), size_t(side));
    }
    HGLOBAL blurred = BlurDib(mask, softness);
    if (blurred) {
        GlobalFree(mask);
        mask = blurred;
    }
    return mask;
}

HGLOBAL copyOf(HGLOBAL dib) { return dib ? OrloDibDuplicate(dib) : nullptr; }

}  // namespace

// Can be called again for a new size or parent: a window that still lives under the same parent is
// moved, otherwise a new one is made. Returns 1 also when the area is too small for a sample.
int TextShadowWnd::Create(HWND parent, const RECT* rect) {
    if (!rect || IsRectEmpty(rect))
        return 0;
    if (!preview_)
        preview_ = new Preview;
    Preview& p = *preview_;
    if (p.hwnd && IsWindow(p.hwnd) && GetParent(p.hwnd) == parent) {
        MoveWindow(p.hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    } else {
        if (!registerPreviewClass())
            return 0;
        p.hwnd = CreateWindowExA(0, kPreviewClass, kPreviewClass, WS_CHILD | WS_VISIBLE, rect->left, rect->top,
                                 rect->right - rect->left, rect->bottom - rect->top, parent, nullptr,
                                 ResLibrary::Instance(), nullptr);
        if (!p.hwnd)
            return 0;
    }

    // Layout: the sample square centred, then the block of background,
    // shadow and text.
    p.freeBlock();
    GetClientRect(p.hwnd, &p.client);
    const int w = p.client.right - p.client.left, h = p.client.bottom - p.client.top;
    // A third of the shorter side leaves room for the shadow to move a full side either way. A
    // 150x120 client area gives a side of 40 and a square from (55, 40) to (95, 80).
    p.side = std::min(w / 3, h / 3);
    if (p.side < 1) {
        // Too small to show a sample: nothing is drawn.
        p.side = 0;
        p.square = {};
        p.box.rect = {};
        return 1;
    }
    p.square.left = p.client.left + (w - p.side) / 2;
    p.square.top = p.client.top + (h - p.side) / 2;
    p.square.right = p.square.left + p.side;
    p.square.bottom = p.square.top + p.side;
    p.sampleMask = makeSampleMask(p.side);

    HGLOBAL background = OrloDibNew(w, h, 24, 72, kPreviewBackground);
    HGLOBAL backgroundMask = OrloDibNew(w, h, 8, 72, 0xFFFFFF);
    // The block's picture is the one composed onto, so it's a copy; the background layer keeps its
    // own pixels for the next composition.
    HGLOBAL target = copyOf(background);
    p.block = target ? NewTextCompositionBlock(target, 0) : nullptr;
    if (!p.block)
        freeDib(target);
    if (!p.block || InsertCompositionLayer(p.block, background, backgroundMask, 0, 0, nullptr) != 0) {
        freeDib(background);
        freeDib(backgroundMask);
    }
    // Shadow and text start as placeholders; RefreshFromStyle builds them.
    for (int i = 0; i < 2; ++i) {
        HGLOBAL pic = OrloDibNew(1, 1, 24, 72, 0);
        HGLOBAL mask = OrloDibNew(1, 1, 8, 72, 0);
        if (!p.block || InsertCompositionLayer(p.block, pic, mask, 0, 0, nullptr) != 0) {
            freeDib(pic);
            freeDib(mask);
        }
    }
    RefreshFromStyle();
    return 1;
}

// Keeps the Preview object so that Create can use it again, and removes the window before the
// block that its painting reads.
void TextShadowWnd::DestroyPreview() {
    if (!preview_)
        return;
    if (preview_->hwnd && IsWindow(preview_->hwnd))
        DestroyWindow(preview_->hwnd);
    preview_->hwnd = nullptr;
    preview_->freeBlock();
    preview_->side = 0;
    preview_->square = {};
    preview_->box.rect = {};
}

TextShadowWnd::~TextShadowWnd() {
    if (preview_)
        preview_->freeBlock();
    delete preview_;
}

HWND TextShadowWnd::Window() const { return preview_ && IsWindow(preview_->hwnd) ? preview_->hwnd : nullptr; }
RECT TextShadowWnd::SampleSquare() const { return preview_ ? preview_->square : RECT{}; }
int TextShadowWnd::Side() const { return preview_ ? preview_->side : 0; }
RECT TextShadowWnd::ShadowBox() const { return preview_ ? preview_->box.rect : RECT{}; }
HGLOBAL TextShadowWnd::Block() const { return preview_ ? preview_->block : nullptr; }

int TextShadowWnd::GetShadow(ShadowParams* out) {
    if (out)
        *out = {style_.shadowX, style_.shadowY, style_.shadowSoftness, style_.shadowDarkness};
    return style_.shadowOn ? 1 : 0;
}

void TextShadowWnd::SetShadowOn(int on) {
    style_.shadowOn = on ? 1 : 0;
    RefreshFromStyle();
}

void TextShadowWnd::SetShadowBlur(int softness) {
    AccessStyle(kSetSoftness, std::max(0, softness));
    RefreshFromStyle();
}

void TextShadowWnd::SetShadowIntensity(int opacity) {
    AccessStyle(kSetOpacity, std::clamp(opacity, 0, 100));
    RefreshFromStyle();
}

void TextShadowWnd::SetTextColor(COLORREF colour) {
    AccessStyle(kSetColour, intptr_t(colour));
    RefreshFromStyle();
}

void TextShadowWnd::SetShadowParams(const ShadowParams& params, COLORREF colour) {
    AccessStyle(kSetOpacity, std::clamp(params.opacity, 0, 100));
    AccessStyle(kSetSoftness, std::max(0, params.softness));
    AccessStyle(kSetColour, intptr_t(colour));
    const int xy[2] = {params.offsetX, params.offsetY};
    AccessStyle(kSetOffsets, reinterpret_cast<intptr_t>(xy));
    RefreshFromStyle();
}

// Brings the preview in line with the style: rebuilds the text and shadow pictures, places them,
// composes and asks for a repaint. The percentages are updated even without a window.
void TextShadowWnd::RefreshFromStyle() {
    // A point size of 0 leaves the percentages as they are.
    if (style_.pointSize >= 1) {
        // Offsets are kept relative to the point size: a shadowX of 6 at 24 points is 25 percent,
        // which on a side of 40 moves the box by 10 pixels.
        horizontalPercent = style_.shadowX * 100 / style_.pointSize;
        verticalPercent = style_.shadowY * 100 / style_.pointSize;
    }
    if (!preview_ || !preview_->block || preview_->side < 1)
        return;
    Preview& p = *preview_;
    const int side = p.side;
    const bool on = style_.shadowOn != 0;
    if (on) {
        p.box.rect = p.square;
        OffsetRect(&p.box.rect, side * horizontalPercent / 100, side * verticalPercent / 100);
    } else {
        // The empty box hides the outline and makes OnLButtonDown ignore clicks.
        p.box.rect = {};
    }
    const int softness = std::max(0, style_.shadowSoftness);
    HGLOBAL textBlock = OrloDibNew(side, side, 24, 72, style_.color);
    HGLOBAL textMask = copyOf(p.sampleMask);
    if (textBlock && textMask && ReplaceCompositionLayer(p.block, kTextRecord, textBlock, textMask)) {
        textBlock = textMask = nullptr;
    }
    freeDib(textBlock);
    freeDib(textMask);
    // The darkness becomes a grey and not a layer opacity: 100 gives black, 0 white, and 60 gives
    // 40 * 255 / 100 = 102, so the colour below is 0x666666.
    const BYTE g = BYTE((100 - std::clamp<int>(style_.shadowDarkness, 0, 100)) * 255 / 100);
    const int padded = side + 2 * softness;
    HGLOBAL shadowBlock = OrloDibNew(padded, padded, 24, 72, COLORREF(g) * 0x010101u);
    HGLOBAL shadowMask = makeShadowMask(p.sampleMask, side, softness);
    if (shadowBlock && shadowMask && ReplaceCompositionLayer(p.block, kShadowRecord, shadowBlock, shadowMask))
        shadowBlock = shadowMask = nullptr;
    freeDib(shadowBlock);
    freeDib(shadowMask);
    {
        BlockLock b(p.block);
        if (b && b->count >= 2) {
            tagLAYER& text = b->records[kTextRecord].layer;
            text.x = p.square.left - p.client.left;
            text.y = p.client.bottom - p.square.bottom;
            tagLAYER& shadow = b->records[kShadowRecord].layer;
            shadow.visible = on ? 1 : 0;
            // The shadow picture is larger than the box by the softness on each side, so its
            // corner moves out by that much: box left 65 and softness 5 give x = 60.
            shadow.x = p.box.rect.left - p.client.left - softness;
            shadow.y = p.client.bottom - p.box.rect.bottom - softness;
        }
    }
    ComposeTextBlock(p.block);
    if (p.hwnd)
        InvalidateRect(p.hwnd, nullptr, FALSE);
}

// Turns a drag of the shadow box into style offsets: pixels become percent of the side, and
// percent becomes a share of the point size. A click that only brings a stray box back starts no
// drag.
void TextShadowWnd::OnLButtonDown(POINT pt) {
    if (!preview_ || preview_->side < 1)
        return;
    Preview& p = *preview_;
    if (IsRectEmpty(&p.box.rect))
        return;
    const int side = p.side;
    // A box left out of range by a style change is first brought back.
    RECT r = p.box.rect;
    const int left = std::clamp<int>(r.left, p.square.left - side, p.square.left + side);
    const int top = std::clamp<int>(r.top, p.square.top - side, p.square.top + side);
    const bool corrected = left != r.left || top != r.top;
    OffsetRect(&p.box.rect, left - r.left, top - r.top);
    if (!corrected) {
        p.box.leftRange = {p.square.left - side, p.square.right};
        p.box.topRange = {p.square.top - side, p.square.bottom};
        const int softness = std::max(0, style_.shadowSoftness);
        // Runs at each step of the drag and only moves the layer; the blurred mask doesn't depend
        // on the position, so nothing is rebuilt. `softness` must be the value the mask was padded
        // with.
        const auto moved = [&p, softness] {
            {
                BlockLock b(p.block);
                if (b && b->count >= 2) {
                    tagLAYER& shadow = b->records[kShadowRecord].layer;
                    shadow.x = p.box.rect.left - p.client.left - softness;
                    shadow.y = p.client.bottom - p.box.rect.bottom - softness;
                }
            }
            ComposeTextBlock(p.block);
            InvalidateRect(p.hwnd, nullptr, FALSE);
            // Paints at once, because WM_PAINT otherwise waits until the queue holds no more mouse
            // moves.
            UpdateWindow(p.hwnd);
        };
        if (!p.box.Track(p.hwnd, pt, moved))
            return;
    }
    // A box at 65 is 10 pixels off the square at 55, which is 25 percent of a side of 40; at 24
    // points that stores an offset of 6. Both divisions drop the remainder, so 7 pixels give 17
    // percent and an offset of 4.
    horizontalPercent = (p.box.rect.left - p.square.left) * 100 / side;
    verticalPercent = (p.box.rect.top - p.square.top) * 100 / side;
    InvalidateRect(p.hwnd, nullptr, FALSE);
    const int xy[2] = {style_.pointSize * horizontalPercent / 100, style_.pointSize * verticalPercent / 100};
    AccessStyle(kSetOffsets, reinterpret_cast<intptr_t>(xy));
    // Called after the new offsets have been handed to the style, so the layer can be updated from
    // them.
    if (offsetsChanged_)
        offsetsChanged_();
    // A drag has already composed the new position; a corrected box hasn't, so the layers are
    // rebuilt.
    if (corrected)
        RefreshFromStyle();
}
