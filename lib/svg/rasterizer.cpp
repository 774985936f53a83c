/*
 * Draws an Image's shapes into a caller's straight RGBA buffer, using FreeType's anti-aliasing
 * rasteriser and stroker. rasterize premultiplies the buffer and maps each visible shape's cubic
 * paths to 26.6 pixel coordinates with y up. It then fills them as an outline and strokes them
 * through the shared FT_Stroker. Both paths render through blendSpans, which composites the colour
 * held in one Target straight into the rows, and the buffer is unpremultiplied at the end.
 * rasterWork estimates the cost of that job as the pixels the shapes' padded boxes cover. Shapes
 * that cannot be drawn are counted and skipped, and the call still succeeds.
 */
#include "svg/rasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace svg {

namespace {

// Coordinates FreeType's rasteriser takes safely, in pixels.
constexpr float MAX_COORDINATE = 1 << 20;
// The span callback gives x as a short.
constexpr int MAX_SIDE = SHRT_MAX;

// Gives x / 255 rounded, for x up to 255 * 255, without a division: 255 * 255 gives 255 and 255 *
// 128 gives 128.
inline uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// One Target serves both fill and stroke; rasterize changes only color between them, and FreeType
// hands it to blendSpans as user.
struct Target {
    uint8_t* rgba;
    int width;
    int height;
    int stride;
    uint32_t color;  // straight RGBA, red in the low byte
};

// Source-over of the colour at each span's coverage, on premultiplied pixels.
void blendSpans(int y, int count, const FT_Span* spans, void* user) {
    const auto* target = static_cast<const Target*>(user);
    const int row = target->height - 1 - y;  // FreeType's y grows upwards
    if (row < 0 || row >= target->height) return;
    uint8_t* line = target->rgba + static_cast<size_t>(row) * static_cast<size_t>(target->stride);
    const uint32_t r = redOf(target->color), g = greenOf(target->color), b = blueOf(target->color),
                   a = alphaOf(target->color);
    for (int i = 0; i < count; ++i) {
        // sa is the colour's alpha scaled by coverage. Alpha 255 at coverage 128 gives 128, so
        // each channel keeps 127/255 of its old value and gains the premultiplied colour.
        const uint32_t sa = div255(a * spans[i].coverage);
        if (sa == 0) continue;
        const uint32_t sr = div255(r * sa), sg = div255(g * sa), sb = div255(b * sa);
        const uint32_t keep = 255 - sa;
        // Spans are clamped to 0..width, so no write leaves the row.
        const int start = std::max(0, static_cast<int>(spans[i].x));
        const int end = std::min(target->width, spans[i].x + static_cast<int>(spans[i].len));
        for (int x = start; x < end; ++x) {
            uint8_t* p = line + static_cast<size_t>(x) * 4;
            p[0] = static_cast<uint8_t>(sr + div255(p[0] * keep));
            p[1] = static_cast<uint8_t>(sg + div255(p[1] * keep));
            p[2] = static_cast<uint8_t>(sb + div255(p[2] * keep));
            p[3] = static_cast<uint8_t>(sa + div255(p[3] * keep));
        }
    }
}

// Source-over blending works on premultiplied pixels, so the buffer is converted before drawing
// and back afterwards. The caller sees straight RGBA both times.
void premultiply(uint8_t* rgba, int width, int height, int stride) {
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rgba + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x, p += 4) {
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(div255(p[c] * p[3]));
        }
    }
}

void unpremultiply(uint8_t* rgba, int width, int height, int stride) {
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rgba + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x, p += 4) {
            const uint32_t a = p[3];
            // Alpha 0 and 255 are skipped, which also avoids dividing by zero. Other channels are
            // rounded and clamped: 64 at alpha 128 becomes (16320 + 64) / 128 = 128.
            if (a == 0 || a == 255) continue;
            for (int c = 0; c < 3; ++c) {
                p[c] = static_cast<uint8_t>(std::min<uint32_t>(255, (p[c] * 255 + a / 2) / a));
            }
        }
    }
}

bool drawsFill(const Shape& shape) {
    return shape.fill.type != PaintType::None && alphaOf(shape.fill.color) != 0;
}

