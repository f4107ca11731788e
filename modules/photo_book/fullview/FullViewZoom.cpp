/*
 * Holds the arithmetic that turns a zoom step, the picture's size and the client's size into
 * offsets, overflow bits and the page pixels to draw. BestFit sets the step and centres; Zoom and
 * Pan then move the offsets, and Clamp pulls them back to the edges. ComputeVisiblePart reads the
 * resulting state without changing it.
 */
#include "FullViewZoom.h"

#include <algorithm>
#include <cmath>

namespace fullview {

double StepFactor(int step) { return step >= 0 ? double(step + 1) : 1.0 / double(1 - step); }

// A 3508-pixel side gives 3508 * 17 = 59636 at step 16 and 3508 / 17 = 206 at step -16.
int64_t ScaledExtent(int64_t size, int step) {
    // Integer forms of the factor keep the truncation exact.
    return step >= 0 ? size * (step + 1) : size / (1 - step);
}

// An offset turns negative when the picture is larger than the client: (1000 - 1200) / 2 = -100
// hides 100 pixels on either side.
void ZoomState::Centre() {
    x = (int64_t(clientWidth) - ScaledWidth()) / 2;
    y = (int64_t(clientHeight) - ScaledHeight()) / 2;
}

bool ZoomState::BestFit() {
    if (!HasPicture())
        return false;
    // Searching from the top makes the first hit the largest. In a 1000 x 800 client a 400 x 300
    // picture fails at step 2 (1200 wide) and gets step 1 (800 x 600). The step is set in fit mode
    // too, as the bar shows it and Zoom starts from it.
    for (int n = kMaxStep; n >= kMinStep; --n) {
        if (ScaledExtent(pictureWidth, n) < clientWidth && ScaledExtent(pictureHeight, n) < clientHeight) {
            step = n;
            break;
        }
    }
    const double s = std::min(double(clientWidth) / pictureWidth, double(clientHeight) / pictureHeight);
    fit = s < 1.0;
    fitScale = fit ? s : 0.0;
    Centre();
    return true;
}

bool ZoomState::Zoom(int delta) {
    if (!HasPicture())
        return false;
    // The old extents must be taken before the step changes, as zooming in shifts by half the
    // growth.
    const int64_t w0 = ScaledWidth(), h0 = ScaledHeight();
    if (fit) {
        // The extra step cancels one step of delta: fitted at step -3, Zoom(-1) leaves the step at
        // -3 and only ends fit mode.
        if (delta < 0)
            ++step;
        fit = false;
        fitScale = 0.0;
    }
    step = std::clamp(step + delta, kMinStep, kMaxStep);
    if (delta < 0) {
        Centre();
    } else {
        // Growing from 800 to 1200 pixels moves x from 100 to -100, so the middle stays at 500.
        x -= (ScaledWidth() - w0) / 2;
        y -= (ScaledHeight() - h0) / 2;
    }
    return true;
}

int ZoomState::Overflow() const {
    if (!HasPicture())
        return -1;
    int bits = 0;
    if (!fit && ScaledWidth() > clientWidth)
        bits |= kOverflowWidth;
    if (!fit && ScaledHeight() > clientHeight)
        bits |= kOverflowHeight;
    return bits;
}

namespace {

void clampAxis(int64_t* offset, int64_t scaled, int64_t client) {
    // With 1200 scaled pixels in a client of 1000 the offset may run from -200 to 0; 30 becomes 0
    // and -250 becomes -200.
    if (scaled > client)
        *offset = std::clamp(*offset, client - scaled, int64_t(0));
    else
        *offset = (client - scaled) / 2;
}

}  // namespace

void ZoomState::Clamp() {
    if (Overflow() <= 0)
        return;
    clampAxis(&x, ScaledWidth(), clientWidth);
    clampAxis(&y, ScaledHeight(), clientHeight);
}

bool ZoomState::Pan(int64_t dx, int64_t dy) {
    const int bits = Overflow();
    if (bits <= 0)
        return false;
    const int64_t oldX = x, oldY = y;
    if (bits & kOverflowWidth)
        x += dx;
    if (bits & kOverflowHeight)
        y += dy;
    Clamp();
    // Compared after clamping, so a push against an edge counts as no move.
    return x != oldX || y != oldY;
}

bool ComputeVisiblePart(const ZoomState& state, VisiblePart* out) {
    *out = VisiblePart{};
    if (!state.HasPicture())
        return false;
    const int64_t w = state.ScaledWidth(), h = state.ScaledHeight();
    // The client area's part the picture covers, in screen pixels.
    const int64_t vx0 = std::max<int64_t>(0, state.x), vx1 = std::min<int64_t>(state.clientWidth, state.x + w);
    const int64_t vy0 = std::max<int64_t>(0, state.y), vy1 = std::min<int64_t>(state.clientHeight, state.y + h);
    if (vx0 >= vx1 || vy0 >= vy1)
        return false;
    // Whole page pixels under it: down from the first, up past the last.
    const double f = StepFactor(state.step);
    // The tolerance absorbs rounding in the division, which could otherwise push an exact page
    // border one pixel too far.
    auto toPage = [f](int64_t screen, bool up) {
        const double page = double(screen) / f;
        return int64_t(up ? std::ceil(page - 1e-9) : std::floor(page + 1e-9));
    };
    const int64_t px0 = std::clamp<int64_t>(toPage(vx0 - state.x, false), 0, state.pictureWidth);
    const int64_t px1 = std::clamp<int64_t>(toPage(vx1 - state.x, true), px0 + 1, state.pictureWidth);
    const int64_t py0 = std::clamp<int64_t>(toPage(vy0 - state.y, false), 0, state.pictureHeight);
    const int64_t py1 = std::clamp<int64_t>(toPage(vy1 - state.y, true), py0 + 1, state.pictureHeight);
    if (px0 >= px1 || py0 >= py1)
        return false;
    // Those page pixels on screen: they may stick out of the client by less than a page pixel.
    const int64_t dx0 = state.x + int64_t(double(px0) * f), dx1 = state.x + int64_t(double(px1) * f);
    const int64_t dy0 = state.y + int64_t(double(py0) * f), dy1 = state.y + int64_t(double(py1) * f);
    out->srcX = int(px0);
    out->srcY = int(py0);
    out->srcWidth = int(px1 - px0);
    out->srcHeight = int(py1 - py0);
    out->dstX = int(dx0);
    out->dstY = int(dy0);
    // At steps below 0 a few page pixels can truncate to no screen pixel at all; one is the least
    // a target may have.
    out->dstWidth = int(std::max<int64_t>(1, dx1 - dx0));
    out->dstHeight = int(std::max<int64_t>(1, dy1 - dy0));
    return true;
}

int NumberFontHeight(int pictureWidth, int pictureHeight, int step) {
    // A 3508-pixel side gives 140, and 140 * 17 = 2380 at step 16. A side of 6025 gives 241 * 17 =
    // 4097, which is held to 4096.
    const int64_t base = std::max(pictureWidth, pictureHeight) / 25;
    const int64_t height = int64_t(double(base) * StepFactor(step));
    return int(std::clamp<int64_t>(height, 0, kMaxNumberFontHeight));
}

}  // namespace fullview
