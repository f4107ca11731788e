// The canvas's paint tools: the tool table, a press per tool kind (brush
// strokes, fills, the colour pick, the straight line), the rubber band and
// the anti-aliased line blended into the active layer. Every change is taken
// as a pre-edit copy first and committed as one undo step of the tool's type.
#include "editing/BrushStrokeDriver.h"
#include "editing/CanvasIds.h"
#include "editing/DibConvert.h"
#include "editing/MetafileShape.h"
#include "editing/PhotoEditWnd.h"
#include "EngineInternal.h"
#include "PenRuns.h"

#include "orlo/OrloDLL.h"
#include "pixcraft/Pixcraft.h"
#include "pixwork/Pixwork.h"
#include "dib/PackedDib.h"
#include "support/ModuleShell.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

using editing_detail::fieldOf;
using editing_detail::handleOf;
using namespace canvas_ids;

namespace {

constexpr int kStrNotOnThisLayer = 294;
constexpr int kToolMaskBrush = 290;
constexpr int kToolLine = 291;

constexpr PaintToolEntry kToolTable[kToolTableSize] = {
    {1, 5927},  {kToolKindFill, 5924},    {3, 5926},  {kToolKindLine, 32515}, {5, 5922},
    {6, 5931},  {7, 5932},                {8, 5934},  {9, 5933},              {4, 5935},
    {kToolKindPicker, 5925}, {16, 5921}, {2, 5923}, {kToolKindPattern, 5928}, {0, 0},
};

bool isBrushKind(int kind) { return kind >= 1 && kind <= 17; }

bool refusesPaint(HGLOBAL image) {
    DocLock doc(image);
    const tagLAYER* active = doc.layer(doc ? doc->activeLayer : -1);
    if (!active)
        return true;
    const int t = active->type;
    return t == ORLO_LAYER_TEXT || t == ORLO_LAYER_SHAPE || t == ORLO_LAYER_CLIPART || t == ORLO_LAYER_LIVETEXT;
}

HCURSOR toolCursor(int id) {
    if (id == 0)
        return LoadCursorA(nullptr, IDC_ARROW);
    if (id < 0x7F00)
        return ResLibrary::LoadCursor(id);
    return LoadCursorA(nullptr, MAKEINTRESOURCEA(id));
}

int rubberPenWidth(int width, int zoom) {
    const int w = zoom >= 0 ? width * (zoom + 1) : width / (1 - zoom);
    return w < 2 ? 1 : w;
}

}  // namespace

const PaintToolEntry* PaintToolFor(int tool) {
    const int index = tool - kFirstPaintTool;
    return index >= 0 && index < kToolTableSize ? &kToolTable[index] : nullptr;
}

LineToolSettings& LineSettings() {
    static LineToolSettings settings;
    return settings;
}

std::string& PatternFilePath() {
    static std::string path;
    return path;
}

BrushStrokeDriver* PhotoEditWnd::StrokeDriver() {
    if (!driver_)
        driver_ = new BrushStrokeDriver(hwnd_);
    return driver_;
}

void PhotoEditWnd::SetTool(int tool, const COLORREF* valuePointer, int value) {
    if (!image_)
        return;
    tool_ = tool;
    if (const PaintToolEntry* entry = PaintToolFor(tool)) {
        cursorId_ = entry->cursor ? entry->cursor : 0x7F00;
        ToolOption& option = toolOptions_[tool - kFirstPaintTool];
        if (isBrushKind(entry->kind)) {
            BrushStrokeDriver* driver = StrokeDriver();
            driver->SetStrength(entry->kind == 5 ? value * 100 / 255 : value);
            if (valuePointer)
                driver->SetToolValue(*valuePointer);
        } else if (entry->kind == kToolKindFill) {
            if (valuePointer)
                fillColour_ = *valuePointer;
            option = {value, valuePointer, 1};
        } else if (entry->kind == kToolKindPattern) {
            option = {value, valuePointer, 1};
        }
    }
    Invalidate(nullptr, 0);
}

void PhotoEditWnd::SavePendingOriginal(int withMask) {
    freePreEdit();
    DocLock doc(image_);
    const tagLAYER* active = doc.layer(doc ? doc->activeLayer : -1);
    if (!active)
        return;
    if (tool_ == kToolMaskBrush) {
        preEditImage_ = active->mask ? OrloDibDuplicate(handleOf(active->mask)) : nullptr;
        return;
    }
    preEditImage_ = active->image ? OrloDibDuplicate(handleOf(active->image)) : nullptr;
    if (withMask && active->mask)
        preEditMask_ = OrloDibDuplicate(handleOf(active->mask));
}

