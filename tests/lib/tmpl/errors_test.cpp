// Errors: their kind, message and place, bad JSON literals, depth caps, and
// that nothing is ever thrown out of the engine.
#include <string>

#include "harness.h"

namespace {

using tmpltest::Harness;
using tmpltest::repeat;

TEST(TmplErrors, ReportMalformedTemplatesWithTheirPlace) {
    Harness h;
    h.expectErrors({
        {"Hello {{ name", "{}", "parser_error", "expected expression close, got '<eof>'", 1, 7},
        {"a\n  {{ name </p>", "{}", "parser_error", "expected expression, got '/'", 2, 12},
        {"{{ 1 2 }}", "{}", "parser_error", "expected expression close, got '2'", 1, 6},
        {"{{ }}", "{}", "parser_error", "expected expression, got '}}'", 1, 4},
        {"{{ 1 + }}", "{}", "parser_error", "expected expression, got '}}'", 1, 8},
        {"{{ (1 }}", "{}", "parser_error", "expected ')', got '}}'", 1, 7},
        {"{{ a[1 }}", "{}", "parser_error", "expected ']', got '}}'", 1, 8},
        {"{{ a # b }}", "{}", "parser_error", "expected expression close, got '#'", 1, 6},
        {"x\n\n{% if true %}x", "{}", "parser_error", "unmatched if", 3, 1},
        {"{% for x in xs %}{% if x %}{% endfor %}", "{}", "parser_error", "unmatched endfor", 1,
         31},
        {"x\n{% endif %}", "{}", "parser_error", "unmatched endif", 2, 4},
        {"{% else %}", "{}", "parser_error", "unmatched else", 1, 4},
        {"{% if 1 %}{% else %}{% else %}{% endif %}", "{}", "parser_error", "unmatched else", 1,
         24},
        {"{% block a %}", "{}", "parser_error", "unmatched block", 1, 1},
        {"{% frobnicate %}", "{}", "parser_error", "unknown statement 'frobnicate'", 1, 4},
        {"{% %}", "{}", "parser_error", "expected statement, got '%}'", 1, 4},
        {"{% if true", "{}", "parser_error", "expected statement close, got '<eof>'", 1, 1},
        {"{% set x 1 %}", "{}", "parser_error", "expected '=', got '1'", 1, 10},
        {"{% for 1 in xs %}", "{}", "parser_error", "expected variable name, got '1'", 1, 8},
        {"{% for x of xs %}", "{}", "parser_error", "expected 'in', got 'of'", 1, 10},
        {"{% for x in %}{% endfor %}", "{}", "parser_error", "expected expression, got '%}'", 1,
         13},
        {"{% include header %}", "{}", "parser_error", "expected string, got 'header'", 1, 12},
        {"{# open", "{}", "parser_error", "expected comment close, got '<eof>'", 1, 1},
        {"## if true\n## endfor", "{}", "parser_error", "unmatched endfor", 2, 4},
        {"## if 1 2\n## endif", "{}", "parser_error", "expected line statement close, got '2'", 1,
         9},
        {"{% block a %}{% endblock %}{% block a %}{% endblock %}", "{}", "parser_error",
         "block 'a' is defined twice", 1, 37},
        {"{% block a %}{% endblock b %}", "{}", "parser_error",
         "endblock 'b' does not close block 'a'", 1, 26},
    });
}

TEST(TmplErrors, RefuseUnknownFunctionsWhileParsing) {
    Harness h;
    h.expectErrors({
        {"x\n {{ unknown(1) }}", "{}", "parser_error", "unknown function unknown", 2, 5},
        // A function is known by its name and number of arguments.
        {"{{ length(1, 2) }}", "{}", "parser_error", "unknown function length", 1, 4},
        {"{{ upper() }}", "{}", "parser_error", "unknown function upper", 1, 4},
    });
}

TEST(TmplErrors, ReportRenderErrorsAtTheExpression) {
    Harness h;
    h.expectErrors({
        {"{{ missing }}", "{}", "render_error", "variable 'missing' not found", 1, 4},
        {"a\n  {{ user.name }}", R"({"user": {}})", "render_error",
         "variable 'user.name' not found", 2, 6},
        {"{{ x }}\n{{ y }}", R"({"x": 1})", "render_error", "variable 'y' not found", 2, 4},
        {"{{ a[\"k\"].b }}", R"({"a": {}})", "render_error", "variable 'a[\"k\"].b' not found", 1,
         4},
        {"{{ xs[5] }}", R"({"xs": [1]})", "render_error", "variable 'xs[5]' not found", 1, 4},
        {"{% if missing %}x{% endif %}", "{}", "render_error", "variable 'missing' not found", 1,
         7},
        {"{{ length(nope) }}", "{}", "render_error", "variable 'nope' not found", 1, 11},
        {"{% for x in 5 %}{% endfor %}", "{}", "render_error", "object must be an array", 1, 13},
        {"{% for k, v in [1] %}{% endfor %}", "{}", "render_error", "object must be an object", 1,
         16},
        {"{{ 1 / 0 }}", "{}", "render_error", "division by zero", 1, 4},
        {"{{ 5 % 0 }}", "{}", "render_error", "modulo by zero", 1, 4},
        {"{{ int(\"abc\") }}", "{}", "render_error", "cannot convert 'abc' to an integer", 1, 4},
        {"{{ float(\"x1\") }}", "{}", "render_error", "cannot convert 'x1' to a float", 1, 4},
        {"{% include \"nope.html\" %}", "{}", "render_error", "include 'nope.html' not found", 1,
         1},
        {"{% set n = 1 %}{% set n.a = 2 %}", "{}", "render_error", "cannot set 'n.a'", 1, 16},
        {"{{ super() }}", "{}", "render_error", "super() call is not within a block", 1, 4},
    });
}

// Type errors thrown by the JSON library while operands are used keep the library's text and get
// "; in the template at row:R col:C" appended, with the same row and column also set as the
// error's line and column.
TEST(TmplErrors, ReportJsonTypeErrorsOfOperandsAsRenderErrors) {
    Harness h;
    h.expectErrors({
        {R"({{ "a" + 1 }})", "{}", "render_error",
         "[json.exception.type_error.302] type must be number, but is string; in the template at "
         "row:1 col:4",
         1, 4},
        {"{{ true + 1 }}", "{}", "render_error",
         "[json.exception.type_error.302] type must be number, but is boolean; in the template at "
         "row:1 col:4",
         1, 4},
        {"{{ upper(5) }}", "{}", "render_error",
         "[json.exception.type_error.302] type must be string, but is number; in the template at "
         "row:1 col:4",
         1, 4},
        {R"({{ at({"a": 1}, "b") }})", "{}", "render_error",
         "[json.exception.out_of_range.403] key 'b' not found; in the template at row:1 col:4", 1,
         4},
        {"{{ at([1], 3) }}", "{}", "render_error",
         "[json.exception.out_of_range.401] array index 3 is out of range; in the template at "
         "row:1 col:4",
         1, 4},
        // A negative index as written, not as the unsigned number it would wrap to.
        {"\n {{ at(xs, -1) }}", R"({"xs": [1, 2]})", "render_error",
         "[json.exception.out_of_range.401] array index -1 is out of range; in the template at "
         "row:2 col:5",
         2, 5},
        {"{{ at(xs, -2.5) }}", R"({"xs": [1, 2]})", "render_error",
         "[json.exception.out_of_range.401] array index -2.5 is out of range; in the template at "
         "row:1 col:4",
         1, 4},
        {"{{ sort(5) }}", "{}", "render_error",
         "[json.exception.type_error.302] type must be array, but is number; in the template at "
         "row:1 col:4",
         1, 4},
    });
}

// Literals are JSON: what the JSON parser refuses is a JSON error.
TEST(TmplErrors, RefuseBadJsonLiterals) {
    // Every source here holds one literal the JSON parser rejects; each must yield exactly one
    // parser_error whose message begins with the parse_error.101 prefix, which rfind(prefix, 0) ==
    // 0 checks.
    Harness h;
    for (const char* source :
         {"{{ 01 }}", "{{ 1.2.3 }}", "{{ 1e }}", "{{ [1,] }}", R"({{ {"a" 1} }})", R"({{ "\q" }})",
          R"({{ "open }})", R"({{ [1, 2} }})", R"({% include "a\x" %})"}) {
        SCOPED_TRACE(source);
        h.errors.clear();
        EXPECT_FALSE(h.render(source).has_value());
        ASSERT_EQ(h.errors.size(), 1u);
        EXPECT_EQ(h.errors[0].kind, "parser_error");
        EXPECT_EQ(h.errors[0].message.rfind("[json.exception.parse_error.101]", 0), 0u)
            << h.errors[0].message;
        EXPECT_EQ(h.errors[0].line, 1u);
        // No literal starts in column 1, since each sits after "{{ " or "{% include ", so a column
        // above 1 shows the place was taken from the template and not left at a default.
        EXPECT_GT(h.errors[0].column, 1u);
    }
}

