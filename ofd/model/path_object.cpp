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
    const float x = rect.x;
    const float y = rect.y;
    const float right = x + rect.width;
    const float bottom = y + rect.height;
    const bool done =
        moveTo({x, y}) && lineTo({right, y}) && lineTo({right, bottom}) && lineTo({x, bottom});
    close();
    return done;
}

bool Path::roundedRect(const Box& rect, float radius) {
    const float x = rect.x;
    const float y = rect.y;
    const float w = rect.width;
    const float h = rect.height;
    const float r = cornerRadius(rect, radius);
    const float k = CORNER_CONTROL * r;
    const bool done =
        moveTo({x + r, y}) && lineTo({x + w - r, y}) &&
        bezierTo({x + w - r, y}, {x + w - k, y}, {x + w, y + k}, {x + w, y + r}) &&
        lineTo({x + w, y + h - r}) &&
        bezierTo({x + w, y + h - r}, {x + w, y + h - k}, {x + w - k, y + h}, {x + w - r, y + h}) &&
        lineTo({x + r, y + h}) &&
        bezierTo({x + r, y + h}, {x + k, y + h}, {x, y + h - k}, {x, y + h - r}) &&
        lineTo({x, y + r}) && bezierTo({x, y + r}, {x, y + k}, {x + k, y}, {x + r, y});
    close();
    return done;
}

bool Path::openBottomOutline(const Box& rect, float radius) {
    const float x = rect.x;
    const float y = rect.y;
    const float w = rect.width;
    const float h = rect.height;
    if (!isRounded(radius)) {
        return moveTo({x, y + h}) && lineTo({x, y}) && lineTo({x + w, y}) && lineTo({x + w, y + h});
    }
    const float r = cornerRadius(rect, radius);
    const float k = CORNER_CONTROL * r;
    return moveTo({x, y + h}) && lineTo({x, y + r}) &&
           bezierTo({x, y + r}, {x, y + k}, {x + k, y}, {x + r, y}) && lineTo({x + w - r, y}) &&
           bezierTo({x + w - r, y}, {x + w - k, y}, {x + w, y + k}, {x + w, y + r}) &&
           lineTo({x + w, y + h});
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
    if (!hasFiniteNumbers()) {
        logErrorFormat("path object %d has a number that is not finite; left out", id);
        return 0;
    }
    const XmlElement element = createChild(parent, name, "");
    if (element == nullptr) return 0;
    writeAttributes(element, page);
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