LRESULT PhotoEditWnd::toolButtonDown(WPARAM wParam, LPARAM lParam) {
    // Tools past the table do nothing at all.
    const PaintToolEntry* entry = PaintToolFor(tool_);
    if (!entry)
        return 0;
    SetCursor(toolCursor(entry->cursor));
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToImage(&p, 1);
    int active = -1;
    {
        DocLock doc(image_);
        active = doc ? doc->activeLayer : -1;
    }
    // A press over another layer picks that layer (the picker reads through).
    const int hit = OrloLayerFromPoint(image_, &p, 0);
    if (entry->kind != kToolKindPicker && hit >= 0 && hit != active) {
        SelectLayerAt(p);
        return 0;
    }
    UserWnd::SetCapture();
    toolDrag_ = 1;
    auto refuse = [&]() {
        ResLibrary::MessageBox(kStrNotOnThisLayer, hwnd_, kStrCaption, MB_ICONHAND);
        toolDrag_ = 0;
        UserWnd::ReleaseCapture();
        return LRESULT(0);
    };
    const int kind = entry->kind;
    if (isBrushKind(kind)) {
        if (kind != 4 && refusesPaint(image_))
            return refuse();
        BrushStrokeDriver* driver = StrokeDriver();
        driver->SetDocument(image_);
        driver->SetScroll(scrollX_, scrollY_);
        driver->SetTool(kind);
        // The tip the option panel wrote last (the default tip without one).
        driver->LoadTip();
        SavePendingOriginal(1);
        driver->OnButtonDown(wParam, lParam);
        return 0;
    }
    if (kind == kToolKindPicker) {
        HGLOBAL flat = OrloImageCropToDib(image_, -1, nullptr, nullptr);
        if (flat) {
            int h = 0;
            OrloDibGetSize(flat, nullptr, &h);
            // Stored rows count from the bottom: the top row is h - 1.
            fillColour_ = GetPixelColour(flat, p.x, h - 1 - p.y);
            GlobalFree(flat);
            notify(kMsgColourPicked, 0, reinterpret_cast<LPARAM>(&fillColour_));
        }
        return 0;
    }
    if (kind == kToolKindFill || kind == kToolKindPattern) {
        if (refusesPaint(image_))
            return refuse();
        const ToolOption& option = toolOptions_[tool_ - kFirstPaintTool];
        if (kind == kToolKindPattern && !option.set)
            return 0;
        // The clicked pixel in the layer's own pixels, rows from the bottom:
        // the mapping gives the row's top edge, the pixel is the row below it.
        POINT at = p;
        MapPointsFromImage(image_, active, &at, 1);
        at.y -= 1;
        int lw = 0, lh = 0;
        {
            DocLock doc(image_);
            const tagLAYER* layer = doc.layer(active);
            if (layer && layer->image)
                OrloDibGetSize(handleOf(layer->image), &lw, &lh);
        }
        if (at.x < 0 || at.y < 0 || at.x >= lw || at.y >= lh)
            return 0;
        int done = 0;
        if (kind == kToolKindFill) {
            SavePendingOriginal(1);
            done = BucketFillActiveLayer(image_, fillColour_, at.x, at.y, 100 - option.value * 100 / 255);
        } else {
            SetCursor(toolCursor(entry->cursor));
            SavePendingOriginal(0);
            const std::string& path = PatternFilePath();
            if (!path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
                if (HGLOBAL pattern = OrloOpenFile(path.c_str(), 0, 0)) {
                    done = PatternFillActiveLayer(nullptr, image_, pattern, option.value * 100 / 255);
                    GlobalFree(pattern);
                }
            }
        }
        // A fill that did not run leaves no step behind.
        if (done)
            CommitPendingEdit();
        else
            RevertPendingEdit();
        Invalidate(nullptr, 0);
        notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
        SetCursor(toolCursor(entry->cursor));
        return 0;
    }
    if (tool_ == kToolLine) {
        if (refusesPaint(image_))
            return refuse();
        lineStart_ = lParam;
        SavePendingOriginal(1);
        POINT a{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, b = a;
        if (ClipLineToRect(&a, &b, 0, 0, CanvasWidth(), CanvasHeight()))
            DrawRubberLine(a.x, a.y, b.x, b.y, LineSettings().width, 0);
        lineDrag_ = 1;
    }
    return 0;
}

LRESULT PhotoEditWnd::toolMouseMove(WPARAM wParam, LPARAM lParam) {
    const PaintToolEntry* entry = PaintToolFor(tool_);
    if (!entry || !(wParam & (MK_LBUTTON | MK_RBUTTON)))
        return 0;
    SetCursor(toolCursor(entry->cursor));
    if (isBrushKind(entry->kind) && driver_) {
        driver_->OnMouseMove(wParam, lParam);
    } else if (tool_ == kToolLine && lineDrag_) {
        DrawRubberLine(0, 0, 0, 0, 0, 1);
        POINT a{GET_X_LPARAM(lineStart_), GET_Y_LPARAM(lineStart_)}, b{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (ClipLineToRect(&a, &b, 0, 0, CanvasWidth(), CanvasHeight()))
            DrawRubberLine(a.x, a.y, b.x, b.y, LineSettings().width, 0);
    }
    return 0;
}

LRESULT PhotoEditWnd::toolButtonUp(WPARAM wParam, LPARAM lParam) {
    UserWnd::ReleaseCapture();
    const PaintToolEntry* entry = PaintToolFor(tool_);
    if (entry && isBrushKind(entry->kind) && driver_) {
        driver_->OnButtonUp(wParam, lParam);
        if (driver_->DidPaint())
            CommitPendingEdit();
        else
            RevertPendingEdit();
    } else if (tool_ == kToolLine && lineDrag_) {
        DrawRubberLine(0, 0, 0, 0, 0, 1);
        const POINT start{GET_X_LPARAM(lineStart_), GET_Y_LPARAM(lineStart_)};
        const POINT end{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        FinishLine(start, end);
        CommitPendingEdit();
        lineDrag_ = 0;
        int zoom = zoom_;
        {
            DocLock doc(image_);
            if (doc)
                zoom = doc->zoom;
        }
        const int width = LineSettings().width;
        int h = zoom >= 0 ? 2 * width * (zoom + 1) : 2 * width / (1 - zoom);
        if (h <= 0)
            h = 1;
        RECT box{std::min(start.x, end.x) - h, std::min(start.y, end.y) - h, std::max(start.x, end.x) + h,
                 std::max(start.y, end.y) + h};
        Invalidate(&box, 0);
    }
    toolDrag_ = 0;
    return 0;
}

// ---- the straight line ----

void PhotoEditWnd::DrawRubberLine(int x0, int y0, int x1, int y1, int width, int erase) {
    if (erase && !rubber_.shown)
        return;
    HDC dc = hwnd_ ? GetDC(hwnd_) : nullptr;
    if (!erase) {
        rubber_ = {x0, y0, x1, y1, rubberPenWidth(width, zoom_), RGB(0x7F, 0x7F, 0x7F), 1};
    }
    if (dc) {
        // Only over the displayed image.
        POINT corner{0, 0};
        {
            DocLock doc(image_);
            if (doc)
                corner = {doc->width, doc->height};
        }
        ImageToClient(&corner, 1);
        HRGN clip = CreateRectRgn(0, 0, corner.x, corner.y);
        SelectClipRgn(dc, clip);
        DeleteObject(clip);
        const int oldRop = SetROP2(dc, R2_XORPEN);
        HPEN pen = CreatePen(PS_SOLID, rubber_.width, rubber_.colour);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        MoveToEx(dc, rubber_.x0, rubber_.y0, nullptr);
        LineTo(dc, rubber_.x1, rubber_.y1);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        SetROP2(dc, oldRop);
        SelectClipRgn(dc, nullptr);
        ReleaseDC(hwnd_, dc);
    }
    if (erase)
        rubber_.shown = 0;
}

int ClipLineToRect(POINT* p0, POINT* p1, int left, int top, int right, int bottom) {
    auto inside = [&](const POINT& p) { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; };
    if (p0->y == p1->y) {
        p0->x = std::clamp(p0->x, left, right);
        p1->x = std::clamp(p1->x, left, right);
    } else if (p0->x == p1->x) {
        p0->y = std::clamp(p0->y, top, bottom);
        p1->y = std::clamp(p1->y, top, bottom);
    } else {
        double x0 = p0->x, y0 = p0->y, x1 = p1->x, y1 = p1->y;
        // Moves the end on the outer side of a border onto it when the line
        // crosses that border strictly between its ends.
        auto clipX = [&](double border, bool keepAbove) {
            if ((x0 - border) * (x1 - border) >= 0)
                return;
            const double y = y0 + (y1 - y0) * (border - x0) / (x1 - x0);
            if ((x0 > border) != keepAbove) {
                x0 = border;
                y0 = y;
            } else {
                x1 = border;
                y1 = y;
            }
        };
        auto clipY = [&](double border, bool keepAbove) {
            if ((y0 - border) * (y1 - border) >= 0)
                return;
            const double x = x0 + (x1 - x0) * (border - y0) / (y1 - y0);
            if ((y0 > border) != keepAbove) {
                x0 = x;
                y0 = border;
            } else {
                x1 = x;
                y1 = border;
            }
        };
        clipX(left, true);
        clipY(top, true);
        clipX(right, false);
        clipY(bottom, false);
        *p0 = {static_cast<LONG>(x0), static_cast<LONG>(y0)};
        *p1 = {static_cast<LONG>(x1), static_cast<LONG>(y1)};
    }
    return inside(*p0) || inside(*p1) ? 1 : 0;
}

HGLOBAL BitmapToPackedDib(HDC dc, HBITMAP bitmap, int bits) {
    if (bits != 1 && bits != 8)
        return nullptr;
    HGLOBAL dib = DdbToPackedDib(bitmap, nullptr, dc, bits);
    auto* info = dib ? static_cast<BITMAPINFO*>(GlobalLock(dib)) : nullptr;
    if (!info)
        return dib;
    // The canvas's masks carry no resolution, and the palette is ours, whatever the read-back wrote.
    info->bmiHeader.biXPelsPerMeter = info->bmiHeader.biYPelsPerMeter = 0;
    const int colours = 1 << bits;
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(info) + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < colours; ++i) {
        const BYTE v = bits == 1 ? BYTE(i ? 255 : 0) : BYTE(i);
        table[i] = {v, v, v, 0};
    }
    GlobalUnlock(dib);
    return dib;
}

HGLOBAL TrimMonoDib(HGLOBAL dib, RECT* box) {
    if (!dib || !box)
        return dib;
    int first = -1, last = -1, left = -1, right = -1, w = 0, h = 0;
    {
        DibView v(dib);
        if (!v.depth(1))
            return dib;
        w = std::min(v.width, int(box->right - box->left));
        h = std::min(v.height, int(box->bottom - box->top));
        for (int y = 0; y < h; ++y) {
            const BYTE* row = v.rowFromTop(y);
            for (int x = 0; x < w; ++x)
                if (row[x / 8] & (0x80 >> (x % 8))) {
                    if (first < 0)
                        first = y;
                    last = y;
                    if (left < 0 || x < left)
                        left = x;
                    if (x > right)
                        right = x;
                }
        }
    }
    if (first < 0) {
        GlobalFree(dib);
        *box = {};
        return nullptr;
    }
    const int nw = right - left + 1, nh = last - first + 1;
    if (left == 0 && first == 0 && nw == w && nh == h && w == box->right - box->left)
        return dib;
    const int rowBytes = ((nw + 31) / 32) * 4;
    const SIZE_T headerBytes = sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD);
    HGLOBAL cut = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, headerBytes + SIZE_T(rowBytes) * nh);
    if (!cut)
        return dib;
    {
        DibView src(dib);
        BYTE* out = static_cast<BYTE*>(GlobalLock(cut));
        std::memcpy(out, src.header, headerBytes);
        auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(out);
        hdr->biWidth = nw;
        hdr->biHeight = nh;
        hdr->biSizeImage = DWORD(rowBytes) * nh;
        for (int y = 0; y < nh; ++y) {
            const BYTE* from = src.rowFromTop(first + y);
            BYTE* to = out + headerBytes + SIZE_T(nh - 1 - y) * rowBytes;
            for (int x = 0; x < nw; ++x)
                if (from[(left + x) / 8] & (0x80 >> ((left + x) % 8)))
                    to[x / 8] |= BYTE(0x80 >> (x % 8));
        }
        GlobalUnlock(cut);
    }
    GlobalFree(dib);
    box->left += left;
    box->top += first;
    box->right = box->left + nw;
    box->bottom = box->top + nh;
    return cut;
}