// The error of a literal names the template's row and column: the library's
// line and column are where the literal fails in the template, and the text
// ends with the literal's own place.
TEST(TmplErrors, PlaceBadJsonLiteralsInTheTemplate) {
    Harness h;
    h.expectErrors({
        {"<p>\n  {{ \"open }}</p>", "{}", "parser_error",
         "[json.exception.parse_error.101] parse error at line 2, column 18: syntax error while "
         "parsing value - invalid string: missing closing quote; last read: '\"open }}</p>'; in "
         "the template at row:2 col:6",
         2, 6},
        {"x\ny\n{{ [1, 2} }}", "{}", "parser_error",
         "[json.exception.parse_error.101] parse error at line 3, column 9: syntax error while "
         "parsing array - unexpected '}'; expected ']'; in the template at row:3 col:4",
         3, 4},
        {"{{ 1e999 }}", "{}", "parser_error",
         "[json.exception.out_of_range.406] number overflow parsing '1e999'; in the template at "
         "row:1 col:4",
         1, 4},
    });
}

// The counter lives at file scope because the handler is a free function; the test that installs
// the handler resets it to zero before rendering.
int applicationHandlerCalls = 0;
void countingJsonHandler(const std::exception&) {
    ++applicationHandlerCalls;
}

// With an application handler installed, JSON errors reach it first (an
// application's handler normally ends the run there).
TEST(TmplErrors, RaiseJsonErrorsThroughTheApplicationsHandler) {
    Harness h;
    applicationHandlerCalls = 0;
    // Both a bad literal, found at parse time, and a bad operand, found at render time, must pass
    // through the installed handler, which gives the count of 2; the render still yields no result
    // afterwards.
    jsonhook::setHandler(&countingJsonHandler);
    const auto literal = h.render("{{ 1.2.3 }}");
    const auto operand = h.render(R"({{ "a" * 2 }})");
    // The handler is cleared before any check so that a failing expectation cannot leave it
    // installed for the tests that follow.
    jsonhook::setHandler(nullptr);
    EXPECT_FALSE(literal.has_value());
    EXPECT_FALSE(operand.has_value());
    EXPECT_EQ(applicationHandlerCalls, 2);
}

