/*
 * Turns a parsed SVG document into an Image of filled and stroked outlines. parse opens a libxml2
 * parser context through the lazyxml library table, turns off external entities and subsets, and
 * passes the root svg element to a Parser. Parser::run first gathers every gradient by id and sets
 * the viewport and viewBox transform, then walks the tree. On the walk, groups pass a computed
 * Style down, shapes become outlines mapped into viewport coordinates, and elements it does not
 * draw are named in leftOut. Gradients are collected before the walk because resolve looks them up
 * while shapes are added, including gradients defined after the shapes that use them.
 */
#include "svg/parser.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lazyxml/lazyxml.h"
#include "svg/color.h"
#include "svg/numbers.h"
#include "svg/path_builder.h"
#include "svg/transform.h"

namespace svg {

namespace {

// Both rect corners and ellipses scale this by each radius separately, so the same constant serves
// circles and ellipses.
constexpr float KAPPA = 0.5522847498f;  // cubic control distance of a quarter circle
// Caps the href chain that resolve follows, so a cycle such as a to b to a ends after 16 steps.
constexpr int MAX_GRADIENT_LINKS = 16;

// A paint as written, resolved against gradients and currentColor per shape.
struct PaintSpec {
    enum class Kind : uint8_t { None, Color, CurrentColor, Url };
    Kind kind = Kind::None;
    uint32_t color = 0;
    std::string url;             // the id a url() names
    // Holds only None, Color or CurrentColor, because parsePaint drops a url fallback.
    Kind fallback = Kind::None;  // what paints when the url names no gradient
    uint32_t fallbackColor = 0;
};

// The style of an element: inherited properties plus the products of the
// opacities and transforms of its ancestors.
struct Style {
    // The initial fill is opaque black and the initial stroke is Kind::None, so an unstyled shape
    // is filled but not stroked.
    PaintSpec fill{PaintSpec::Kind::Color, packColor(0, 0, 0, 255)};
    PaintSpec stroke;
    float fillOpacity = 1;
    float strokeOpacity = 1;
    // Holds the product of this element's opacity and its ancestors' opacities; styleOf resets it
    // to 1 and then multiplies.
    float opacity = 1;
    float strokeWidth = 1;
    float miterLimit = 4;
    FillRule fillRule = FillRule::NonZero;
    LineJoin lineJoin = LineJoin::Miter;
    LineCap lineCap = LineCap::Butt;
    uint32_t color = packColor(0, 0, 0, 255);  // what currentColor names
    bool visibility = true;
    bool displayed = true;
    // Maps this element's coordinates into viewport coordinates, composed in styleOf from the
    // root's viewBox transform down.
    Matrix transform;
};

struct Gradient {
    PaintType type = PaintType::LinearGradient;
    std::string href;
    bool hasStop = false;
    // Stays false when the element has no stop child; resolve then looks for stops through href.
    uint32_t stopColor = 0;  // the first stop's colour with its opacity
};

// A null pointer gives an empty view, so a missing name or value never equals a non-empty literal.
std::string_view view(const xmlChar* text) {
    return text == nullptr ? std::string_view{} : reinterpret_cast<const char*>(text);
}

std::string_view localName(const xmlNode* node) {
    return view(node->name);
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Calls take(name, value) for each "name: value" declaration of a style
// attribute, the name trimmed and lowered, the value as written.
template <typename Take>
void forEachDeclaration(std::string_view rest, Take take) {
    while (!rest.empty()) {
        // When there is no ';', find returns npos and min clamps it to the size, so the last
        // declaration runs to the end. For "fill:red;stroke:blue" the loop yields "fill:red" and
        // then "stroke:blue"; an empty piece between ";;" has no colon and is skipped.
        const size_t end = std::min(rest.find(';'), rest.size());
        const std::string_view declaration = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const size_t colon = declaration.find(':');
        if (colon == std::string_view::npos) continue;
        take(toLower(trim(declaration.substr(0, colon))), declaration.substr(colon + 1));
    }
}

// An attribute's value, its entities and character references resolved.
std::string valueOf(const xmlNode* node, const xmlAttr* a) {
    const lazyxml::Library* xml = lazyxml::library();
    xmlChar* value = xml->nodeListGetString(node->doc, a->children, 1);
    std::string text(view(value));
    // The library's string is copied into text before it is freed, so the result owns its
    // characters.
    xml->free(value);
    return text;
}

// The attribute's value whatever its namespace ("href" also finds xlink:href).
std::optional<std::string> attribute(const xmlNode* node, std::string_view name) {
    // The first attribute in the list whose local name matches wins, so of href and xlink:href the
    // one listed first is used.
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        if (view(a->name) == name) return valueOf(node, a);
    }
    return std::nullopt;
}

// A length in user units; percentages of reference. nullopt when the text
// is not a length.
std::optional<float> parseLength(std::string_view raw, float reference) {
    const std::string_view text = trim(raw);
    size_t pos = 0;
    float value = 0;
    if (!readNumber(text, pos, value)) return std::nullopt;
    // Whatever follows the number must be exactly one unit. "2mm" gives 2 × 96 / 25.4 ≈ 7.56 user
    // units, and "50%" with reference 200 gives 100. An unknown unit such as "2q" gives nullopt,
    // not 2. em and ex use fixed sizes, since there is no font context here.
    const std::string unit = toLower(trim(text.substr(pos)));
    float factor = 1;
    if (unit.empty() || unit == "px") {
        factor = 1;
    } else if (unit == "%") {
        factor = reference / 100;
    } else if (unit == "pt") {
        factor = 96.0f / 72;
    } else if (unit == "pc") {
        factor = 16;
    } else if (unit == "mm") {
        factor = 96.0f / 25.4f;
    } else if (unit == "cm") {
        factor = 96.0f / 2.54f;
    } else if (unit == "in") {
        factor = 96;
    } else if (unit == "em") {
        factor = 16;
    } else if (unit == "ex") {
        factor = 8;
    } else {
        return std::nullopt;
    }
    const float length = value * factor;
    // The product can overflow where the number did not, for example 3e38 with "in"; such a length
    // is rejected.
    if (!std::isfinite(length)) return std::nullopt;
    return length;
}

std::optional<float> parseOpacity(std::string_view raw) {
    const std::string_view text = trim(raw);
    size_t pos = 0;
    float value = 0;
    if (!readNumber(text, pos, value)) return std::nullopt;
    // "50%" gives 0.5. Any other trailing text is ignored, so "0.5x" also reads as 0.5. The clamp
    // turns "-1" into 0 and "2" into 1.
    if (trim(text.substr(pos)) == "%") value /= 100;
    return std::clamp(value, 0.0f, 1.0f);
}

// "none", a colour, "currentColor" or "url(#id) [fallback]"; nullopt for
// text that is none of these, and for "inherit" (the value stays inherited).
std::optional<PaintSpec> parsePaint(std::string_view raw) {
    const std::string_view text = trim(raw);
    const std::string lower = toLower(text);
    PaintSpec spec;
    // The default spec is Kind::None, which is what "none" means.
    if (lower == "none") return spec;
    if (lower == "currentcolor") {
        spec.kind = PaintSpec::Kind::CurrentColor;
        return spec;
    }
    if (lower.starts_with("url(")) {
        // toLower keeps the length, so indices found in lower or text agree. The search takes the
        // first ')'.
        const size_t close = text.find(')');
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view target = trim(text.substr(4, close - 4));
        if (target.size() >= 2 && (target.front() == '"' || target.front() == '\'') &&
            target.back() == target.front()) {
            target = trim(target.substr(1, target.size() - 2));
        }
        // Only references into this document ("#id") are accepted; "url(a.svg#b)" gives nullopt.
        if (target.empty() || target.front() != '#') return std::nullopt;
        spec.kind = PaintSpec::Kind::Url;
        spec.url = std::string(target.substr(1));
        const std::string_view rest = trim(text.substr(close + 1));
        if (!rest.empty()) {
            // A fallback that does not parse, or that is itself a url, is ignored and the url spec
            // is still returned.
            if (auto fallback = parsePaint(rest);
                fallback && fallback->kind != PaintSpec::Kind::Url) {
                spec.fallback = fallback->kind;
                spec.fallbackColor = fallback->color;
            }
        }
        return spec;
    }
    if (const auto color = parseColor(text)) {
        spec.kind = PaintSpec::Kind::Color;
        spec.color = *color;
        return spec;
    }
    return std::nullopt;
}

constexpr std::string_view SVG_NAMESPACE = "http://www.w3.org/2000/svg";

// The seven element kinds that outlineOf builds outlines for.
bool isShape(std::string_view name) {
    return name == "path" || name == "rect" || name == "circle" || name == "ellipse" ||
           name == "line" || name == "polyline" || name == "polygon";
}

// Elements whose content is drawn as if it stood in their place.
bool isGroup(std::string_view name) {
    return name == "g" || name == "a" || name == "switch" || name == "svg";
}

class Parser {
  public:
    // Keeps references into the caller's result, so a Parser must not outlive the Image and set it
    // fills.
    Parser(Image& image, std::set<std::string>& leftOut) : image(image), leftOut(leftOut) {}
    void run(const xmlNode* root);

