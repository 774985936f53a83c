// Inline SVG: a raster picture made in memory, or one path object per shape.
#include "ofd/render/builders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "base/logger.h"
#include "layout/dom.h"
#include "ofd/model/objects.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/path_object.h"
#include "ofd/render/log_excerpt.h"
#include "ofd/xml/xml_helpers.h"
#include "ofd/xml/xml_writer.h"
#include "svg/parser.h"
#include "svg/png.h"
#include "svg/rasterizer.h"

namespace {

// About 300 dpi for a layout in millimetres.
constexpr double PIXELS_PER_UNIT = 12;
constexpr double MAX_PIXELS = 16.0 * 1024 * 1024;
constexpr double MAX_SIDE = 8192;

Color colorOf(uint32_t packed) {
    return Color{svg::redOf(packed), svg::greenOf(packed), svg::blueOf(packed),
                 svg::alphaOf(packed)};
}

struct RasterSize {
    int width = 0;
    int height = 0;
};

// The pixels that fill a box of the given size, within the bounds of a
// raster (scaled down to fit, keeping the proportions, with a warning).
// Empty (0 x 0) when the box is below one pixel.
RasterSize rasterSizeFor(float boxWidth, float boxHeight) {
    double width = std::round(static_cast<double>(boxWidth) * PIXELS_PER_UNIT);
    double height = std::round(static_cast<double>(boxHeight) * PIXELS_PER_UNIT);
    if (!(width >= 1) || !(height >= 1) || !std::isfinite(width) || !std::isfinite(height)) {
        return {};
    }
    const double scale = std::min(
        {1.0, MAX_SIDE / width, MAX_SIDE / height, std::sqrt(MAX_PIXELS / (width * height))});
    if (scale < 1) {
        const double fittedWidth = std::max(1.0, std::floor(width * scale));
        const double fittedHeight = std::max(1.0, std::floor(height * scale));
        logWarnFormat("svg raster of %.0f x %.0f pixels scaled down to %.0f x %.0f", width, height,
                      fittedWidth, fittedHeight);
        width = fittedWidth;
        height = fittedHeight;
    }
    return {static_cast<int>(width), static_cast<int>(height)};
}

// " (id "x")" for an svg with an id, to name it in a log line; "" without.
std::string idOf(const DOMNode* node) {
    const char* id = findAttribute(node, "id", false);
    return id != nullptr ? " (id \"" + logExcerpt(id) + "\")" : "";
}

// The kinds of element the drawing leaves out, in one line for the svg.
void warnLeftOut(const DOMNode* node, int ordinal, const std::set<std::string>& kinds) {
    if (kinds.empty()) return;
    std::string names;
    for (const std::string& kind : kinds) {
        if (!names.empty()) names += ", ";
        names += kind;
    }
    logWarnFormat("inline svg %d%s leaves out the elements it does not draw: %s", ordinal,
                  idOf(node).c_str(), logExcerpt(names, 200).c_str());
}

// The svg as the log names it: its number among the document's inline svgs,
// its id, and where it is drawn.
std::string svgName(const DOMNode* node, int ordinal, const PlacementInfo& placement) {
    const std::string named = idOf(node);
    const std::string where = placement.documentWide
                                  ? std::string(" in the header or footer")
                                  : " on page " + std::to_string(placement.pageIndex + 1);
    return "inline svg " + std::to_string(ordinal) + named + where;
}

// Whether the picture may be drawn: one picture is bounded in its pixels (its
// memory) and in the pixels its shapes span together (its drawing time). A
// picture past either is left out (logged), as one that cannot be read is.
bool pictureAllowed(const std::string& name, const RasterSize& size, uint64_t work,
                    const OFDRoot* root) {
    const uint64_t pixels = static_cast<uint64_t>(size.width) * static_cast<uint64_t>(size.height);
    if (pixels > root->maxRasterPixelsPerPicture) {
        logErrorFormat(
            "%s not drawn: its raster of %d x %d pixels is larger than the limit of %llu pixels "
            "a picture (limits.raster_pixels_per_picture)",
            name.c_str(), size.width, size.height,
            static_cast<unsigned long long>(root->maxRasterPixelsPerPicture));
        return false;
    }
    if (work > root->maxRasterWorkPerPicture) {
        logErrorFormat(
            "%s not drawn: its shapes span %llu pixels, each pixel counted for every shape "
            "over it, past the limit of %llu a picture (limits.raster_work_per_picture)",
            name.c_str(), static_cast<unsigned long long>(work),
            static_cast<unsigned long long>(root->maxRasterWorkPerPicture));
        return false;
    }
    return true;
}

// Takes the raster's pixels from the run's budget. Past it the run fails
// (logged): a document whose pictures would take that long is not written
// with some of them missing.
bool takeRasterPixels(const std::string& name, const RasterSize& size, OFDRoot* root) {
    const uint64_t pixels = static_cast<uint64_t>(size.width) * static_cast<uint64_t>(size.height);
    if (pixels <= root->maxRasterPixels && root->rasterPixels <= root->maxRasterPixels - pixels) {
        root->rasterPixels += pixels;
        return true;
    }
    if (!root->failed) {
        logErrorFormat(
            "%s takes the run's pictures past the limit of %llu pixels (limits.raster_pixels): "
            "its raster of %d x %d pixels would bring them to %llu",
            name.c_str(), static_cast<unsigned long long>(root->maxRasterPixels), size.width,
            size.height, static_cast<unsigned long long>(root->rasterPixels + pixels));
    }
    root->failed = true;
    return false;
}

void buildRaster(DOMNode* node, const DOMNode* parent, const svg::Image& image, int svgWidth,
                 int svgHeight, int ordinal, OFDRoot* root, PlacementInfo& placement) {
    const RasterSize size = rasterSizeFor(parent->box.width, parent->box.height);
    if (size.width == 0) {
        logWarnFormat("svg in an element of %s x %s has no pixels to draw; nothing made",
                      formatNumber(parent->box.width).c_str(),
                      formatNumber(parent->box.height).c_str());
        return;
    }
    svg::Placement where;
    where.scaleX = static_cast<float>(size.width) / static_cast<float>(svgWidth);
    where.scaleY = static_cast<float>(size.height) / static_cast<float>(svgHeight);
    const std::string name = svgName(node, ordinal, placement);
    if (!pictureAllowed(name, size, svg::rasterWork(image, where, size.width, size.height), root) ||
        !takeRasterPixels(name, size, root)) {
        return;
    }
    // At most 16 megapixels of 4 bytes: the size fits easily.
    const size_t bytes = static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 4;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[bytes]());
    if (!pixels) {
        logErrorFormat("no memory for an svg raster of %d x %d pixels", size.width, size.height);
        return;
    }
    svg::Rasterizer rasterizer;
    std::string error;
    if (!rasterizer.rasterize(image, where, pixels.get(), size.width, size.height, size.width * 4,
                              &error)) {
        logErrorFormat("svg not drawn: %s", error.c_str());
        return;
    }
    if (!error.empty()) logWarnFormat("svg drawn in part: %s", error.c_str());
    svg::PngBytes png = svg::encodePng(pixels.get(), size.width, size.height, size.width * 4);
    pixels.reset();
    if (png.size == 0) return;

