/*
 * Turns drawing commands into subpaths stored as a start point followed by triples of control,
 * control and end point, and parses SVG path data into those commands. PathBuilder tracks the
 * current point (last), the subpath's start (start) and whether the newest subpath still takes
 * segments (open). Lines, quadratics and arcs are converted to cubics and all pass through
 * cubicTo. parsePathData resolves relative coordinates against builder.current() before each
 * command and returns take(), which keeps only subpaths that have a segment.
 */
#include "svg/path_builder.h"

#include <cmath>
#include <utility>

#include "svg/numbers.h"

namespace svg {

void PathBuilder::moveTo(Point p) {
    paths.push_back(Path{{p}, false});
    open = true;
    start = p;
    last = p;
}

// Called from cubicTo so each segment lands in an open subpath; with no subpath yet, the new one
// starts at last as it stands.
void PathBuilder::ensureSubpath() {
    // Drawing after a close starts a new subpath where the closed one started.
    if (!open) moveTo(paths.empty() ? last : start);
}

void PathBuilder::lineTo(Point p) {
    // The controls sit at one and two thirds of the way, so the cubic stays straight: from (0,0)
    // to (3,6) they are (1,2) and (2,4).
    const Point c1{last.x + (p.x - last.x) / 3, last.y + (p.y - last.y) / 3};
    const Point c2{last.x + (p.x - last.x) * 2 / 3, last.y + (p.y - last.y) * 2 / 3};
    cubicTo(c1, c2, p);
}

void PathBuilder::cubicTo(Point c1, Point c2, Point p) {
    ensureSubpath();
    auto& points = paths.back().points;
    points.push_back(c1);
    points.push_back(c2);
    points.push_back(p);
    last = p;
}

void PathBuilder::quadTo(Point c, Point p) {
    // Each cubic control lies two thirds of the way from an end toward the quadratic control: from
    // (0,0) via (3,3) to (6,0) they are (2,2) and (4,2).
    const Point c1{last.x + (c.x - last.x) * 2 / 3, last.y + (c.y - last.y) * 2 / 3};
    const Point c2{p.x + (c.x - p.x) * 2 / 3, p.y + (c.y - p.y) * 2 / 3};
    cubicTo(c1, c2, p);
}

void PathBuilder::arcTo(float rxIn, float ryIn, float rotation, bool largeArc, bool sweep,
                        Point p) {
    // A zero-length arc adds nothing, and a zero radius turns the arc into a straight line.
    if (p == last) return;
    double rx = std::fabs(static_cast<double>(rxIn));
    double ry = std::fabs(static_cast<double>(ryIn));
    if (rx == 0 || ry == 0) {
        lineTo(p);
        return;
    }
    const double phi = rotation * M_PI / 180.0;
    const double cs = std::cos(phi);
    const double sn = std::sin(phi);
    const double x1 = last.x, y1 = last.y, x2 = p.x, y2 = p.y;
    const double dx2 = (x1 - x2) / 2, dy2 = (y1 - y2) / 2;
    const double x1p = cs * dx2 + sn * dy2;
    const double y1p = -sn * dx2 + cs * dy2;
    // lambda above 1 means no ellipse with these radii reaches both ends. From (0,0) to (10,0)
    // with radii 1, x1p is -5 and lambda is 25, so both radii become 5, num is 0 and the centre is
    // the chord's midpoint (5,0).
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1) {  // radii too small to reach p: scaled up just enough
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    // There are two possible centres, and equal flags pick the one on the other side of the chord.
    if (largeArc == sweep) coef = -coef;
    const double cxp = coef * rx * y1p / ry;
    const double cyp = -coef * ry * x1p / rx;
    const double cx = cs * cxp - sn * cyp + (x1 + x2) / 2;
    const double cy = sn * cxp + cs * cyp + (y1 + y2) / 2;
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    double theta = angle(1, 0, ux, uy);
    double delta = angle(ux, uy, vx, vy);
    // delta is forced negative when sweep is false and positive when it is true, so the arc turns
    // the requested way.
    if (!sweep && delta > 0) delta -= 2 * M_PI;
    if (sweep && delta < 0) delta += 2 * M_PI;
    if (!std::isfinite(delta) || !std::isfinite(cx) || !std::isfinite(cy)) {
        lineTo(p);
        return;
    }
    // Each cubic covers at most a quarter turn. The epsilon keeps an exact half turn at 2 segments
    // when rounding would otherwise make it 3.
    const int segments =
        std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (M_PI / 2) - 1e-9)));
    const double step = delta / segments;
    // k is the handle length that fits a cubic to a unit-circle arc of angle step, about 0.5523
    // for a quarter turn.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto map = [&](double x, double y) {
        return Point{static_cast<float>(cx + rx * cs * x - ry * sn * y),
                     static_cast<float>(cy + rx * sn * x + ry * cs * y)};
    };
    for (int i = 0; i < segments; ++i) {
        const double a1 = theta;
        const double a2 = theta + step;
        const double c1x = std::cos(a1) - k * std::sin(a1), c1y = std::sin(a1) + k * std::cos(a1);
        const double c2x = std::cos(a2) + k * std::sin(a2), c2y = std::sin(a2) - k * std::cos(a2);
        // The last segment ends exactly on p, so float drift in the arc leaves no gap before the
        // next command.
        const Point end = i + 1 == segments ? p : map(std::cos(a2), std::sin(a2));
        cubicTo(map(c1x, c1y), map(c2x, c2y), end);
        theta = a2;
    }
}

