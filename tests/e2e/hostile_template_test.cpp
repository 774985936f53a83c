// Hostile templates through the real binary: values built without bound,
// string functions on long data, loops without end, functions that work
// without end in a loop, and template mistakes whose messages must say where
// they are; and large data that a template takes as it is, which converts.
#include <algorithm>

#include "hostile_support.h"

using namespace hostile;

namespace {

class HostileTemplate : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileTemplate, IsRefusedOrConvertedWithinBounds) {
    runHostileCase(GetParam());
}

const std::string VALUES_CAP =
    "[LOG_ERROR] tp parsing error: values built by the template larger than the limit of "
    "67108864 bytes at row:1 col:";

const std::string WORK_CAP =
    "[LOG_ERROR] tp parsing error: template work larger than the limit of 4294967296 units at "
    "row:1 col:";

void writeData(Files& run, const nlohmann::json& data) {
    run.dir.write("data.json", data.dump());
}

// A ledger of the given rows, about 140 bytes of JSON each; its debits add
// up to 50 a row.
nlohmann::json ledger(int rows) {
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < rows; ++i) {
        items.push_back({{"date", "2026-01-" + std::to_string(10 + i % 20)},
                         {"account", "60" + std::to_string(10 + i % 90)},
                         {"text", "Office supplies and postage, voucher " + std::to_string(i)},
                         {"debit", i % 100 + 0.5},
                         {"credit", 0}});
    }
    return {{"ledger", {{"title", "General ledger 2026"}, {"items", std::move(items)}}}};
}

// A template (with its data, when given) that the run refuses with the lines.
HostileCase refused(const char* name, const std::string& html, std::vector<std::string> lines,
                    const nlohmann::json& data = nullptr) {
    return HostileCase{.name = name,
                       .setUp =
                           [html, data](Files& run) {
                               if (!data.is_null()) writeData(run, data);
                               run.dir.write("site/t.html", html);
                           },
                       .status = 1,
                       .lines = std::move(lines)};
}