// Stroke widths scale with the geometric mean of the two scales.
float strokeScaleOf(const Placement& placement) {
    // Scales 2 and 8 give 4; the absolute value keeps a mirrored placement from producing NaN.
    return std::sqrt(std::fabs(placement.scaleX * placement.scaleY));
}

// Half the stroke's width in pixels, in 26.6; below 1 when no stroke is drawn
// (none, transparent, or too thin to show).
FT_Fixed strokeRadius(const Shape& shape, float strokeScale) {
    if (shape.stroke.type == PaintType::None || alphaOf(shape.stroke.color) == 0 ||
        !(shape.strokeWidth > 0)) {
        return 0;
    }
    // 26.6 has 64 units per pixel, so half the width is width * 32: width 1 at scale 1 gives 32.
    // The result is 0 when the scaled width is under 1/64 pixel. The negated test also rejects a
    // NaN width.
    return static_cast<FT_Fixed>(std::lround(shape.strokeWidth * strokeScale * 32));
}

// The pixels of the box from (minX, minY) to (maxX, maxY), widened by pad on
// every side, within width by height.
uint64_t boxPixels(double minX, double minY, double maxX, double maxY, double pad, int width,
                   int height) {
    // Bounds are floored or ceiled to whole pixels and then clamped. minX 10.2 and maxX 20.5 with
    // pad 1 give columns 9 to 22, so 13 wide. The result is 0 when the box misses the target.
    const double left = std::max(0.0, std::floor(minX - pad));
    const double right = std::min(static_cast<double>(width), std::ceil(maxX + pad));
    const double top = std::max(0.0, std::floor(minY - pad));
    const double bottom = std::min(static_cast<double>(height), std::ceil(maxY + pad));
    if (!(right > left) || !(bottom > top)) return 0;
    return static_cast<uint64_t>(right - left) * static_cast<uint64_t>(bottom - top);
}

// Frees the outline's point, tag and contour arrays on every return path; the FT_Outline struct
// itself is a local.
struct OutlineDone {
    FT_Library library;
    void operator()(FT_Outline* outline) const { FT_Outline_Done(library, outline); }
};
using OutlineHandle = std::unique_ptr<FT_Outline, OutlineDone>;

// The shape's points in FreeType's pixel space (26.6, y up); false when one
// lies out of the rasteriser's range.
bool toPixels(const Shape& shape, const Placement& placement, int height,
              std::vector<std::vector<FT_Vector>>& out) {
    out.clear();
    for (const Path& path : shape.paths) {
        std::vector<FT_Vector> points;
        points.reserve(path.points.size());
        for (const Point& p : path.points) {
            const float x = p.x * placement.scaleX + placement.offsetX;
            // y is flipped for FreeType's upward y, and blendSpans flips it back when it picks the
            // row.
            const float y =
                static_cast<float>(height) - (p.y * placement.scaleY + placement.offsetY);
            // The negated comparisons also reject NaN. Surviving points are rounded to 26.6 by
            // multiplying by 64.
            if (!(std::fabs(x) < MAX_COORDINATE) || !(std::fabs(y) < MAX_COORDINATE)) return false;
            points.push_back({std::lround(x * 64), std::lround(y * 64)});
        }
        out.push_back(std::move(points));
    }
    return true;
}

bool render(FT_Library library, FT_Outline* outline, Target& target) {
    FT_Raster_Params params{};
    params.source = outline;
    // Spans go straight to blendSpans instead of into a bitmap, and are clipped to the target's
    // box.
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = blendSpans;
    params.user = &target;
    params.clip_box = {0, 0, target.width, target.height};
    return FT_Outline_Render(library, outline, &params) == 0;
}

bool fillShape(FT_Library library, const std::vector<std::vector<FT_Vector>>& paths, FillRule rule,
               Target& target) {
    size_t pointCount = 0;
    for (const auto& path : paths) pointCount += path.size();
    // FT_Outline counts points and contours in shorts, so a larger shape is left out.
    if (pointCount > SHRT_MAX || paths.size() > SHRT_MAX) return false;
    FT_Outline raw{};
    if (FT_Outline_New(library, static_cast<FT_UInt>(pointCount), static_cast<FT_Int>(paths.size()),
                       &raw) != 0) {
        return false;
    }
    OutlineHandle outline(&raw, OutlineDone{library});
    int k = 0;
    for (size_t c = 0; c < paths.size(); ++c) {
        const auto& path = paths[c];
        for (size_t i = 0; i < path.size(); ++i, ++k) {
            raw.points[k] = path[i];
            // Each path is a start point followed by control, control, end triples. So every third
            // point is on the curve and the others are cubic controls.
            raw.tags[k] = i % 3 == 0 ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CUBIC;
        }
        // FreeType stores the index of each contour's last point.
        raw.contours[c] = static_cast<short>(k - 1);
    }
    // Without this flag FreeType fills by the nonzero rule.
    if (rule == FillRule::EvenOdd) raw.flags |= FT_OUTLINE_EVEN_ODD_FILL;
    return render(library, &raw, target);
}