namespace {

// One output pixel's area-average span over the source: its first source
// pixel and the weights (sum 1), made as the high-quality resample makes them
// when it shrinks.
struct AreaTap {
    int first = 0;
    int count = 0;
    const float* weights = nullptr;
};

// All the taps of one direction, their weights in one block.
struct AreaTaps {
    std::vector<float> pool;
    std::vector<AreaTap> taps;
    std::vector<double> sums;  // the weights' sums before normalising
    int slots = 0;             // the weights' stride
    const AreaTap& operator[](size_t i) const { return taps[i]; }
};

// Fills `out` (its storage kept from an earlier call where large enough).
void areaTaps(int src, int dst, AreaTaps& out) {
    out.taps.resize(static_cast<size_t>(dst));
    const double scale = double(src) / dst;
    // A tap spans at most ceil(scale) + 1 source pixels: every tap gets that
    // many slots, those past its count weighing 0, so the loops below run
    // the same length for every tap and never guess wrong on a tap's count.
    const int slots = int(std::ceil(scale)) + 1;
    out.slots = slots;
    out.pool.resize(static_cast<size_t>(dst) * size_t(slots));
    std::vector<double>& sums = out.sums;
    sums.resize(static_cast<size_t>(dst));
    for (int i = 0; i < dst; ++i) {
        AreaTap& tap = out.taps[size_t(i)];
        const double a = i * scale, b = (i + 1) * scale;
        // Both are positive: truncation is the floor, and one more where it
        // falls short the ceiling (without a library call a tap).
        const int ceilB = int(b) + (double(int(b)) < b ? 1 : 0);
        const int first = int(a), last = std::min(src - 1, ceilB - 1);
        tap.first = first;
        tap.count = std::max(0, last - first + 1);
        float* w = out.pool.data() + size_t(i) * size_t(slots);
        // Adding a slot's 0 leaves the sum as it was.
        double sum = 0;
        for (int k = 0; k < slots; ++k) {
            const int s = first + k;
            const double part = k < tap.count ? std::min<double>(b, s + 1) - std::max<double>(a, s) : 0.0;
            w[k] = float(part);
            sum += part;
        }
        sums[size_t(i)] = sum;
        tap.weights = w;
    }
    // The normalising divisions, one independent of another.
    for (int i = 0; i < dst; ++i) {
        float* w = out.pool.data() + size_t(i) * size_t(slots);
        const double sum = sums[size_t(i)];
        for (int k = 0; k < slots; ++k)
            w[k] = float(w[k] / sum);
    }
}

// The leftmost and rightmost set pixel of a 1-bit row among its first `width`
// pixels, a whole byte at a time; false when none is set.
bool setSpan(const BYTE* row, int width, int* lo, int* hi) {
    const int bytes = (width + 7) / 8;
    const BYTE lastMask = BYTE(0xFF << (7 - (width - 1) % 8));
    auto byteAt = [&](int i) { return i == bytes - 1 ? BYTE(row[i] & lastMask) : row[i]; };
    int i = 0;
    while (i < bytes && !byteAt(i))
        ++i;
    if (i == bytes)
        return false;
    *lo = 8 * i + std::countl_zero(byteAt(i));
    int j = bytes - 1;
    while (!byteAt(j))
        --j;
    *hi = 8 * j + 7 - std::countr_zero(byteAt(j));
    return true;
}

// Each row's set span (rows from the top, -1 when empty) and the set pixels'
// first and last rows and columns, from `span(y, &lo, &hi)`, false for a row
// with none set.
struct RowSpans {
    std::vector<int> lo, hi;
    int first = -1, last = -1, left = -1, right = -1;
};

template <class Span>
RowSpans gatherRowSpans(int h, Span span) {
    RowSpans s;
    s.lo.assign(size_t(std::max(h, 0)), -1);
    s.hi.assign(size_t(std::max(h, 0)), -1);
    for (int y = 0; y < h; ++y) {
        int lo = 0, hi = 0;
        if (!span(y, &lo, &hi))
            continue;
        s.lo[size_t(y)] = lo;
        s.hi[size_t(y)] = hi;
        if (s.first < 0)
            s.first = y;
        s.last = y;
        s.left = s.left < 0 ? lo : std::min(s.left, lo);
        s.right = std::max(s.right, hi);
    }
    return s;
}

// For each source column c, the output columns whose taps reach it:
// the first whose tap ends at or after c, the last whose tap starts at or
// before c, the first that starts at or after c (width when none) and the
// last that ends at or before c (-1 when none).
struct TapReach {
    std::vector<int> firstEnding, lastStarting, firstStarting, lastEnding;
};

void tapReach(const AreaTaps& taps, int src, TapReach& r) {
    // Only a shrink (src > dst) comes here: the first tap starts at 0, the
    // last ends at src - 1, and both ends grow with the column.
    const int dst = int(taps.taps.size());
    auto start = [&](int x) { return taps[size_t(x)].first; };
    auto end = [&](int x) { return taps[size_t(x)].first + taps[size_t(x)].count - 1; };
    r.firstEnding.resize(size_t(src));
    r.lastStarting.resize(size_t(src));
    r.firstStarting.resize(size_t(src));
    r.lastEnding.resize(size_t(src));
    // Each answer holds over a stretch of columns between two taps' ends:
    // filled a stretch at a time, from column *c up to `to`.
    auto put = [src](std::vector<int>& v, int* c, int to, int value) {
        const int stop = std::min(to, src - 1);
        if (stop >= *c) {
            std::fill(v.begin() + *c, v.begin() + stop + 1, value);
            *c = stop + 1;
        }
    };
    int fe = 0, ls = 0, fs = 0, le = 0;
    put(r.lastEnding, &le, end(0) - 1, -1);
    for (int x = 0; x < dst; ++x) {
        const bool lastTap = x == dst - 1;
        put(r.firstEnding, &fe, lastTap ? src - 1 : end(x), x);
        put(r.lastStarting, &ls, lastTap ? src - 1 : start(x + 1) - 1, x);
        put(r.firstStarting, &fs, start(x), x);
        put(r.lastEnding, &le, lastTap ? src - 1 : end(x + 1) - 1, x);
    }
    put(r.firstStarting, &fs, src - 1, dst);
}

// How many output rows on the shrink tells of ahead.
constexpr int kShrinkAhead = 8;
// Taps of at most this many pixels sum whole runs to 255 with room to spare.
constexpr int kWholeTaps = 64;

// One row of the shrink's horizontal pass: the output columns its set pixels
// reach, of which those whose tap lies inside the row's run, and where the
// others' values are kept (columns lo..in-1, then out+1..hi).
struct MidRow {
    int lo = 0, hi = -1;
    int in = 0, out = -1;
    size_t at = 0;
};

// The shrink's working buffers, kept per thread between calls: a line tool
// shrinks one line after another, and fresh buffers cost more than the sums.
// Each call sizes (and where it matters clears) what it uses.
struct ShrinkScratch {
    AreaTaps tx, ty;
    TapReach reach;
    std::vector<float> full, heads, tails, edges, acc;
    std::vector<MidRow> mid;
    std::vector<int> outLo, outHi;
    std::vector<BYTE> bytes;
};

// The area-average shrink of a 1-bit drawing to width x height, given each
// row's set span (rows from the top, -1 when empty), the set pixels' box and
// `set(top, c)` telling a pixel. Hands `row(y, xa, xb, bytes)` each output row
// that has coverage (y a stored row, 0 the bottom), its values in bytes[xa..xb],
// and before each such row `ahead(y, xa, xb)` for the row kShrinkAhead on
// (where the caller may ask for memory early); false (and no rows) when it is
// not a shrink both ways.
template <class Set, class Row, class Ahead>
bool shrinkRows(const std::vector<int>& rowLo, const std::vector<int>& rowHi, int first, int last, int left,
                int right, int width, int height, Set set, bool oneRun, Row row, Ahead ahead) {
    const int tw = right - left + 1, th = last - first + 1;
    // Only a shrink in both directions averages areas; anything else takes
    // the general route.
    if (tw <= width || th <= height)
        return false;
    // (The row callbacks only blend or copy bytes: nothing shrinks again
    // while these are in use.)
    thread_local ShrinkScratch sc;
    AreaTaps& tx = sc.tx;
    AreaTaps& ty = sc.ty;
    areaTaps(tw, width, tx);
    areaTaps(th, height, ty);
    const double scaleX = double(tw) / width;
    // When each row's set pixels are one run, a column whose tap lies inside
    // the run adds up every weight, the same sum in the same order on any row.
    std::vector<float>& full = sc.full;
    // A run's end inside a tap sets the tap's first pixels up to some j, or
    // its last from j: heads[x * slots + j] and tails[x * slots + j] hold
    // those sums, added in the same order as a row's own sum adds them (the
    // unset pixels add exact zeros).
    const size_t slots = size_t(tx.slots);
    std::vector<float>& heads = sc.heads;
    std::vector<float>& tails = sc.tails;
    if (oneRun) {
        full.resize(size_t(width));
        heads.resize(size_t(width) * slots);
        tails.resize(size_t(width) * slots);
        for (int x = 0; x < width; ++x) {
            const AreaTap& t = tx[size_t(x)];
            float acc = 0;
            for (int k = 0; k < t.count; ++k) {
                acc += t.weights[k] * 255;
                heads[size_t(x) * slots + size_t(k)] = acc;
            }
            full[size_t(x)] = acc;
            for (int j = 0; j < t.count; ++j) {
                float tail = 0;
                for (int k = j; k < t.count; ++k)
                    tail += t.weights[k] * 255;
                tails[size_t(x) * slots + size_t(j)] = tail;
            }
        }
    }

    // Horizontal pass, rows from the bottom of the trimmed box as the resample
    // runs them; each row keeps only the output columns its set span reaches
    // (the others are exact zeros). Columns inside a run take `full`; only the
    // others, at the run's ends, are worked out and kept.
    const TapReach& reach = sc.reach;
    tapReach(tx, tw, sc.reach);
    std::vector<MidRow>& mid = sc.mid;
    mid.assign(static_cast<size_t>(th), MidRow{});
    std::vector<float>& edges = sc.edges;
    edges.clear();
    edges.reserve(size_t(th) * 8);
    for (int r = 0; r < th; ++r) {
        const int top = last - r;
        if (rowLo[size_t(top)] < 0)
            continue;
        const int lo = rowLo[size_t(top)] - left, hi = rowHi[size_t(top)] - left;
        const int xa = reach.firstEnding[size_t(lo)], xb = reach.lastStarting[size_t(hi)];
        if (xb < xa)
            continue;
        MidRow& m = mid[size_t(r)];
        m.lo = xa;
        m.hi = xb;
        m.in = xb + 1;
        m.out = xb;
        // A tap's first and last source pixels grow with the column, so the
        // columns inside the run are one stretch.
        if (oneRun && reach.firstStarting[size_t(lo)] <= reach.lastEnding[size_t(hi)]) {
            m.in = reach.firstStarting[size_t(lo)];
            m.out = reach.lastEnding[size_t(hi)];
        }
        m.at = edges.size();
        auto partial = [&](int x) {
            const AreaTap& t = tx[size_t(x)];
            if (oneRun) {
                // The run's pixels within the tap: k0..k1.
                const int base = left + t.first;
                const int k0 = std::max(0, rowLo[size_t(top)] - base);
                const int k1 = std::min(t.count - 1, rowHi[size_t(top)] - base);
                if (k0 > k1)
                    return 0.0f;
                if (k1 == t.count - 1)
                    return tails[size_t(x) * slots + size_t(k0)];
                if (k0 == 0)
                    return heads[size_t(x) * slots + size_t(k1)];
            }
            float acc = 0;
            for (int k = 0; k < t.count; ++k) {
                const int c = left + t.first + k;
                const int value = set(top, c) ? 255 : 0;
                acc += t.weights[k] * value;
            }
            return acc;
        };
        for (int x = xa; x < m.in; ++x)
            edges.push_back(partial(x));
        for (int x = m.out + 1; x <= xb; ++x)
            edges.push_back(partial(x));
    }

    // The output columns each output row reaches.
    std::vector<int>& outLo = sc.outLo;
    std::vector<int>& outHi = sc.outHi;
    outLo.assign(size_t(height), width);
    outHi.assign(size_t(height), -1);
    for (int y = 0; y < height; ++y) {
        const AreaTap& t = ty[size_t(y)];
        for (int k = 0; k < t.count; ++k) {
            const MidRow& m = mid[size_t(t.first) + size_t(k)];
            if (m.hi >= m.lo) {
                outLo[size_t(y)] = std::min(outLo[size_t(y)], m.lo);
                outHi[size_t(y)] = std::max(outHi[size_t(y)], m.hi);
            }
        }
    }
    // Vertical pass over the columns the tap's rows reach, a tap row at a
    // time; each column adds its terms in the same order (the missing ones
    // are exact zeros).
    std::vector<float>& acc = sc.acc;
    acc.assign(size_t(width), 0.0f);
    std::vector<BYTE>& bytes = sc.bytes;
    bytes.assign(size_t(width), 0);
    for (int y = 0; y < height; ++y) {
        const AreaTap& t = ty[size_t(y)];
        const int xa = outLo[size_t(y)], xb = outHi[size_t(y)];
        if (xb < xa)
            continue;
        if (y + kShrinkAhead < height && outLo[size_t(y + kShrinkAhead)] <= outHi[size_t(y + kShrinkAhead)])
            ahead(y + kShrinkAhead, outLo[size_t(y + kShrinkAhead)], outHi[size_t(y + kShrinkAhead)]);
        // Columns whose tap lies inside the run on every tap row add up to
        // 255 within a few float roundings (the weights each way sum to 1),
        // which always rounds to 255: only the others are summed.
        int ia = xa, ib = xb;
        bool whole = oneRun && t.count <= kWholeTaps && scaleX + 2 <= kWholeTaps;
        for (int k = 0; k < t.count && whole; ++k) {
            const MidRow& m = mid[size_t(t.first) + size_t(k)];
            whole = m.hi >= m.lo;
            ia = std::max(ia, m.in);
            ib = std::min(ib, m.out);
        }
        if (!whole || ia > ib) {
            ia = xb + 1;
            ib = xb;
        }
        float* sum = acc.data();
        std::fill(sum + xa, sum + xb + 1, 0.0f);
        for (int k = 0; k < t.count; ++k) {
            const MidRow& m = mid[size_t(t.first) + size_t(k)];
            if (m.hi < m.lo)
                continue;
            const float w = t.weights[k];
            const float* e = edges.data() + m.at;
            // Row k's values over columns from..to: kept at the run's ends,
            // `full` inside, each stretch in a loop of its own.
            auto add = [&](int from, int to) {
                for (int x = from, end = std::min(to, m.in - 1); x <= end; ++x)
                    sum[x] += w * e[x - m.lo];
                for (int x = std::max(from, m.in), end = std::min(to, m.out); x <= end; ++x)
                    sum[x] += w * full[size_t(x)];
                const float* tail = e + (m.in - m.lo);
                for (int x = std::max(from, m.out + 1); x <= to; ++x)
                    sum[x] += w * tail[x - m.out - 1];
            };
            add(m.lo, std::min(m.hi, ia - 1));
            add(std::max(m.lo, ib + 1), m.hi);
        }
        // Half away from zero, as lround does for these non-negative sums.
        for (int x = xa; x < ia; ++x)
            bytes[size_t(x)] = BYTE(std::clamp(int(double(sum[x]) + 0.5), 0, 255));
        if (ia <= ib)
            std::memset(bytes.data() + ia, 255, size_t(ib - ia + 1));
        for (int x = ib + 1; x <= xb; ++x)
            bytes[size_t(x)] = BYTE(std::clamp(int(double(sum[x]) + 0.5), 0, 255));
        row(y, xa, xb, bytes.data());
    }
    return true;
}

// An empty 8-bit grey DIB of width x height with its grey ramp.
HGLOBAL newGreyDib(int width, int height, LONG ppmX, LONG ppmY) {
    const int rowBytes = ((width * 8 + 31) / 32) * 4;
    const SIZE_T headerBytes = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
    HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, headerBytes + SIZE_T(rowBytes) * height);
    if (!out)
        return nullptr;
    auto* bytes = static_cast<BYTE*>(GlobalLock(out));
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(bytes);
    hdr->biSize = sizeof(BITMAPINFOHEADER);
    hdr->biWidth = width;
    hdr->biHeight = height;
    hdr->biPlanes = 1;
    hdr->biBitCount = 8;
    hdr->biCompression = BI_RGB;
    hdr->biSizeImage = DWORD(rowBytes) * height;
    hdr->biXPelsPerMeter = ppmX;
    hdr->biYPelsPerMeter = ppmY;
    hdr->biClrUsed = 256;
    auto* table = reinterpret_cast<RGBQUAD*>(bytes + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < 256; ++i)
        table[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    GlobalUnlock(out);
    return out;
}

// The shrink written into a new 8-bit DIB; the box moves to the set pixels.
// Flags `general` (and gives nothing) when it is not a shrink both ways.
template <class Set>
HGLOBAL smoothRows(const std::vector<int>& rowLo, const std::vector<int>& rowHi, int first, int last, int left,
                   int right, int width, int height, LONG ppmX, LONG ppmY, RECT* box, Set set, bool oneRun,
                   bool* general) {
    const int tw = right - left + 1, th = last - first + 1;
    if (tw <= width || th <= height) {
        *general = true;
        return nullptr;
    }
    HGLOBAL out = newGreyDib(width, height, ppmX, ppmY);
    if (!out)
        return nullptr;
    {
        DibView v(out);
        shrinkRows(rowLo, rowHi, first, last, left, right, width, height, set, oneRun,
                   [&](int y, int xa, int xb, const BYTE* bytes) {
                       std::memcpy(v.row(y) + xa, bytes + xa, size_t(xb - xa + 1));
                   },
                   [](int, int, int) {});
    }
    box->left += left;
    box->top += first;
    box->right = box->left + tw;
    box->bottom = box->top + th;
    return out;
}

}  // namespace

