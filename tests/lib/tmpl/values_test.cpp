// What bounds the work of a template whatever it asks: the bytes of the values
// it builds and holds, the steps of its loops, text printed from values, and
// string functions that stay linear on long text.
#include <chrono>
#include <string>

#include "harness.h"

namespace {

using tmpl::Arguments;
using tmpl::Json;
using tmpltest::Harness;
using tmpltest::repeat;

const char* const VALUES_CAP = "values built by the template larger than the limit of 1000 bytes";

std::string dataWith(const std::string& name, const Json& value) {
    return Json{{name, value}}.dump();
}

// Each way of building a value, past the cap, stops at the expression that
// builds it, before the value is made.
TEST(TmplValues, ValuesPastTheCapAreRefusedWhereTheyAreBuilt) {
    Harness h;
    h.env.setMaxValueBytes(1000);
    h.env.addCallback("big", 0, [](Arguments&) { return Json(std::string(1001, 'b')); });
    const std::string text = dataWith("x", std::string(600, 'x'));
    const std::string list = dataWith("xs", Json(std::vector<int>(100, 1)));
    const std::string words =
        Json{{"ws", std::vector<std::string>(10, "word")}, {"sep", std::string(120, '-')}}.dump();
    const std::string small = dataWith("x", std::string(400, 'x'));
    // 3 * (16 + 48 + 250) bytes: within the cap, with little room left.
    const std::string rows =
        dataWith("rows", Json(std::vector<std::string>(3, std::string(250, 'r'))));
    h.expectErrors({
        // A string doubled in a loop.
        {"{% set s = \"ab\" %}{% for i in range(20) %}{% set s = s + s %}{% endfor %}", "{}",
         "render_error", VALUES_CAP, 1, 54},
        // replace() growing its input.
        {"{% set s = \"ab\" %}\n{% for i in range(20) %}{% set s = replace(s, \"b\", s) %}"
         "{% endfor %}",
         "{}", "render_error", VALUES_CAP, 2, 36},
        {"{{ join(ws, sep) }}", words.c_str(), "render_error", VALUES_CAP, 1, 4},
        {"{{ join(xs, \"\") }}",
         dataWith("xs", Json::array({Json(std::string(999, 'a')), 12})).c_str(), "render_error",
         VALUES_CAP, 1, 4},
        {"{{ upper(x + x) }}", text.c_str(), "render_error", VALUES_CAP, 1, 10},
        {"{% set y = x %}{{ lower(y) }}", text.c_str(), "render_error", VALUES_CAP, 1, 19},
        {"{{ capitalize(big()) }}", "{}", "render_error", VALUES_CAP, 1, 15},
        {"{{ length(range(63)) }}", "{}", "render_error", VALUES_CAP, 1, 11},
        {"{{ length(sort(xs)) }}", list.c_str(), "render_error", VALUES_CAP, 1, 11},
        {"{{ length([x, x]) }}", text.c_str(), "render_error", VALUES_CAP, 1, 15},
        {R"({{ length({"a": x, "b": x}) }})", text.c_str(), "render_error", VALUES_CAP, 1, 25},
        // Arrays doubled in a loop: far below the depth cap, past the bytes one
        // (at the copy of the second item).
        {"{% set a = [1] %}{% for i in range(30) %}{% set a = [a, a] %}{% endfor %}", "{}",
         "render_error", VALUES_CAP, 1, 57},
        // The copy that set keeps of data, and a member added to it.
        {"{% set all = rows %}{% set all.3 = \"0123456789\" %}", rows.c_str(), "render_error",
         VALUES_CAP, 1, 21},
        {"{% set r.a = x %}{% set r.b = x %}", text.c_str(), "render_error", VALUES_CAP, 1, 18},
        // Values held at once count together, temporaries too.
        {"{% set a = x + \"\" %}{% set b = x + \"\" %}{% set c = x + \"\" %}", small.c_str(),
         "render_error", VALUES_CAP, 1, 52},
        {"{{ (x + \"\") + ((x + \"\") + \"\") }}", small.c_str(), "render_error", VALUES_CAP, 1,
         17},
        // A part copied out of a value of its own.
        {"{{ length(first([x + \"\", 1])) }}", text.c_str(), "render_error", VALUES_CAP, 1, 11},
        {"{{ big() }}", "{}", "render_error", VALUES_CAP, 1, 4},
    });
}

// What is replaced or goes out of scope is given back: a template can build
// far more than the cap over a render, as long as it does not hold it at once.
TEST(TmplValues, ValuesGoneAreGivenBack) {
    Harness h;
    h.env.setMaxValueBytes(1000);
    h.env.includeTemplate("part", h.env.parse("{% set p = x + \"\" %}{{ length(p) }}"));
    // Replacing a variable holds its old and its new value for a moment.
    const std::string text = dataWith("x", std::string(400, 'x'));
    h.expectAll({
        {"{% for i in range(100) %}{% set s = x + \"\" %}{% endfor %}{{ length(s) }}", text.c_str(),
         "400"},
        {"{% for i in range(100) %}{{ length(x + x) }}{% endfor %}", text.c_str(),
         repeat("800", 100).c_str()},
        {"{% include \"part\" %}{% include \"part\" %}{% set q = x + x %}", text.c_str(), "400400"},
        {"{% set r.a = x %}{% set r.a = x %}{% set r.a = 1 %}{% set s = x + x %}ok", text.c_str(),
         "ok"},
        // References to data are not copies: data larger than the cap is read as it is.
        {"{% for x in xs %}{% endfor %}{{ length(xs) }} {{ xs.199 }}",
         dataWith("xs", Json(std::vector<int>(200, 1))).c_str(), "200 1"},
    });
}

TEST(TmplValues, LoopStepsAreCappedOverTheWholeRender) {
    Harness h;
    h.env.setMaxLoopSteps(1000);
    h.expectAll({
        {"{% for i in range(1000) %}{% endfor %}ok", "{}", "ok"},
        {"{% for i in range(10) %}{% for j in range(99) %}{% endfor %}{% endfor %}ok", "{}", "ok"},
    });
    h.expectErrors({
        {"{% for i in range(10) %}\n  {% for j in range(100) %}{% endfor %}{% endfor %}", "{}",
         "render_error", "loops took more than the limit of 1000 steps", 2, 3},
        {"{% for x in xs %}{% for y in xs %}{% endfor %}{% endfor %}",
         dataWith("xs", Json(std::vector<int>(40, 1))).c_str(), "render_error",
         "loops took more than the limit of 1000 steps", 1, 18},
        {"{% for k, v in o %}{% for i in range(1000) %}{% endfor %}{% endfor %}",
         R"({"o": {"a": 1}})", "render_error", "loops took more than the limit of 1000 steps", 1,
         20},
    });
}

// A value printed as JSON text is cut off at the cap on rendered text, not
// written whole first: its text can be many times its size.
TEST(TmplValues, PrintedValuesStopAtTheCapOnRenderedText) {
    Harness h;
    h.env.setMaxOutputBytes(100);
    h.expectAll({{"{{ xs }}", dataWith("xs", Json(std::vector<int>(10, 7))).c_str(),
                  "[7,7,7,7,7,7,7,7,7,7]"}});
    h.expectErrors({
        {"ab{{ xs }}", dataWith("xs", Json(std::vector<int>(100000, 7))).c_str(), "render_error",
         "rendered text larger than the limit of 100 bytes", 1, 3},
        {"{{ s }}", dataWith("s", std::string(101, 's')).c_str(), "render_error",
         "rendered text larger than the limit of 100 bytes", 1, 1},
        // Twenty bytes that print as 120.
        {"{{ c }}", dataWith("c", Json::array({std::string(20, '\x01')})).c_str(), "render_error",
         "rendered text larger than the limit of 100 bytes", 1, 1},
    });
}

// Long text through replace() and "in": linear, whatever the pattern. A
// search that compares the pattern afresh at every offset takes minutes here.
TEST(TmplValues, StringFunctionsAreLinear) {
    Harness h;
    const std::string many(3000000, 'a');
    const std::string longPattern = std::string(100000, 'a') + "b";
    const Json data = {{"s", many}, {"p", longPattern}, {"t", many + "b"}};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(h.env.renderString(R"({{ length(replace(s, "a", "bb")) }})", data), "6000000");
    EXPECT_EQ(h.env.renderString("{{ p in s }} {{ p in t }}", data), "false true");
    EXPECT_EQ(h.env.renderString(R"({{ length(replace(t, p, "x")) }})", data), "2900001");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A bound against the many minutes of a search that starts afresh, not a
    // speed: this takes 10 s under the sanitizers beside other suites.
    EXPECT_LT(seconds, 120.0);
    EXPECT_TRUE(h.errors.empty());
}

// replace() and "in" with patterns long enough to be searched the linear
// way, on text where a plain search would find partial matches.
TEST(TmplValues, LongPatternsAreFoundAsShortOnesAre) {
    Harness h;
    const std::string unit = "abcabcabdabcabcabcabdabcabcabcabd";  // 33 characters
    const Json data = {{"u", unit},
                       {"text", "abcabc" + unit + unit + "abc" + unit},
                       {"near", unit.substr(0, 32) + "x" + unit.substr(1)}};
    h.env.setMaxValueBytes(1 << 20);
    EXPECT_EQ(h.env.renderString(R"({{ replace(text, u, "-") }})", data), "abcabc--abc-");
    EXPECT_EQ(h.env.renderString("{{ u in text }} {{ u in near }}", data), "true false");
    EXPECT_EQ(h.env.renderString(R"({{ replace(near, u, "-") }})", data),
              data["near"].get<std::string>());
    EXPECT_TRUE(h.errors.empty());
}

}  // namespace