    auto* picture = new ImageObject(parent);
    copyAnchorLink(node, picture);
    picture->setScaleCTM(parent->box.width, parent->box.height);
    const size_t pngSize = png.size;
    picture->resourceId = root->addImageData("png", png.data.release(), &pngSize);
    handOverObject(node, root, DRAW_ORDER_MIDDLE, picture, placement);
}

void buildVector(DOMNode* node, const DOMNode* parent, const svg::Image& image, int svgWidth,
                 int svgHeight, OFDRoot* root, PlacementInfo& placement) {
    // The area of the drawing, which carries its link.
    auto* area = new PathObject(nullptr);
    area->boundary = parent->box;
    copyAnchorLink(node, area);
    handOverObject(node, root, DRAW_ORDER_MIDDLE, area, placement);

    for (size_t index = 0; index < image.shapes.size(); ++index) {
        const svg::Shape& shape = image.shapes[index];
        if (!shape.visible || shape.paths.empty()) continue;
        auto* path = new PathObject(node);
        path->boundary = parent->box;
        // A fill that cannot be seen does not count as one: a stroke-only
        // shape takes its transparency from its stroke.
        const bool filled =
            shape.fill.type != svg::PaintType::None && svg::alphaOf(shape.fill.color) != 0;
        const bool stroked = shape.stroke.type != svg::PaintType::None;
        path->fill = filled;
        path->fillSet = true;
        path->stroke = stroked;
        path->strokeSet = true;
        path->fillColor = colorOf(shape.fill.color);
        path->strokeColor = colorOf(shape.stroke.color);
        path->alpha = filled    ? svg::alphaOf(shape.fill.color)
                      : stroked ? svg::alphaOf(shape.stroke.color)
                                : 255;
        path->lineWidth = shape.strokeWidth;
        path->evenOdd = shape.fillRule == svg::FillRule::EvenOdd;
        path->ctm[0] = parent->box.width / static_cast<float>(svgWidth);
        path->ctm[1] = 0;
        path->ctm[2] = 0;
        path->ctm[3] = parent->box.height / static_cast<float>(svgHeight);
        path->ctm[4] = 0;
        path->ctm[5] = 0;
        path->hasCtm = true;
        // Path data past what a reader takes in one value is not written:
        // the appending stops there.
        bool tooLong = false;
        for (const svg::Path& subpath : shape.paths) {
            const auto& p = subpath.points;
            if (p.size() < 2) continue;
            path->moveTo({p[0].x, p[0].y});
            for (size_t i = 0; i + 3 < p.size() && !tooLong; i += 3) {
                path->bezierTo({p[i].x, p[i].y}, {p[i + 1].x, p[i + 1].y}, {p[i + 2].x, p[i + 2].y},
                               {p[i + 3].x, p[i + 3].y});
                tooLong = path->commandBytes() > MAX_XML_VALUE_BYTES;
            }
            if (subpath.closed) path->close();
            tooLong = tooLong || path->commandBytes() > MAX_XML_VALUE_BYTES;
            if (tooLong) break;
        }
        if (tooLong) {
            // Split over several objects it would not draw the same (an
            // area would lose its holes, a line its joins, a translucent
            // stroke would darken where the pieces meet): left out.
            const std::string id =
                shape.id.empty() ? std::string() : " (id \"" + logExcerpt(shape.id) + "\")";
            logErrorFormat(
                "inline svg shape %zu%s is left out: its path data is longer than the "
                "%zu bytes a reader takes; without type=\"vector\" the svg is drawn "
                "as a picture",
                index + 1, id.c_str(), MAX_XML_VALUE_BYTES);
            delete path;
            continue;
        }
        handOverObject(node, root, DRAW_ORDER_MIDDLE, path, placement);
    }
}

}  // namespace

