// Vector drawings: a path is a list of commands in the abbreviated path syntax
// of the OFD format ("M x y" move, "L x y" line, "B x1 y1 x2 y2 x3 y3" cubic
// Bezier, "C" close), written as the text of an "AbbreviatedData" element.
//
// Use a PathObject for anything drawn on a page or in a scroll block:
//
//     auto* path = new PathObject(node);      // boundary = the node's box
//     path->boxOutline({0, 0, w, h}, 0);      // coordinates in the boundary's
//     path->fill = path->fillSet = true;      // own space: (0, 0) is its
//     path->fillColor = color;                // top-left corner, unless a CTM
//     root->addObject(DRAW_ORDER_BACK, path, placement);  // maps them
//
// Every append checks its coordinates: a NaN or infinite one is refused (the
// command is not appended), logged once, and marks the path as broken, so
// that later appends are ignored, hasFiniteNumbers() is false (OFDRoot::addObject
// leaves the object out) and write() writes nothing. A path is
// never written with a missing operand. The appenders return false when they
// appended nothing for that reason.
//
// Stroke and fill follow the schema's defaults when their was-set flags stay
// clear: a path is stroked (LineWidth 0.353 when none is set) and not filled.
#pragma once

#include <string>
#include <vector>

#include "base/box.h"
#include "ofd/model/objects.h"

struct PathPoint {
    float x = 0;
    float y = 0;
};

// The drawing part shared by every path element. Not a page object itself:
// a bare "Path" element is only valid inside a clip area, so only subclasses
// (PathObject, or a clip area's path) are made.
class Path : public BaseObject {
  public:
    ~Path() override;

    // Writes a "Path" element under the parent (a clip area's Area): the
    // common attributes and children, then "AbbreviatedData".
    int write(XmlElement parent, const Page* page) override;
    bool hasFiniteNumbers() const override;

    bool moveTo(PathPoint point);  // "M" x y
    bool lineTo(PathPoint point);  // "L" x y
    // A cubic Bezier from the current point (start, which is not written)
    // through two control points to end: "B" x1 y1 x2 y2 x3 y3.
    bool bezierTo(PathPoint start, PathPoint control1, PathPoint control2, PathPoint end);
    void close();  // "C"

    // An open segment: "M" x1 y1 "L" x2 y2. It is not closed, so a dash
    // pattern is not drawn back over itself.
    bool line(float x1, float y1, float x2, float y2);

    // A closed rectangle, with rounded corners when the radius is above 0
    // (see roundedRect); 0 or less gives the four plain corners.
    bool boxOutline(const Box& rect, float radius);

    // The rectangle with rounded corners, clockwise from the top edge, closed.
    // The corner radius is radius + 1/12, clamped to half the smaller side so
    // that the outline never crosses itself; each corner is one Bezier whose
    // control points lie close to the corner.
    bool roundedRect(const Box& rect, float radius);

    // A box cut off at its bottom edge (one that runs on past the end of its
    // page): up the left side from the bottom-left corner, across the top and
    // down the right side, the top corners rounded as roundedRect rounds them
    // (square for a radius of 0 or less). Not closed: close() makes it the
    // filled area of such a box.
    bool openBottomOutline(const Box& rect, float radius);

    // Appends every command token followed by one blank ("M 0 0 L 4 0 ").
    void joinCommands(std::string& out) const;

    // The command tokens one by one (a copy, for inspection).
    std::vector<std::string> commands() const;
    // The length of the written command text ("AbbreviatedData").
    size_t commandBytes() const { return commandText.size(); }

    // Fills with the even-odd rule ("Rule" = "Even-Odd") instead of the
    // default non-zero one: an area inside two subpaths is left open.
    bool evenOdd = false;

    // True once a coordinate was refused.
    bool broken() const { return refused; }

  protected:
    explicit Path(const DOMNode* node);
    // The element of the given name with the common part (children in the
    // schema's order: Actions, Clips, StrokeColor, FillColor) and the data.
    int writeAs(XmlElement parent, const Page* page, const char* name);

  private:
    bool append(const char* command, std::initializer_list<PathPoint> points);

    // The tokens as written: each followed by one blank.
    std::string commandText;
    bool refused = false;
};

// A path drawn on a page or in a scroll block: the "PathObject" element.
class PathObject : public Path {
  public:
    // Boundary from the node's box (null allowed: boundary 0 0 0 0).
    explicit PathObject(const DOMNode* node);
    ~PathObject() override;
    int write(XmlElement parent, const Page* page) override;
};
