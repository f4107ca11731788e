// The page view's rulers: one along the top (after a corner square) and one
// down the left side, graduated in half centimetres or quarter inches and
// scaled so that the printer's page spans the ruler's usable length.
//
// The tick plan is computed apart from the drawing so that the graduation
// can be checked without pixels.
#pragma once

#include "support/UserWnd.h"
#include "win32.h"

#include <vector>

namespace print {

class PrinterModel;

inline constexpr int kRulerThickness = 15;

enum class RulerDirection { Horizontal, Vertical };

enum class TickKind { None, Short, Medium, Long };

struct RulerTick {
    int position = 0;  // pixels along the ruler
    TickKind kind = TickKind::None;
    int label = -1;  // whole units shown at the tick, -1 for none
};

struct RulerPlan {
    int step = 0;  // pixels per tick, rounded
    std::vector<RulerTick> ticks;
};

// The page's length along the ruler in its tick units (half centimetres when
// metric, quarter inches otherwise), from device pixels and resolution.
double PageLengthInTicks(int pagePixels, int resolution, int metric);

// Ticks for a ruler `length` pixels long and `thickness` thick, over a page
// of `pageTicks` tick units. Only ticks that are drawn are listed: drawing
// stops at the first tick less than 2 pixels before the end, and a label
// needs 15 pixels after its tick.
RulerPlan PlanRuler(RulerDirection direction, int length, int thickness, double pageTicks, int metric);

// The ruler picture, a new 24-bit packed DIB of width x height; labels use
// `font` (numbers below 100) and `bigFont`. Null fonts draw no labels.
HGLOBAL RenderRuler(RulerDirection direction, int width, int height, const RulerPlan& plan, HFONT font,
                    HFONT bigFont);

// A ruler window over the printer model's page; it rebuilds its picture at
// each paint from its size, the page and the measurement setting.
class PrintRuler : public PictureWnd {
public:
    PrintRuler(RulerDirection direction, PrinterModel* model) : direction_(direction), model_(model) {}
    ~PrintRuler() override;
    // A child of `parent` at `rect` (parent's client coordinates).
    HWND CreateRuler(HWND parent, const RECT* rect);
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    // The plan of the last paint.
    const RulerPlan& Plan() const { return plan_; }

private:
    void Rebuild();

    RulerDirection direction_;
    PrinterModel* model_;
    RulerPlan plan_;
    HFONT font_ = nullptr;
    HFONT bigFont_ = nullptr;
};

}  // namespace print