  private:
    void collectGradients(const xmlNode* root);
    Style styleOf(const xmlNode* node, const Style& parent) const;
    void applyProperty(Style& style, std::string_view name, std::string_view value) const;
    void walk(const xmlNode* node, const Style& parent, int depth);
    void noteLeftOut(const xmlNode* node);
    void addShape(const xmlNode* node, const Style& style);
    std::vector<Path> outlineOf(const xmlNode* node, std::string_view name) const;
    Paint resolve(const PaintSpec& spec, const Style& style, float opacity) const;
    float length(const xmlNode* node, std::string_view name, float reference,
                 float fallback = 0) const;
    // The reference for percentages that have no direction, such as stroke-width and a circle's r.
    // A 100×100 view gives 100, and 300×400 gives sqrt(125000) ≈ 353.6.
    float diagonal() const {
        return std::sqrt((viewWidth * viewWidth + viewHeight * viewHeight) / 2);
    }

    Image& image;
    std::set<std::string>& leftOut;
    // Keyed by id. collectGradients keeps the first gradient it reaches for each id.
    std::map<std::string, Gradient, std::less<>> gradients;
    // The size that percentages refer to (the viewBox, else the viewport).
    float viewWidth = 100;
    // Stay at 100 unless run finds a viewBox or a viewport size.
    float viewHeight = 100;
};

void Parser::collectGradients(const xmlNode* root) {
    // Uses an explicit stack rather than recursion. It reaches every element, including those
    // inside defs and under elements walk does not enter.
    std::vector<const xmlNode*> stack{root};
    while (!stack.empty()) {
        const xmlNode* node = stack.back();
        stack.pop_back();
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) stack.push_back(child);
        }
        const std::string_view name = localName(node);
        if (name != "linearGradient" && name != "radialGradient") continue;
        const auto id = attribute(node, "id");
        // Gradients with no id or an empty id are unreachable by url and are skipped. For a
        // repeated id, the one this stack order pops first is kept.
        if (!id || id->empty() || gradients.count(*id) != 0) continue;
        Gradient gradient;
        gradient.type =
            name == "linearGradient" ? PaintType::LinearGradient : PaintType::RadialGradient;
        // Only a local "#id" href is kept. The chain is followed later in resolve, once every
        // gradient is known.
        if (const auto href = attribute(node, "href"); href && href->starts_with("#")) {
            gradient.href = href->substr(1);
        }
        // Only the first stop is read (note the break at the end), so a gradient paints as one
        // colour.
        for (const xmlNode* stop = node->children; stop != nullptr; stop = stop->next) {
            if (stop->type != XML_ELEMENT_NODE || localName(stop) != "stop") continue;
            // stop-color and stop-opacity, as attributes or in the style.
            uint32_t color = packColor(0, 0, 0, 255);
            float opacity = 1;
            // Attributes are passed to take before style declarations, so a stop's style overrides
            // its attributes.
            auto take = [&](std::string_view property, std::string_view value) {
                if (property == "stop-color") {
                    if (const auto c = parseColor(value)) color = *c;
                } else if (property == "stop-opacity") {
                    if (const auto o = parseOpacity(value)) opacity = *o;
                }
            };
            for (const char* property : {"stop-color", "stop-opacity"}) {
                if (const auto value = attribute(stop, property)) take(property, *value);
            }
            if (const auto styleText = attribute(stop, "style")) {
                forEachDeclaration(*styleText,
                                   [&](std::string_view property, std::string_view value) {
                                       take(property, trim(value));
                                   });
            }
            // The stop colour's own alpha is scaled by stop-opacity: alpha 255 with opacity 0.5
            // gives lround(127.5) = 128.
            const auto alpha = static_cast<uint32_t>(std::lround(alphaOf(color) * opacity));
            gradient.stopColor = (color & 0x00FFFFFFu) | alpha << 24;
            gradient.hasStop = true;
            break;
        }
        // A gradient with no stop is still recorded, so resolve can follow its href.
        gradients.emplace(*id, gradient);
    }
}