void buildSvg(DOMNode* node, OFDRoot* root, PlacementInfo& placement) {
    if (node == nullptr || node->text == nullptr || node->parent == nullptr) return;
    // Its number among the inline svgs, in document order, names it in the log.
    const int ordinal = ++root->inlineSvgs;
    const char* type = findAttribute(node, "type", true);
    const svg::ParseResult parsed = svg::parse(node->text);
    if (parsed.parserMissing) {
        // An installation without the XML library: the document would lack
        // what it was made for, so none is written.
        logErrorFormat("inline svg cannot be drawn: %s", parsed.error.c_str());
        root->failed = true;
        return;
    }
    if (!parsed.ok()) {
        logErrorFormat("inline svg cannot be read, nothing drawn: %s", parsed.error.c_str());
        return;
    }
    // Sizes below one unit (negative ones included) make nothing; the size is
    // used as whole units.
    const float width = parsed.image.width;
    const float height = parsed.image.height;
    if (!(width >= 1) || !(height >= 1) || !(width < 2e9f) || !(height < 2e9f)) {
        logWarnFormat("inline svg of size %s x %s makes nothing", formatNumber(width).c_str(),
                      formatNumber(height).c_str());
        return;
    }
    warnLeftOut(node, ordinal, parsed.leftOut);
    const int svgWidth = static_cast<int>(width);
    const int svgHeight = static_cast<int>(height);
    if (type != nullptr && std::strcmp(type, "vector") == 0) {
        buildVector(node, node->parent, parsed.image, svgWidth, svgHeight, root, placement);
    } else {
        buildRaster(node, node->parent, parsed.image, svgWidth, svgHeight, ordinal, root,
                    placement);
    }
}
