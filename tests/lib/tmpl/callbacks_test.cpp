// Callbacks: found by name and argument count, void ones, and their errors.
#include <vector>

#include "harness.h"

namespace {

using tmpl::Arguments;
using tmpl::Json;
using tmpltest::Harness;

// Callbacks are keyed by name and by argument count together, so the two "greet" registrations
// live side by side, and "upper" with one argument replaces the built-in of that name and count:
// the test expects "custom", not an upper-cased "x".
TEST(TmplCallbacks, CallsCallbacksByNameAndArgumentCount) {
    Harness h;
    h.env.addCallback("double", 1, [](Arguments& args) { return Json(args[0]->get<int>() * 2); });
    h.env.addCallback("greet", 0, [](Arguments&) { return Json("hello"); });
    h.env.addCallback("greet", 1,
                      [](Arguments& args) { return Json("hello " + args[0]->get<std::string>()); });
    // VARIADIC accepts any number of arguments, zero included, so sum() gives 0 and sum(4) gives
    // 4; args can be walked like a sequence of Json pointers.
    h.env.addCallback("sum", tmpl::VARIADIC, [](Arguments& args) {
        int total = 0;
        for (const Json* arg : args) total += arg->get<int>();
        return Json(total);
    });
    h.env.addCallback("upper", 1, [](Arguments&) { return Json("custom"); });
    // A bare name with no data variable behind it falls back to a zero-argument callback, so
    // "answer + 1" gives 43; when the data has a key "answer" the data wins.
    h.env.addCallback("answer", 0, [](Arguments&) { return Json(42); });
    h.env.addCallback("pair", 2, [](Arguments& args) { return Json::array({*args[0], *args[1]}); });
    h.expectAll({
        {"{{ double(21) }} {{ double(n) + 1 }}", R"({"n": 2})", "42 5"},
        {R"({{ greet() }}, {{ greet("Ann") }})", "{}", "hello, hello Ann"},
        {"{{ sum(1, 2, 3) }} {{ sum() }} {{ sum(4) }}", "{}", "6 0 4"},
        {R"({{ upper("x") }})", "{}", "custom"},
        // A name that is no variable may be a callback without arguments.
        {"{{ answer }} {{ answer + 1 }}", "{}", "42 43"},
        {"{{ answer }}", R"({"answer": "data first"})", "data first"},
        {"{% for x in pair(1, \"b\") %}{{ x }}{% endfor %}", "{}", "1b"},
    });
}

TEST(TmplCallbacks, VoidCallbacksWriteNothing) {
    Harness h;
    std::vector<std::string> notes;
    // dump() yields JSON text, so the string argument is recorded with its quotes ("x") and the
    // array as [1]; the calls add nothing to the output, which stays "ab".
    h.env.addVoidCallback("note", 1, [&](Arguments& args) { notes.push_back(args[0]->dump()); });
    h.expectAll({{R"(a{{ note("x") }}b{{ note(n) }})", R"({"n": [1]})", "ab"}});
    EXPECT_EQ(notes, (std::vector<std::string>{R"("x")", "[1]"}));
}

TEST(TmplCallbacks, MustBeRegisteredBeforeParsing) {
    Harness h;
    // Function names are resolved while parsing, so a call to a name not yet registered makes the
    // template invalid right away; registering afterwards does not repair it, but a fresh parse
    // then succeeds, which leaves the single "unknown function late" error.
    const tmpl::Template early = h.env.parse("{{ late(1) }}");
    EXPECT_FALSE(early.valid());
    h.env.addCallback("late", 1, [](Arguments&) { return Json(1); });
    EXPECT_EQ(h.render("{{ late(1) }}"), "1");
    ASSERT_EQ(h.errors.size(), 1u);
    EXPECT_EQ(h.errors[0].message, "unknown function late");
}

TEST(TmplCallbacks, ReportTheirErrorsAtTheCall) {
    Harness h;
    h.env.addCallback("text", 1, [](Arguments& args) { return Json(args[0]->get<std::string>()); });
    // An exception thrown inside a callback becomes a render_error carrying its what() text,
    // placed at the call: in "{% if fail() %}" that is column 7, where fail starts.
    h.env.addCallback("fail", 0,
                      [](Arguments&) -> Json { throw std::invalid_argument("not today"); });
    h.expectErrors({
        {"x\n {{ text(5) }}", "{}", "render_error",
         "[json.exception.type_error.302] type must be string, but is number; in the template at "
         "row:2 col:5",
         2, 5},
        {"{{ text(missing) }}", "{}", "render_error", "variable 'missing' not found", 1, 9},
        {"{% if fail() %}{% endif %}", "{}", "render_error", "not today", 1, 7},
    });
}

}  // namespace