void Parser::applyProperty(Style& style, std::string_view name, std::string_view rawValue) const {
    std::string_view value = trim(rawValue);
    // "!important" and everything after it are dropped; it gives the declaration no priority.
    if (const size_t important = value.find("!important"); important != std::string_view::npos) {
        value = trim(value.substr(0, important));
    }
    // An empty value or "inherit" leaves the inherited value in place.
    if (value.empty() || toLower(value) == "inherit") return;  // stays inherited
    if (name == "fill" || name == "stroke") {
        // A paint that does not parse is ignored, so the inherited paint stays.
        if (auto paint = parsePaint(value)) (name == "fill" ? style.fill : style.stroke) = *paint;
    } else if (name == "stroke-width") {
        // Negative widths are rejected. A percentage width refers to diagonal().
        if (auto width = parseLength(value, diagonal()); width && *width >= 0) {
            style.strokeWidth = *width;
        }
    } else if (name == "opacity") {
        // Opacity multiplies instead of replacing. styleOf reset it to 1, so an element with
        // opacity="0.5" and style="opacity:0.5" gets 0.25 before the parent's opacity is applied.
        if (auto opacity = parseOpacity(value)) style.opacity *= *opacity;
    } else if (name == "fill-opacity") {
        // fill-opacity and stroke-opacity replace the inherited value; only opacity accumulates.
        if (auto opacity = parseOpacity(value)) style.fillOpacity = *opacity;
    } else if (name == "stroke-opacity") {
        if (auto opacity = parseOpacity(value)) style.strokeOpacity = *opacity;
    } else if (name == "fill-rule") {
        const std::string rule = toLower(value);
        if (rule == "evenodd") style.fillRule = FillRule::EvenOdd;
        if (rule == "nonzero") style.fillRule = FillRule::NonZero;
    } else if (name == "display") {
        // Nothing sets displayed back to true, so a descendant cannot show itself under display:
        // none.
        if (toLower(value) == "none") style.displayed = false;
    } else if (name == "visibility") {
        const std::string visibility = toLower(value);
        // Unlike display, visibility can be turned back on by a descendant.
        if (visibility == "visible") style.visibility = true;
        if (visibility == "hidden" || visibility == "collapse") style.visibility = false;
    } else if (name == "stroke-linejoin") {
        const std::string join = toLower(value);
        if (join == "round") style.lineJoin = LineJoin::Round;
        if (join == "bevel") style.lineJoin = LineJoin::Bevel;
        if (join == "miter" || join == "miter-clip" || join == "arcs")
            style.lineJoin = LineJoin::Miter;
    } else if (name == "stroke-linecap") {
        const std::string cap = toLower(value);
        if (cap == "butt") style.lineCap = LineCap::Butt;
        if (cap == "round") style.lineCap = LineCap::Round;
        if (cap == "square") style.lineCap = LineCap::Square;
    } else if (name == "stroke-miterlimit") {
        size_t pos = 0;
        float limit = 0;
        // Limits below 1 are ignored, and text after the number is not checked.
        if (readNumber(value, pos, limit) && limit >= 1) style.miterLimit = limit;
    } else if (name == "color") {
        if (auto color = parseColor(value)) style.color = *color;
    }
}

