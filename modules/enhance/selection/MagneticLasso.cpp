/*
 * Turns a mouse gesture into a free-form selection whose outline clings to picture edges. Track
 * runs the whole gesture: takePixels exposes the active layer as rows, each move has FindPath
 * search from the last anchor to the mouse, and AutomaticAnchor may fix part of that path as a new
 * anchor. FindPath prices its steps with EdgeAt, read through EdgeCache, while anchors are judged
 * by CurvatureAt. Window, image and search coordinates meet here; search ones are layer pixels
 * with rows from the top. The rows and the cache live only from takePixels to freePixels, and
 * buildMask afterwards needs just the anchors.
 */
#include "MagneticLasso.h"

#include "EnhancePhotoWnd.h"
#include "orlo/OrloDLL.h"
#include "pixcraft/Pixcraft.h"
#include "dib/PackedDib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace enhance {

namespace {

// Automatic anchors: farther than this (squared pixels) from A, on a gradient
// stronger than this, bending more than this.
constexpr int kAnchorMinDistance2 = 400;
// Compared with CurvatureAt's magnitude, whose gradients are already divided by 4, so 32 here
// matches a plain Sobel length of about 128.
constexpr double kAnchorMinMagnitude = 32;
constexpr double kAnchorMinCurvature = 0.5;
// A COLORREF is 0x00BBGGRR, so this is full blue with a little red (51), not a red.
constexpr COLORREF kAnchorColour = 0xFF0033;

// Depths other than 8 and 24 fail here, which keeps channel from reading a row with the wrong
// pixel size.
bool measured(const LassoPixels& p) {
    return p.rows && (p.bitsPerPixel == 24 || p.bitsPerPixel == 8) && p.width > 0 && p.height > 0;
}

// A 3 x 3 block of Sobel gradients reads two pixels out on every side, so x + 2 and y + 2 must
// stay inside the image. With a width of 100 the last x accepted is 97, which reads column 99. An
// image too small for the margin has no accepted pixel at all.
bool outside(const LassoPixels& p, int x, int y) { return x < 3 || x > p.width - 3 || y < 2 || y > p.height - 4; }

// Channel c (0 red, 1 green, 2 blue) of pixel (x, y).
int channel(const LassoPixels& p, int x, int y, int c) {
    // Pixels are stored blue first, so red (c = 0) sits at offset 2 and blue (c = 2) at offset 0.
    // Grey rows ignore c, and all three channels then give the same gradient.
    const BYTE* row = p.rows[y];
    return p.bitsPerPixel == 8 ? row[x] : row[3 * x + (2 - c)];
}

struct Gradient {
    int gx = 0, gy = 0;
};

// gx is positive where the channel brightens to the right, gy where it brightens downwards; each
// stays within 4 * 255 = 1020 either way.
Gradient sobel(const LassoPixels& p, int x, int y, int c) {
    auto v = [&](int dx, int dy) { return channel(p, x + dx, y + dy, c); };
    Gradient g;
    g.gx = (v(1, -1) + 2 * v(1, 0) + v(1, 1)) - (v(-1, -1) + 2 * v(-1, 0) + v(-1, 1));
    g.gy = (v(-1, 1) + 2 * v(0, 1) + v(1, 1)) - (v(-1, -1) + 2 * v(0, -1) + v(1, -1));
    return g;
}

// The strongest channel's gradient, tried in the given order; a later
// channel replaces an earlier one only when strictly stronger.
Gradient strongest(const LassoPixels& p, int x, int y, const int (&order)[3], int shift) {
    Gradient best;
    // Starting below zero makes the first channel win even when its gradient is 0.
    int bestSum = -1;
    for (int c : order) {
        Gradient g = sobel(p, x, y, c);
        // The shift comes before the comparison, so channels that differ only in the dropped bits
        // tie and the given order decides.
        g.gx >>= shift;
        g.gy >>= shift;
        const int sum = std::abs(g.gx) + std::abs(g.gy);
        if (sum > bestSum) {
            best = g;
            bestSum = sum;
        }
    }
    return best;
}

// The nine gradients of the 3 x 3 block around (x, y), [row][column].
void block(const LassoPixels& p, int x, int y, const int (&order)[3], int shift, Gradient (&g)[3][3]) {
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            g[j][i] = strongest(p, x + i - 1, y + j - 1, order, shift);
}

// The key state is asked as well, for events whose flags do not carry the shift bit.
bool shiftOf(WPARAM flags) { return (flags & MK_SHIFT) || GetKeyState(VK_SHIFT) < 0; }

double length(double x, double y) { return std::sqrt(x * x + y * y); }

// |d . v| / (|d| |v|), 1 when the denominator is 0.
double alignment(const EdgeSample& d, double vx, double vy) {
    // 0 means the step runs across the gradient, that is along the edge, and 1 means it climbs
    // straight over it. A flat pixel has no direction and gets 1, the dearest value.
    const double den = length(d.dx, d.dy) * length(vx, vy);
    return den == 0 ? 1.0 : std::abs(d.dx * vx + d.dy * vy) / den;
}

}  // namespace

