/*
 * Plans and draws the rulers along the page view, in half centimetres or quarter inches. On each
 * paint Rebuild converts the model's page size to a length in ticks, PlanRuler spreads the ticks
 * over the window at whole pixel positions, and RenderRuler paints that plan into a bitmap which
 * the base class then draws. Planning needs no window or device context.
 */
#include "PrintRuler.h"

#include "PrintBitmap.h"
#include "PrinterModel.h"

#include "support/ModuleShell.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace print {

namespace {

constexpr COLORREF kFrame = 0x00878787;
constexpr COLORREF kFace = 0x00C08E8E;
constexpr COLORREF kMarks = 0x00E1E1E1;
constexpr COLORREF kCorner = 0x00C86464;
// Where each tick kind starts across the ruler; all run to its far edge.
constexpr int kLongFrom = 2;
constexpr int kMediumFrom = 8;
constexpr int kShortFrom = 12;
constexpr int kLabelLength = 15;
constexpr int kEndMargin = 2;

// Half centimetres: labels get sparser as the ticks close up.
RulerTick MetricTick(int i, int s) {
    // s is the step in pixels. Labels come every 10, 5, 2 or 1 centimetres, and i / 2 turns half
    // centimetres into the number shown.
    int every = s <= 2 ? 20 : s <= 4 ? 10 : s <= 7 ? 4 : 2;
    if (i % every == 0)
        return {0, TickKind::Long, i / 2};
    if (s >= 11)
        return {0, TickKind::Short, -1};
    return {};
}

// Quarter inches.
RulerTick InchTick(int i, int s) {
    // Labels stand every 4 inches, every 2 once the step exceeds 2 pixels, and every inch once it
    // exceeds 4.
    if (i % 16 == 0 || (s > 2 && i % 8 == 0) || (s > 4 && i % 4 == 0))
        return {0, TickKind::Long, i / 4};
    // Whole inches have already returned at this step size, so these are the half inches.
    if (s > 7 && i % 2 == 0)
        return {0, TickKind::Medium, -1};
    if (s >= 11)
        return {0, TickKind::Short, -1};
    return {};
}

}  // namespace

double PageLengthInTicks(int pagePixels, int resolution, int metric) {
    if (resolution <= 0 || pagePixels <= 0)
        return 0;
    // Lengths are cut to whole 1/600 inch, with 64-bit arithmetic so the product cannot overflow.
    // 5100 pixels at 600 per inch are 8.5 inches: 34 quarter inches or 43.18 half centimetres.
    double inches = double(int64_t(pagePixels) * 600 / resolution) / 600.0;
    return metric ? inches * 2.54 * 2 : inches * 4;
}

RulerPlan PlanRuler(RulerDirection direction, int length, int thickness, double pageTicks, int metric) {
    RulerPlan plan;
    bool horizontal = direction == RulerDirection::Horizontal;
    // The horizontal ruler also gives up its corner square, as wide as the ruler is thick.
    int usable = horizontal ? length - thickness - 8 : length - 8;
    // Written as a negation so that a NaN length is refused too. The plan returned has no ticks.
    if (usable <= 0 || !(pageTicks > 0))
        return plan;
    double d = usable / pageTicks;
    int s = int(std::floor(d + 0.5));
    // Ticks closer than a pixel cannot be drawn apart.
    if (s < 1)
        return plan;
    plan.step = s;
    // What one rounded step adds to the exact position. The loop sums it and shifts a tick by one
    // pixel when the sum passes 1 either way. At 10.4 pixels per tick the step is 10 and the error
    // -0.4, so the third tick moves from 30 to 31, against an exact 31.2.
    double error = s - d;
    // Counted from the ruler's length, not the page's, so ticks continue past the end of the page.
    int64_t count = int64_t(length / d) + 1;
    int position = horizontal ? kRulerThickness : 0;
    double sum = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (i > 0) {
            position += s;
            sum += error;
            if (sum > 1) {
                --position;
                sum -= 1;
            } else if (sum < -1) {
                ++position;
                sum += 1;
            }
        }
        if (position > length - kEndMargin)
            break;
        RulerTick tick = metric ? MetricTick(int(i), s) : InchTick(int(i), s);
        tick.position = position;
        // A label without its full 15 pixels is dropped but the tick stays: on a ruler 300 long,
        // position 286 has none.
        if (position + kLabelLength > length)
            tick.label = -1;
        plan.ticks.push_back(tick);
    }
    return plan;
}

namespace {

// Draws in ruler coordinates: `along` runs the ruler's length, `across` its
// thickness; the vertical ruler is the horizontal one turned.
struct RulerCanvas {
    HDC dc;
    bool horizontal;