Style Parser::styleOf(const xmlNode* node, const Style& parent) const {
    // The copy inherits every property. before keeps the parent's opacity and transform, which are
    // combined with this element's own values below.
    Style style = parent;
    // Opacity and transforms multiply down the tree; display: none hides the
    // whole subtree. The rest is inherited as it stands.
    const Style before = style;
    style.opacity = 1;
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        const std::string_view name = view(a->name);
        // Every other attribute, including geometry such as x or d, goes through applyProperty,
        // which ignores names it does not know. Attribute names are matched as written, while
        // style declaration names are lower-cased.
        if (name == "style" || name == "transform") continue;
        applyProperty(style, name, valueOf(node, a));
    }
    // The style attribute wins over presentation attributes.
    if (const auto styleText = attribute(node, "style")) {
        forEachDeclaration(*styleText, [&](std::string_view property, std::string_view value) {
            applyProperty(style, property, value);
        });
    }
    style.opacity *= before.opacity;
    if (const auto transform = attribute(node, "transform")) {
        // The element's transform is composed with the inherited one; without a transform
        // attribute, the parent's transform is kept unchanged.
        style.transform = before.transform.then(parseTransform(*transform));
    }
    return style;
}

float Parser::length(const xmlNode* node, std::string_view name, float reference,
                     float fallback) const {
    const auto text = attribute(node, name);
    // A missing or unparsable attribute gives the fallback, which defaults to 0.
    if (!text) return fallback;
    return parseLength(*text, reference).value_or(fallback);
}

