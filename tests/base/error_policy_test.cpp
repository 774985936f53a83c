/*
 * Runs code that raises JSON parse, out-of-range and type errors, and template errors, each in a
 * child via logOfChild, and compares the log each child leaves. Most comparisons are exact, so no
 * other lines may appear. The last test, run in this process, shows the plain library still
 * throwing.
 */
#include "base/error_policy.h"

#include <gtest/gtest.h>

#include "base/logger.h"
#include "jsonhook/json.h"
#include "support/child_log.h"
#include "support/temp_dir.h"

using testsupport::readFile;
using testsupport::TempDir;

namespace {

TEST(ErrorPolicy, ParseErrorLogsPositionThenText) {
    TempDir dir;
    const auto log = testsupport::logOfChild(dir, 1, [] {
        // Column 6 is the closing brace of {"a":}, where a value was expected.
        auto parsed = jsonhook::OrderedJson::parse("{\"a\":}");
        (void)parsed;
    });
    // The position line comes first, with two spaces before the message. The library's own text
    // with its id follows on the next line.
    EXPECT_NE(log.find("[LOG_ERROR] json parse error: at line 1, column 6  syntax error"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\n[LOG_ERROR] json parsing error: [json.exception.parse_error.101] parse "
                       "error at line 1, column 6: syntax error"),
              std::string::npos)
        << log;
}

TEST(ErrorPolicy, OutOfRangeLogsDetailAndClosingLine) {
    TempDir dir;
    const auto log = testsupport::logOfChild(dir, 1, [] {
        nlohmann::json font = nlohmann::json::object();
        (void)font.at("default");
    });
    // The detail line has no space after "error:". Then comes the same closing line that parse
    // errors end with.
    EXPECT_EQ(log,
              "[LOG_ERROR] json parse error:[json.exception.out_of_range.403] key 'default' not "
              "found\n[LOG_ERROR] json parsing error: [json.exception.out_of_range.403] key "
              "'default' not found\n");
}

TEST(ErrorPolicy, TypeErrorLogsOneLine) {
    TempDir dir;
    const auto log = testsupport::logOfChild(dir, 1, [] {
        nlohmann::json value = 5;
        (void)value.get<std::string>();
    });
    // A type error leaves a single line, with no detail line before it.
    EXPECT_EQ(log,
              "[LOG_ERROR] json parsing error: [json.exception.type_error.302] type must be "
              "string, but is number\n");
}

TEST(ErrorPolicy, TemplateErrorEndsWithStatusOne) {
    TempDir dir;
    const auto log =
        testsupport::logOfChild(dir, 1, [] { templateErrorExit("unexpected end", 3, 14); });
    EXPECT_EQ(log, "[LOG_ERROR] tp parsing error: unexpected end at row:3 col:14 \n");
}

// A name in the message keeps all its bytes, a NUL too (shown escaped); a
// long message is cut where a formatted line is.
TEST(ErrorPolicy, TemplateErrorKeepsANulAndIsCutLikeAFormattedLine) {
    TempDir dir;
    const auto log = testsupport::logOfChild(dir, 1, [] {
        // The length 30 keeps the NUL inside the string, and the log shows it as \x00 rather than
        // ending the name there.
        templateErrorExit(std::string("include 'a.html\0/../x' refused", 30), 1, 2);
    });
    EXPECT_EQ(log,
              "[LOG_ERROR] tp parsing error: include 'a.html\\x00/../x' refused at row:1 "
              "col:2 \n");
    TempDir other;
    const auto cut =
        testsupport::logOfChild(other, 1, [] { templateErrorExit(std::string(2000, 'm'), 1, 2); });
    // 2000 characters do not fit: the line keeps 1023 - 18 of them, and " at row:1 col:2 " is lost
    // entirely.
    EXPECT_EQ(cut, "[LOG_ERROR] tp parsing error: " + std::string(1023 - 18, 'm') + "\n");
}

TEST(ErrorPolicy, WithoutHandlerTheLibraryThrows) {
    // Outside a child, plain nlohmann::json::parse throws parse_error as the library does by
    // default.
    EXPECT_THROW(
        {
            auto parsed = nlohmann::json::parse("nope");
            (void)parsed;
        },
        nlohmann::json::parse_error);
}

}  // namespace
