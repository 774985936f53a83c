// Builds subpaths of cubic segments from drawing commands, and reads SVG path
// data ("d") with it.
#pragma once

#include <string_view>
#include <vector>

#include "svg/image.h"

namespace svg {

class PathBuilder {
  public:
    void moveTo(Point p);
    // Lines, quadratic curves and arcs become cubic segments.
    void lineTo(Point p);
    void cubicTo(Point c1, Point c2, Point p);
    void quadTo(Point c, Point p);
    // An elliptical arc to p as path data describes it (radii, x-axis
    // rotation in degrees and the two flags); at most a quarter turn per cubic.
    void arcTo(float rx, float ry, float rotation, bool largeArc, bool sweep, Point p);
    // Closes the subpath with a line back to its start when it ends elsewhere.
    void close();

    Point current() const { return last; }
    // The subpaths with at least one segment; the builder is empty afterwards.
    std::vector<Path> take();

  private:
    void ensureSubpath();

    std::vector<Path> paths;
    bool open = false;  // paths.back() takes segments
    Point start;
    Point last;
};

// The subpaths of path data. Reading stops at the first error and keeps what
// was read before it.
std::vector<Path> parsePathData(std::string_view data);

}  // namespace svg