std::vector<Path> Parser::outlineOf(const xmlNode* node, std::string_view name) const {
    PathBuilder b;
    if (name == "path") {
        const auto data = attribute(node, "d");
        // A path without d has no outline, and addShape then adds nothing.
        return data ? parsePathData(*data) : std::vector<Path>{};
    }
    if (name == "rect") {
        const float x = length(node, "x", viewWidth);
        const float y = length(node, "y", viewHeight);
        const float w = length(node, "width", viewWidth);
        const float h = length(node, "height", viewHeight);
        // A zero or negative width or height gives no outline.
        if (!(w > 0) || !(h > 0)) return {};
        const auto rxText = attribute(node, "rx");
        const auto ryText = attribute(node, "ry");
        // -1 marks a radius that is absent or unparsable. The other radius is then borrowed, so
        // rx="5" alone gives ry 5. Each radius is then clamped to half its side: width 8 with rx
        // 10 gives rx 4.
        float rx = rxText ? parseLength(*rxText, viewWidth).value_or(-1) : -1;
        float ry = ryText ? parseLength(*ryText, viewHeight).value_or(-1) : -1;
        if (rx < 0 && ry >= 0) rx = ry;
        if (ry < 0 && rx >= 0) ry = rx;
        rx = std::min(std::max(rx, 0.0f), w / 2);
        ry = std::min(std::max(ry, 0.0f), h / 2);
        // When either radius is zero after clamping, the outline is a plain rectangle traced from
        // the top-left corner.
        if (rx <= 0 || ry <= 0) {
            b.moveTo({x, y});
            b.lineTo({x + w, y});
            b.lineTo({x + w, y + h});
            b.lineTo({x, y + h});
            b.close();
        } else {
            const float kx = rx * KAPPA, ky = ry * KAPPA;
            // The outline starts just past the top-left corner. Each cubic rounds one corner with
            // its control points KAPPA × radius along the two tangents.
            b.moveTo({x + rx, y});
            b.lineTo({x + w - rx, y});
            b.cubicTo({x + w - rx + kx, y}, {x + w, y + ry - ky}, {x + w, y + ry});
            b.lineTo({x + w, y + h - ry});
            b.cubicTo({x + w, y + h - ry + ky}, {x + w - rx + kx, y + h}, {x + w - rx, y + h});
            b.lineTo({x + rx, y + h});
            b.cubicTo({x + rx - kx, y + h}, {x, y + h - ry + ky}, {x, y + h - ry});
            b.lineTo({x, y + ry});
            b.cubicTo({x, y + ry - ky}, {x + rx - kx, y}, {x + rx, y});
            b.close();
        }
        return b.take();
    }
    if (name == "circle" || name == "ellipse") {
        const float cx = length(node, "cx", viewWidth);
        const float cy = length(node, "cy", viewHeight);
        float rx, ry;
        if (name == "circle") {
            // A percentage r refers to diagonal(), since a circle's radius has no single
            // direction.
            rx = ry = length(node, "r", diagonal());
        } else {
            rx = length(node, "rx", viewWidth);
            ry = length(node, "ry", viewHeight);
        }
        // Both radii must be positive; a missing r reads as 0 and gives no outline.
        if (!(rx > 0) || !(ry > 0)) return {};
        const float kx = rx * KAPPA, ky = ry * KAPPA;
        // Four quarter arcs from the rightmost point through the bottom, left and top, with y
        // growing downward.
        b.moveTo({cx + rx, cy});
        b.cubicTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
        b.cubicTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
        b.cubicTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
        b.cubicTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
        b.close();
        return b.take();
    }
    if (name == "line") {
        // The line is left open. Missing coordinates default to 0.
        b.moveTo({length(node, "x1", viewWidth), length(node, "y1", viewHeight)});
        b.lineTo({length(node, "x2", viewWidth), length(node, "y2", viewHeight)});
        return b.take();
    }
    if (name == "polyline" || name == "polygon") {
        const auto text = attribute(node, "points");
        if (!text) return {};
        const std::string_view points = *text;
        size_t pos = 0;
        bool first = true;
        // Reads x,y pairs until one is incomplete or not a number, so an odd trailing value is
        // dropped: "0,0 10,10 5" gives two points.
        for (;;) {
            Point p;
            skipSeparator(points, pos);
            if (!readNumber(points, pos, p.x)) break;
            skipSeparator(points, pos);
            if (!readNumber(points, pos, p.y)) break;
            if (first) {
                b.moveTo(p);
            } else {
                b.lineTo(p);
            }
            first = false;
        }
        if (name == "polygon") b.close();
        return b.take();
    }
    return {};
}