bool strokeShape(FT_Library library, FT_Stroker stroker, const Shape& shape,
                 const std::vector<std::vector<FT_Vector>>& paths, FT_Fixed radius,
                 Target& target) {
    // Any cap or join not matched here falls back to butt and miter.
    const FT_Stroker_LineCap cap = shape.lineCap == LineCap::Round    ? FT_STROKER_LINECAP_ROUND
                                   : shape.lineCap == LineCap::Square ? FT_STROKER_LINECAP_SQUARE
                                                                      : FT_STROKER_LINECAP_BUTT;
    const FT_Stroker_LineJoin join = shape.lineJoin == LineJoin::Round ? FT_STROKER_LINEJOIN_ROUND
                                     : shape.lineJoin == LineJoin::Bevel
                                         ? FT_STROKER_LINEJOIN_BEVEL
                                         : FT_STROKER_LINEJOIN_MITER;
    // The miter limit is passed in 16.16 fixed point and kept at least 1.
    FT_Stroker_Set(stroker, radius, cap, join,
                   static_cast<FT_Fixed>(std::lround(std::max(1.0f, shape.miterLimit) * 65536)));
    bool any = false;
    for (size_t c = 0; c < paths.size(); ++c) {
        const auto& path = paths[c];
        auto same = [](const FT_Vector& p, const FT_Vector& q) { return p.x == q.x && p.y == q.y; };
        bool drawn = false;
        // A subpath is stroked only if some segment has a point away from its start.
        for (size_t i = 0; i + 3 < path.size() && !drawn; i += 3) {
            drawn = !(same(path[i], path[i + 1]) && same(path[i], path[i + 2]) &&
                      same(path[i], path[i + 3]));
        }
        if (!drawn) continue;  // a path of zero length draws nothing
        FT_Vector start = path[0];
        // Open subpaths get caps; closed ones are joined back to their start.
        if (FT_Stroker_BeginSubPath(stroker, &start, !shape.paths[c].closed) != 0) return false;
        for (size_t i = 0; i + 3 < path.size(); i += 3) {
            // Zero-length segments are also skipped inside a subpath that is drawn.
            if (same(path[i], path[i + 1]) && same(path[i], path[i + 2]) &&
                same(path[i], path[i + 3])) {
                continue;
            }
            FT_Vector c1 = path[i + 1], c2 = path[i + 2], to = path[i + 3];
            if (FT_Stroker_CubicTo(stroker, &c1, &c2, &to) != 0) return false;
        }
        if (FT_Stroker_EndSubPath(stroker) != 0) return false;
        any = true;
    }
    // When every subpath was skipped there is nothing to render, and that counts as success.
    if (!any) return true;
    FT_UInt points = 0, contours = 0;
    if (FT_Stroker_GetCounts(stroker, &points, &contours) != 0) return false;
    if (points > SHRT_MAX || contours > SHRT_MAX) return false;
    FT_Outline raw{};
    if (FT_Outline_New(library, points, static_cast<FT_Int>(contours), &raw) != 0) return false;
    OutlineHandle outline(&raw, OutlineDone{library});
    // FT_Stroker_Export appends after the outline's current counts, which FT_Outline_New set to
    // full size, so they are cleared to leave room for all of it.
    raw.n_points = 0;
    raw.n_contours = 0;
    FT_Stroker_Export(stroker, &raw);
    return render(library, &raw, target);
}

}  // namespace

