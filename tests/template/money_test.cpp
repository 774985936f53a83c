// The money words as C++ functions: the integer table and the supported range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "template/functions.h"

namespace {

// The rows follow the zero rules: one 零 stands for a run of zeros between digits (1005 gives 壹仟零伍,
// 100010000 gives 壹亿零壹万), and trailing zeros write nothing (110 gives 壹佰壹拾). Both -1 and
// 10000000000000 lie outside the range and give an empty string.
TEST(ChineseInteger, FollowsTheZeroRules) {
    const struct {
        int64_t n;
        const char* words;
    } rows[] = {
        {0, "零"},
        {5, "伍"},
        {10, "壹拾"},
        {15, "壹拾伍"},
        {101, "壹佰零壹"},
        {110, "壹佰壹拾"},
        {1000, "壹仟"},
        {1005, "壹仟零伍"},
        {1010, "壹仟零壹拾"},
        {9999, "玖仟玖佰玖拾玖"},
        {10000, "壹万"},
        {10005, "壹万零伍"},
        {10010, "壹万零壹拾"},
        {11000, "壹万壹仟"},
        {100000, "壹拾万"},
        {100000000, "壹亿"},
        {100000001, "壹亿零壹"},
        {100010000, "壹亿零壹万"},
        {2147483647, "贰拾壹亿肆仟柒佰肆拾捌万叁仟陆佰肆拾柒"},
        {9999999999999, "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖"},
        {-1, ""},
        {10000000000000, ""},
    };
    for (const auto& row : rows) {
        // The trace tags each failure with its number, so a wrong row shows which input failed.
        SCOPED_TRACE(row.n);
        EXPECT_EQ(formatChineseInteger(row.n), row.words);
    }
}

TEST(ChineseAmount, RefusesWhatItCannotWrite) {
    EXPECT_FALSE(formatChineseAmount(10000000000000.0).has_value());
    // 9999999999999.996 is below 1e13 but above 9999999999999.99, the largest amount in the rmb
    // range message, so it is refused.
    EXPECT_FALSE(formatChineseAmount(9999999999999.996).has_value());
    EXPECT_FALSE(formatChineseAmount(-1e20).has_value());
    EXPECT_FALSE(formatChineseAmount(std::numeric_limits<double>::infinity()).has_value());
    EXPECT_FALSE(formatChineseAmount(std::nan("")).has_value());
    // 1e-300 rounds to no cents, which leaves zero yuan with 整.
    EXPECT_EQ(formatChineseAmount(1e-300), "零元整");
    // 0.125 is an exact binary half cent, so 12.5 cents becomes 13 and gives 壹角叁分.
    EXPECT_EQ(formatChineseAmount(0.125), "零元壹角叁分");
}

TEST(Thousands, KeepsTheSignInFront) {
    EXPECT_EQ(formatThousands(-0.001), "0.00");  // rounds to nothing: no sign
    EXPECT_EQ(formatThousands(-0.01), "-0.01");
    // The .5 keeps two decimals, and the sign goes before the grouped digits.
    EXPECT_EQ(formatThousands(-999999.5), "-999,999.50");
    EXPECT_EQ(formatThousands(100), "100.00");
}

}  // namespace