Paint Parser::resolve(const PaintSpec& spec, const Style& style, float opacity) const {
    // Final alpha is the colour's alpha times the property opacity times the element opacity,
    // clamped and rounded: 255 × 0.5 × 0.5 = 63.75, which gives 64.
    auto withOpacity = [&](uint32_t color) {
        const auto alpha = static_cast<uint32_t>(
            std::lround(std::clamp(alphaOf(color) * opacity * style.opacity, 0.0f, 255.0f)));
        return (color & 0x00FFFFFFu) | alpha << 24;
    };
    PaintSpec::Kind kind = spec.kind;
    uint32_t color = spec.color;
    // A url that names a gradient takes its type from that gradient, but takes its colour from the
    // first gradient along the href chain that has a stop.
    if (kind == PaintSpec::Kind::Url) {
        auto found = gradients.find(spec.url);
        if (found != gradients.end()) {
            // The stops may come from a gradient this one refers to.
            const Gradient* source = &found->second;
            for (int link = 0;
                 !source->hasStop && !source->href.empty() && link < MAX_GRADIENT_LINKS; ++link) {
                auto next = gradients.find(source->href);
                if (next == gradients.end()) break;
                source = &next->second;
            }
            // If no gradient on the chain has a stop, a default Paint is returned and the spec's
            // fallback is not consulted.
            if (!source->hasStop) return {};
            return {found->second.type, withOpacity(source->stopColor)};
        }
        // A url that names no gradient paints with the fallback; with no fallback, the default
        // branch returns a default Paint.
        kind = spec.fallback;
        color = spec.fallbackColor;
    }
    switch (kind) {
        case PaintSpec::Kind::Color:
            return {PaintType::Color, withOpacity(color)};
        case PaintSpec::Kind::CurrentColor:
            return {PaintType::Color, withOpacity(style.color)};
        default:
            return {};
    }
}

void Parser::addShape(const xmlNode* node, const Style& style) {
    std::vector<Path> paths = outlineOf(node, localName(node));
    if (paths.empty()) return;
    Shape shape;
    if (const auto id = attribute(node, "id")) shape.id = *id;
    // Hidden shapes are still added, marked not visible.
    shape.visible = style.displayed && style.visibility;
    shape.fill = resolve(style.fill, style, style.fillOpacity);
    // Points are transformed below but the width is a single number, so it is scaled by the
    // transform's meanScale.
    shape.strokeWidth = style.strokeWidth * style.transform.meanScale();
    // A stroke of width 0 draws nothing.
    shape.stroke =
        shape.strokeWidth > 0 ? resolve(style.stroke, style, style.strokeOpacity) : Paint{};
    // Zeroing the width of an unpainted stroke keeps strokeWidth 0 exactly when nothing strokes.
    if (shape.stroke.type == PaintType::None) shape.strokeWidth = 0;
    shape.miterLimit = style.miterLimit;
    shape.lineJoin = style.lineJoin;
    shape.lineCap = style.lineCap;
    shape.fillRule = style.fillRule;
    for (Path& path : paths) {
        // The Image holds viewport coordinates, so no transform is kept on a shape.
        for (Point& p : path.points) p = style.transform.apply(p);
    }
    shape.paths = std::move(paths);
    image.shapes.push_back(std::move(shape));
}

