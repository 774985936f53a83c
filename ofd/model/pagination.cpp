#include "ofd/model/pagination.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <set>

#include "base/logger.h"
#include "ofd/xml/xml_helpers.h"

BreakShifts breakShifts;

float& BreakShifts::operator[](float key) {
    // A NaN key has no place in the order: every sum is made anew.
    if (!stale || std::isnan(key) || key < staleFrom) {
        staleFrom = std::isnan(key) ? -INFINITY : key;
        stale = true;
    }
    return shifts[key];
}

void BreakShifts::clear() {
    shifts.clear();
    keys.clear();
    sums.clear();
    stale = false;
}

std::optional<float> BreakShifts::sumUpTo(float y) const {
    if (stale) {
        // Drop the sums from the first changed key on and add them up again.
        const auto keep = std::lower_bound(keys.begin(), keys.end(), staleFrom) - keys.begin();
        keys.resize(static_cast<size_t>(keep));
        sums.resize(static_cast<size_t>(keep));
        float sum = sums.empty() ? 0.0f : sums.back();
        auto it = keys.empty() ? shifts.begin() : shifts.upper_bound(keys.back());
        for (; it != shifts.end(); ++it) {
            sum += it->second;
            keys.push_back(it->first);
            sums.push_back(sum);
        }
        stale = false;
    }
    const auto end = std::upper_bound(keys.begin(), keys.end(), y);
    if (end == keys.begin()) return std::nullopt;
    return sums[static_cast<size_t>(std::prev(end) - keys.begin())];
}

namespace {

// Elements whose forced break has been applied, and the layout tops at which
// a box broke before itself: later boxes of the same element, or sharing
// such a top, follow the break instead of breaking again.
std::set<const void*> appliedBreakOwners;
std::set<float> brokenBeforeTops;

// A box whose bottom reaches a page end by less than this (in layout units)
// still fits on that page: layout values carry float rounding, and a box that
// ends exactly on the page end must not be pushed to the next page.
constexpr float FIT_TOLERANCE = 1e-3f;

// Page quotients beyond this are no page anyone can have; they also keep the
// conversion to int defined.
constexpr float MAX_PAGE_QUOTIENT = static_cast<float>(INT_MAX / 2);

void recordShift(float key, float value) {
    breakShifts[key] += value;
}

}  // namespace

std::optional<float> breakShiftAt(float y) {
    return breakShifts.sumUpTo(y);
}

bool placeOnPage(const float& pageWidth, const float& pageHeight, const PageMargins& margins,
                 const Box& box, PlacementInfo& placement, bool breakAfter, bool pageBreak,
                 const void* breakOwner, uint64_t maxPages) {
    (void)pageWidth;  // the strip is as wide as a page: x needs no change
    const float usableHeight = (pageHeight - margins.bottom) - margins.top;
    if (!std::isfinite(usableHeight) || usableHeight <= 0) {
        logErrorFormat(
            "page height %s with top margin %s and bottom margin %s leaves no room for content",
            formatNumber(pageHeight).c_str(), formatNumber(margins.top).c_str(),
            formatNumber(margins.bottom).c_str());
        return false;
    }
    if (!isFiniteBox(box) || !std::isfinite(margins.left)) {
        logErrorFormat("box %f %f %f %f is not finite and cannot be placed", box.x, box.y,
                       box.width, box.height);
        return false;
    }
    const float x0 = box.x - margins.left;
    const float y0 = box.y - margins.top;
    const float ya = y0 + breakShiftAt(y0).value_or(0.0f);
    const float h = box.height;
    const float startQuotient = std::floor(ya / usableHeight);
    float endQuotient = h > 0 ? std::floor((ya + h - FIT_TOLERANCE) / usableHeight) : startQuotient;
    if (endQuotient < startQuotient) endQuotient = startQuotient;
    if (!std::isfinite(ya) || std::fabs(startQuotient) > MAX_PAGE_QUOTIENT ||
        std::fabs(endQuotient) > MAX_PAGE_QUOTIENT) {
        // Far past the pages limit, where one is set below the last page
        // index there can be: the limit is what the user can act on.
        if (maxPages <= static_cast<uint64_t>(MAX_PAGE_QUOTIENT)) {
            logErrorFormat(
                "box at layout y %s, %s high, reaches past the limit of %llu pages "
                "(limits.pages) and cannot be placed",
                formatNumber(box.y).c_str(), formatNumber(box.height).c_str(),
                static_cast<unsigned long long>(maxPages));
        } else {
            logErrorFormat("box at layout y %f lies beyond any page and cannot be placed", box.y);
        }
        return false;
    }
    const int start = startQuotient < 0 ? 0 : static_cast<int>(startQuotient);
    const int end = static_cast<int>(endQuotient);
    const bool ownerDone = breakOwner != nullptr && appliedBreakOwners.count(breakOwner) > 0;
    const bool breakBefore =
        pageBreak && !breakAfter && !ownerDone && brokenBeforeTops.count(y0) == 0;

    int page = start;
    float yOnPage = 0;
    if (breakBefore) {
        page = start + 1;
        recordShift(y0, static_cast<float>(page) * usableHeight - ya);
        brokenBeforeTops.insert(y0);
        if (breakOwner != nullptr) appliedBreakOwners.insert(breakOwner);
    } else {
        const int target = end > 0 ? end : 0;
        const bool spansPages = end > 0 && end - start > 1;
        const bool fitsOnePage = h <= usableHeight + FIT_TOLERANCE;
        if (!spansPages && start != target && fitsOnePage) {
            // Crosses a page end but fits on a page: to the top of the next.
            recordShift(y0, static_cast<float>(target) * usableHeight - ya);
            page = target;
            yOnPage = 0;
        } else {
            page = start;
            yOnPage = ya - static_cast<float>(start) * usableHeight;
        }
        if (pageBreak && breakAfter && !ownerDone) {
            // Keyed at the box's bottom, so that boxes sharing its top stay
            // with it and whatever starts below it begins the next page.
            recordShift(y0 + h, (usableHeight - yOnPage) - h);
            if (breakOwner != nullptr) appliedBreakOwners.insert(breakOwner);
        }
    }
    placement.pageIndex = page;
    placement.box = Box{x0 + margins.left, yOnPage + margins.top, box.width, box.height};
    return true;
}

void clearPagination() {
    breakShifts.clear();
    appliedBreakOwners.clear();
    brokenBeforeTops.clear();
}