// Measures the centre gradient and keeps it as an edge only if it beats both neighbours along its
// own direction. Weak pixels (sum of 128 or less) and those too near the border give an all-zero
// sample. For gx = 300, gy = -100 the sum is 400, so dx = 750, dy = -250 and strength = 390.
EdgeSample EdgeAt(const LassoPixels& p, int x, int y) {
    EdgeSample e;
    if (!measured(p) || outside(p, x, y))
        return e;
    static constexpr int kOrder[3] = {0, 1, 2};
    Gradient g[3][3];
    block(p, x, y, kOrder, 0, g);
    const Gradient& c = g[1][1];
    const int s = std::abs(c.gx) + std::abs(c.gy);
    if (s <= 128)
        return e;
    e.dx = c.gx * 1000 / s;
    e.dy = c.gy * 1000 / s;
    const int ax = std::abs(c.gx), ay = std::abs(c.gy);
    // Diagonal directions compare the sum of both components; the nearly horizontal and vertical
    // cases below compare only the dominant one.
    auto sum = [&](int j, int i) { return std::abs(g[j][i].gx) + std::abs(g[j][i].gy); };
    bool peak = false;
    // One component more than twice the other counts as axis-aligned: 300 against 100 looks left
    // and right. Otherwise opposite signs mean a gradient running between upper right and lower
    // left, as y grows downwards, and equal signs the other diagonal. The comparisons are strict,
    // so two equal neighbours suppress each other.
    if (2 * ay < ax)
        peak = std::abs(g[1][0].gx) < ax && std::abs(g[1][2].gx) < ax;
    else if (2 * ax < ay)
        peak = std::abs(g[0][1].gy) < ay && std::abs(g[2][1].gy) < ay;
    else if (int64_t(c.gx) * c.gy <= 0)
        peak = sum(0, 2) < s && sum(2, 0) < s;
    else
        peak = sum(0, 0) < s && sum(2, 2) < s;
    // A suppressed pixel keeps its direction and strength, which still steer FindPath; it only
    // loses the edge bonus.
    e.edge = peak ? 255 : 0;
    e.strength = s * 1000 / 1024;
    return e;
}

// Bending of the line of equal brightness through the pixel: the gradients are differentiated once
// more by the same Sobel weights, then combined as (gx²·gyy + gy²·gxx - 2·gx·gy·gxy) / |g|³. The
// sign is dropped, so bends to either side count alike.
CurvatureSample CurvatureAt(const LassoPixels& p, int x, int y) {
    CurvatureSample r;
    if (!measured(p) || outside(p, x, y))
        return r;
    static constexpr int kOrder[3] = {0, 2, 1};
    Gradient g[3][3];
    block(p, x, y, kOrder, 2, g);
    const int64_t gx = g[1][1].gx, gy = g[1][1].gy;
    r.magnitude = std::sqrt(double(gx * gx + gy * gy));
    auto dx = [&](auto field) {
        return ((field(0, 2) + 2 * field(1, 2) + field(2, 2)) - (field(0, 0) + 2 * field(1, 0) + field(2, 0))) >> 2;
    };
    auto dy = [&](auto field) {
        return ((field(2, 0) + 2 * field(2, 1) + field(2, 2)) - (field(0, 0) + 2 * field(0, 1) + field(0, 2))) >> 2;
    };
    auto fx = [&](int j, int i) { return g[j][i].gx; };
    auto fy = [&](int j, int i) { return g[j][i].gy; };
    const int64_t gxx = dx(fx), gyy = dy(fy), gxy = dy(fx);
    const int64_t k = gx * gx * gyy + gy * gy * gxx - 2 * gx * gy * gxy;
    const double m3 = r.magnitude * r.magnitude * r.magnitude;
    // A flat pixel has a zero divisor; its curvature stays 0.
    if (std::trunc(m3) != 0)
        r.curvature = std::abs(double(k) / m3);
    return r;
}