HGLOBAL SmoothMonoCoverage(HGLOBAL mono, RECT* box, int width, int height) {
    if (!mono || !box)
        return nullptr;
    auto plain = [&]() -> HGLOBAL {
        HGLOBAL copy = OrloDibDuplicate(mono);
        HGLOBAL trimmed = copy ? TrimMonoDib(copy, box) : nullptr;
        if (!trimmed)
            return nullptr;
        HGLOBAL grey = ConvertDibToGray8(trimmed);
        GlobalFree(trimmed);
        if (!grey)
            return nullptr;
        HGLOBAL smooth = OrloDibResampleHQ(grey, width, height);
        GlobalFree(grey);
        return smooth;
    };
    DibView v(mono);
    // A drawing the box does not fit exactly keeps the trim's own rules.
    if (!v.depth(1) || width <= 0 || height <= 0 || v.width != box->right - box->left ||
        v.height != box->bottom - box->top)
        return plain();
    const int w = v.width, h = v.height;
    const RowSpans rows =
        gatherRowSpans(h, [&](int y, int* lo, int* hi) { return w > 0 && setSpan(v.rowFromTop(y), w, lo, hi); });
    if (rows.first < 0) {
        *box = {};
        return nullptr;
    }
    bool general = false;
    // Pixel c of row `top` (from the top) is set.
    auto set = [&](int top, int c) { return (v.rowFromTop(top)[c / 8] & (0x80 >> (c % 8))) != 0; };
    HGLOBAL out = smoothRows(rows.lo, rows.hi, rows.first, rows.last, rows.left, rows.right, width, height,
                             v.header->biXPelsPerMeter,
                             v.header->biYPelsPerMeter, box, set, false, &general);
    return general ? plain() : out;
}

