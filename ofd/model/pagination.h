// Pagination: cuts the laid-out strip (as wide as a page, as tall as the
// content) into pages. A box that would cross a page end moves to the top of
// the next page and forced breaks move content before or after a box; every
// move is kept as a shift that applies to all later boxes at or below the
// layout y where it was recorded, so content after a moved box moves with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "base/box.h"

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

// The shifts: an ordered map from layout y (measured from the top of the
// usable area, before any shift) to the shift recorded there, which applies
// to every box at or below that y. Every box placed asks for the sum of the
// shifts at or above its y, so the running sums are kept in key order and
// brought up to date from the lowest key written since the last question:
// shifts are mostly recorded below all earlier ones, so a question costs a
// binary search (summing the map each time made long documents quadratic).
// The sums are added up in key order from 0 exactly as a fresh sum would be.
class BreakShifts {
  public:
    // The value at key, inserted as 0 when missing; the reference is for
    // writing it before the next question.
    float& operator[](float key);
    float at(float key) const { return shifts.at(key); }  // throws when missing
    bool empty() const { return shifts.empty(); }
    size_t size() const { return shifts.size(); }
    void clear();

    // Sum of the values at keys equal to or below y; empty when there is none.
    std::optional<float> sumUpTo(float y) const;

  private:
    std::map<float, float> shifts;
    // Keys in order and the running sum up to each; valid below staleFrom.
    mutable std::vector<float> keys;
    mutable std::vector<float> sums;
    mutable float staleFrom = 0;
    mutable bool stale = false;
};

// One conversion runs per process, on the main thread.
extern BreakShifts breakShifts;

// Sum of the shifts recorded at or above y; empty when there is none.
std::optional<float> breakShiftAt(float y);

// Places one box: sets placement.pageIndex and placement.box and records the
// shifts the box causes. pageBreak asks for a break before the box, or after
// it when breakAfter is set too. breakOwner names the element that declared
// the break (may be null): its break is applied once, by the first box placed
// for it; later boxes of the same element, and any box that shares the top of
// a box that already broke before, follow it instead of breaking again.
// Returns false, after logging why, when the usable page height is not above
// 0, or the box is not finite or reaches pages no document can have (the
// line names maxPages, the run's pages limit, when it is lower than those);
// nothing is placed or recorded then.
bool placeOnPage(const float& pageWidth, const float& pageHeight, const PageMargins& margins,
                 const Box& box, PlacementInfo& placement, bool breakAfter, bool pageBreak,
                 const void* breakOwner = nullptr, uint64_t maxPages = UINT64_MAX);

// Forgets every shift and every applied break (end of a conversion).
void clearPagination();