// Copies the description but not the pixels, so the row table must outlive the cache. The tile
// count is rounded up: a width of 100 takes two tiles across. Tiles start empty and cost no cells
// until At reaches them.
EdgeCache::EdgeCache(const LassoPixels& pixels) : pixels_(pixels) {
    if (pixels.width > 0 && pixels.height > 0) {
        tilesX_ = (pixels.width + kTile - 1) / kTile;
        tiles_.resize(size_t(tilesX_) * size_t((pixels.height + kTile - 1) / kTile));
    }
}

EdgeSample EdgeCache::At(int x, int y) {
    // Points off the image have no cell; EdgeAt answers them with an empty sample.
    if (x < 0 || y < 0 || x >= pixels_.width || y >= pixels_.height)
        return EdgeAt(pixels_, x, y);
    std::vector<Cell>& tile = tiles_[size_t(y / kTile) * tilesX_ + size_t(x / kTile)];
    if (tile.empty())
        tile.assign(kTile * kTile, Cell{0, 0, 0, 0, 0});
    // For pixel (130, 70) the tile is column 2, row 1, and the cell is 6 * 64 + 2 = 386.
    Cell& c = tile[size_t(y % kTile) * kTile + size_t(x % kTile)];
    // The flag is separate from the values because a measured pixel may well be all zero.
    if (!c.known) {
        const EdgeSample e = EdgeAt(pixels_, x, y);
        // The narrow fields are wide enough: directions stay within 1000 and strength peaks at
        // 1494, for a gradient sum of 6 * 255 = 1530.
        c = {int16_t(e.dx), int16_t(e.dy), int16_t(e.strength), uint8_t(e.edge), 1};
    }
    EdgeSample e;
    e.dx = c.dx;
    e.dy = c.dy;
    e.strength = c.strength;
    e.edge = c.edge;
    return e;
}

// Keeps open_ in falling order of f, so that FindPath takes the cheapest node from the back at no
// cost. The node's f must be final before the call, since the place is found from it. Adding f = 5
// to 9, 5, 5, 2 puts it just before the 2.
void LassoSearch::insert(int index) {
    const double f = nodes_[size_t(index)].f;
    size_t at = 0;
    if (!open_.empty() && f < nodes_[size_t(open_.front())].f) {
        // After every node of equal priority, so the newest is taken first.
        size_t lo = 0, hi = open_.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (nodes_[size_t(open_[mid])].f < f)
                hi = mid;
            else
                lo = mid + 1;
        }
        at = lo;
    }
    open_.insert(open_.begin() + std::ptrdiff_t(at), index);
    nodes_[size_t(index)].inQueue = true;
}