// Records the kind of an element the drawing leaves out. The content of
// defs is drawn only where something refers to it: its shapes are no loss,
// but what would clip, mask or fill with them is.
void Parser::noteLeftOut(const xmlNode* node) {
    // Elements in another namespace are never reported; an element with no namespace counts as
    // SVG.
    if (node->ns != nullptr && view(node->ns->href) != SVG_NAMESPACE) return;
    const std::string_view name = localName(node);
    if (isShape(name) || name == "title" || name == "desc" || name == "metadata" ||
        name == "linearGradient" || name == "radialGradient" || name == "stop") {
        return;
    }
    // defs and groups are not reported themselves; their children are checked instead, so shapes
    // inside defs cost nothing while a clipPath inside them is named.
    if (name == "defs" || isGroup(name)) {
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) noteLeftOut(child);
        }
        return;
    }
    // leftOut is a set, so each name is recorded once however often it occurs.
    leftOut.emplace(name);
}

void Parser::walk(const xmlNode* node, const Style& parent, int depth) {
    const std::string_view name = localName(node);
    // The root at depth 0 is always treated as a group. Below it, only shapes and groups are
    // entered; anything else and its whole subtree are only reported.
    if (depth > 0 && !isShape(name) && !isGroup(name)) {
        noteLeftOut(node);
        return;
    }
    // The style is computed before the shape test, so a shape's own attributes apply to it.
    const Style style = styleOf(node, parent);
    if (isShape(name)) {
        addShape(node, style);
        return;
    }
    Style inner = style;
    // The root svg is excluded here because run already placed it with its viewBox.
    if (depth > 0 && name == "svg") {
        // A nested viewport: placed at x, y; its viewBox is not applied.
        inner.transform = style.transform.then(
            Matrix::translate(length(node, "x", viewWidth), length(node, "y", viewHeight)));
    }
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        // Entity references are never followed: their content is not expanded.
        if (child->type == XML_ELEMENT_NODE) walk(child, inner, depth + 1);
    }
}

void Parser::run(const xmlNode* root) {
    // Gradients are gathered first so resolve finds them during the walk wherever they are
    // defined.
    collectGradients(root);
    // The viewport: width and height, else the viewBox's size.
    std::optional<float> width, height;
    // Percentage sizes are skipped because the root has nothing to refer them to.
    if (const auto w = attribute(root, "width"); w && w->find('%') == std::string::npos) {
        width = parseLength(*w, 0);
    }
    if (const auto h = attribute(root, "height"); h && h->find('%') == std::string::npos) {
        height = parseLength(*h, 0);
    }
    float box[4] = {0, 0, 0, 0};
    bool hasViewBox = false;
    if (const auto text = attribute(root, "viewBox")) {
        size_t pos = 0;
        int read = 0;
        for (; read < 4; ++read) {
            skipSeparator(*text, pos);
            if (!readNumber(*text, pos, box[read])) break;
        }
        // The viewBox counts only with four numbers and a positive width and height; otherwise it
        // is ignored.
        hasViewBox = read == 4 && box[2] > 0 && box[3] > 0;
    }
    Style style;
    if (hasViewBox) {
        // A missing side is derived from the viewBox's proportions: width 200 with viewBox "0 0
        // 100 50" gives height 100.
        if (!width && !height) {
            width = box[2];
            height = box[3];
        } else if (!width) {
            width = *height * box[2] / box[3];
        } else if (!height) {
            height = *width * box[3] / box[2];
        }
        viewWidth = box[2];
        viewHeight = box[3];
        // preserveAspectRatio: alignment and meet (default) or slice.
        std::string aspect = toLower(attribute(root, "preserveAspectRatio").value_or("xmidymid"));
        float sx = *width / box[2];
        float sy = *height / box[3];
        float tx = -box[0] * sx;
        float ty = -box[1] * sy;
        if (!aspect.starts_with("none")) {
            // meet takes the smaller scale so the whole viewBox fits; slice takes the larger so it
            // covers the viewport.
            const float s =
                aspect.find("slice") != std::string::npos ? std::max(sx, sy) : std::min(sx, sy);
            const float alignX = aspect.find("xmin") != std::string::npos   ? 0
                                 : aspect.find("xmax") != std::string::npos ? 1
                                                                            : 0.5f;
            const float alignY = aspect.find("ymin") != std::string::npos   ? 0
                                 : aspect.find("ymax") != std::string::npos ? 1
                                                                            : 0.5f;
            sx = sy = s;
            // The leftover space is shared out by alignment. With width 200, height 100 and
            // viewBox "0 0 100 100" under meet, s is 1, tx is (200 − 100) × 0.5 = 50 and ty is 0.
            tx = -box[0] * s + (*width - box[2] * s) * alignX;
            ty = -box[1] * s + (*height - box[3] * s) * alignY;
        }
        style.transform = {sx, 0, 0, sy, tx, ty};
    } else {
        // Without a viewBox, percentages refer to the viewport size, or to 100 where a side is
        // unknown.
        viewWidth = width.value_or(100);
        viewHeight = height.value_or(100);
    }
    walk(root, style, 0);

    // With both sides known, the stated viewport size is used as the image size.
    if (width && height) {
        image.width = *width;
        image.height = *height;
        return;
    }
    // No size given: the extent of the shapes (moved to the origin when
    // neither dimension is known).
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    for (const Shape& shape : image.shapes) {
        for (const Path& path : shape.paths) {
            for (const Point& p : path.points) {
                minX = std::min(minX, p.x);
                minY = std::min(minY, p.y);
                maxX = std::max(maxX, p.x);
                maxY = std::max(maxY, p.y);
            }
        }
    }
    // minX stays above maxX only when there is no point at all.
    if (minX > maxX) return;  // no shapes: size 0
    // With neither side known, every point is shifted so the extent starts at the origin, and the
    // image is exactly that extent.
    if (!width && !height) {
        for (Shape& shape : image.shapes) {
            for (Path& path : shape.paths) {
                for (Point& p : path.points) p = {p.x - minX, p.y - minY};
            }
        }
        image.width = maxX - minX;
        image.height = maxY - minY;
        return;
    }
    // With one side known, the other runs from the origin to the largest coordinate.
    image.width = width.value_or(maxX);
    image.height = height.value_or(maxY);
}