namespace {

// ceil(2^32 / a) for a in 1..255: n * of[a] >> 32 is n / a exactly for every
// 0 <= n < 2^17, which holds all the blend's sums.
struct Reciprocals {
    uint64_t of[256] = {};
    constexpr Reciprocals() {
        for (uint64_t a = 1; a < 256; ++a)
            of[a] = ((uint64_t(1) << 32) + a - 1) / a;
    }
};
constexpr Reciprocals kReciprocals;

// Moves [*from, *to) in past the zero bytes at both ends, eight at a time.
void skipEmptyEnds(const BYTE* row, int* from, int* to) {
    auto word = [&](int at) {
        uint64_t w;
        std::memcpy(&w, row + at, sizeof w);
        return w;
    };
    while (*to - *from >= 8 && word(*from) == 0)
        *from += 8;
    while (*from < *to && row[*from] == 0)
        ++*from;
    while (*to - *from >= 8 && word(*to - 8) == 0)
        *to -= 8;
    while (*to > *from && row[*to - 1] == 0)
        --*to;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Full coverage with a new alpha of 255 over the bytes p[0, bytes) of pixels
// `channels` bytes wide: each byte becomes min((term + old * share) / 255,
// 255) for its channel's term, 16 bytes at a time; gives how many bytes it
// did (the rest is under 16). The sums stay below 2^16, where
// (n * 0x8081) >> 23 is n / 255 exactly.
__attribute__((target("avx2"))) int mixSolid255Avx2(BYTE* p, int bytes, int channels, const uint16_t term[3],
                                                     uint16_t share) {
    // A 16-byte block starting on channel c: lane l holds channel (c + l) % 3.
    __m256i terms[3];
    for (int c = 0; c < 3; ++c) {
        alignas(32) uint16_t lanes[16];
        for (int l = 0; l < 16; ++l)
            lanes[l] = term[(c + l) % channels];
        terms[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
    }
    const __m256i scale = _mm256_set1_epi16(short(share));
    const __m256i magic = _mm256_set1_epi16(short(0x8081));
    const __m256i top = _mm256_set1_epi16(255);
    int i = 0, phase = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m256i old = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        const __m256i n = _mm256_add_epi16(_mm256_mullo_epi16(old, scale), terms[phase]);
        const __m256i q = _mm256_min_epu16(_mm256_srli_epi16(_mm256_mulhi_epu16(n, magic), 7), top);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i),
                         _mm_packus_epi16(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1)));
        // 16 bytes on, the channel moves by 16 % 3 = 1.
        if (channels == 3)
            phase = phase == 2 ? 0 : phase + 1;
    }
    return i;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// Shares v[0, count) of the colour over opaque pixels of `channels` bytes
