// Bad input through the real binary: a clear log line, a non-zero status and
// no output file (an existing one is left as it was).
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "e2e_support.h"

using testsupport::TempDir;

namespace {

// One span that shows the data's `name`; cases built on it differ only in their data,
// configuration or output folder.
const char* SIMPLE_TEMPLATE = "<html><body><div><span>{{ name }}</span></div></body></html>";

// One row of BadInput: what files to write before the run and what the run must leave behind.
struct FailureCase {
    const char* name;
    // When this is null, t.html is never written, but its path is still passed with -t.
    const char* templateText;  // null: no template file
    const char* dataText;
    const char* configText;  // null: the default configuration
    // With "", out.ofd sits in the temporary folder and is pre-filled with "an earlier document"
    // that must survive. Otherwise the path runs through a folder that must not exist, and no
    // out.ofd may appear there.
    const char* outputDir;   // output folder under the temporary folder ("" = itself)
    // Each must occur somewhere in run.log as a substring, not as a whole line.
    std::vector<const char*> logLines;
    // A non-empty list also requires that run.log was never created.
    std::vector<const char*> errLines = {};  // on standard error (a refusal before the log is open)
};

// googletest prints each parameter in failure messages through this, so a case shows up by its
// name.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class BadInput : public ::testing::TestWithParam<FailureCase> {};

// Writes the case's files into a fresh temporary folder, runs the binary once, then checks four
// things in turn: exit status 1, the expected log and standard-error substrings, the fate of
// out.ofd, and that the folder holds no file beyond the five known names.
TEST_P(BadInput, FailsLoudlyAndWritesNothing) {
    const auto& p = GetParam();
    TempDir dir;
    const std::string templ = dir.file("t.html");
    if (p.templateText != nullptr) dir.write("t.html", p.templateText);
    const std::string data = dir.write("d.json", p.dataText);
    const std::string config =
        p.configText != nullptr ? dir.write("config.json", p.configText) : e2e::defaultConfig();
    // For example, with outputDir "no/such/dir/" this gives <temp>/no/such/dir/out.ofd, whose
    // folder is never created.
    const std::string output = dir.file(std::string(p.outputDir) + "out.ofd");
    if (std::string(p.outputDir).empty()) dir.write("out.ofd", "an earlier document");

    // Runs the binary directly rather than through e2e::convert, because run.log may legitimately
    // never exist and is checked below.
    const auto r = testsupport::runPaginor(
        {"-t", templ, "-d", data, "-o", output, "-l", dir.file("run.log"), "-c", config});
    // Exactly 1 is required; any other non-zero status fails the test.
    EXPECT_EQ(r.exitStatus, 1);
    const std::string log = testsupport::readFile(dir.file("run.log"));
    for (const char* line : p.logLines) {
        EXPECT_NE(log.find(line), std::string::npos) << "missing \"" << line << "\" in\n" << log;
    }
    for (const char* line : p.errLines) {
        EXPECT_NE(r.err.find(line), std::string::npos) << "missing \"" << line << "\" in\n"
                                                       << r.err;
    }
    // Refused before any work: not even the log was opened.
    if (!p.errLines.empty()) {
        // Ties errLines to a refusal that comes before the log file is opened.
        EXPECT_FALSE(std::filesystem::exists(dir.file("run.log")));
    }
    // An output left in place must keep its earlier content byte for byte.
    if (std::string(p.outputDir).empty()) {
        EXPECT_EQ(testsupport::readFile(output), "an earlier document");
    } else {
        EXPECT_FALSE(std::filesystem::exists(output));
    }
    // No temporary file of the archive is left behind either.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        // Only plain names are compared. In output_dir_is_a_file, "d.json" is the data file
        // itself, so the allowed names also cover that case.
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "t.html" || name == "d.json" || name == "config.json" ||
                    name == "run.log" || name == "out.ofd")
            << name;
    }
}

// Kept in a namespace-scope std::string so that the c_str() pointer stored in its FailureCase
// stays valid while the cases run.
const std::string missingFontConfig =
    R"({"font":{"default":"Nope","list":[{"name":"Nope","path":"/nonexistent/font.ttf"}]}})";