TEST(TmplErrors, CapNestingInsteadOfExhaustingTheStack) {
    Harness h;
    // Each source nests a different construct far past the cap: statements, parentheses, chains of
    // binary operators, repeated unary operators, arrays, calls and subscripts. The for case never
    // closes, yet it is still expected to fail on depth rather than as an unmatched for.
    const std::vector<std::string> deep = {
        repeat("{% if true %}", 5000) + "x" + repeat("{% endif %}", 5000),
        repeat("{% for x in [1] %}", 5000),
        "{{ " + repeat("(", 100000) + "1" + repeat(")", 100000) + " }}",
        "{{ " + repeat("1 + ", 20000) + "1 }}",
        "{{ " + repeat("2 ^ ", 20000) + "1 }}",
        "{{ " + repeat("not ", 100000) + "true }}",
        "{{ " + repeat("-", 100000) + "1 }}",
        "{{ " + repeat("[", 100000) + repeat("]", 100000) + " }}",
        "{{ " + repeat("[x, ", 5000) + repeat("]", 5000) + " }}",
        "{{ " + repeat("length(", 5000) + "1" + repeat(")", 5000) + " }}",
        "{{ a" + repeat("[0]", 5000) + " }}",
    };
    for (const std::string& source : deep) {
        SCOPED_TRACE(source.substr(0, 40));
        h.errors.clear();
        EXPECT_FALSE(h.render(source).has_value());
        // Each source must fail with exactly one parser_error that mentions the depth, not with a
        // crash or several errors.
        ASSERT_EQ(h.errors.size(), 1u);
        EXPECT_EQ(h.errors[0].kind, "parser_error");
        EXPECT_NE(h.errors[0].message.find("nested too deeply"), std::string::npos)
            << h.errors[0].message.substr(0, 80);
    }
    // Up to the cap, nesting works.
    const auto nested = h.render(repeat("{% if true %}", 200) + "ok" + repeat("{% endif %}", 200));
    EXPECT_EQ(nested, "ok");
    const auto parens = h.render("{{ " + repeat("(", 200) + "7" + repeat(")", 200) + " }}");
    EXPECT_EQ(parens, "7");
}

