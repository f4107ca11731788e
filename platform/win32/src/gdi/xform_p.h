// Affine transforms in double precision: world transforms of DCs, metafile playback.
#pragma once

namespace lh::win32 {

struct PointD {
    double x, y;
};

struct RectD {
    double left, top, right, bottom;
};

// x' = x * m11 + y * m21 + dx, y' = x * m12 + y * m22 + dy (the XFORM convention).
struct XformD {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    // Applies this first, then `next`.
    XformD then(const XformD& next) const;
    bool axisAligned() const;
    bool identity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
    double determinant() const { return m11 * m22 - m12 * m21; }
    // False when the transform cannot be inverted.
    bool inverse(XformD& out) const;
    PointD apply(double x, double y) const { return {x * m11 + y * m21 + dx, x * m12 + y * m22 + dy}; }
};

}  // namespace lh::win32