// Each test is named by the lambda after its case's name field, so every name must be usable as a
// googletest name. In malformed_data, `{"name": }` fails at column 10, where the `}` is the tenth
// character.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        FailureCase{"malformed_data",
                    SIMPLE_TEMPLATE,
                    "{\"name\": }",
                    nullptr,
                    "",
                    {"[LOG_ERROR] json parse error: at line 1, column 10",
                     "[LOG_ERROR] json parsing error: [json.exception.parse_error.101]"}},
        FailureCase{"empty_data",
                    SIMPLE_TEMPLATE,
                    "",
                    nullptr,
                    "",
                    {"[LOG_ERROR] json parsing error: [json.exception.parse_error.101]"}},
        FailureCase{"template_syntax",
                    "<p>{{ name </p>",
                    "{\"name\":1}",
                    nullptr,
                    "",
                    {"[LOG_ERROR] tp parsing error: "}},
        FailureCase{"unknown_variable",
                    SIMPLE_TEMPLATE,
                    "{}",
                    nullptr,
                    "",
                    {"[LOG_ERROR] tp parsing error: variable 'name' not found at row:1 col:"}},
        FailureCase{"unknown_function",
                    "<p>\n  {{ nosuch(1) }}</p>",
                    "{}",
                    nullptr,
                    "",
                    {"[LOG_ERROR] tp parsing error: ", " at row:2 col:"}},
        FailureCase{"function_argument_type",
                    "<p>{{ rmb(\"12\") }}</p>",
                    "{}",
                    nullptr,
                    "",
                    {"[LOG_ERROR] json parsing error: [json.exception.type_error.302] type must be "
                     "number, but is string"}},
        FailureCase{
            "missing_template",
            nullptr,
            "{}",
            nullptr,
            "",
            {"[LOG_ERROR] tp parsing error: failed accessing file at '", "' at row:0 col:0 "}},
        FailureCase{"missing_default_font",
                    SIMPLE_TEMPLATE,
                    "{\"name\":\"x\"}",
                    missingFontConfig.c_str(),
                    "",
                    {"[LOG_ERROR] Failed to load root font file: /nonexistent/font.ttf"}},
        FailureCase{
            "threads_limit_not_positive",
            SIMPLE_TEMPLATE,
            "{\"name\":\"x\"}",
            R"({"font": {"default": "WenQuanYi Zen Hei", "list": [{"name": "WenQuanYi Zen Hei",
                        "path": "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"}]},
                        "limits": {"threads": 0}})",
            "",
            {"limits.threads must be a positive integer, but is 0"}},
        FailureCase{"font_section_missing",
                    SIMPLE_TEMPLATE,
                    "{\"name\":\"x\"}",
                    "{}",
                    "",
                    {"[LOG_ERROR] json parsing error: "}},
        FailureCase{"zero_page_height",
                    "<html style=\"height: 0mm\"><body>x</body></html>",
                    "{}",
                    nullptr,
                    "",
                    {"[LOG_ERROR] "}},
        FailureCase{"margins_fill_the_page",
                    "<html style=\"height: 20mm; padding: 10mm\"><body>x</body></html>",
                    "{}",
                    nullptr,
                    "",
                    {"[LOG_ERROR] "}},
        // Refused before any work, not when the package is written at the end.
        FailureCase{"missing_output_dir",
                    SIMPLE_TEMPLATE,
                    "{\"name\":\"x\"}",
                    nullptr,
                    "no/such/dir/",
                    {},
                    {"no/such/dir/out.ofd: its folder does not exist: refused"}},
        FailureCase{"output_dir_is_a_file",
                    SIMPLE_TEMPLATE,
                    "{\"name\":\"x\"}",
                    nullptr,
                    "d.json/",
                    {},
                    {"d.json/out.ofd: its folder does not exist: refused"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The data path is never written. The run must still succeed on one page, warn, and name that path
// in its log.
TEST(GoodInputEdges, MissingDataFileRendersWithAnEmptyObjectAndWarns) {
    TempDir dir;
    const std::string templ = dir.write("t.html", "<html><body><span>static</span></body></html>");
    const auto c = e2e::convertOk(dir, templ, dir.file("missing.json"), {.pages = 1});
    ASSERT_TRUE(c.ok);
    EXPECT_NE(c.log.find("[LOG_WARN] "), std::string::npos);
    EXPECT_NE(c.log.find(dir.file("missing.json")), std::string::npos) << c.log;
    const auto& package = c.package;
    EXPECT_EQ(package.textsInReadingOrder(0), std::vector<std::string>{"static"});
}

// Only the first value is read; the rest is named by its line and column,
// and white space after the value is no rest.
TEST(GoodInputEdges, DataAfterTheFirstValueIsIgnored) {
    const struct {
        const char* data;
        // An empty string marks the case where only white space follows the value, so no warning
        // may appear.
        const char* warning;  // "" for none
    } cases[] = {
        {"{\"name\":\"first\"} trailing {\"name\":2}", "from line 1, column 18"},
        {"{\n  \"name\": \"first\"\n}\n\n  {\"name\": 2}\n", "from line 5, column 3"},
        {"{\"name\":\"first\"}\n\t \n", ""},
    };
    // Each case gets its own folder, so one run's log is never searched for another run's warning.
    for (const auto& c : cases) {
        TempDir dir;  // a log of its own
        const std::string templ = dir.write("t.html", SIMPLE_TEMPLATE);
        const std::string data = dir.write("d.json", c.data);
        const auto run = e2e::convertOk(dir, templ, data);
        ASSERT_TRUE(run.ok) << c.data;
        EXPECT_EQ(run.package.textsInReadingOrder(0), std::vector<std::string>{"first"});
        const std::string prefix = "[LOG_WARN] data file has more after its first JSON value, ";
        if (*c.warning == 0) {
            EXPECT_EQ(run.log.find(prefix), std::string::npos) << run.log;
        } else {
            // The whole expected line, up to and including the data path and its newline, must
            // appear.
            EXPECT_NE(
                run.log.find(prefix + c.warning + "; only the first value is read: " + data + "\n"),
                std::string::npos)
                << run.log;
        }
    }
}

// A body with no content still gives exactly one page (checked through `.pages = 1`), and that
// page has no text.
TEST(GoodInputEdges, EmptyDocumentHasOneBlankPage) {
    TempDir dir;
    const std::string templ = dir.write("t.html", "<html><body></body></html>");
    const auto c = e2e::convertOk(dir, templ, dir.write("d.json", "{}"), {.pages = 1});
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    EXPECT_TRUE(package.pages[0].texts.empty());
}

TEST(GoodInputEdges, TextAfterANulCharacterIsKept) {
    TempDir dir;
    const std::string templ = dir.write("t.html", SIMPLE_TEMPLATE);
    const auto c =
        e2e::convertOk(dir, templ, dir.write("d.json", R"({"name":"before\u0000after"})"));
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    const auto texts = package.textsInReadingOrder(0);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("before")) << texts[0];
    EXPECT_TRUE(texts[0].ends_with("after")) << texts[0];
}

// "L" and the level's number (built up in place: GCC 12 warns falsely about
// a string literal plus a temporary string in release builds).
std::string levelLabel(int level) {
    std::string label = "L";
    label += std::to_string(level);
    return label;
}

// Past the parser's depth cap (512 levels) everything hangs under the element
// at the cap, in document order: texts at levels above, at and far below the
// cap come out in the order they were written.
TEST(GoodInputEdges, HtmlNested100000DeepConvertsCorrectly) {
    TempDir dir;
    // The labelled levels are 0 and 1 well above the cap, 508 to 511 next to it, and 50000 and
    // 99999 far below it.
    const std::set<int> labelled = {0, 1, 508, 509, 510, 511, 50000, 99999};
    std::vector<std::string> expected;
    std::string html = "<html><body>";
    for (int i = 0; i < 100000; ++i) {
        html += "<div>";
        // The span goes inside the div of that level, before the next div opens, so document order
        // equals level order.
        if (labelled.count(i) > 0) {
            expected.push_back(levelLabel(i));
            html += "<span>" + expected.back() + "</span>";
        }
    }
    // "deep" sits inside the innermost of the 100000 divs.
    html += "<span>deep</span>";
    for (int i = 0; i < 100000; ++i) html += "</div>";
    // "after" comes only after every div is closed, so it must follow "deep".
    html += "<span>after</span></body></html>";
    expected.insert(expected.end(), {"deep", "after"});
    const std::string templ = dir.write("t.html", html);
    // With `.pages = 1`, all of these texts must fit on one page.
    const auto c = e2e::convertOk(dir, templ, dir.write("d.json", "{}"), {.pages = 1});
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    EXPECT_EQ(package.textsInReadingOrder(0), expected);
}

// With a line of text at every level the content under the cap runs over
// many pages, still in document order.
TEST(GoodInputEdges, HtmlNestedDeepWithTextAtEveryLevelKeepsItsOrderOverPages) {
    TempDir dir;
    // Each level's label is bare text directly inside its div, ahead of the next div.
    const int levels = 3000;
    std::vector<std::string> expected;
    std::string html = "<html><body>";
    for (int i = 0; i < levels; ++i) {
        expected.push_back(levelLabel(i));
        html += "<div>" + expected.back();
    }
    for (int i = 0; i < levels; ++i) html += "</div>";
    html += "</body></html>";
    const std::string templ = dir.write("t.html", html);
    const auto c = e2e::convertOk(dir, templ, dir.write("d.json", "{}"));
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    // More than 10 pages shows that the text really overflowed onto many pages.
    EXPECT_GT(package.pages.size(), 10u);
    std::vector<std::string> texts;
    // The pages are joined in order. Equality with `expected` means no label was lost, repeated or
    // moved across a page break.
    for (size_t page = 0; page < package.pages.size(); ++page) {
        const auto onPage = package.textsInReadingOrder(page);
        texts.insert(texts.end(), onPage.begin(), onPage.end());
    }
    EXPECT_EQ(texts, expected);
}

// With no earlier out.ofd, a template error must leave no output at all. This uses e2e::convert
// rather than convertOk because the run has to fail.
TEST(GoodInputEdges, TemplateErrorLeavesNoFileWhenNoneExisted) {
    TempDir dir;
    const std::string templ = dir.write("t.html", "{% if %}");
    const auto c = e2e::convert(dir, templ, dir.write("d.json", "{}"));
    EXPECT_EQ(c.process.exitStatus, 1);
    EXPECT_FALSE(std::filesystem::exists(c.output));
}

}  // namespace