// from p: each byte becomes (v * stroke + 127 + old * u) / 255 with
// u = 255 - (255 * v + 127) / 256 (which leaves it as it was where v is 0),
// 16 pixels at a time; gives how many pixels it did (the rest is under 16).
// Every sum stays below 2^16, where (n * 0x8081) >> 23 is n / 255 exactly.
__attribute__((target("avx2"))) int mixOpaqueAvx2(BYTE* p, const BYTE* shares, int count, int channels,
                                                   const uint16_t (*strokeLanes)[16]) {
    // Block c of a group's 3 * 16 bytes: lane l is byte 16c + l, of pixel
    // (16c + l) / 3 and channel (16c + l) % 3, whose stroke is
    // strokeLanes[c][l].
    static constexpr BYTE kPick[3][16] = {{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5},
                                          {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10},
                                          {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15}};
    __m128i pick[3];
    __m256i strokes[3];
    for (int c = 0; c < channels; ++c) {
        pick[c] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPick[c]));
        strokes[c] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(strokeLanes[c]));
    }
    const __m256i magic = _mm256_set1_epi16(short(0x8081));
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i half = _mm256_set1_epi16(127);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i cover = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shares + i));
        BYTE* block = p + size_t(i) * size_t(channels);
        for (int c = 0; c < channels; ++c) {
            const __m256i v = _mm256_cvtepu8_epi16(channels == 1 ? cover : _mm_shuffle_epi8(cover, pick[c]));
            const __m256i u = _mm256_sub_epi16(
                full, _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(v, full), half), 8));
            const __m256i old = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * c)));
            const __m256i n = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(v, strokes[c]), half),
                                               _mm256_mullo_epi16(old, u));
            const __m256i q = _mm256_min_epu16(_mm256_srli_epi16(_mm256_mulhi_epu16(n, magic), 7), full);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 16 * c),
                             _mm_packus_epi16(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1)));
        }
    }
    return i;
}
#endif

// Coverage blended into a layer's image and mask with one colour: every
// pixel t > 0 mixes the colour in at t's share of the opacity, through the
// layer mask, which takes the new alpha unless it is kept.
class LayerBlend {
public:
    LayerBlend(const DibView& img, const DibView& msk, COLORREF colour, int keepMask, int opacityValue)
        : img_(img), msk_(msk), keepMask_(keepMask != 0) {
        ok_ = img && (img.bitCount == 24 || img.bitCount == 8);
        hasMask_ = msk.depth(8) && msk.width == img.width && msk.height == img.height;
        const double opacity = std::clamp(opacityValue, 0, 255);
        for (int t = 0; t < 256; ++t)
            share_[t] = static_cast<int>(t * (1.0 / 255.0) * opacity);
        r_ = GetRValue(colour);
        g_ = GetGValue(colour);
        b_ = GetBValue(colour);
        grey_ = (76 * r_ + 150 * g_ + 29 * b_ + 127) / 255;
        // Most of a line covers opaque pixels fully: each channel's new value
        // there depends on its old one alone, looked up.
        const int v = share_[255], u = 255 - ((255 * v + 127) >> 8);
        solidAlpha_ = std::min(255, v + u);
        const int strokes[3] = {img.bitCount == 8 ? grey_ : b_, g_, r_};
        for (int c = 0; c < 3; ++c)
            for (int old = 0; old < 256; ++old)
                solid_[c][old] = BYTE(mixed(old, strokes[c], v, u, solidAlpha_));
        for (int c = 0; c < 3; ++c)
            solidTerm_[c] = uint16_t(v * strokes[c] + solidAlpha_ / 2);
        solidShare_ = uint16_t(u);
        for (int c = 0; c < 3; ++c)
            for (int l = 0; l < 16; ++l) {
                strokeLanes_[c][l] = uint16_t(strokes[(16 * c + l) % 3]);
                greyLanes_[c][l] = uint16_t(strokes[0]);
            }

        // Partial coverage over an opaque pixel: everything but the old value
        // depends on the coverage alone.
        for (int t = 0; t < 256; ++t) {
            Opaque& o = opaque_[t];
            const int vt = share_[t];
            o.u = 255 - ((255 * vt + 127) >> 8);
            o.a = std::min(255, vt + o.u);
            o.reciprocal = kReciprocals.of[o.a];
            for (int c = 0; c < 3; ++c)
                o.term[c] = vt * strokes[c] + o.a / 2;
        }
    }
    bool ok() const { return ok_; }

    // Asks for the layer's pixels (and mask) that row(ly, ..., from, to, x)
    // will blend: rows of a large layer lie pages apart, and asked for early,
    // their misses overlap.
    void prefetch(int ly, int from, int to, int x) const {
        if (!clip(ly, &from, &to, x))
            return;
        constexpr int kLine = 64;
        const int bytesPer = img_.bitCount / 8;
        const BYTE* irow = img_.row(ly);
        const int first = (x + from) * bytesPer, last = (x + to) * bytesPer - 1;
        for (int at = first; at <= last + kLine - 1; at += kLine)
            __builtin_prefetch(irow + std::min(at, last), 1);
        if (hasMask_) {
            const BYTE* mrow = msk_.row(ly);
            for (int at = x + from; at <= x + to - 1 + kLine - 1; at += kLine)
                __builtin_prefetch(mrow + std::min(at, x + to - 1), 1);
        }
    }

    // Coverage pixels [from, to) of `crow` onto stored layer row ly, the
    // coverage's column cx landing on the layer's column x + cx.
    void row(int ly, const BYTE* crow, int from, int to, int x) const {
        if (!clip(ly, &from, &to, x))
            return;
        BYTE* irow = img_.row(ly);
        BYTE* mrow = hasMask_ ? msk_.row(ly) : nullptr;
        const int bytesPer = img_.bitCount / 8;
#if defined(__x86_64__) && defined(__GNUC__)
        // Over pixels that are all opaque the mask stays as it is and every
        // pixel, covered or not, takes one formula, its share looked up
        // first, a piece at a time; what the wide mix leaves goes below.
        static const bool avx2 = __builtin_cpu_supports("avx2");
        if (avx2 && (!mrow || allOpaque(mrow + x + from, to - from))) {
            constexpr int kPiece = 256;
            BYTE shares[kPiece];
            while (from < to) {
                // Pixels past the piece up to a whole 16 take a share of 0,
                // which leaves them as they are, where the row holds them.
                const int n = std::min(kPiece, to - from);
                const int padded = (n + 15) & ~15;
                const int m = x + from + padded <= img_.width ? padded : n;
                for (int i = 0; i < n; ++i)
                    shares[i] = BYTE(share_[crow[from + i]]);
                std::memset(shares + n, 0, size_t(m - n));
                const int done = std::min(n, mixOpaqueAvx2(irow + size_t(bytesPer) * size_t(x + from), shares, m,
                                                           bytesPer, bytesPer == 1 ? greyLanes_ : strokeLanes_));
                from += done;
                if (done < n)
                    break;
            }
        }
#endif
        if (img_.bitCount == 24)
            rowOf<3>(irow, mrow, crow, from, to, x);
        else
            rowOf<1>(irow, mrow, crow, from, to, x);
    }

private:
    // The row's pixels of `bytesPer` bytes each: a stretch of full coverage
    // over opaque pixels at once, partial coverage over an opaque pixel
    // through the coverage's own terms, the rest by the whole formula.
    template <int bytesPer>
    void rowOf(BYTE* irow, BYTE* mrow, const BYTE* crow, int from, int to, int x) const {
        const bool writeMask = mrow && !keepMask_;
        const int strokes[3] = {bytesPer == 1 ? grey_ : b_, g_, r_};
        for (int cx = from; cx < to;) {
            const int t = crow[cx];
            const int lx = x + cx;
            if (t == 0) {
                ++cx;
                continue;
            }
            const int m = mrow ? mrow[lx] : 255;
            if (t == 255 && m == 255 && solidAlpha_ > 0) {
                int end = cx + 1;
                while (end < to && crow[end] == 255 && (!mrow || mrow[x + end] == 255))
                    ++end;
                solidStretch(irow + bytesPer * lx, bytesPer, end - cx);
                if (writeMask)
                    std::memset(mrow + lx, solidAlpha_, size_t(end - cx));
                cx = end;
                continue;
            }
            ++cx;
            BYTE* p = irow + bytesPer * lx;
            if (m == 255) {
                const Opaque& o = opaque_[t];
                if (writeMask)
                    mrow[lx] = BYTE(o.a);
                for (int c = 0; c < bytesPer; ++c)
                    p[c] = BYTE(std::min(int((uint64_t(o.term[c] + p[c] * o.u) * o.reciprocal) >> 32), 255));
                continue;
            }
            const int v = share_[t];
            const int u = m - ((m * v + 127) >> 8);
            const int a = std::min(255, v + u);
            if (writeMask)
                mrow[lx] = BYTE(a);
            if (a <= 0)
                continue;
            for (int c = 0; c < bytesPer; ++c)
                p[c] = BYTE(mixed(p[c], strokes[c], v, u, a));
        }
    }