// Closing twice, or with no open subpath, does nothing. Afterwards last is back at start, so the
// next command begins there.
void PathBuilder::close() {
    if (!open) return;
    if (last != start) lineTo(start);
    paths.back().closed = true;
    open = false;
    last = start;
}

// Subpaths with fewer than 4 points are bare moves with no segment and are dropped; last and start
// are kept.
std::vector<Path> PathBuilder::take() {
    std::vector<Path> result;
    result.reserve(paths.size());
    for (Path& path : paths) {
        if (path.points.size() >= 4) result.push_back(std::move(path));
    }
    paths.clear();
    open = false;
    return result;
}

namespace {

bool readFlag(std::string_view text, size_t& pos, bool& flag) {
    skipSeparator(text, pos);
    if (pos >= text.size() || (text[pos] != '0' && text[pos] != '1')) return false;
    flag = text[pos] == '1';
    ++pos;
    return true;
}

int argumentCount(char command) {
    switch (command) {
        case 'M':
        case 'L':
        case 'T':
            return 2;
        case 'H':
        case 'V':
            return 1;
        case 'C':
            return 6;
        case 'S':
        case 'Q':
            return 4;
        case 'A':
            return 7;
        default:
            return 0;
    }
}

}  // namespace

std::vector<Path> parsePathData(std::string_view d) {
    PathBuilder builder;
    size_t pos = 0;
    // command outlives each iteration, so a run of numbers repeats it: "L 1 2 3 4" draws two
    // lines.
    char command = 0;
    char previous = 0;
    Point lastControl;  // second control of the previous C/S, or control of Q/T
    for (;;) {
        skipSeparator(d, pos);
        if (pos >= d.size()) break;
        const char c = d[pos];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            command = c;
            ++pos;
        } else if (command == 0 || command == 'Z' || command == 'z') {
            break;  // numbers without a command
        }
        const bool relative = command >= 'a' && command <= 'z';
        const char upper = relative ? static_cast<char>(command - 'a' + 'A') : command;
        if (upper != 'Z' && argumentCount(upper) == 0) break;  // unknown command
        // Arc flags go into flags rather than v, so v[3] and v[4] stay unused and the end point is
        // v[5], v[6].
        float v[7] = {0, 0, 0, 0, 0, 0, 0};
        bool flags[2] = {false, false};
        const int count = argumentCount(upper);
        bool ok = true;
        for (int i = 0; i < count && ok; ++i) {
            if (upper == 'A' && (i == 3 || i == 4)) {
                ok = readFlag(d, pos, flags[i - 3]);
            } else {
                skipSeparator(d, pos);
                ok = readNumber(d, pos, v[i]);
            }
        }
        // A command with a missing or unreadable value is dropped whole, and parsing stops.
        if (!ok) break;
        // cur is the point before this command, so every relative value in it, controls included,
        // is measured from there.
        const Point cur = builder.current();
        auto at = [&](float x, float y) {
            return relative ? Point{cur.x + x, cur.y + y} : Point{x, y};
        };
        switch (upper) {
            case 'M':
                builder.moveTo(at(v[0], v[1]));
                // Further pairs after a move are lines.
                command = relative ? 'l' : 'L';
                break;
            case 'L':
                builder.lineTo(at(v[0], v[1]));
                break;
            case 'H':
                builder.lineTo({relative ? cur.x + v[0] : v[0], cur.y});
                break;
            case 'V':
                builder.lineTo({cur.x, relative ? cur.y + v[0] : v[0]});
                break;
            case 'C':
                lastControl = at(v[2], v[3]);
                builder.cubicTo(at(v[0], v[1]), lastControl, at(v[4], v[5]));
                break;
            case 'S': {
                // The previous cubic's second control is reflected about the current point: with
                // cur (10,10) and lastControl (8,6) the result is (12,14). After any other command
                // the control is cur itself.
                const Point c1 = previous == 'C' || previous == 'S'
                                     ? Point{2 * cur.x - lastControl.x, 2 * cur.y - lastControl.y}
                                     : cur;
                lastControl = at(v[0], v[1]);
                builder.cubicTo(c1, lastControl, at(v[2], v[3]));
                break;
            }
            case 'Q':
                lastControl = at(v[0], v[1]);
                builder.quadTo(lastControl, at(v[2], v[3]));
                break;
            case 'T':
                // The reflected control is stored, so a chain of T commands keeps reflecting.
                lastControl = previous == 'Q' || previous == 'T'
                                  ? Point{2 * cur.x - lastControl.x, 2 * cur.y - lastControl.y}
                                  : cur;
                builder.quadTo(lastControl, at(v[0], v[1]));
                break;
            case 'A':
                builder.arcTo(v[0], v[1], v[2], flags[0], flags[1], at(v[5], v[6]));
                break;
            case 'Z':
                builder.close();
                break;
        }
        previous = upper;
    }
    return builder.take();
}

}  // namespace svg