// Sums the pixels of each fill's and each stroke's box inside the target, over shapes rasterize
// would draw. A shape with both a fill and a stroke counts twice.
uint64_t rasterWork(const Image& image, const Placement& placement, int width, int height) {
    if (width < 1 || height < 1) return 0;
    const float strokeScale = strokeScaleOf(placement);
    uint64_t work = 0;
    for (const Shape& shape : image.shapes) {
        if (!shape.visible || shape.paths.empty()) continue;
        const bool fill = drawsFill(shape);
        const FT_Fixed radius = strokeRadius(shape, strokeScale);
        if (!fill && radius < 1) continue;
        double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
        bool inRange = true;
        for (const Path& path : shape.paths) {
            for (const Point& p : path.points) {
                const float x = p.x * placement.scaleX + placement.offsetX;
                const float y = p.y * placement.scaleY + placement.offsetY;
                // rasterize leaves such a shape out
                inRange = inRange && std::fabs(x) < MAX_COORDINATE && std::fabs(y) < MAX_COORDINATE;
                minX = std::min(minX, static_cast<double>(x));
                maxX = std::max(maxX, static_cast<double>(x));
                minY = std::min(minY, static_cast<double>(y));
                maxY = std::max(maxY, static_cast<double>(y));
            }
        }
        // minX > maxX means the shape had no points.
        if (!inRange || minX > maxX) continue;
        // A pixel more for the anti-aliased edge; a stroke reaches out by its
        // half width, its miters and square caps further.
        if (fill) work += boxPixels(minX, minY, maxX, maxY, 1, width, height);
        if (radius >= 1) {
            // reach is the half width in pixels times the miter limit, with the limit at least 2.
            // Radius 64 with limit 4 reaches 4 pixels, so the pad is 5.
            const double reach =
                static_cast<double>(radius) / 64 * std::max(2.0f, shape.miterLimit);
            work += boxPixels(minX, minY, maxX, maxY, 1 + reach, width, height);
        }
    }
    return work;
}

// On failure the member stays null, and the destructor skips it.
Rasterizer::Rasterizer() {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return;
    library = lib;
    FT_Stroker s = nullptr;
    if (FT_Stroker_New(library, &s) != 0) return;
    stroker = s;
}

// The stroker was made from the library, so it is released first.
Rasterizer::~Rasterizer() {
    if (stroker != nullptr) FT_Stroker_Done(stroker);
    if (library != nullptr) FT_Done_FreeType(library);
}

bool Rasterizer::rasterize(const Image& image, const Placement& placement, uint8_t* rgba, int width,
                           int height, int stride, std::string* error) {
    auto fail = [&](const char* why) {
        if (error != nullptr) *error = why;
        return false;
    };
    if (!ready()) return fail("FreeType could not be set up");
    if (rgba == nullptr || width < 1 || height < 1) return fail("no pixels to draw into");
    // stride / 4 < width checks that a row fits without computing width * 4, which could overflow.
    // Sides above SHRT_MAX cannot be addressed by a span's x.
    if (width > MAX_SIDE || height > MAX_SIDE || stride / 4 < width) {
        return fail("pixel size out of range");
    }
    premultiply(rgba, width, height, stride);
    Target target{rgba, width, height, stride, 0};
    const float strokeScale = strokeScaleOf(placement);
    std::vector<std::vector<FT_Vector>> paths;
    int leftOut = 0;
    for (const Shape& shape : image.shapes) {
        if (!shape.visible || shape.paths.empty()) continue;
        // paths is reused from shape to shape, since toPixels clears it. A shape out of range is
        // counted and skipped.
        if (!toPixels(shape, placement, height, paths)) {
            ++leftOut;
            continue;
        }
        bool ok = true;
        // The fill is drawn before the stroke, so the stroke lies on top.
        if (drawsFill(shape)) {
            target.color = shape.fill.color;
            ok = fillShape(library, paths, shape.fillRule, target);
        }
        const FT_Fixed radius = strokeRadius(shape, strokeScale);
        if (radius >= 1) {
            target.color = shape.stroke.color;
            // The stroke is tried even when the fill failed, and the shape counts once either way.
            ok = strokeShape(library, stroker, shape, paths, radius, target) && ok;
        }
        if (!ok) ++leftOut;
    }
    unpremultiply(rgba, width, height, stride);
    // error only notes how many shapes were left out; the pixels already drawn stay.
    if (leftOut > 0 && error != nullptr) {
        *error = std::to_string(leftOut) + " shape(s) could not be drawn";
    }
    return true;
}

}  // namespace svg
