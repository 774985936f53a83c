// The paths that end the run: template errors through templateErrorExit,
// JSON errors of the template functions through the JSON error policy, and
// what the functions log. Each runs in a child process.
#include "stage_harness.h"
#include "template/render.h"

namespace {

using stagetest::logOfChild;
using testsupport::readFile;
using testsupport::TempDir;

// Renders a template file with data in the child and writes the output next to the log.
std::string renderInChild(const TempDir& dir, int expectedStatus, const std::string& source,
                          const std::string& data = "{}") {
    // The template exists before the child runs. out.html is written only when renderTemplateFile
    // returns, and the type-error test relies on this.
    const std::string templatePath = dir.write("page.html", source);
    const std::string outPath = dir.file("out.html");
    // The returned string is the whole log the child wrote, and each test compares it exactly or
    // by prefix.
    return logOfChild(dir, expectedStatus, [&] {
        const std::string html = renderTemplateFile(templatePath, FifoJson::parse(data));
        dir.write("out.html", html);
    });
}

// Positions are 1-based row and column. In "  {{ name </p>" the '/' is column 12. An unclosed
// "<p>{{ name" reports column 4, where the braces open. The expected text ends with a space before
// the newline.
TEST(TemplatePolicy, TemplateErrorsLogTheirPlaceAndEndTheRun) {
    const struct {
        const char* source;
        const char* line;
    } rows[] = {
        {"<p>\n  {{ name </p>\n", "expected expression, got '/' at row:2 col:12 "},
        {"<p>{{ name", "expected expression close, got '<eof>' at row:1 col:4 "},
        {"<p>\n{{ frobnicate(1) }}", "unknown function frobnicate at row:2 col:4 "},
        {"{% for x in xs %}\n{{ x.missing }}\n{% endfor %}",
         "variable 'x.missing' not found at row:2 col:4 "},
        {"{% if true %}open", "unmatched if at row:1 col:1 "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        TempDir dir;
        // The data gives the for loop one empty object, so x.missing is actually looked up and
        // fails. The other rows ignore the data.
        const std::string log = renderInChild(dir, 1, row.source, R"({"xs": [{}]})");
        EXPECT_EQ(log, std::string("[LOG_ERROR] tp parsing error: ") + row.line + "\n");
    }
}

// A missing file uses the same prefix as parse errors and reports row:0 col:0.
TEST(TemplatePolicy, MissingTemplateFileIsAFileError) {
    TempDir dir;
    const std::string missing = dir.file("absent.html");
    const std::string log =
        logOfChild(dir, 1, [&] { renderTemplateFile(missing, FifoJson::object()); });
    EXPECT_EQ(log, "[LOG_ERROR] tp parsing error: failed accessing file at '" + missing +
                       "' at row:0 col:0 \n");
}

// Wrong argument types come from the JSON library as type_error.302 and go through the JSON error
// prefix. They carry no template position.
TEST(TemplatePolicy, ArgumentTypeErrorsAreJsonErrors) {
    const struct {
        const char* source;
        const char* error;
    } rows[] = {
        {R"({{ rmb("12") }})", "type must be number, but is string"},
        {"{{ rmb(null) }}", "type must be number, but is null"},
        {R"({{ randcn("2") }})", "type must be number, but is string"},
        {"{{ dgroup(true) }}", "type must be number, but is boolean"},
        {R"({{ dgroup("1") }})", "type must be number, but is string"},
        {"{{ now(5) }}", "type must be string, but is number"},
        {R"({{ firststr(1, "a") }})", "type must be string, but is number"},
        {R"({{ firststr("a", [1]) }})", "type must be string, but is array"},
        {"{{ substr(1, 0, 1) }}", "type must be string, but is number"},
        {R"({{ substr("abc", "1", 1) }})", "type must be number, but is string"},
        {R"({{ substr("abc", 1, null) }})", "type must be number, but is null"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        TempDir dir;
        const std::string log = renderInChild(dir, 1, std::string("before\n") + row.source);
        EXPECT_EQ(log, std::string("[LOG_ERROR] json parsing error: "
                                   "[json.exception.type_error.302] ") +
                           row.error + "\n");
        // The text "before" came ahead of the failing call, yet no output file exists, so the
        // error stops the run before the page is written.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.html")));
    }
}

TEST(TemplatePolicy, AmountsAndCountsOutOfRangeEndTheRun) {
    const struct {
        const char* source;
        const char* line;
    } rows[] = {
        {"{{ rmb(10000000000000) }}",
         "rmb: amount 10000000000000 is outside the supported range (-9999999999999.99 to "
         "9999999999999.99)"},
        {"{{ rmb(-1e15) }}",
         "rmb: amount -1e+15 is outside the supported range (-9999999999999.99 to "
         "9999999999999.99)"},
        {"{{ rmb(9999999999999.996) }}",
         "rmb: amount 9999999999999.996 is outside the supported range (-9999999999999.99 to "
         "9999999999999.99)"},
        {"{{ rmb(1e308 * 10) }}", "rmb: the amount is not a finite number"},
        {"{{ randcn(100001) }}", "randcn: count 100001 is above the limit of 100000"},
        {"{{ randcn(3e9) }}", "randcn: count 3000000000.0 is above the limit of 100000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        TempDir dir;
        const std::string log = renderInChild(dir, 1, row.source);
        EXPECT_EQ(log, std::string("[LOG_ERROR] json parsing error: ") + row.line + "\n");
    }
}

// Two lines are logged. The first must start the log, and the second follows later after a
// newline.
TEST(TemplatePolicy, BadJsonLiteralIsAJsonParseError) {
    TempDir dir;
    // The line and column are the template's, where the literal fails.
    const std::string log = renderInChild(dir, 1, "<p>\n  {{ 1.2.3 }}");
    // rfind with start 0 returns 0 only when the log begins with this text. In "  {{ 1.2.3 }}" the
    // literal starts at column 6, and the second '.' is column 9.
    EXPECT_EQ(log.rfind("[LOG_ERROR] json parse error: at line 2, column 9  syntax error while "
                        "parsing value - invalid literal; last read: '1.2.'; expected end of "
                        "input; in the template at row:2 col:6\n",
                        0),
              0u)
        << log;
    EXPECT_NE(log.find("\n[LOG_ERROR] json parsing error: [json.exception.parse_error.101] parse "
                       "error at line 2, column 9: "),
              std::string::npos)
        << log;
}

// log renders nothing, so the page is "abc" and the exit status is 0. Each call logs one line:
// strings without quotes, objects as compact JSON, and numbers as written.
TEST(TemplatePolicy, LogWritesOneLinePerCallAndNoText) {
    TempDir dir;
    const std::string log = renderInChild(
        dir, 0, R"(a{{ log("hello") }}b{{ log(x) }}{{ log(5) }}c)", R"({"x": {"k": [1, "中"]}})");
    EXPECT_EQ(readFile(dir.file("out.html")), "abc");
    EXPECT_EQ(log,
              "[LOG_ERROR] template logging:hello \n"
              "[LOG_ERROR] template logging:{\"k\":[1,\"中\"]} \n"
              "[LOG_ERROR] template logging:5 \n");
}

// A missing include does not end the run. It renders "not found" with the path in place and logs a
// single line.
TEST(TemplatePolicy, MissingIncludeRendersNotFound) {
    TempDir dir;
    const std::string log =
        renderInChild(dir, 0, "<div>{% include \"parts/absent.html\" %}</div>\n");
    EXPECT_EQ(readFile(dir.file("out.html")), "<div>not found parts/absent.html</div>\n");
    EXPECT_EQ(log, "[LOG_ERROR] template include error:parts/absent.html\n");
}

}  // namespace