// A* over a grid laid along the line: one slice per pixel of the longer axis, each with 2h + 1
// nodes across it, stored slice after slice. From (0, 0) to (30, 40) with h = 8 that makes 41
// slices of 17, or 697 nodes. Points are appended to the result from the end backwards, so the
// caller clears it first and reverses it afterwards.
int LassoSearch::FindPath(int x0, int y0, int x1, int y1, const LassoPixels& pixels, std::vector<POINT>* result,
                          int* count, int h) {
    if ((x0 == x1 && y0 == y1) || !result || h < 0)
        return 0;
    nodes_.clear();
    open_.clear();
    const double d = length(x1 - x0, y1 - y0);
    // The straight line as a·x + b·y + c = 0, scaled so that the left side is the distance in
    // pixels. For (0, 0) to (30, 40), a = 0.8 and b = -0.6, and the point (10, 5) lies 5 pixels
    // off.
    const double a = (y1 - y0) / d, b = (x0 - x1) / d, c = (double(x1 - x0) * y0 - double(y1 - y0) * x0) / d;
    const int w = 2 * h + 1;
    // A tie goes to y. Either way the chosen axis has a non-zero extent, as equal ends were
    // refused, so the slopes below never divide by 0.
    const bool alongX = std::abs(x1 - x0) > std::abs(y1 - y0);
    const int L = (alongX ? std::abs(x1 - x0) : std::abs(y1 - y0)) + 1;
    const int step = alongX ? (x1 > x0 ? 1 : -1) : (y1 > y0 ? 1 : -1);
    nodes_.resize(size_t(L) * w);
    int start = -1, end = -1;
    for (int i = 0; i < L; ++i) {
        int x = 0, y = 0;
        if (alongX) {
            x = x0 + i * step;
            y = int(std::trunc(y0 + double(y1 - y0) / (x1 - x0) * (x - x0))) - h;
        } else {
            y = y0 + i * step;
            x = int(std::trunc(x0 + double(x1 - x0) / (y1 - y0) * (y - y0))) - h;
        }
        for (int k = 0; k < w; ++k) {
            Node& n = nodes_[size_t(i) * w + k];
            n = Node{alongX ? x : x + k, alongX ? y + k : y, 0, 0, -1, false, false};
            // Nodes off the image are closed from the start and the search goes round them. An end
            // there can never be reached.
            n.done = n.x < 0 || n.y < 0 || n.x >= pixels.width || n.y >= pixels.height;
            if (n.x == x0 && n.y == y0 && start < 0)
                start = i * w + k;
            if (n.x == x1 && n.y == y1)
                end = i * w + k;
        }
    }
    if (start < 0 || end < 0)
        return 0;
    // The start is expanded even when it lies off the image, which toSearch allows by clamping to
    // the full width and height.
    nodes_[size_t(start)].done = false;
    insert(start);
    while (!open_.empty()) {
        const int ni = open_.back();
        open_.pop_back();
        // The reference stays good while neighbours are queued: insert changes open_, and nodes_
        // is not resized during the search.
        Node& n = nodes_[size_t(ni)];
        n.inQueue = false;
        n.done = true;
        if (ni == end) {
            // The start's predecessor is still -1, which ends the walk after the start itself has
            // been added.
            for (int i = ni; i >= 0; i = nodes_[size_t(i)].predecessor) {
                result->push_back({nodes_[size_t(i)].x, nodes_[size_t(i)].y});
                if (count)
                    ++*count;
            }
            return 1;
        }
        const EdgeSample dn = edge(pixels, n.x, n.y);
        const int row = ni / w, col = ni % w;
        // Neighbours are taken in the grid, not in the image. Adjacent slices may be offset by one
        // pixel, so a step can move two pixels across; the cost therefore uses the real
        // coordinates of both nodes.
        for (int r = std::max(row - 1, 0); r <= std::min(row + 1, L - 1); ++r)
            for (int k = std::max(col - 1, 0); k <= std::min(col + 1, w - 1); ++k) {
                const int mi = r * w + k;
                if (mi == ni || nodes_[size_t(mi)].done)
                    continue;
                Node& m = nodes_[size_t(mi)];
                const Node& from = nodes_[size_t(ni)];
                const EdgeSample dm = edge(pixels, m.x, m.y);
                const double vx = m.x - from.x, vy = m.y - from.y;
                const double cn = alignment(dn, vx, vy), cm = alignment(dm, vx, vy);
                // Cost per pixel of the step. On the line, a step between flat pixels costs 0.6 +
                // 0.6 + 0.1 + 0.2 = 1.5, whereas following an edge of strength 390 costs only
                // 0.061. The line term grows to about 1 at the corridor's rim and keeps the path
                // from straying without an edge to follow.
                const double e = dm.edge == 255 ? 0.0 : 0.2;
                const double line = std::abs(a * m.x + b * m.y + c) / h;
                const double local = 0.6 * cm + 0.6 * cn + 0.0001 * (1000 - dm.strength) + e + line;
                const double g = from.g + local * length(vx, vy);
                // The remaining straight distance to the end, lightly weighted, draws the search
                // towards it.
                const double f = g + 0.2 * length(m.x - x1, m.y - y1);
                if (m.inQueue) {
                    if (f < m.f) {
                        // A queued node that gets cheaper is taken out and inserted again, because
                        // changing f in place would break the order insert searches by.
                        open_.erase(std::find(open_.begin(), open_.end(), mi));
                        m.f = f;
                        m.g = g;
                        m.predecessor = ni;
                        insert(mi);
                    }
                } else {
                    m.g = g;
                    m.f = f;
                    m.predecessor = ni;
                    insert(mi);
                }
            }
    }
    return 0;
}

