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
        {"{% set y = x + \"\" %}{{ lower(y) }}", text.c_str(), "render_error", VALUES_CAP, 1, 24},
        {"{{ capitalize(big()) }}", "{}", "render_error", VALUES_CAP, 1, 15},
        {"{{ length(range(63)) }}", "{}", "render_error", VALUES_CAP, 1, 11},
        {"{{ length(sort(xs)) }}", list.c_str(), "render_error", VALUES_CAP, 1, 11},
        {"{{ length([x, x]) }}", text.c_str(), "render_error", VALUES_CAP, 1, 15},
        {R"({{ length({"a": x, "b": x}) }})", text.c_str(), "render_error", VALUES_CAP, 1, 25},
        // Arrays doubled in a loop: far below the depth cap, past the bytes one
        // (at the copy of the second item).
        {"{% set a = [1] %}{% for i in range(30) %}{% set a = [a, a] %}{% endfor %}", "{}",
         "render_error", VALUES_CAP, 1, 57},
        // The copy of data that setting a member of it makes, and the member.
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

// Data and literals live through the render and are never changed: a set of
// them, of a part of them or of an item looped over refers to them and costs
// nothing, however large they are. What could go before the variable does
// (a loop's item, a built value) is copied, and so is data a member is set in.
TEST(TmplValues, DataIsReferredToNotCopied) {
    Harness h;
    h.env.setMaxValueBytes(1000);
    const std::string rows =
        Json{{"rows", Json(std::vector<std::string>(100, std::string(100, 'r')))},
             {"x", std::string(400, 'x')},
             {"o", {{"a", {{"b", std::string(900, 'b')}}}}}}
            .dump();
    h.expectAll({
        {"{% set items = rows %}{% for r in items %}{% set last = r %}{% endfor %}"
         "{% set again = items %}{% set first = again.0 %}{% set b = o.a.b %}"
         "{{ length(items) }} {{ length(last) }} {{ length(first) }} {{ length(b) }}",
         rows.c_str(), "100 100 100 900"},
        // Replaced by a built value and back again: the bytes follow.
        {"{% for i in range(20) %}{% set v = x + x %}{% set v = rows %}{% endfor %}"
         "{% set w = x + x %}{{ length(v) }}",
         rows.c_str(), "100"},
        {"{% set l = \"literal\" %}{% for k, v in o %}{% set m = v %}{% endfor %}"
         "{{ l }} {{ length(m.b) }}",
         rows.c_str(), "literal 900"},
    });
    h.expectErrors({
        // Setting a member copies the data first.
        {"{% set d = o %}{% set d.c = 1 %}", rows.c_str(), "render_error", VALUES_CAP, 1, 16},
        // A shared variable replaced by one built of it.
        {"{% set v = x %}{% set v = v + x + x %}", rows.c_str(), "render_error", VALUES_CAP, 1, 27},
    });
    // Items of built values and of range() are copied: they go with the loop.
    Harness plain;
    plain.expectAll({
        {"{% for r in [x + \"!\"] %}{% set kept = r %}{% endfor %}"
         "{% for i in range(3) %}{% set k = i %}{% endfor %}{{ kept }} {{ k }}",
         R"({"x": "built"})", "built! 2"},
        // The data is not changed by a member set in a variable that referred to it.
        {"{% set d = o %}{% set d.a = 1 %}{{ d.a }} {{ o.a.b }}", R"({"o": {"a": {"b": 2}}})",
         "1 2"},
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

// Callbacks learn the room left for their result, and refuse past it the
// way the engine's functions do.
TEST(TmplValues, CallbacksAreToldTheRoomLeft) {
    Harness h;
    h.env.setMaxValueBytes(1000);
    h.env.addCallback("room", 0, [](Arguments& args) { return Json(args.room); });
    h.env.addCallback("fill", 1, [](Arguments& args) -> Json {
        const auto size = args[0]->get<size_t>();
        if (size > args.room) throw tmpl::ValueTooLarge{};
        return std::string(size, 'f');
    });
    const std::string text = dataWith("x", std::string(400, 'x'));
    h.expectAll({
        {"{{ room() }} {% set v = x + \"\" %}{{ room() }} {{ length(fill(600)) }}", text.c_str(),
         "1000 600 600"},
    });
    h.expectErrors({{"{% set v = x + \"\" %}{{ fill(601) }}", text.c_str(), "render_error",
                     VALUES_CAP, 1, 24}});
}

const char* const WORK_CAP = "template work larger than the limit of 1000 units";

// The work of the functions, operators and copies adds up over the render:
// each way to spend it, done again and again, stops past the limit. Reading
// data, looping over it and looking at a size cost nothing.
TEST(TmplValues, WorkIsCountedOverTheWholeRender) {
    Harness h;
    h.env.setMaxWork(1000);
    h.env.addCallback("echo", 1, [](Arguments& args) { return *args[0]; });
    h.env.addCallback("busy", 0, [](Arguments& args) {
        args.work += 600;
        return Json(1);
    });
    const std::string data =
        Json{{"s", std::string(400, 's')},
             {"t", std::string(400, 's')},
             {"xs", std::vector<int>(100, 1)},
             {"rows", Json(std::vector<std::string>(100, std::string(100, 'r')))}}
            .dump();
    h.expectAll({
        {"{% for r in rows %}{% set kept = r %}{% set all = rows %}{% endfor %}"
         "{% for i in range(500) %}{% set n = length(s) %}{% set f = first(rows) %}{% endfor %}"
         "{{ length(all) }} {{ length(kept) }} {{ n }}",
         data.c_str(), "100 100 400"},
    });
    h.expectErrors({
        {"{% for i in range(10) %}{{ upper(s) }}{% endfor %}", data.c_str(), "render_error",
         WORK_CAP, 1, 28},
        {"{% for i in range(10) %}{% if s == t %}{% endif %}{% endfor %}", data.c_str(),
         "render_error", WORK_CAP, 1, 31},
        {"{% for i in range(10) %}{% if \"z\" in s %}{% endif %}{% endfor %}", data.c_str(),
         "render_error", WORK_CAP, 1, 31},
        {"{% for i in range(10) %}{% set j = replace(s, \"s\", \"\") %}{% endfor %}", data.c_str(),
         "render_error", WORK_CAP, 1, 36},
        {"{% set j = join(rows, \"\") %}", data.c_str(), "render_error", WORK_CAP, 1, 12},
        {"{% set j = sort(xs) %}", data.c_str(), "render_error", WORK_CAP, 1, 12},
        {"{% set j = max(xs) %}", data.c_str(), "render_error", WORK_CAP, 1, 12},
        {"{% for i in range(10) %}{{ length(echo(s)) }}{% endfor %}", data.c_str(), "render_error",
         WORK_CAP, 1, 35},
        {"{% for i in range(10) %}{{ busy() }}{% endfor %}", data.c_str(), "render_error", WORK_CAP,
         1, 28},
        // A string doubled: 4 + 8 + ... + 512 bytes made.
        {"{% set s = \"ab\" %}{% for i in range(100) %}{% set s = s + s %}{% endfor %}", "{}",
         "render_error", WORK_CAP, 1, 55},
        // A built value copied into a list again and again.
        {"{% set v = s + \"\" %}{% for i in range(10) %}{% set l = [v] %}{% endfor %}",
         data.c_str(), "render_error", WORK_CAP, 1, 57},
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
