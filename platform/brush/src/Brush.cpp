// Strokes: dabs of the tool's tip spaced along each segment, painted into the
// bound image and mask in place, kept inside the document's selection.
#include "brush/Brush.h"

#include "Tip.h"
#include "orlo/OrloDLL.h"
#include "dib/PackedDib.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

using brush::Tip;

namespace {

// Each tool number has its own tip and opacity, so changing one tool's settings leaves the others
// as they were.
struct ToolState {
    Tip tip = brush::DefaultTip();
    int opacity = 255;
};

// All the library's state sits in this one record, so the last stop can reset everything by
// assigning a fresh one.
struct Library {
    int starts = 0;
    std::map<int, ToolState> tools;
    int brighten = 32;
    int darken = 32;
    // The bound stroke.
    int tool = 0;
    // This is a copy of the caller's record, so the record itself may go after BindBrush; the
    // handles in it are still the caller's.
    tagStrokeInfo info{};
    bool bound = false;
    // The end of the previous step, from which the next segment starts. It means something only
    // while inStroke is set.
    POINT last{0, 0};
    bool inStroke = false;
    // Clone source and the offset fixed at the start of a stroke.
    HGLOBAL cloneImage = nullptr;
    HGLOBAL cloneMask = nullptr;
    POINT clonePoint{0, 0};
    bool haveClone = false;
    // Source minus destination: with the clone point at (100, 50) and a stroke starting at (20,
    // 10) it is (80, 40), so painting x = 25 reads x = 105.
    POINT cloneOffset{0, 0};
    // Smudge carries the colour under the tip from dab to dab.
    std::vector<int> smudge;
    bool haveSmudge = false;
};

Library& lib() {
    static Library l;
    return l;
}

bool started() { return lib().starts > 0; }

// The map creates a missing entry on first use, which gives an unconfigured tool the default tip
// and full opacity.
ToolState& tool(int n) { return lib().tools[n]; }

// The selection of the bound document in the bound layer's pixels.
struct Selection {
    bool any = false;  // without one every pixel may be painted
    int layerX = 0, layerY = 0, docHeight = 0;
    RECT rect{};
    HGLOBAL mask = nullptr;
};

// Copies out what the test needs, so the document is locked only in here. Without a document or a
// selection handle the result leaves the paint unbounded.
Selection selectionOf(const tagStrokeInfo& info) {
    Selection s;
    if (!info.document || !info.selection)
        return s;
    const SIZE_T size = GlobalSize(info.document);
    if (size < sizeof(LayeredImage))
        return s;
    auto* doc = static_cast<const LayeredImage*>(GlobalLock(info.document));
    if (!doc)
        return s;
    s.any = true;
    s.docHeight = doc->height;
    s.rect = doc->selectionRect;
    s.mask = info.selection;
    // The layer whose image is bound; the active one when none matches.
    int slot = std::clamp(doc->activeLayer, 0, kOrloLayerSlots - 1);
    // The count comes from the document's block, so it is held to the slots that exist before it
    // bounds the loop.
    const int count = std::clamp(doc->layerCount, 0, kOrloLayerSlots);
    for (int i = 0; i < count; ++i)
        if (OrloHandleFromField(doc->layers[i].image) == info.image)
            slot = i;
    s.layerX = doc->layers[slot].x;
    s.layerY = doc->layers[slot].y;
    GlobalUnlock(info.document);
    return s;
}

// Whether the layer pixel (x, y) lies in the selection.
class SelectionTest {
public:
    // The view is opened on the mask only when there is a selection; contains() returns before
    // using it otherwise.
    explicit SelectionTest(const Selection& s) : s_(s), view_(s.any ? s.mask : nullptr) {
        if (view_ && view_.bitCount == 1 && view_.colourCount > 0) {
            const RGBQUAD q = view_.colours[0];
            // A table whose first entry is not black marks the selection with clear bits.
            clearMeansSet_ = q.rgbRed || q.rgbGreen || q.rgbBlue;
        }
    }
    // Turns a layer pixel, counted from the bottom, into a document pixel counted from the top,
    // and then into a mask row counted from the bottom of the selection rectangle. With document
    // height 100, layer (10, 20) and rectangle left 10, top 70, bottom 90, pixel (5, 3) becomes ix
    // 15, iy 76, then mx 5, my 13.
    bool contains(int x, int y) const {
        if (!s_.any)
            return true;
        // There is a selection but its mask cannot be read as 1-bit, so nothing may be painted
        // rather than everything.
        if (!view_ || view_.bitCount != 1)
            return false;
        const int64_t ix = int64_t(s_.layerX) + x;
        const int64_t iy = int64_t(s_.docHeight) - 1 - (int64_t(s_.layerY) + y);
        if (ix < s_.rect.left || ix >= s_.rect.right || iy < s_.rect.top || iy >= s_.rect.bottom)
            return false;
        const int64_t mx = ix - s_.rect.left;
        const int64_t my = int64_t(s_.rect.bottom - s_.rect.top) - 1 - (iy - s_.rect.top);
        if (mx >= view_.width || my < 0 || my >= view_.height)
            return false;
        // The leftmost pixel is the highest bit of a byte: mx 10 is byte 1, shifted right by 5.
        const bool bit = (view_.row(int(my))[mx >> 3] >> (7 - (mx & 7))) & 1;
        return bit != clearMeansSet_;
    }

private:
    // Held by reference, so the Selection must outlive the test; ProcessBrushTool keeps both as
    // locals, declared in that order.
    const Selection& s_;
    DibView view_;
    bool clearMeansSet_ = false;
};

// Weighted mean with rounding. Weight 0 gives exactly "from" and 255 exactly "to"; to 200, from
// 100, weight 128 gives 150.
inline BYTE blend(int to, int from, int weight) { return BYTE((to * weight + from * (255 - weight) + 127) / 255); }

// One dab of the bound tool centred on (px, py).
void dab(DibView& img, DibView* mask, const SelectionTest& sel, int px, int py) {
    Library& l = lib();
    ToolState& ts = tool(l.tool);
    const Tip& tip = ts.tip;
    const int c = img.bitCount / 8;
    const bool touchMask = mask && !l.info.imageOnly;
    const COLORREF colour = l.info.toolValue;
    // Blue, green, red: the byte order of a 24-bit DIB pixel, so the channel index serves both.
    const int paint[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    // Luminance for 8-bit images, rounded by the 500: pure red gives 76.
    const int grey = (GetRValue(colour) * 299 + GetGValue(colour) * 587 + GetBValue(colour) * 114 + 500) / 1000;
    const int x0 = px - tip.cx(), y0 = py - tip.cy();
    // Neighbourhood filters and smudge read a copy of the area first, so a
    // dab does not read its own output.
    std::vector<BYTE> before;
    // The copied area is the tip's rectangle grown by one pixel on each side for the neighbour
    // reads, then cut to the image. A 9-wide tip at x0 = 10 copies columns 9 to 19.
    const int bx0 = std::max(0, x0 - 1), by0 = std::max(0, y0 - 1);
    const int bx1 = std::min(img.width - 1, x0 + tip.width), by1 = std::min(img.height - 1, y0 + tip.height);
    const bool needCopy = l.tool == kBrushSharpen || l.tool == kBrushBlur || l.tool == kBrushSmudge;
    const int bw = bx1 - bx0 + 1;
    if (needCopy && bx1 >= bx0 && by1 >= by0) {
        before.resize(size_t(bw) * size_t(by1 - by0 + 1) * size_t(c));
        for (int y = by0; y <= by1; ++y)
            std::memcpy(&before[size_t(y - by0) * size_t(bw) * c], img.row(y) + size_t(bx0) * c, size_t(bw) * c);
    }
    // Reads the copy, clamped to its edges. Because the area has a one-pixel margin, the clamp
    // matters only at the image's border, where the missing neighbour is replaced by the border
    // pixel itself.
    auto old = [&](int x, int y, int ch) {
        x = std::clamp(x, bx0, bx1);
        y = std::clamp(y, by0, by1);
        return int(before[(size_t(y - by0) * size_t(bw) + size_t(x - bx0)) * c + size_t(ch)]);
    };
    DibView* cloneImg = nullptr;
    std::optional<DibView> cloneView, cloneMaskView;
    if (l.tool == kBrushClone) {
        cloneView.emplace(l.cloneImage);
        // The pixel bytes are blended channel by channel, so a source of another depth cannot be
        // used and the dab is dropped.
        if (!*cloneView || cloneView->bitCount != img.bitCount)
            return;
        cloneImg = &*cloneView;
        if (l.cloneMask)
            cloneMaskView.emplace(l.cloneMask);
    }
    const bool smudging = l.tool == kBrushSmudge;
    // First dab of a stroke: -1 marks a tip position that carries no colour yet, so this dab only
    // picks colours up.
    if (smudging && !l.haveSmudge) {
        l.smudge.assign(size_t(tip.width) * size_t(tip.height) * size_t(c), -1);
    }
    // Filled during this dab and swapped in at its end. Positions skipped because of the image
    // border, the selection or an empty tip pixel stay at -1 and pick up afresh next time.
    std::vector<int> nextSmudge;
    if (smudging)
        nextSmudge.assign(l.smudge.size(), -1);
    for (int ty = 0; ty < tip.height; ++ty) {
        const int y = y0 + ty;
        if (y < 0 || y >= img.height)
            continue;
        BYTE* row = img.row(y);
        BYTE* mrow = touchMask ? mask->row(y) : nullptr;
        for (int tx = 0; tx < tip.width; ++tx) {
            const int x = x0 + tx;
            if (x < 0 || x >= img.width)
                continue;
            int a = tip.at(tx, ty);
            // The pen has no soft edge: tip strength 127 paints nothing, 128 paints fully.
            if (l.tool == kBrushPen)
                a = a >= 128 ? 255 : 0;
            if (!a || !sel.contains(x, y))
                continue;
            // Tip strength scaled by opacity: 200 at opacity 128 gives 100. The airbrush takes a
            // quarter, rounded up so that a weight of 1 does not vanish, giving 25 here.
            int w = a * ts.opacity / 255;
            if (l.tool == kBrushAirbrush)
                w = (w + 3) / 4;
            BYTE* p = row + size_t(x) * c;
            // Cleared by the cases that must not raise the mask after the switch.
            bool painted = true;
            switch (l.tool) {
            case kBrushPaint:
            case kBrushPen:
            case kBrushAirbrush:
                for (int ch = 0; ch < c; ++ch)
                    p[ch] = blend(c == 1 ? grey : paint[ch], p[ch], w);
                break;
            case kBrushEraser:
                if (mask)
                    mask->row(y)[x] = BYTE(mask->row(y)[x] * (255 - w) / 255);
                painted = false;
                break;
            case kBrushClone: {
                const int sx = x + l.cloneOffset.x, sy = y + l.cloneOffset.y;
                // A pixel whose source falls outside the clone image is left alone, mask included.
                if (sx < 0 || sy < 0 || sx >= cloneImg->width || sy >= cloneImg->height) {
                    painted = false;
                    break;
                }
                const BYTE* s = cloneImg->row(sy) + size_t(sx) * c;
                for (int ch = 0; ch < c; ++ch)
                    p[ch] = blend(s[ch], p[ch], w);
                // The colour is already blended; this scales only the weight that goes to the
                // mask, so w 200 over a source mask of 128 raises it to 100.
                if (cloneMaskView && *cloneMaskView && cloneMaskView->bitCount == 8 && sx < cloneMaskView->width &&
                    sy < cloneMaskView->height)
                    w = w * cloneMaskView->row(sy)[sx] / 255;
                break;
            }
            case kBrushSmudge: {
                const size_t k = (size_t(ty) * size_t(tip.width) + size_t(tx)) * c;
                for (int ch = 0; ch < c; ++ch) {
                    const int carried = l.smudge[k + size_t(ch)];
                    const int here = old(x, y, ch);
                    // The mix becomes both the pixel and the colour carried on, so a carried
                    // colour fades gradually along the stroke.
                    const int v = carried < 0 ? here : blend(carried, here, w);
                    p[ch] = BYTE(v);
                    nextSmudge[k + size_t(ch)] = v;
                }
                break;
            }
            case kBrushSharpen:
            case kBrushBlur:
                for (int ch = 0; ch < c; ++ch) {
                    const int sum = old(x - 1, y, ch) + old(x + 1, y, ch) + old(x, y - 1, ch) + old(x, y + 1, ch);
                    const int here = old(x, y, ch);
                    // The pixel counts four times and its four neighbours once each. With 100 amid
                    // four 60s, soft is 80: blur aims at 80, and sharpen goes the same distance
                    // the other way, to 120.
                    const int soft = (sum + here * 4 + 4) / 8;
                    const int target = l.tool == kBrushBlur ? soft : std::clamp(2 * here - soft, 0, 255);
                    p[ch] = blend(target, here, w);
                }
                break;
            case kBrushLighten:
            case kBrushDarken: {
                // The step shrinks with the weight and truncates towards zero: strength 32 moves a
                // level by 32 at w 255, by 16 at w 128 and not at all at w 7.
                const int step = (l.tool == kBrushLighten ? l.brighten : -l.darken) * w / 255;
                for (int ch = 0; ch < c; ++ch)
                    p[ch] = BYTE(std::clamp(p[ch] + step, 0, 255));
                break;
            }
            case kBrushRedEye:
                if (c == 3) {
                    const int b = p[0], g = p[1], r = p[2];
                    // Only pixels whose red exceeds the mean of green and blue change. Red 200,
                    // green 60, blue 40 gives a target of 90, reached at full weight.
                    if ((g + b) / 2 < r)
                        p[2] = BYTE((w * ((r + 2 * g + b) / 4) + (255 - w) * r + 127) / 255);
                }
                painted = false;
                break;
            default:
                painted = false;
                break;
            }
            // The mask rises to the weight and is not lowered: 120 stays 120 under a weight of
            // 100, and overlapping dabs do not add up.
            if (painted && mrow)
                mrow[x] = BYTE(std::max<int>(mrow[x], w));
        }
    }
    if (smudging) {
        l.smudge.swap(nextSmudge);
        l.haveSmudge = true;
    }
}

}  // namespace

void InitializeBrushModule() { ++lib().starts; }

void DeInitializeBrushModule() {
    Library& l = lib();
    // A stop without a matching start is ignored, so the count cannot go negative.
    if (l.starts <= 0)
        return;
    if (--l.starts == 0) {
        // Stopped: tips, binding and clone source are forgotten.
        l = Library{};
    }
}

int LoadBrush(int toolNumber, const char* path) {
    if (!started() || !path)
        return 0;
    HGLOBAL dib = OrloOpenFile(path, 0, 0);
    if (!dib)
        return 0;
    // The tip is built in a local and moved in only on success, which is how a bad file leaves the
    // old tip in place. The opened DIB is freed on both paths.
    Tip t;
    const bool ok = brush::TipFromDib(dib, &t);
    GlobalFree(dib);
    if (!ok)
        return 0;
    tool(toolNumber).tip = std::move(t);
    return 1;
}

int GetBrushTipSize(int toolNumber, int* width, int* height) {
    if (!started() || !width || !height)
        return 0;
    const Tip& t = tool(toolNumber).tip;
    *width = t.width;
    *height = t.height;
    return 1;
}

int BindBrush(int toolNumber, const tagStrokeInfo* info) {
    if (!started() || !info)
        return 0;
    Library& l = lib();
    // Dropped before the bitmaps are checked, so a bitmap that fails leaves nothing bound and
    // ProcessBrushTool answers 0 until the next good bind.
    l.bound = false;
    DibView img(info->image);
    if (!img || (img.bitCount != 24 && img.bitCount != 8))
        return 0;
    if (info->mask) {
        DibView m(info->mask);
        if (!m || m.bitCount != 8 || m.width != img.width || m.height != img.height)
            return 0;
    }
    l.tool = toolNumber;
    l.info = *info;
    l.bound = true;
    // Binding ends a stroke in progress; the next point must come with phase 1.
    l.inStroke = false;
    return 1;
}

int SetOpacity(int toolNumber, int opacity) {
    if (!started())
        return 0;
    tool(toolNumber).opacity = std::clamp(opacity, 0, 255);
    return 1;
}

int SetBrightenOption(int strength) {
    if (!started())
        return 0;
    lib().brighten = std::clamp(strength, 0, 255);
    return 1;
}

int SetDarkenOption(int strength) {
    if (!started())
        return 0;
    lib().darken = std::clamp(strength, 0, 255);
    return 1;
}

int SetClonePos(HGLOBAL image, HGLOBAL mask, int x, int y) {
    if (!started())
        return 0;
    Library& l = lib();
    // An unusable image clears the source, and the clone tool then refuses to paint. A new point
    // takes effect when the next stroke starts.
    l.haveClone = DibView(image).ok();
    l.cloneImage = l.haveClone ? image : nullptr;
    l.cloneMask = l.haveClone ? mask : nullptr;
    l.clonePoint = POINT{x, y};
    return l.haveClone ? 1 : 0;
}

int ProcessBrushTool(POINT point, int phase) {
    if (!started())
        return 0;
    Library& l = lib();
    if (!l.bound)
        return 0;
    if (phase != 1 && !l.inStroke)
        return 0;
    if (l.tool == kBrushClone && !l.haveClone)
        return 0;
    // The bitmaps are opened and their sizes compared again for each point, since the caller owns
    // them and may have altered them since the bind.
    DibView img(l.info.image);
    if (!img)
        return 0;
    std::optional<DibView> mask;
    if (l.info.mask) {
        mask.emplace(l.info.mask);
        if (!*mask || mask->width != img.width || mask->height != img.height)
            return 0;
    }
    // Read anew for each point, so a changed selection applies from the next step of the stroke.
    const Selection selection = selectionOf(l.info);
    const SelectionTest sel(selection);
    DibView* m = mask ? &*mask : nullptr;
    const Tip& tip = tool(l.tool).tip;
    if (phase == 1) {
        l.inStroke = true;
        l.haveSmudge = false;
        l.cloneOffset = POINT{l.clonePoint.x - point.x, l.clonePoint.y - point.y};
        dab(img, m, sel, point.x, point.y);
    } else {
        // Dabs a quarter of the tip apart, the last one on the point itself.
        const double dx = double(point.x) - l.last.x, dy = double(point.y) - l.last.y;
        const double len = std::sqrt(dx * dx + dy * dy);
        // A 9-pixel tip gives a spacing of 2.25; a segment of length 10 then takes 5 steps, 2
        // pixels apart.
        const double spacing = std::max(1.0, std::max(tip.width, tip.height) / 4.0);
        const int steps = int(std::ceil(len / spacing));
        // Starts at 1 because the previous call already painted the segment's start. A repeated
        // point has length 0 and so no steps, which also keeps the division by steps from seeing
        // zero.
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            dab(img, m, sel, int(std::lround(l.last.x + dx * t)), int(std::lround(l.last.y + dy * t)));
        }
    }
    l.last = point;
    if (phase == -1)
        l.inStroke = false;
    // Called once per point, after all its dabs and after the stroke state is updated; its answer
    // is not used.
    if (l.info.repaint)
        l.info.repaint(l.info.window);
    return 1;
}
