/*
 * Tests placeOnPage and the break-shift table it shares with breakShiftAt. Layout y values include
 * the top margin, and each is mapped onto a page index and a y on that page, with 277 usable units
 * per page here. A box that crosses a page end, or that carries a forced break, records a shift in
 * breakShifts keyed at its content y (layout y less the top margin). Every later placement adds
 * all shifts at or below its own content y. The table persists between calls, so the fixture
 * clears it around each test and multi-scenario tests clear it in between.
 */
#include "ofd/model/pagination.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "ofd_test_support.h"

namespace {

// Page height 297 with margins of 10 at top and bottom: 277 usable.
constexpr float PAGE_WIDTH = 210;
// The numbers below use content y = layout y − 10, with page p spanning content 277p to 277(p+1);
// y on page = content y − 277p + 10.
constexpr float PAGE_HEIGHT = 297;
const PageMargins MARGINS{10, 10, 5, 5};

enum Break { NONE, BEFORE, AFTER };

struct Placed {
    int page;
    float y;
};

class Pagination : public ::testing::Test {
  protected:
    void SetUp() override { clearPagination(); }
    void TearDown() override { clearPagination(); }

    // Places a box at layout y (margins included) and returns page and y on page.
    static Placed place(float y, float height, Break kind = NONE, const void* owner = nullptr) {
        PlacementInfo info;
        // AFTER sets both the break-after and forced flags, BEFORE only the forced one; x, width
        // and height never change, since placement only moves a box vertically.
        const bool placed = placeOnPage(PAGE_WIDTH, PAGE_HEIGHT, MARGINS, Box{20, y, 50, height},
                                        info, kind == AFTER, kind != NONE, owner);
        EXPECT_TRUE(placed);
        EXPECT_FLOAT_EQ(info.box.x, 20);
        EXPECT_FLOAT_EQ(info.box.width, 50);
        EXPECT_FLOAT_EQ(info.box.height, height);
        return {info.pageIndex, info.box.y};
    }
};

#define EXPECT_PLACED(placed, pageIndex, yOnPage) \
    do {                                          \
        const Placed p_ = (placed);               \
        EXPECT_EQ(p_.page, pageIndex);            \
        EXPECT_NEAR(p_.y, yOnPage, 1e-3);         \
    } while (0)

TEST_F(Pagination, BoxInsideTheFirstPageStaysWhereItIs) {
    EXPECT_PLACED(place(110, 20), 0, 110);
    EXPECT_TRUE(breakShifts.empty());
}

TEST_F(Pagination, BoxCrossingAPageEndMovesToTheNextPageAndTakesLaterBoxesAlong) {
    // Content 260 ends at 290, past the page end at 277, so the box is pushed by 277 − 260 = 17 to
    // content 277: page 1, y 10.
    EXPECT_PLACED(place(270, 30), 1, 10);
    ASSERT_EQ(breakShifts.size(), 1u);
    EXPECT_FLOAT_EQ(breakShifts.at(260), 17);
    // Content 290 picks up the shift keyed at 260: 290 + 17 = 307, which is 30 into page 1, plus
    // the margin gives 40.
    EXPECT_PLACED(place(300, 10), 1, 40);
}

TEST_F(Pagination, BoxEndingExactlyOnAPageEndFitsOnThatPage) {
    EXPECT_PLACED(place(267, 20), 0, 267);  // Ya + h = 277
    EXPECT_TRUE(breakShifts.empty());
    EXPECT_PLACED(place(267.5f, 20), 1, 10);  // half a unit over: pushed
}

TEST_F(Pagination, BoxAsTallAsAPageIsPushedAndFitsTheNextOne) {
    // Content 100 + 277 ends at 377; the box fits a whole page, so it is pushed by 177 to the
    // start of page 1.
    EXPECT_PLACED(place(110, 277), 1, 10);
    EXPECT_PLACED(place(387, 10), 2, 10);  // right below it: the top of the next page
}

TEST_F(Pagination, BoxTallerThanAPageStaysWhereItStarts) {
    // Height 300 exceeds the 277 usable on any page, so pushing cannot help: the box keeps its
    // start and no shift is recorded.
    EXPECT_PLACED(place(110, 300), 0, 110);
    EXPECT_TRUE(breakShifts.empty());
    EXPECT_PLACED(place(110, 700), 0, 110);  // over more than one page end
}

TEST_F(Pagination, BoxAboveTheUsableAreaLandsOnTheFirstPage) {
    EXPECT_PLACED(place(5, 3), 0, 5);
    EXPECT_PLACED(place(-20, 3), 0, -20);
}

TEST_F(Pagination, BreakBeforeStartsTheNextPage) {
    // The forced break moves content 200 to the next page start 277, recording 77 at key 200; the
    // next box reaches 210 + 77 = 287, so page 1, y 20.
    EXPECT_PLACED(place(210, 10, BEFORE), 1, 10);
    EXPECT_FLOAT_EQ(breakShifts.at(200), 77);
    EXPECT_PLACED(place(220, 10), 1, 20);
    // A box that already starts on page 1 breaks to page 2.
    clearPagination();
    // Content 400 already lies on page 1, so the break goes to page 2's start at 554: shift 154.
    EXPECT_PLACED(place(410, 10, BEFORE), 2, 10);
    EXPECT_FLOAT_EQ(breakShifts.at(400), 154);
}

TEST_F(Pagination, BreakAfterStartsTheNextPageBelowTheBox) {
    // The box itself stays; the shift 277 − 110 = 167 moves whatever lies below it to page 1.
    EXPECT_PLACED(place(110, 10, AFTER), 0, 110);
    // Recorded at the box's bottom, so what shares its top stays with it.
    EXPECT_FLOAT_EQ(breakShifts.at(110), 167);
    EXPECT_PLACED(place(120, 10), 1, 10);
}

TEST_F(Pagination, ShiftsAtOrAboveAYAddUp) {
    EXPECT_FALSE(breakShiftAt(5).has_value());
    breakShifts[10] = 2;
    breakShifts[20] = 3;
    EXPECT_FALSE(breakShiftAt(9.5f).has_value());
    EXPECT_FLOAT_EQ(*breakShiftAt(10), 2);
    EXPECT_FLOAT_EQ(*breakShiftAt(19), 2);
    EXPECT_FLOAT_EQ(*breakShiftAt(20), 5);
    EXPECT_FLOAT_EQ(*breakShiftAt(1000), 5);
}

TEST_F(Pagination, ShiftSumsFollowWritesInAnyOrder) {
    // Writes below, between and onto earlier keys, each followed by questions:
    // every answer is exactly the sum a fresh pass over the shifts in key
    // order gives.
    std::map<float, float> written;
    // Keys 100, 300 and 20 are written twice, so a write replaces the value at its key rather than
    // adding to it.
    const std::pair<float, float> writes[] = {{100, 3},     {50, 2},    {300, 7},
                                              {100, -1},    {75, 0.1f}, {20, 5},
                                              {300, 1e-3f}, {1000, 4},  {20, 0.3f}};
    for (const auto& [key, value] : writes) {
        breakShifts[key] = value;
        written[key] = value;
        for (float y : {10.0f, 20.0f, 60.0f, 75.0f, 99.9f, 100.0f, 250.0f, 300.0f, 5000.0f}) {
            std::optional<float> expected;
            float sum = 0;
            // Ascending keys up to y are summed; expected stays empty when no key lies at or below
            // y, even where the sum would be zero.
            for (const auto& [k, v] : written) {
                if (k > y) break;
                sum += v;
                expected = sum;
            }
            EXPECT_EQ(breakShiftAt(y), expected) << "at " << y << " after writing " << key;
        }
    }
    clearPagination();
    EXPECT_FALSE(breakShiftAt(5000).has_value());
}

// The forced-break rules: a break applies once per declaring element, boxes
// that share the top of a box that broke follow it, shifts at one key add up.
TEST_F(Pagination, ForcedBreakRules) {
    // Equal values but distinct objects: only their addresses matter, as owner pointers that tell
    // one element's boxes from another's.
    const int elementA = 0;
    const int elementB = 0;
    struct Step {
        float y;
        float height;
        Break kind;
        const void* owner;
        int page;
        float yOnPage;
    };
    // First case: the first box breaks from content 200 to 277 (shift 77); the second, owned by
    // the same element, reaches 220 + 77 = 297 and does not break again, so it lands at y 30 on
    // page 1. In the later-element case, owner B at that same 297 breaks to 554, page 2.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"objects of one element break once",
         {{210, 10, BEFORE, &elementA, 1, 10}, {230, 10, BEFORE, &elementA, 1, 30}}},
        {"an element's objects at its top follow its break",
         {{210, 40, BEFORE, &elementA, 1, 10}, {210, 5, BEFORE, &elementA, 1, 10}}},
        {"another element sharing the top follows too",
         {{210, 10, BEFORE, &elementA, 1, 10}, {210, 10, BEFORE, &elementB, 1, 10}}},
        {"without owners, boxes sharing the top follow",
         {{210, 10, BEFORE, nullptr, 1, 10}, {210, 10, BEFORE, nullptr, 1, 10}}},
        {"a later element breaks on its own",
         {{210, 10, BEFORE, &elementA, 1, 10}, {230, 10, BEFORE, &elementB, 2, 10}}},
        {"break after: objects sharing the top stay on the page",
         {{110, 50, AFTER, &elementA, 0, 110},
          {110, 5, AFTER, &elementA, 0, 110},
          {130, 5, AFTER, &elementA, 0, 130},
          {160, 5, NONE, nullptr, 1, 10}}},
        {"a push and a break after in one placement add up",
         {{280, 20, AFTER, &elementA, 1, 10}, {300, 10, NONE, nullptr, 2, 10}}},
        {"a push and a later break before at the same key add up",
         {{270, 20, NONE, nullptr, 1, 10},
          {270, 10, BEFORE, &elementB, 2, 10},
          {280, 10, NONE, nullptr, 2, 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearPagination();
        // Break-after case: only the first box's break counts, recording 277 − 150 = 127 at
        // content 150, so the plain box at content 150 lands at 277, page 1. Push-and-break-after
        // case: the push of 7 at content 270 and the break of 257 at its bottom, content 290, add
        // to 264, taking content 290 to 554.
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.y);
            EXPECT_PLACED(place(step.y, step.height, step.kind, step.owner), step.page,
                          step.yOnPage);
        }
    }
}

