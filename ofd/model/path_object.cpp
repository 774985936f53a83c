#include "ofd/model/path_object.h"

#include <algorithm>
#include <cmath>

#include "base/logger.h"
#include "ofd/xml/xml_helpers.h"

namespace {

// Added to every corner radius.
constexpr float RADIUS_BIAS = 0.083333336f;
// Distance of a corner's control points from the corner, per unit of radius:
// small, so the curve hugs the corner.
constexpr float CORNER_CONTROL = 0.047715247f;

// The corner radius actually drawn: the bias added, then held between 0 and
// half the smaller side (more would make the straight parts run backwards and
// the outline cross itself).
float cornerRadius(const Box& rect, float radius) {
    const float limit = std::min(std::fabs(rect.width), std::fabs(rect.height)) / 2;
    return std::clamp(radius + RADIUS_BIAS, 0.0f, limit);
}

bool isRounded(float radius) {
    return radius > 0 && !isNearZero(radius);
}

// A box by its edges, its corners rounded by the radius r drawn (0 for
// square ones), each corner an arc whose control points lie k from the
// corner's ends.
struct Outline {
    Outline(const Box& rect, float r)
        : left(rect.x),
          top(rect.y),
          right(rect.x + rect.width),
          bottom(rect.y + rect.height),
          r(r),
          k(CORNER_CONTROL * r) {}
    float left, top, right, bottom, r, k;
};

// The corner arcs, each from the end of one side to the start of the next,
// clockwise.
bool topRightArc(Path& path, const Outline& o) {
    return path.bezierTo({o.right - o.r, o.top}, {o.right - o.k, o.top}, {o.right, o.top + o.k},
                         {o.right, o.top + o.r});
}
bool bottomRightArc(Path& path, const Outline& o) {
    return path.bezierTo({o.right, o.bottom - o.r}, {o.right, o.bottom - o.k},
                         {o.right - o.k, o.bottom}, {o.right - o.r, o.bottom});
}
bool bottomLeftArc(Path& path, const Outline& o) {
    return path.bezierTo({o.left + o.r, o.bottom}, {o.left + o.k, o.bottom},
                         {o.left, o.bottom - o.k}, {o.left, o.bottom - o.r});
}
bool topLeftArc(Path& path, const Outline& o) {
    return path.bezierTo({o.left, o.top + o.r}, {o.left, o.top + o.k}, {o.left + o.k, o.top},
                         {o.left + o.r, o.top});
}

}  // namespace

Path::Path(const DOMNode* node) : BaseObject(node) {}

Path::~Path() = default;

bool Path::append(const char* command, std::initializer_list<PathPoint> points) {
    if (refused) return false;
    for (const PathPoint& point : points) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
            refused = true;
            logErrorFormat("path point (%f, %f) is not a finite number; the path is left out",
                           static_cast<double>(point.x), static_cast<double>(point.y));
            return false;
        }
    }
    commandText += command;
    commandText += ' ';
    for (const PathPoint& point : points) {
        appendNumber(commandText, point.x);
        commandText += ' ';
        appendNumber(commandText, point.y);
        commandText += ' ';
    }
    return true;
}

bool Path::moveTo(PathPoint point) {
    return append("M", {point});
}

bool Path::lineTo(PathPoint point) {
    return append("L", {point});
}

bool Path::bezierTo(PathPoint, PathPoint control1, PathPoint control2, PathPoint end) {
    return append("B", {control1, control2, end});
}

void Path::close() {
    if (!refused) commandText += "C ";
}

bool Path::line(float x1, float y1, float x2, float y2) {
    return moveTo({x1, y1}) && lineTo({x2, y2});
}

bool Path::boxOutline(const Box& rect, float radius) {
    if (isRounded(radius)) return roundedRect(rect, radius);
    const Outline o(rect, 0);
    const bool done = moveTo({o.left, o.top}) && lineTo({o.right, o.top}) &&
                      lineTo({o.right, o.bottom}) && lineTo({o.left, o.bottom});
    close();
    return done;
}

bool Path::roundedRect(const Box& rect, float radius) {
    const Outline o(rect, cornerRadius(rect, radius));
    const bool done = moveTo({o.left + o.r, o.top}) && lineTo({o.right - o.r, o.top}) &&
                      topRightArc(*this, o) && lineTo({o.right, o.bottom - o.r}) &&
                      bottomRightArc(*this, o) && lineTo({o.left + o.r, o.bottom}) &&
                      bottomLeftArc(*this, o) && lineTo({o.left, o.top + o.r}) &&
                      topLeftArc(*this, o);
    close();
    return done;
}

bool Path::openBottomOutline(const Box& rect, float radius) {
    if (!isRounded(radius)) {
        const Outline o(rect, 0);
        return moveTo({o.left, o.bottom}) && lineTo({o.left, o.top}) && lineTo({o.right, o.top}) &&
               lineTo({o.right, o.bottom});
    }
    const Outline o(rect, cornerRadius(rect, radius));
    return moveTo({o.left, o.bottom}) && lineTo({o.left, o.top + o.r}) && topLeftArc(*this, o) &&
           lineTo({o.right - o.r, o.top}) && topRightArc(*this, o) && lineTo({o.right, o.bottom});
}

void Path::joinCommands(std::string& out) const {
    out += commandText;
}

std::vector<std::string> Path::commands() const {
    std::vector<std::string> tokens;
    size_t start = 0;
    for (size_t blank = commandText.find(' '); blank != std::string::npos;
         blank = commandText.find(' ', start)) {
        tokens.push_back(commandText.substr(start, blank - start));
        start = blank + 1;
    }
    return tokens;
}

bool Path::hasFiniteNumbers() const {
    return !refused && BaseObject::hasFiniteNumbers();
}

int Path::write(XmlElement parent, const Page* page) {
    return writeAs(parent, page, "Path");
}

int Path::writeAs(XmlElement parent, const Page* page, const char* name) {
    const XmlElement element = startElement(parent, page, name, "path");
    if (element == nullptr) return 0;
    if (evenOdd) addProperty(element, "Rule", "Even-Odd");
    writeChildren(element, page, true);
    // The schema requires the element, also for a path without commands.
    createChild(element, "AbbreviatedData", commandText);
    return 0;
}

PathObject::PathObject(const DOMNode* node) : Path(node) {}

PathObject::~PathObject() = default;

int PathObject::write(XmlElement parent, const Page* page) {
    return writeAs(parent, page, "PathObject");
}