// An expression on data made when the case runs (megabytes of it) that
// renders to the text in time.
HostileCase rendersTo(const char* name, nlohmann::json (*data)(), const char* body,
                      const char* text) {
    return HostileCase{.name = name,
                       .setUp =
                           [data, body](Files& run) {
                               writeData(run, data());
                               withTemplate(run, body);
                           },
                       .status = 0,
                       .lines = {"Total time spent: "},
                       .writesOutput = true,
                       .checkPackage =
                           [text](const testsupport::OfdPackage& package) {
                               EXPECT_EQ(package.textsInReadingOrder(0),
                                         std::vector<std::string>{text});
                           }};
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileTemplate,
    ::testing::Values(
        // Values that the template builds are held to the cap of the rendered
        // text (64 MiB by default), whatever builds them: the run stops at the
        // expression, long before the memory limit of the case.
        refused("set_doubles_a_string",
                paragraphPage("{% set s = \"x\" %}{% for i in range(40) %}"
                              "{% set s = s + s %}{% endfor %}{{ length(s) }}"),
                {VALUES_CAP + "68 "}),
        refused("replace_grows_its_input",
                paragraphPage("{% set s = \"ab\" %}{% for i in range(40) %}"
                              "{% set s = replace(s, \"b\", s) %}{% endfor %}"),
                {VALUES_CAP + "69 "}),
        refused("arrays_double_in_a_loop",
                paragraphPage("{% set a = [\"x\"] %}{% for i in range(40) %}"
                              "{% set a = [a, a] %}{% endfor %}"),
                {VALUES_CAP}),
        HostileCase{"values_cap_lowered",
                    [](Files& run) {
                        run.limits({{"rendered_text_bytes", 1000}});
                        writeData(run, {{"x", std::string(600, 'x')}});
                        withTemplate(run, "{{ length(x + x) }}");
                    },
                    1,
                    {"values built by the template larger than the limit of 1000 bytes at "
                     "row:1 col:26 "}},
        // Values taken from the data cost nothing against the cap: a ledger
        // of 80,000 rows (11 MB) set into a variable and looped over twice.
        HostileCase{.name = "ledger_set_and_looped_over",
                    .setUp =
                        [](Files& run) {
                            writeData(run, ledger(80000));
                            run.dir.write("site/t.html",
                                          testsupport::readFile(e2e::templatePath("ledger.html")));
                        },
                    .status = 0,
                    .lines = {"Total time spent: "},
                    .writesOutput = true,
                    .checkPackage =
                        [](const testsupport::OfdPackage& package) {
                            const auto texts = package.textsInReadingOrder(0);
                            EXPECT_NE(std::find(texts.begin(), texts.end(),
                                                "80000 entries, balance 4,000,000.00"),
                                      texts.end());
                        }},
        // The work of functions is bounded, not only the steps that call
        // them: ten million steps, each making 500 KB of random text or
        // walking 60 MB of data, stop within seconds.
        HostileCase{"randcn_ten_million_times",
                    [](Files& run) {
                        withTemplate(run,
                                     "{% for i in range(10000000) %}"
                                     "{% set y = randcn(100000) %}{% endfor %}");
                    },
                    1,
                    {WORK_CAP + "57 "}},
        HostileCase{"substr_walks_60_mb_ten_million_times",
                    [](Files& run) {
                        writeData(run, {{"s", std::string(60000000, 'a')}});
                        withTemplate(run,
                                     "{% for i in range(10000000) %}"
                                     "{% set y = substr(s, 59999990, 1) %}{% endfor %}");
                    },
                    1,
                    {WORK_CAP + "57 "}},
        HostileCase{"template_work_lowered",
                    [](Files& run) {
                        run.limits({{"template_work", 1000}});
                        writeData(run, {{"x", std::string(300, 'x')}});
                        withTemplate(run, "{{ upper(x) }}{{ lower(x) }}");
                    },
                    1,
                    {"template work larger than the limit of 1000 units at row:1 col:33 "}},
        // A pattern whose text would pass the cap is refused before it is
        // made: 30,000,000 fields "%c" of 24 characters each.
        HostileCase{"now_with_a_60_mb_pattern",
                    [](Files& run) {
                        writeData(run, {{"p", repeat("%c", 30000000)}});
                        withTemplate(run, "{{ length(now(p)) }}");
                    },
                    1,
                    {VALUES_CAP + "26 "}},
        // String functions stay linear on megabytes of data.
        rendersTo(
            "replace_on_3_mb_of_data",
            []() -> nlohmann::json {
                return {{"s", std::string(3000000, 'a')}};
            },
            "{{ length(replace(s, \"a\", \"bb\")) }}", "6000000"),
        rendersTo(
            "long_pattern_in_3_mb_of_data",
            []() -> nlohmann::json {
                return {{"s", std::string(3000000, 'a')}, {"p", std::string(100000, 'a') + "b"}};
            },
            "{{ p in s }}", "false"),
        rendersTo(
            "now_with_a_1_mb_pattern",
            []() -> nlohmann::json {
                return {{"p", std::string(1000001, 'H')}};
            },
            "{{ length(now(p)) }}", "500001"),
        // Loops end: all the template's loop steps together are counted.
        HostileCase{"three_nested_loops_of_ten_thousand",
                    [](Files& run) {
                        run.limits({{"loop_steps", 1000000}});
                        withTemplate(run,
                                     "{% for a in range(10000) %}{% for b in range(10000) %}"
                                     "{% for c in range(10000) %}{% endfor %}{% endfor %}"
                                     "{% endfor %}");
                    },
                    1,
                    {"[LOG_ERROR] tp parsing error: loops took more than the limit of 1000000 "
                     "steps at row:1 col:70 "}},
        // Mistakes say where they are.
        refused("unterminated_string", "<html><body>\n<p>{{ \"abc }}</p></body></html>",
                {"[LOG_ERROR] json parse error: at line 2, column 32  syntax error while "
                 "parsing value - invalid string: missing closing quote; last read: '\"abc "
                 "}}</p></body></html>'; in the template at row:2 col:7",
                 "[LOG_ERROR] json parsing error: [json.exception.parse_error.101] parse "
                 "error at line 2, column 32: "}),
        refused("at_minus_one", "<html><body>\n\n  <p>{{ at(a, -1) }}</p></body></html>",
                {"[LOG_ERROR] json parsing error: [json.exception.out_of_range.401] array "
                 "index -1 is out of range; in the template at row:3 col:9"},
                {{"a", {1, 2, 3}}}),
        // A function given a value of the wrong kind, or refusing one, names
        // the place of its call.
        refused("function_given_a_number_for_a_string",
                "<html><body>\n<p>{{ upper(5) }}</p></body></html>",
                {"[LOG_ERROR] json parsing error: [json.exception.type_error.302] type must "
                 "be string, but is number; in the template at row:2 col:7"}),
        refused("template_function_refuses_its_argument",
                "<html><body>\n<p>x {{ rmb(\"abc\") }}\n"
                "{{ randcn(100000000) }}</p></body></html>",
                {"[LOG_ERROR] json parsing error: [json.exception.type_error.302] type must "
                 "be number, but is string; in the template at row:2 col:9"}),
        refused("template_function_refuses_a_value",
                "<html><body>\n<p>\n  {{ randcn(100000000) }}</p></body></html>",
                {"[LOG_ERROR] json parsing error: randcn: count 100000000 is above the limit "
                 "of 100000; in the template at row:3 col:6"}),
        refused("template_includes_itself",
                "<html><body>\n<p>{% include \"t.html\" %}</p></body></html>",
                {"[LOG_ERROR] tp parsing error: include loop: ",
                 "/site/t.html -> t.html at row:2 col:15 "}),
        HostileCase{
            "templates_include_each_other",
            [](Files& run) {
                run.dir.write("site/parts/a.html", "{% include \"b.html\" %}");
                run.dir.write("site/parts/b.html", "\n{% include \"../t.html\" %}");
                withTemplate(run, "{% include \"parts/a.html\" %}");
            },
            1,
            {"[LOG_ERROR] tp parsing error: include loop: ",
             "/site/t.html -> parts/a.html -> parts/b.html -> ../t.html at row:2 col:12 "}}),
    caseName);

}  // namespace
