// Pagination: cuts the laid-out strip (as wide as a page, as tall as the
// content) into pages. A box that would cross a page end moves to the top of
// the next page and forced breaks move content before or after a box; every
// move is kept as a shift that applies to all later boxes at or below the
// layout y where it was recorded, so content after a moved box moves with it.
#pragma once

#include <map>
#include <optional>

#include "app/box.h"

struct PageMargins {
    float top = 0;
    float bottom = 0;
    float left = 0;
    float right = 0;
};

struct PlacementInfo {
    int pageIndex = 0;  // out: page the box landed on
    int pageId = 0;     // out: that page's ID (set by OFDRoot::addObject)
    Box box;            // out: the placed box, from the page's top-left corner
    // in: header or footer content, written on every page instead of being
    // paginated; fromFooter tells which hide list applies.
    bool documentWide = false;
    bool fromFooter = false;
};

// Shifts by layout y (measured from the top of the usable area, before any
// shift). One conversion runs per process, on the main thread.
extern std::map<float, float> breakShifts;

// Sum of the shifts recorded at or above y; empty when there is none.
std::optional<float> breakShiftAt(float y);

// Places one box: sets placement.pageIndex and placement.box and records the
// shifts the box causes. pageBreak asks for a break before the box, or after
// it when breakAfter is set too. breakOwner names the element that declared
// the break (may be null): its break is applied once, by the first box placed
// for it; later boxes of the same element, and any box that shares the top of
// a box that already broke before, follow it instead of breaking again.
// Returns false, after logging why, when the usable page height is not above
// 0 or the box is not finite; nothing is placed or recorded then.
bool placeOnPage(const float& pageWidth, const float& pageHeight, const PageMargins& margins,
                 const Box& box, PlacementInfo& placement, bool breakAfter, bool pageBreak,
                 const void* breakOwner = nullptr);

// Forgets every shift and every applied break (end of a conversion).
void clearPagination();