// Registered templates that include each other are found out when rendered.
TEST(TmplErrors, RefuseIncludeLoopsOfRegisteredTemplates) {
    Harness h;
    // Registered templates are parsed one at a time, so a loop among them cannot be seen until
    // rendering; no error appears while they are parsed.
    h.env.includeTemplate("self", h.env.parse("x{% include \"self\" %}"));
    h.env.includeTemplate("ping", h.env.parse("{% include \"pong\" %}"));
    h.env.includeTemplate("pong", h.env.parse("\n  {% include \"ping\" %}"));
    ASSERT_TRUE(h.errors.empty());
    h.expectErrors({
        {R"({% include "self" %})", "{}", "render_error", "include loop: template -> self -> self",
         1, 2},
        {R"(a{% include "ping" %})", "{}", "render_error",
         "include loop: template -> ping -> pong -> ping", 2, 3},
    });
}

// Each of the ten chained templates holds 250 nested ifs, below the cap on its own, so all of them
// parse cleanly; followed through the includes the depth reaches 2500, which fails at render time
// with a single render_error.
TEST(TmplErrors, CapIncludesNestedTooDeeply) {
    Harness h;
    // Deep nesting in each of a chain of included templates.
    for (int i = 9; i >= 0; --i) {
        const std::string next = "{% include \"deep" + std::to_string(i + 1) + "\" %}";
        h.env.includeTemplate("deep" + std::to_string(i),
                              h.env.parse(repeat("{% if true %}", 250) + (i < 9 ? next : "") +
                                          repeat("{% endif %}", 250)));
    }
    ASSERT_TRUE(h.errors.empty());
    EXPECT_FALSE(h.render(R"({% include "deep0" %})").has_value());
    ASSERT_EQ(h.errors.size(), 1u);
    EXPECT_EQ(h.errors[0].kind, "render_error");
    EXPECT_EQ(h.errors[0].message, "templates nested too deeply");
}

// Exceptions from callbacks never leave render: a std::exception gives its message, and a thrown
// non-exception value such as 42 gives "unknown error".
TEST(TmplErrors, NeverThrowOutOfTheEngine) {
    Harness h;
    h.env.addCallback("boom", 0, [](tmpl::Arguments&) -> tmpl::Json {
        throw std::runtime_error("callback failed");
    });
    h.env.addCallback("bad", 0, [](tmpl::Arguments&) -> tmpl::Json { throw 42; });
    std::optional<std::string> out;
    EXPECT_NO_THROW(out = h.render("{{ boom() }}"));
    EXPECT_FALSE(out.has_value());
    EXPECT_NO_THROW(out = h.render("{{ bad() }}"));
    EXPECT_FALSE(out.has_value());
    ASSERT_EQ(h.errors.size(), 2u);
    EXPECT_EQ(h.errors[0].kind, "render_error");
    EXPECT_EQ(h.errors[0].message, "callback failed");
    EXPECT_EQ(h.errors[1].message, "unknown error");
    // Rendering an invalid template is reported, not thrown.
    EXPECT_NO_THROW(out = h.env.render(tmpl::Template(), tmpl::Json::object()));
    EXPECT_FALSE(out.has_value());
    // Without a handler errors are only visible as the missing result.
    tmpl::Environment silent;
    EXPECT_FALSE(silent.renderString("{{ x }}", tmpl::Json::object()).has_value());
}

// File errors carry no place: line and column stay 0, the name field holds the path, and a
// directory fails with "not a regular file" instead of a missing-file message.
TEST(TmplErrors, ReportUnreadableFilesWithoutPlace) {
    Harness h;
    EXPECT_FALSE(h.env.parseFile("/nonexistent/dir/t.html").valid());
    EXPECT_FALSE(h.env.renderFile("/tmp", tmpl::Json::object()).has_value());
    ASSERT_EQ(h.errors.size(), 2u);
    EXPECT_EQ(h.errors[0].kind, "file_error");
    EXPECT_EQ(h.errors[0].message, "failed accessing file at '/nonexistent/dir/t.html'");
    EXPECT_EQ(h.errors[0].line, 0u);
    EXPECT_EQ(h.errors[0].column, 0u);
    EXPECT_EQ(h.errors[0].name, "/nonexistent/dir/t.html");
    EXPECT_EQ(h.errors[1].message, "failed accessing file at '/tmp': not a regular file");
}

}  // namespace
