#include "base/utf8.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct SanitizeCase {
    std::string input;
    std::string expected;
};

class Sanitize : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(Sanitize, CleansInPlace) {
    std::string buffer = GetParam().input;
    size_t length = 99;
    sanitizeUtf8(buffer.data(), &length);
    EXPECT_EQ(std::string(buffer.c_str()), GetParam().expected);
    EXPECT_EQ(length, GetParam().expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sanitize,
    ::testing::Values(SanitizeCase{"\xEF\xBB\xBF"
                                   "A",
                                   "A"},                   // byte-order mark
                      SanitizeCase{"a\tb\nc\r", "ab\nc"},  // controls but newline
                      SanitizeCase{"\xE4\xB8"
                                   "A",
                                   "A"},                   // sequence cut short
                      SanitizeCase{"x\x80y\xFFz", "xyz"},  // stray bytes
                      SanitizeCase{"中文", "中文"},        // whole sequences kept
                      SanitizeCase{"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},  // outside the BMP
                      SanitizeCase{"a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},  // BOM only skipped at start
                      SanitizeCase{"\xE4\xB8", ""},                    // cut short at the end
                      SanitizeCase{"a\xEF\xBF\xBE"
                                   "b\xEF\xBF\xBF"
                                   "c\xEF\xBF\xBD",
                                   "ab"
                                   "c\xEF\xBF\xBD"},  // U+FFFE, U+FFFF go; U+FFFD stays
                      SanitizeCase{"", ""}));

TEST(Utf8, IsAllWhitespace) {
    EXPECT_FALSE(isAllWhitespace(nullptr));
    EXPECT_TRUE(isAllWhitespace(""));
    EXPECT_TRUE(isAllWhitespace(" \t\n"));
    EXPECT_FALSE(isAllWhitespace("\xC2\xA0"));  // no-break space is not white space here
    EXPECT_FALSE(isAllWhitespace(" a "));
}

TEST(Utf8, ReplaceAll) {
    EXPECT_EQ(replaceAll("123e4567-e89b-12d3-a456-426614174000", "-", "").size(), 32u);
    EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");  // the replacement is not searched again
    EXPECT_EQ(replaceAll("abc", "x", "y"), "abc");
}

struct LengthCase {
    const char* text;
    size_t expected;
};

TEST(Utf8, Length) {
    const LengthCase cases[] = {
        {"", 0},
        {"abcd", 4},
        {"ab\x80"
         "cd",
         4},  // lone continuation byte skipped
        {"中文字", 3},
        {"\xF0\x9F\x98\x80"
         "a",
         2},                  // outside the BMP
        {"\xE4\xB8", 0},      // incomplete
        {"\xC0\xAF", 0},      // overlong form
        {"\xED\xA0\x80", 0},  // surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(utf8Length(c.text), c.expected) << c.text;
    EXPECT_EQ(utf8Length(nullptr), 0u);
}

TEST(Utf8, PrefixAndCharAt) {
    EXPECT_EQ(utf8Prefix("中文字", 2), std::optional<std::string>("中文"));
    EXPECT_EQ(utf8Prefix("", 3), std::optional<std::string>(""));
    EXPECT_EQ(utf8Prefix("abc", 0), std::optional<std::string>(""));
    EXPECT_EQ(utf8Prefix("ab", 5), std::optional<std::string>("ab"));
    EXPECT_EQ(utf8Prefix("a\xE4\xB8", 2), std::optional<std::string>("a\xE4\xB8"));  // cut short
    EXPECT_EQ(utf8Prefix("a\x80z", 2), std::nullopt);  // byte that starts no character

    EXPECT_EQ(utf8CharAt("a中b", 1), "中");
    EXPECT_EQ(utf8CharAt("a中b", 3), "");  // index equal to the count
    EXPECT_EQ(utf8CharAt("a\x80z", 1), "");
    EXPECT_EQ(utf8CharAt("a\xE4\xB8", 1), "");
    EXPECT_EQ(utf8CharAt("\xF0\x9F\x98\x80", 0), "\xF0\x9F\x98\x80");
}

TEST(Utf8, WideConversionRoundTrips) {
    const std::string text = "中文 a\xF0\x9F\x98\x80";
    const std::wstring wide = utf8ToWide(text);
    ASSERT_EQ(wide.size(), 5u);
    EXPECT_EQ(wide[0], L'中');
    EXPECT_EQ(static_cast<char32_t>(wide[4]), U'\U0001F600');
    EXPECT_EQ(wideToUtf8(wide), text);
}

TEST(Utf8, WideConversionOfBrokenInput) {
    EXPECT_EQ(utf8ToWide("a\xFF"
                         "b\xE4\xB8"),
              L"ab");
    std::wstring wide = L"ab";
    wide.push_back(static_cast<wchar_t>(0xD800));  // a surrogate has no UTF-8 form
    wide += L"cd";
    EXPECT_EQ(wideToUtf8(wide), "ab");
}

TEST(Utf8, DataImageUrl) {
    EXPECT_TRUE(isDataImageUrl("data:image/png;base64,QQ=="));
    EXPECT_FALSE(isDataImageUrl("data:text/plain,x"));
    EXPECT_FALSE(isDataImageUrl("DATA:image/png,x"));
}

}  // namespace
