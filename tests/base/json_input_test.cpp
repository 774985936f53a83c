// Data and configuration JSON: the nesting cap, the first value of the text,
// and the position of the refusal.
#include "base/json_input.h"

#include <gtest/gtest.h>

#include <string>

#include "support/child_log.h"
#include "support/temp_dir.h"

namespace {

std::string nestedArrays(size_t depth) {
    // depth 2 gives "[[]]".
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string nestedObjects(size_t depth) {
    // depth 2 gives {"k":{"k":1}}.
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += "{\"k\":";
    text += "1";
    return text + std::string(depth, '}');
}

TEST(JsonInput, NestingUpToTheCapIsAccepted) {
    for (const std::string& text : {nestedArrays(MAX_JSON_DEPTH), nestedObjects(MAX_JSON_DEPTH)}) {
        // Exactly MAX_JSON_DEPTH levels is neither flagged nor refused by the parser.
        EXPECT_EQ(findExcessNesting(text, MAX_JSON_DEPTH), std::string_view::npos);
        const auto value = parseJsonText<jsonhook::OrderedJson>(text, true);
        EXPECT_TRUE(value.is_structured());
    }
}

TEST(JsonInput, NestingPastTheCapIsFoundWhereItStarts) {
    const std::string arrays = nestedArrays(MAX_JSON_DEPTH + 1);
    // The bracket one past the cap sits at index MAX_JSON_DEPTH, counting from 0.
    EXPECT_EQ(findExcessNesting(arrays, MAX_JSON_DEPTH), MAX_JSON_DEPTH);
    const std::string objects = nestedObjects(MAX_JSON_DEPTH + 1);
    // Objects take five characters a level, so the character at the offset is checked instead of a
    // number.
    EXPECT_EQ(objects[findExcessNesting(objects, MAX_JSON_DEPTH)], '{');
    // Brackets inside strings and after the first value do not count.
    const std::string inString = "[\"" + std::string(2000, '[') + "\\\"[\"]";
    EXPECT_EQ(findExcessNesting(inString, MAX_JSON_DEPTH), std::string_view::npos);
    // A quote after an even run of backslashes ends the string; what follows counts.
    const std::string afterEscapes = "[\"a\\\\\\\\\", " + arrays + "]";
    // The prefix is ten characters: [, ", a, four backslashes, ", comma, space. The outer bracket
    // adds a level, so arrays' own bracket at index cap - 1 is the first too deep: 10 + cap - 1.
    EXPECT_EQ(findExcessNesting(afterEscapes, MAX_JSON_DEPTH), 10 + MAX_JSON_DEPTH - 1);
    const std::string afterOddEscapes = "[\"\\\\\\\", " + arrays + "\"]";
    // Three backslashes escape the quote, so the string runs on through the arrays to the final
    // "\"]".
    EXPECT_EQ(findExcessNesting(afterOddEscapes, MAX_JSON_DEPTH), std::string_view::npos);
    // An unterminated string hides its brackets up to the end of the text.
    EXPECT_EQ(findExcessNesting("[\"unterminated [[[", 2), std::string_view::npos);
    EXPECT_EQ(findExcessNesting("{} " + arrays, MAX_JSON_DEPTH), std::string_view::npos);
    EXPECT_EQ(findExcessNesting("\"a\" " + arrays, MAX_JSON_DEPTH), std::string_view::npos);
    // The three leading bytes shift the offset by 3.
    EXPECT_EQ(findExcessNesting("\xEF\xBB\xBF" + arrays, MAX_JSON_DEPTH), MAX_JSON_DEPTH + 3);
}

TEST(JsonInput, TooDeepIsAParseErrorWithItsPosition) {
    testsupport::TempDir dir;
    const std::string log = testsupport::logOfChild(dir, 1, [] {
        (void)parseJsonText<jsonhook::OrderedJson>("{\n \"a\": " + nestedArrays(600) + "}", false);
    });
    EXPECT_EQ(log,
              "[LOG_ERROR] json parse error: at line 2, column 518  syntax error while parsing "
              "value - nesting deeper than 512 levels\n"
              "[LOG_ERROR] json parsing error: [json.exception.parse_error.101] parse error at "
              "line 2, column 518: syntax error while parsing value - nesting deeper than 512 "
              "levels\n");
}

TEST(JsonInput, WithoutAnErrorPolicyTheErrorIsThrown) {
    // nlohmann::json has no policy, so both the depth refusal and the second value throw
    // parse_error.
    EXPECT_THROW((void)parseJsonText<nlohmann::json>(nestedArrays(513), true),
                 nlohmann::json::parse_error);
    EXPECT_THROW((void)parseJsonText<nlohmann::json>("{} {}", true), nlohmann::json::parse_error);
}

TEST(JsonInput, TheFirstValueIsTakenUnlessTheWholeTextMustBeOne) {
    // With false, the first value is returned and the text after it is not looked at, unbalanced
    // brackets included.
    EXPECT_EQ(parseJsonText<jsonhook::OrderedJson>("{\"a\":1} trailing [[", false),
              jsonhook::OrderedJson::parse("{\"a\":1}"));
    // With true, the leading bytes and trailing white space are allowed around the single value.
    EXPECT_EQ(parseJsonText<nlohmann::json>("\xEF\xBB\xBF {\"a\":[1]}\n", true),
              nlohmann::json::parse("{\"a\":[1]}"));
}

}  // namespace

// Where the text after the first value begins, for every kind of first value:
// the parser stops there (a number where its grammar ends), and white space
// after the value is no rest.
TEST(JsonInput, TheRestAfterTheFirstValueIsFound) {
    // The rest skips white space after the value. "-0 1" gives 3, the '1', not 2. "0x1" gives 1,
    // since a number ends after its 0.
    const size_t none = std::string::npos;
    const struct {
        const char* text;
        size_t rest;
    } cases[] = {
        {"{\"total\": 100}{\"total\": 999999}", 14},
        {"{\"a\":\"}\"} x", 10},
        {"[1, [2]] ]", 9},
        {"\"a\\\"b\" 1", 7},
        {"12.5e3x", 6},
        {"-0 1", 3},
        {"0x1", 1},
        {"true false", 5},
        {"null,", 4},
        {"\xEF\xBB\xBF{} {}", 6},
        {"{\"a\": 1}\n\t \r\n", none},
        {"{\"a\": 1}", none},
        {"7", none},
    };
    for (const auto& c : cases) {
        // Starting at 0 shows that the call itself writes npos when only white space follows.
        size_t rest = 0;
        (void)parseJsonText<nlohmann::json>(c.text, false, &rest);
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}