// Works in search coordinates, with the path running from A outwards.
int AutomaticAnchor(const LassoPixels& pixels, const std::vector<POINT>& path) {
    if (path.empty())
        return -1;
    const POINT a = path.front();
    int chosen = -1;
    double best = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const int dx = path[i].x - a.x, dy = path[i].y - a.y;
        // An offset of (12, 16) gives exactly 400 and is still too near; (13, 16) gives 425 and
        // counts.
        if (dx * dx + dy * dy <= kAnchorMinDistance2)
            continue;
        const CurvatureSample s = CurvatureAt(pixels, path[i].x, path[i].y);
        if (s.magnitude > kAnchorMinMagnitude && s.curvature > kAnchorMinCurvature && (chosen < 0 || s.curvature > best)) {
            chosen = int(i);
            best = s.curvature;
        }
    }
    // When the sharpest bend is the last point the answer is -1, even if an earlier point also
    // qualified.
    return chosen >= 0 && size_t(chosen) + 1 < path.size() ? chosen : -1;
}

// ---- the tool ----

MagneticLassoTool::~MagneticLassoTool() { freePixels(); }

void MagneticLassoTool::SetToolCursor(int, int) { SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }

// Fills the row table, pixels_ and the cache for the active layer. After a failure pixels_ stays
// empty with zero size, so FindPath finds no way and Track goes on with straight lines.
bool MagneticLassoTool::takePixels() {
    freePixels();
    layerIndex_ = GetActive(document_);
    if (!GetLayerRectInImg(document_, layerIndex_, &layerRect_))
        return false;
    pixelDib_ = ActiveLayerPixels(document_, &borrowedPixels_);
    DibView v(pixelDib_);
    if (!v) {
        if (pixelDib_ && !borrowedPixels_)
            GlobalFree(pixelDib_);
        // Cleared so that freePixels does not unlock a block that was never locked here.
        pixelDib_ = nullptr;
        return false;
    }
    rows_.resize(size_t(v.height));
    for (int y = 0; y < v.height; ++y)
        rows_[size_t(y)] = v.rowFromTop(y);
    // pixels_ points into rows_, so rows_ must not be resized while pixels_ or the cache is in
    // use.
    pixels_ = {rows_.data(), v.width, v.height, v.bitCount};
    // A lock of its own keeps the rows in place until freePixels.
    GlobalLock(pixelDib_);
    cache_ = new EdgeCache(pixels_);
    return true;
}

// The cache goes first because it refers to the rows. A borrowed block is the layer's own image
// and is only unlocked. Calling it again does nothing, which takePixels and the destructor rely
// on.
void MagneticLassoTool::freePixels() {
    delete cache_;
    cache_ = nullptr;
    if (pixelDib_) {
        GlobalUnlock(pixelDib_);
        if (!borrowedPixels_)
            GlobalFree(pixelDib_);
        pixelDib_ = nullptr;
    }
    rows_.clear();
    pixels_ = {};
}

// Layer points count from the bottom and search rows from the top, hence h - y: in a layer 100
// high, 30 from the bottom becomes row 70. Points off the layer are pulled to its border.
POINT MagneticLassoTool::toSearch(POINT p) const {
    MapPointsFromImage(document_, layerIndex_, &p, 1);
    const int w = layerRect_.right - layerRect_.left, h = layerRect_.bottom - layerRect_.top;
    return {std::clamp<LONG>(p.x, 0, w), std::clamp<LONG>(h - p.y, 0, h)};
}

// The inverse of toSearch, apart from its clamping.
POINT MagneticLassoTool::fromSearch(POINT p) const {
    const int h = layerRect_.bottom - layerRect_.top;
    POINT q{p.x, h - p.y};
    MapPointsToImage(document_, layerIndex_, &q, 1);
    return q;
}

// A path of one point draws nothing: a pixel set directly would ignore the
// XOR pen, and erasing it would leave it white.
void MagneticLassoTool::drawPath(HDC dc, const std::vector<POINT>& path) const {
    if (!dc || path.size() < 2)
        return;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, pen);
    // With an XOR pen, drawing the same path a second time erases it; Track removes the live path
    // that way.
    const int rop = SetROP2(dc, R2_XORPEN);
    std::vector<POINT> pts(path.size());
    for (size_t i = 0; i < path.size(); ++i)
        pts[i] = toWindow(path[i]);
    Polyline(dc, pts.data(), int(pts.size()));
    SetROP2(dc, rop);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Drawn with a plain pen, so unlike a path a mark disappears only when the window is repainted.