    // Every one of the n mask bytes from m is 255.
    static bool allOpaque(const BYTE* m, int n) {
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, m + i, sizeof w);
            if (w != ~uint64_t(0))
                return false;
        }
        for (; i < n; ++i)
            if (m[i] != 255)
                return false;
        return true;
    }

    // Full coverage over `count` opaque pixels of `bytesPer` bytes from p.
    void solidStretch(BYTE* p, int bytesPer, int count) const {
        const int bytes = bytesPer * count;
        int done = 0;
#if defined(__x86_64__) && defined(__GNUC__)
        static const bool avx2 = __builtin_cpu_supports("avx2");
        if (avx2 && solidAlpha_ == 255)
            done = mixSolid255Avx2(p, bytes, bytesPer, solidTerm_, solidShare_);
#endif
        for (int i = done; i < bytes; ++i)
            p[i] = solid_[i % bytesPer][p[i]];
    }

    // Cuts coverage columns [from, to) to those landing on the layer's row
    // ly; false when none does.
    bool clip(int ly, int* from, int* to, int x) const {
        if (ly < 0 || ly >= img_.height)
            return false;
        *from = std::max(*from, -x);
        *to = std::min(*to, img_.width - x);
        return *from < *to;
    }

    // (v * stroke + old * u + a / 2) / a, for a > 0, at most 255.
    static int mixed(int old, int stroke, int v, int u, int a) {
        const int n = v * stroke + old * u + a / 2;
        return std::min(int((uint64_t(n) * kReciprocals.of[a]) >> 32), 255);
    }

    const DibView& img_;
    const DibView& msk_;
    bool keepMask_ = false, ok_ = false, hasMask_ = false;
    int share_[256] = {};
    int r_ = 0, g_ = 0, b_ = 0, grey_ = 0;
    // Full coverage over an opaque pixel: the new alpha, each channel's new value.
    int solidAlpha_ = 0;
    BYTE solid_[3][256] = {};
    // Full coverage's (v * stroke + a / 2 + old * u) / a: each channel's
    // v * stroke + a / 2, and u.
    uint16_t solidTerm_[3] = {};
    uint16_t solidShare_ = 0;
    // Each byte's stroke in a block of 16 of a row of 3-byte and 1-byte pixels.
    uint16_t strokeLanes_[3][16] = {}, greyLanes_[3][16] = {};
    struct Opaque {
        int u = 0, a = 0;
        int term[3] = {};
        uint64_t reciprocal = 0;
    };
    Opaque opaque_[256];
};

// Each row's run of the pen's pixels and the runs' box.
RowSpans penRowSpans(const PenRuns& runs) {
    return gatherRowSpans(runs.height, [&](int y, int* lo, int* hi) {
        if (runs.empty(y))
            return false;
        *lo = runs.lo[size_t(y)];
        *hi = runs.hi[size_t(y)];
        return true;
    });
}

// The anti-aliased coverage straight from the pen's runs, as SmoothMonoCoverage
// makes it from the same pixels; `general` when only the drawing's own route
// gives it.
HGLOBAL smoothPenRuns(const PenRuns& runs, RECT* box, int width, int height, bool* general) {
    *general = width <= 0 || height <= 0;
    if (*general)
        return nullptr;
    const RowSpans rows = penRowSpans(runs);
    if (rows.first < 0) {
        *box = {};
        return nullptr;
    }
    auto set = [&](int top, int c) { return c >= runs.lo[size_t(top)] && c <= runs.hi[size_t(top)]; };
    return smoothRows(rows.lo, rows.hi, rows.first, rows.last, rows.left, rows.right, width, height, 0, 0, box, set,
                      true, general);
}

// A line as the pen draws it for the mask: every coordinate and the width
// tripled when anti-aliased, in a bitmap covering the line's neighbourhood
// only, not everything from the layer's corner (drawn shifted by whole
// pixels, the same pixels come out); its pixels as runs where the pen's shape
// allows (every solid pen the device draws round).
struct LinePlan {
    int s = 1, ox = 0, oy = 0;
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0, W = 0;
    RECT area{};
    int nw = 0, nh = 0;  // the anti-aliased coverage's size
    PenRuns runs;
    bool direct = false;
};

// False when the bitmap would be empty.
bool planLine(int x0, int y0, int x1, int y1, int width, int antialias, LinePlan* p) {
    p->s = antialias ? 3 : 1;
    p->ox = std::max(0, std::min(x0, x1) - 2 * width);
    p->oy = std::max(0, std::min(y0, y1) - 2 * width);
    const int s = p->s;
    p->X0 = s * (x0 - p->ox);
    p->Y0 = s * (y0 - p->oy);
    p->X1 = s * (x1 - p->ox);
    p->Y1 = s * (y1 - p->oy);
    p->W = s * width;
    p->area = RECT{0, 0, std::max(p->X0, p->X1) + 2 * p->W, std::max(p->Y0, p->Y1) + 2 * p->W};
    if (p->area.right <= 0 || p->area.bottom <= 0)
        return false;
    p->direct = PenLineRuns({p->X0, p->Y0}, {p->X1, p->Y1}, p->W, p->area.right, p->area.bottom, &p->runs);
    p->nw = std::abs(x1 - x0) + width + 1;
    p->nh = std::abs(y1 - y0) + width + 1;
    return true;
}

// The anti-aliased coverage's place in the image, from the set pixels' box
// in the pen's bitmap.
RECT smoothBox(const LinePlan& p, RECT set) {
    OffsetRect(&set, p.s * p.ox, p.s * p.oy);
    RECT box;
    box.left = (set.left + 1) / 3;
    box.top = (set.top + 1) / 3;
    box.right = box.left + p.nw;
    box.bottom = box.top + p.nh;
    return box;
}

// The anti-aliased line blended into the active layer straight from the
// pen's runs, each coverage row as it is made, without the coverage bitmap:
// the same pixels as rendering the mask and blending it. False when the line
// needs the general route (the pen's own drawing, not a shrink, a selection
// mask); else *painted is PaintLine's answer.
bool paintSmoothLine(HGLOBAL image, int x0, int y0, int x1, int y1, COLORREF colour, int width, int* painted) {
    LinePlan plan;
    if (!planLine(x0, y0, x1, y1, width, 1, &plan) || !plan.direct)
        return false;
    const RowSpans rows = penRowSpans(plan.runs);
    if (rows.first < 0) {
        *painted = 0;
        return true;
    }
    const int tw = rows.right - rows.left + 1, th = rows.last - rows.first + 1;
    if (tw <= plan.nw || th <= plan.nh)
        return false;
    int active = -1;
    {
        DocLock doc(image);
        if (doc && handleOf(doc->selectionMask))
            return false;
        active = doc ? doc->activeLayer : -1;
    }
    RECT layerRect{};
    *painted = 0;
    if (!GetLayerRectInImg(image, active, &layerRect))
        return true;
    const RECT box = smoothBox(plan, RECT{rows.left, rows.first, rows.right + 1, rows.last + 1});
    RECT area{};
    if (!IntersectRect(&area, &layerRect, &box))
        return true;
    POINT corner{area.left, area.bottom};
    MapPointsFromImage(image, active, &corner, 1);
    WaitCursor wait;
    DocLock doc(image);
    tagLAYER* layer = doc.layer(active);
    *painted = 1;
    if (!layer)
        return true;
    DibView img(handleOf(layer->image)), msk(handleOf(layer->mask));
    const LayerBlend blend(img, msk, colour, layer->imageOnly, LineSettings().opacity);
    if (!blend.ok())
        return true;
    // Coverage row y (stored, from the bottom) lies on image row
    // box.bottom - 1 - y; the paint area's bottom row is the layer's row
    // corner.y, its left column the layer's corner.x.
    const int fromX = area.left - box.left, toX = area.right - box.left;
    const PenRuns& runs = plan.runs;
    auto set = [&](int top, int c) { return c >= runs.lo[size_t(top)] && c <= runs.hi[size_t(top)]; };
    shrinkRows(rows.lo, rows.hi, rows.first, rows.last, rows.left, rows.right, plan.nw, plan.nh, set, true,
               [&](int y, int xa, int xb, const BYTE* bytes) {
                   const int iy = box.bottom - 1 - y;
                   if (iy < area.top || iy >= area.bottom)
                       return;
                   blend.row(corner.y + (area.bottom - 1 - iy), bytes, std::max(xa, fromX), std::min(xb + 1, toX),
                             corner.x - fromX);
               },
               [&](int y, int xa, int xb) {
                   const int iy = box.bottom - 1 - y;
                   if (iy >= area.top && iy < area.bottom)
                       blend.prefetch(corner.y + (area.bottom - 1 - iy), std::max(xa, fromX), std::min(xb + 1, toX),
                                      corner.x - fromX);
               });
    return true;
}