// External entities and DTDs are never loaded, whatever the options say.
xmlParserInputPtr refuseEntity(void*, const xmlChar*, const xmlChar*) {
    // Returns null for every entity the parser asks to resolve, so no outside input is opened.
    return nullptr;
}

struct ContextFree {
    const lazyxml::Library* xml;
    // The document is freed here too, so a failed parse leaks nothing; myDoc is cleared before the
    // context is freed.
    void operator()(xmlParserCtxt* context) const {
        if (context->myDoc != nullptr) xml->freeDoc(context->myDoc);
        context->myDoc = nullptr;
        xml->freeParserCtxt(context);
    }
};

}  // namespace

ParseResult parse(std::string_view text) {
    ParseResult result;
    try {
        // The parser takes the length as an int, so longer text is refused before the cast.
        if (text.size() > static_cast<size_t>(INT_MAX)) {
            result.error = "SVG text too large";
            return result;
        }
        const lazyxml::Library* xml = lazyxml::library();
        if (xml == nullptr) {
            result.error = "no XML parser: " + lazyxml::openError();
            result.parserMissing = true;
            return result;
        }
        std::unique_ptr<xmlParserCtxt, ContextFree> context(
            xml->createMemoryParserCtxt(text.data(), static_cast<int>(text.size())),
            ContextFree{xml});
        if (!context) {
            result.error = "out of memory";
            return result;
        }
        // No DTD loading, no entity substitution, no network; errors are
        // returned, not printed.
        xml->ctxtUseOptions(context.get(),
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        context->sax->resolveEntity = refuseEntity;
        context->sax->externalSubset = nullptr;
        const int status = xml->parseDocument(context.get());
        // Any of a non-zero status, a not well-formed flag or a missing document counts as
        // failure.
        if (status != 0 || !context->wellFormed || context->myDoc == nullptr) {
            const xmlError* error = xml->ctxtGetLastError(context.get());
            std::string message = error != nullptr && error->message != nullptr
                                      ? std::string(error->message)
                                      : std::string("not well-formed XML");
            while (!message.empty() && isSpace(message.back())) message.pop_back();
            if (error != nullptr && error->line > 0) {
                message += " (line " + std::to_string(error->line) + ")";
            }
            result.error = message;
            return result;
        }
        const xmlNode* root = xml->docGetRootElement(context->myDoc);
        // Only the local name is checked; the root's namespace is not.
        if (root == nullptr || localName(root) != "svg") {
            result.error = "the root element is not svg";
            return result;
        }
        Parser(result.image, result.leftOut).run(root);
    } catch (const std::bad_alloc&) {
        result.image = Image{};
        result.leftOut.clear();
        result.error = "out of memory";
    }
    return result;
}

}  // namespace svg
