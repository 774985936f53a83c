// Where an element's background and borders are drawn. Each is a path object
// filed with the element's own box, so that pagination puts it exactly where
// it put the element: the walk placed that box already, and placing it again
// records no new shift. (A box that began above the element's top, such as a
// border grown by half its line width, would miss a shift recorded for the
// element and could stay behind on the previous page.) The builder then draws
// in the box it gets back, in page coordinates.
#pragma once

#include <optional>

#include "base/box.h"

struct DOMNode;
class OFDRoot;
class PathObject;
struct PlacementInfo;

struct DecorationArea {
    // The element's box: on its page; in a scroll block or a header or footer
    // as laid out (those are not paginated).
    Box box;
    // The box ran past the bottom of the page's usable area and was cut
    // there; what lies beyond is not drawn.
    bool cut = false;
};

// Files the path, whose boundary is still the element's box: into the
// element's scroll block, or through OFDRoot::addObject. Empty when the path
// was left out (logged there), and when keepWhenCut is false and the box
// would be cut: the path is then deleted unfiled (a line along the bottom of
// a box that runs past its page has nothing left to draw).
std::optional<DecorationArea> fileDecoration(const DOMNode* node, OFDRoot* root,
                                             PlacementInfo& placement, PathObject* path,
                                             int drawOrder, bool keepWhenCut = true);

// The leading number of the element's own "border-radius"; 0 without one or
// when the value does not start with a number.
float borderRadius(const DOMNode* node);