TEST_F(Pagination, NoUsableHeightOrNonFiniteBoxIsRefused) {
    const std::string log = ofdtest::logOf([] {
        PlacementInfo info;
        info.pageIndex = 9;
        const Box box{0, 20, 10, 10};
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Refused in turn: margins 150 + 147 that use all 297 units, a zero page height, a NaN y,
        // and a forced break at y 3e38, which is logged as lying beyond any page.
        const bool refused =
            !placeOnPage(210, 297, PageMargins{150, 147, 0, 0}, box, info, false, false) &&
            !placeOnPage(210, 0, PageMargins{}, box, info, false, false) &&
            !placeOnPage(210, 297, PageMargins{10, 10, 0, 0}, Box{0, nan, 10, 10}, info, false,
                         false) &&
            !placeOnPage(210, 297, PageMargins{10, 10, 0, 0}, Box{0, 3e38f, 10, 10}, info, false,
                         true);
        return refused && info.pageIndex == 9 && breakShifts.empty();
    });
    EXPECT_NE(log.find("[LOG_ERROR] page height 297 with top margin 150 and bottom margin 147 "
                       "leaves no room for content"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[LOG_ERROR] page height 0 with top margin 0"), std::string::npos) << log;
    EXPECT_NE(log.find("is not finite and cannot be placed"), std::string::npos) << log;
    EXPECT_NE(log.find("lies beyond any page"), std::string::npos) << log;
}

// A box that reaches pages no document can have is refused; where the run's
// pages limit lies below them, the line names the limit and its setting.
TEST(PlacementFailure, ABoxFarPastThePagesLimitNamesIt) {
    const std::string log = ofdtest::logOf([] {
        PlacementInfo info;
        // A box 1e12 high spans far more pages than either limit given as the last argument. With
        // 100000 the log names that limit; with 2^40 it reports the box as beyond any page.
        const Box tall{0, 20, 10, 1e12f};
        const bool refused =
            !placeOnPage(210, 297, PageMargins{}, tall, info, false, false, nullptr, 100000) &&
            !placeOnPage(210, 297, PageMargins{}, tall, info, false, false, nullptr,
                         uint64_t{1} << 40);
        clearPagination();
        return refused && breakShifts.empty();
    });
    // The float 1e12 prints as 999999995904, the float value nearest to it.
    EXPECT_NE(log.find("[LOG_ERROR] box at layout y 20, 999999995904 high, reaches past the "
                       "limit of 100000 pages (limits.pages) and cannot be placed\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[LOG_ERROR] box at layout y 20.000000 lies beyond any page and cannot be "
                       "placed\n"),
              std::string::npos)
        << log;
}

}  // namespace