// The pen's drawing of the line into a w x h black-and-white DIB section,
// read back as a packed 1-bit DIB: the route for pens the runs do not cover.
HGLOBAL penMonoMask(HWND window, int X0, int Y0, int X1, int Y1, int W, int w, int h) {
    HDC windowDc = GetDC(window);
    HDC dc = CreateCompatibleDC(windowDc);
    ReleaseDC(window, windowDc);
    // Laid out as a packed 1-bit DIB's rows: cleared and read back straight
    // through its bits, with no pass of the device's own over the whole area.
    MonoDibInfo info = MonoDibHeader(w, h);
    const int rowBytes = ((w + 31) / 32) * 4;
    const SIZE_T imageBytes = SIZE_T(rowBytes) * h;
    void* bits = nullptr;
    HBITMAP bitmap = dc ? CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0)
                        : nullptr;
    HGLOBAL mono = nullptr;
    if (bitmap && bits) {
        std::memset(bits, 0, imageBytes);
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        HPEN pen = CreatePen(PS_SOLID, W, RGB(255, 255, 255));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        MoveToEx(dc, X0, Y0, nullptr);
        LineTo(dc, X1, Y1);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        SelectObject(dc, oldBitmap);
        GdiFlush();
        const SIZE_T headerBytes = sizeof info;
        mono = GlobalAlloc(GMEM_MOVEABLE, headerBytes + imageBytes);
        if (BYTE* out = mono ? static_cast<BYTE*>(GlobalLock(mono)) : nullptr) {
            info.header.biSizeImage = DWORD(imageBytes);
            std::memcpy(out, &info, headerBytes);
            std::memcpy(out + headerBytes, bits, imageBytes);
            GlobalUnlock(mono);
        }
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (dc)
        DeleteDC(dc);
    return mono;
}


}  // namespace

HGLOBAL PhotoEditWnd::RenderLineMask(HWND window, int x0, int y0, int x1, int y1, int width, int antialias,
                                     RECT* box) {
    if (!box || width <= 0)
        return nullptr;
    LinePlan plan;
    if (!planLine(x0, y0, x1, y1, width, antialias, &plan))
        return nullptr;
    *box = plan.area;
    auto placeSmooth = [&](HGLOBAL smooth) -> HGLOBAL {
        if (smooth)
            *box = smoothBox(plan, *box);
        return smooth;
    };
    const int s = plan.s, nw = plan.nw, nh = plan.nh;
    if (antialias && plan.direct) {
        bool general = false;
        HGLOBAL smooth = smoothPenRuns(plan.runs, box, nw, nh, &general);
        if (!general)
            return placeSmooth(smooth);
    }
    HGLOBAL mono = plan.direct ? PenRunsToMonoDib(plan.runs)
                               : penMonoMask(window, plan.X0, plan.Y0, plan.X1, plan.Y1, plan.W,
                                             int(plan.area.right), int(plan.area.bottom));
    if (antialias) {
        // Trim, widening and the 3:1 average in one go, over the set pixels only.
        HGLOBAL smooth = SmoothMonoCoverage(mono, box, nw, nh);
        if (mono)
            GlobalFree(mono);
        return placeSmooth(smooth);
    }
    mono = TrimMonoDib(mono, box);
    if (!mono)
        return nullptr;
    OffsetRect(box, s * plan.ox, s * plan.oy);
    HGLOBAL grey = ConvertDibToGray8(mono);
    GlobalFree(mono);
    return grey;
}

int PhotoEditWnd::PaintLine(HWND window, HGLOBAL image, int x0, int y0, int x1, int y1, COLORREF colour, int width,
                            int antialias) {
    int painted = 0;
    if (antialias && width > 0 && paintSmoothLine(image, x0, y0, x1, y1, colour, width, &painted))
        return painted;
    RECT box{};
    HGLOBAL coverage = RenderLineMask(window, x0, y0, x1, y1, width, antialias, &box);
    if (!coverage)
        return 0;
    int active = -1, docHeight = 0;
    RECT area{};
    HGLOBAL selection = nullptr;
    RECT selRect{};
    {
        DocLock doc(image);
        active = doc ? doc->activeLayer : -1;
        if (doc) {
            docHeight = doc->height;
            selection = handleOf(doc->selectionMask);
            selRect = doc->selectionRect;
        }
    }
    RECT layerRect{};
    if (!GetLayerRectInImg(image, active, &layerRect)) {
        GlobalFree(coverage);
        return 0;
    }
    (void)docHeight;
    area = layerRect;
    if (selection && !IntersectRect(&area, &area, &selRect))
        area = {};
    if (!IntersectRect(&area, &area, &box)) {
        GlobalFree(coverage);
        return 0;
    }
    // The coverage cut to the paint area; the crop counts rows from the
    // bottom, so the rows below the area are the ones skipped. A line wholly
    // inside the paint area keeps its coverage as it is.
    HGLOBAL part = coverage;
    if (!EqualRect(&area, &box)) {
        part = OrloDibCrop(coverage, area.left - box.left, box.bottom - area.bottom, area.right - area.left,
                           area.bottom - area.top);
        GlobalFree(coverage);
    }
    if (!part)
        return 0;
    if (selection) {
        // Nothing outside the selected pixels: the selection mask's bottom-left
        // placed in the part's pixels.
        const POINT at{selRect.left - area.left, area.bottom - selRect.bottom};
        if (HGLOBAL limited = ProcessFillColor(part, selection, at, RGB(0, 0, 0), 0)) {
            GlobalFree(part);
            part = limited;
        }
    }
    POINT corner{area.left, area.bottom};
    MapPointsFromImage(image, active, &corner, 1);
    {
        DocLock doc(image);
        tagLAYER* layer = doc.layer(active);
        if (layer)
            BlendColorThroughMask(handleOf(layer->image), handleOf(layer->mask), part, colour, corner.x, corner.y,
                                  layer->imageOnly);
    }
    GlobalFree(part);
    return 1;
}

void BlendColorThroughMask(HGLOBAL image, HGLOBAL mask, HGLOBAL coverage, COLORREF colour, int x, int y,
                           int keepMask) {
    BlendColorThroughMaskAt(image, mask, coverage, colour, x, y, keepMask, LineSettings().opacity);
}

void BlendColorThroughMaskAt(HGLOBAL image, HGLOBAL mask, HGLOBAL coverage, COLORREF colour, int x, int y,
                             int keepMask, int opacityValue) {
    WaitCursor wait;
    DibView img(image), cov(coverage);
    if (!img || !cov.depth(8))
        return;
    DibView msk(mask);
    const LayerBlend blend(img, msk, colour, keepMask, opacityValue);
    if (!blend.ok())
        return;
    for (int cy = 0; cy < cov.height; ++cy) {
        const BYTE* crow = cov.row(cy);
        // Only the stretch of the row with coverage: a line's box is mostly empty.
        int from = 0, to = cov.width;
        skipEmptyEnds(crow, &from, &to);
        // A line's stretch a few rows on lies about where this row's does.
        constexpr int kAhead = 6;
        if (from < to)
            blend.prefetch(y + cy + kAhead, from, to, x);
        blend.row(y + cy, crow, from, to, x);
    }
}

void PhotoEditWnd::FinishLine(POINT start, POINT end) {
    if (!ClipLineToRect(&start, &end, 0, 0, CanvasWidth(), CanvasHeight()))
        return;
    POINT ends[2] = {start, end};
    ClientToImage(ends, 2);
    const LineToolSettings& line = LineSettings();
    PaintLine(hwnd_, image_, ends[0].x, ends[0].y, ends[1].x, ends[1].y, line.colour, line.width, 1);
}