    // Swaps the two axes for the vertical ruler, so the drawing code below is written once.
    RECT Map(int along0, int across0, int along1, int across1) const {
        return horizontal ? RECT{along0, across0, along1, across1} : RECT{across0, along0, across1, along1};
    }
    void Fill(const RECT& r, COLORREF colour) const {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
};

// Where a tick of the kind starts across the ruler, -1 for none.
int TickStart(TickKind kind) {
    switch (kind) {
    case TickKind::Long: return kLongFrom;
    case TickKind::Medium: return kMediumFrom;
    case TickKind::Short: return kShortFrom;
    default: return -1;
    }
}

}  // namespace

// Returns a packed bitmap, header first and rows after it, which the caller must free, or null
// when the size is empty or a resource cannot be had.
HGLOBAL RenderRuler(RulerDirection direction, int width, int height, const RulerPlan& plan, HFONT font,
                    HFONT bigFont) {
    if (width <= 0 || height <= 0)
        return nullptr;
    bool horizontal = direction == RulerDirection::Horizontal;
    int length = horizontal ? width : height;
    int thickness = horizontal ? height : width;

    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP section = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !section || !bits) {
        if (section)
            DeleteObject(section);
        if (dc)
            DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, section);
    RulerCanvas canvas{dc, horizontal};

    canvas.Fill(RECT{0, 0, width, height}, kFrame);
    // Painted over the frame colour, leaving a 2 pixel border except on the far edge, where the
    // ticks end.
    canvas.Fill(canvas.Map(2, 2, length - 2, thickness), kFace);
    if (horizontal) {
        canvas.Fill(RECT{2, 2, thickness, thickness}, kMarks);
        canvas.Fill(RECT{2, 2, thickness - 2, thickness - 2}, kCorner);
    }

    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kMarks);
    HGDIOBJ oldFont = nullptr;
    for (const RulerTick& t : plan.ticks) {
        int from = TickStart(t.kind);
        if (from >= 0)
            canvas.Fill(canvas.Map(t.position, from, t.position + 1, thickness), kMarks);
        // Numbers of three or more digits use the second font. A label whose font is missing is
        // left out, but its tick is already drawn.
        HFONT use = t.label >= 100 ? bigFont : font;
        if (t.label < 0 || !use)
            continue;
        HGDIOBJ previous = SelectObject(dc, use);
        // Only the first font replaced is the context's own; it is put back before the context is
        // deleted.
        if (!oldFont)
            oldFont = previous;
        char text[16];
        std::snprintf(text, sizeof text, "%d", t.label);
        RECT box = canvas.Map(t.position + 1, 2, t.position + kLabelLength, thickness);
        DrawTextA(dc, text, -1, &box, DT_LEFT | DT_TOP | DT_SINGLELINE);
    }
    if (oldFont)
        SelectObject(dc, oldFont);
    // GDI may still hold batched drawing; it must be finished before the section's bits are read
    // directly.
    GdiFlush();

    // The section's rows are bottom-up like a packed DIB's.
    int64_t stride = (int64_t(width) * 3 + 3) & ~int64_t(3);
    // Rows are padded to 4 bytes: 5 pixels need 15 bytes and take 16.
    int64_t imageSize = stride * height;
    HGLOBAL dib = AllocBitmapBlock(int64_t(sizeof header) + imageSize);
    if (dib) {
        auto* out = static_cast<BYTE*>(GlobalLock(dib));
        header.biSizeImage = DWORD(imageSize);
        std::memcpy(out, &header, sizeof header);
        std::memcpy(out + sizeof header, bits, size_t(imageSize));
        GlobalUnlock(dib);
    }
    // The section must be out of the context before it can be deleted. This also runs when the
    // block could not be allocated.
    SelectObject(dc, oldBitmap);
    DeleteObject(section);
    DeleteDC(dc);
    return dib;
}

PrintRuler::~PrintRuler() {
    if (font_)
        DeleteObject(font_);
    if (bigFont_)
        DeleteObject(bigFont_);
}

HWND PrintRuler::CreateRuler(HWND parent, const RECT* rect) {
    // The fonts are made once and kept for the object's life, so creating the window again reuses
    // them.
    LOGFONTA lf = {};
    if (!font_ && ResLibrary::GetLogFont(&lf, 6))
        font_ = CreateFontIndirectA(&lf);
    if (!bigFont_ && ResLibrary::GetLogFont(&lf, 7))
        bigFont_ = CreateFontIndirectA(&lf);
    return PictureWnd::Create(parent, rect, "", WS_VISIBLE);
}

void PrintRuler::Rebuild() {
    RECT client = {};
    ::GetClientRect(hwnd_, &client);
    int width = client.right - client.left;
    int height = client.bottom - client.top;
    bool horizontal = direction_ == RulerDirection::Horizontal;
    int metric = IsMetricLocale() == 1 ? 1 : 0;
    double pageTicks = 0;
    // Without a model the length stays 0, which gives an empty plan and a ruler without ticks.
    if (model_) {
        SIZE page = model_->GetPageSizePixels();
        SIZE resolution = model_->GetResolution();
        pageTicks = horizontal ? PageLengthInTicks(page.cx, resolution.cx, metric)
                               : PageLengthInTicks(page.cy, resolution.cy, metric);
    }
    plan_ = PlanRuler(direction_, horizontal ? width : height, horizontal ? height : width, pageTicks, metric);
    // Set directly, not through SetImage: that would ask for another paint.
    HGLOBAL old = dib_;
    dib_ = RenderRuler(direction_, width, height, plan_, font_, bigFont_);
    if (old)
        GlobalFree(old);
}

int PrintRuler::Draw(HDC dc, const PAINTSTRUCT* ps) {
    // Building at every paint means a new page size, resolution or window size shows at the next
    // repaint without separate tracking.
    Rebuild();
    return PictureWnd::Draw(dc, ps);
}

}  // namespace print