void MagneticLassoTool::drawMark(HDC dc, POINT image) const {
    if (!dc)
        return;
    const POINT c = toWindow(image);
    HPEN pen = CreatePen(PS_SOLID, 1, kAnchorColour);
    HGDIOBJ old = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // GDI leaves out the right and bottom edges, so +3 gives a ring 5 pixels across centred on the
    // point.
    Ellipse(dc, c.x - 2, c.y - 2, c.x + 3, c.y + 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Only for a freshly painted window: paths still on screen would be erased by the XOR pen.
void MagneticLassoTool::redrawAll(HDC dc) const {
    for (const Anchor& a : anchors_)
        drawPath(dc, a.path);
    drawMark(dc, s_);
    for (const Anchor& a : anchors_)
        drawMark(dc, a.point);
}

// Strings the anchors' paths together into one polygon and stores it. False, for too few points, a
// flat outline or one off the layer, makes Track roll back.
bool MagneticLassoTool::buildMask(bool shift) {
    PointArray points;
    for (const Anchor& a : anchors_)
        for (const POINT& p : a.path)
            if (!points.Add(p))
                return false;  // no memory for the outline: as a cancel
    const int n = points.Count();
    if (n < 3)
        return false;
    RECT box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < n; ++i) {
        box.left = std::min(box.left, points[i].x);
        box.top = std::min(box.top, points[i].y);
        box.right = std::max(box.right, points[i].x);
        box.bottom = std::max(box.bottom, points[i].y);
    }
    RECT layer{}, clip{};
    if (IsRectEmpty(&box) || !activeLayerRect(&layer) || !IntersectRect(&clip, &box, &layer))
        return false;
    // The mask starts at the box's corner: x from 10 to 30 becomes 0 to 20 in a bitmap 20 wide.
    for (int i = 0; i < n; ++i)
        points[i] = {points[i].x - box.left, points[i].y - box.top};
    // The shape needs no release here; StoreShapeSelection frees it whether it succeeds or not.
    HGLOBAL shape = RenderPolygonMask(box.right - box.left, box.bottom - box.top, points.Data(), n);
    return StoreShapeSelection(document_, shape, box, kSelectionFree, shift ? &previous_ : nullptr);
}

// Runs its own event loop from the first press until the button goes up after a double click, or
// until a cancel. s_ is the starting point, a_ the last fixed point, and live_ the path from a_
// towards the mouse. The document's selection is written only after the loop.
void MagneticLassoTool::Track(int x, int y) {
    HWND w = window();
    if (!w || !document_)
        return;
    SetCapture(w);
    beginGesture(true);
    takePixels();
    search_ = new LassoSearch();
    search_->SetEdgeCache(cache_);
    anchors_.clear();
    live_.clear();
    redraw_ = 0;
    s_ = a_ = toImage({x, y});
    HDC dc = getCanvasDC();
    drawMark(dc, a_);
    const RECT image{0, 0, canvas_->CanvasWidth(), canvas_->CanvasHeight()};
    bool removed = false, finished = false, cancelled = false, shift = false;
    POINT p{};
    WPARAM flags = 0;
    // A moved-from vector has unspecified contents, so live_ is cleared before it is filled again.
    auto addAnchor = [&](POINT at) {
        anchors_.push_back({at, std::move(live_)});
        live_.clear();
    };
    auto search = [&](POINT from, POINT to, std::vector<POINT>* path) {
        path->clear();
        int count = 0;
        const POINT s0 = toSearch(from), s1 = toSearch(to);
        if (!search_->FindPath(s0.x, s0.y, s1.x, s1.y, pixels_, path, &count, LassoSearch::kHalfWidth))
            return false;
        // FindPath lists the end first; AutomaticAnchor and the outline need the path to start at
        // the fixed point.
        std::reverse(path->begin(), path->end());
        return true;
    };
    // The repaint must finish before redrawAll, or the XOR pen would erase paths that are still
    // visible.
    auto afterRemoval = [&](POINT chosen) {
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
        live_.clear();
        a_ = chosen;
        redraw_ = 1;
        redrawAll(dc);
        removed = true;
    };
    while (!cancelled) {
        const Event e = nextEvent(&p, &flags);
        if (e == Event::Cancel) {
            cancelled = true;
            break;
        }
        // After the double click only the button's release is awaited, so that it does not reach
        // the window later; a cancel still counts.
        if (finished) {
            if (e == Event::Up)
                break;
            continue;
        }
        switch (e) {
        case Event::Move: {
            // redraw_ is set when there is no live path to erase: it has just become an anchor's
            // path, which stays drawn, or was wiped by a repaint.
            if (redraw_)
                redraw_ = 0;
            else
                drawPath(dc, live_);
            live_.clear();
            const POINT now = toImage(p);
            if (autoScroll(p))
                redrawAll(dc);
            std::vector<POINT> path;
            if (PtInRect(&layerRect_, now) && search(a_, now, &path)) {
                const int cut = AutomaticAnchor(pixels_, path);
                // Without an anchor the whole path is live. Otherwise it is cut at the anchor, and
                // the rest is searched again from there on the next move.
                if (cut < 0) {
                    for (const POINT& q : path)
                        live_.push_back(fromSearch(q));
                    live_.push_back(now);
                    drawPath(dc, live_);
                } else {
                    for (int i = 0; i <= cut; ++i)
                        live_.push_back(fromSearch(path[size_t(i)]));
                    drawPath(dc, live_);
                    a_ = live_.back();
                    addAnchor(a_);
                    redraw_ = 1;
                    drawMark(dc, a_);
                }
            } else {
                // With the mouse off the layer or no path found, a single point is kept: nothing
                // is drawn, and a press then joins a_ to it by a straight line.
                live_.push_back(now);
            }
            break;
        }
        case Event::Down: {
            if (!PtInRect(&image, p))
                break;
            const POINT at = toImage(p);
            // The first press after a removal is joined to the remaining outline by a straight
            // line.
            if (removed) {
                live_ = {a_, at};
                drawPath(dc, live_);
                removed = false;
            } else {
                live_.push_back(at);
            }
            a_ = at;
            addAnchor(a_);
            redraw_ = 1;
            drawMark(dc, a_);
            break;
        }
        case Event::DoubleClick: {
            if (!PtInRect(&image, p))
                break;
            const POINT at = toImage(p);
            if (removed) {
                live_ = {a_, at};
                drawPath(dc, live_);
                a_ = at;
                addAnchor(a_);
                removed = false;
            }
            live_.clear();
            a_ = at;
            std::vector<POINT> path;
            // Closes the outline along an edge back to the start; if the search fails, s_ alone is
            // added and the closing side is straight.
            if (search(at, s_, &path))
                for (const POINT& q : path)
                    live_.push_back(fromSearch(q));
            live_.push_back(s_);
            addAnchor(s_);
            finished = true;
            // Shift is read at the double click, and decides whether the shape is added to the
            // previous selection.
            shift = shiftOf(flags);
            break;
        }
        // Goes back to the fixed point nearest the mouse and drops everything after it. With four
        // anchors and the second one nearest, two remain; if the start is nearest, none do.
        case Event::RightDown: {
            if (anchors_.empty())
                break;
            const POINT at = toImage(p);
            auto d2 = [&](POINT q) { return int64_t(q.x - at.x) * (q.x - at.x) + int64_t(q.y - at.y) * (q.y - at.y); };
            // S, and every anchor that has a successor (the last is never chosen).
            int chosen = -1;
            int64_t best = d2(s_);
            for (size_t i = 0; i + 1 < anchors_.size(); ++i)
                if (d2(anchors_[i].point) < best) {
                    best = d2(anchors_[i].point);
                    chosen = int(i);
                }
            anchors_.resize(size_t(chosen + 1));
            afterRemoval(chosen < 0 ? s_ : anchors_.back().point);
            break;
        }
        case Event::Key:
            // For a key event flags holds the virtual key code.
            if ((flags == VK_BACK || flags == VK_DELETE) && !anchors_.empty()) {
                anchors_.pop_back();
                afterRemoval(anchors_.empty() ? s_ : anchors_.back().point);
            }
            break;
        default:
            break;
        }
    }
    endGesture();
    // Unlocks what may be the layer's own image before buildMask works on the document.
    freePixels();
    if (dc)
        ReleaseDC(w, dc);
    if (cancelled || !buildMask(shift))
        rollBack();
    anchors_.clear();
    live_.clear();
    delete search_;
    search_ = nullptr;
    InvalidateRect(w, nullptr, TRUE);
    changed();
}

}  // namespace enhance
