// An SVG image as the parser gives it: its size and its shapes in document
// order, each with its paint and its outlines as cubic Bezier point lists in
// the image's own units (0..width, 0..height).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace svg {

// Colours are packed with red in the low byte: r | g << 8 | b << 16 | a << 24.
constexpr uint32_t packColor(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 | (a & 0xFF) << 24;
}
constexpr uint8_t redOf(uint32_t color) {
    return color & 0xFF;
}
constexpr uint8_t greenOf(uint32_t color) {
    return (color >> 8) & 0xFF;
}
constexpr uint8_t blueOf(uint32_t color) {
    return (color >> 16) & 0xFF;
}
constexpr uint8_t alphaOf(uint32_t color) {
    return color >> 24;
}

enum class PaintType : uint8_t { None, Color, LinearGradient, RadialGradient };

// A gradient paints with the colour of its first stop.
struct Paint {
    PaintType type = PaintType::None;
    uint32_t color = 0;  // its alpha includes every opacity that applies to the shape

    bool operator==(const Paint&) const = default;
};

struct Point {
    float x = 0;
    float y = 0;

    bool operator==(const Point&) const = default;
};

// One subpath: its start point, then three points (two controls and the end)
// per cubic segment, so 1 + 3k points. Straight lines, quadratic curves and
// arcs are all given as cubic segments.
struct Path {
    std::vector<Point> points;
    bool closed = false;
};

enum class FillRule : uint8_t { NonZero, EvenOdd };
enum class LineJoin : uint8_t { Miter, Round, Bevel };
enum class LineCap : uint8_t { Butt, Round, Square };

struct Shape {
    std::string id;       // the element's "id", when it has one
    bool visible = true;  // false for display: none and visibility: hidden
    Paint fill;
    Paint stroke;           // None also when the stroke width is 0
    float strokeWidth = 0;  // in image units (scaled with the shape's transform)
    float miterLimit = 4;
    LineJoin lineJoin = LineJoin::Miter;
    LineCap lineCap = LineCap::Butt;
    FillRule fillRule = FillRule::NonZero;
    std::vector<Path> paths;
};

struct Image {
    // The size from the root's width and height (or its viewBox, or the
    // shapes' extent); may be 0 or negative when the text says so.
    float width = 0;
    float height = 0;
    std::vector<Shape> shapes;
};

}  // namespace svg
