// The magnetic lasso: between the last fixed point and the mouse it keeps a
// live path that follows the strongest nearby edge (an A* search inside a
// 17-pixel corridor around the straight line), fixes points by itself where
// the edge bends sharply, and turns the closed outline into a selection.
//
// Pixels are given as rows counted from the top (rows[y] is row y), 24-bit
// (blue, green, red) or 8-bit grey; other depths have no edges.
#pragma once

#include "SelectionTools.h"

#include <cstdint>
#include <vector>

namespace enhance {

struct LassoPixels {
    const BYTE* const* rows = nullptr;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

struct EdgeSample {
    int dx = 0, dy = 0;  // gradient direction scaled to 1000
    int strength = 0;
    int edge = 0;  // 255 on an edge (non-maximum suppressed), else 0
};
EdgeSample EdgeAt(const LassoPixels& pixels, int x, int y);

struct CurvatureSample {
    double magnitude = 0;
    double curvature = 0;  // isophote curvature, not negative
};
CurvatureSample CurvatureAt(const LassoPixels& pixels, int x, int y);

// EdgeAt's results over one picture, measured once per pixel on first use
// (tiles of 64 x 64 made as the search reaches them).
class EdgeCache {
public:
    explicit EdgeCache(const LassoPixels& pixels);
    EdgeSample At(int x, int y);

private:
    struct Cell {
        int16_t dx, dy, strength;
        uint8_t edge, known;
    };
    static constexpr int kTile = 64;
    LassoPixels pixels_;
    int tilesX_ = 0;
    std::vector<std::vector<Cell>> tiles_;
};

class LassoSearch {
public:
    static constexpr int kHalfWidth = 8;
    // A path from (x0, y0) to (x1, y1): 1 with every node from the end back
    // to the start appended to `result` (count raised per point); 0 when the
    // ends are equal or the end cannot be reached.
    int FindPath(int x0, int y0, int x1, int y1, const LassoPixels& pixels, std::vector<POINT>* result, int* count,
                 int halfWidth);
    // Edge measures come from the cache when one is set (it stays the caller's).
    void SetEdgeCache(EdgeCache* cache) { cache_ = cache; }
    int NodeCount() const { return static_cast<int>(nodes_.size()); }

private:
    struct Node {
        int x, y;
        double g, f;
        int predecessor;
        bool inQueue, done;
    };
    EdgeSample edge(const LassoPixels& pixels, int x, int y) { return cache_ ? cache_->At(x, y) : EdgeAt(pixels, x, y); }
    void insert(int index);

    std::vector<Node> nodes_;
    std::vector<int> open_;  // sorted by priority, largest first
    EdgeCache* cache_ = nullptr;
};

// The points of `path` (A first) where an anchor is fixed by itself: the
// index of the point more than 20 pixels from A with the sharpest bend of a
// strong edge, or -1 (the path's last point never counts).
int AutomaticAnchor(const LassoPixels& pixels, const std::vector<POINT>& path);

class MagneticLassoTool : public SelectionTool {
public:
    using SelectionTool::SelectionTool;
    ~MagneticLassoTool() override;
    void SetToolCursor(int x, int y) override;
    void Track(int x, int y) override;

private:
    struct Anchor {
        POINT point;
        std::vector<POINT> path;  // from the previous anchor, image coordinates
    };
    bool takePixels();
    void freePixels();
    POINT toSearch(POINT image) const;
    POINT fromSearch(POINT search) const;
    void drawPath(HDC dc, const std::vector<POINT>& path) const;
    void drawMark(HDC dc, POINT image) const;
    void redrawAll(HDC dc) const;
    bool buildMask(bool shift);

    int redraw_ = 0;
    POINT a_ = {};
    std::vector<POINT> live_;
    POINT s_ = {};
    std::vector<Anchor> anchors_;
    LassoSearch* search_ = nullptr;
    EdgeCache* cache_ = nullptr;
    HGLOBAL pixelDib_ = nullptr;
    bool borrowedPixels_ = false;  // the layer's own image: not freed
    std::vector<const BYTE*> rows_;
    LassoPixels pixels_;
    int layerIndex_ = -1;
    RECT layerRect_ = {};
};

}  // namespace enhance
