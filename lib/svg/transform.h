// 2D affine transforms and the "transform" attribute.
#pragma once

#include <string_view>

#include "svg/image.h"

namespace svg {

// x' = a x + c y + e, y' = b x + d y + f.
struct Matrix {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // The transform that applies other first, then this one.
    Matrix then(const Matrix& other) const;
    // How much the transform scales lengths, on average (stroke widths).
    float meanScale() const;

    static Matrix translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scale(float x, float y) { return {x, 0, 0, y, 0, 0}; }
};

// The transform list of a "transform" attribute: matrix, translate, scale,
// rotate (with an optional centre), skewX and skewY, separated by white
// space or commas, applied right to left. At the first error the list read
// so far is kept, as browsers do.
Matrix parseTransform(std::string_view text);

}  // namespace svg
