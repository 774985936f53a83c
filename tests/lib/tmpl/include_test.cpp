// include, extends, block and super(): registered templates, files relative
// to the including template, the include callback, and parse-once storage.
#include <vector>

#include "harness.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;
using tmpltest::Harness;

// An included template renders with the caller's current data, loop variables and outer set
// statements included, as "<h1>S</h1>" shows, but a set inside it does not leak out: default(y,
// "none") still gives "none".
TEST(TmplInclude, RendersRegisteredTemplatesWithTheSameData) {
    Harness h;
    h.env.includeTemplate("header", h.env.parse("<h1>{{ title }}</h1>"));
    h.env.includeTemplate("item", h.env.parse("[{{ loop.index }}:{{ x }}]"));
    h.env.includeTemplate("setter", h.env.parse("{% set y = 1 %}{{ y }}"));
    h.expectAll({
        {R"({% include "header" %}body)", R"({"title": "T"})", "<h1>T</h1>body"},
        // The included template sees the loop's variables ...
        {R"({% for x in ["a", "b"] %}{% include "item" %}{% endfor %})", "{}", "[0:a][1:b]"},
        // ... but its own set statements stay inside it.
        {R"({% include "setter" %}{{ default(y, "none") }})", "{}", "1none"},
        {R"({% set title = "S" %}{% include "header" %})", R"({"title": "T"})", "<h1>S</h1>"},
    });
}

TEST(TmplInclude, FindsFilesRelativeToTheIncludingTemplate) {
    TempDir dir;
    dir.write("parts/row.html", R"(<tr>{% include "cell.html" %}</tr>)");
    dir.write("parts/cell.html", "<td>{{ v }}</td>");
    dir.write("cell.html", "WRONG");
    const std::string main =
        dir.write("main.html", R"(<table>{% include "parts/row.html" %}</table>)");
    dir.write("dot.html", R"({% include "./parts/cell.html" %})");
    Harness h;
    EXPECT_EQ(h.env.renderFile(main, tmpl::Json::parse(R"({"v": 1})")),
              "<table><tr><td>1</td></tr></table>");
    EXPECT_EQ(h.env.renderFile(dir.file("dot.html"), tmpl::Json::parse(R"({"v": 2})")),
              "<td>2</td>");
    EXPECT_TRUE(h.errors.empty());
}

// An included file is parsed once and kept in the environment, so after part.html is rewritten the
// parsed template still renders "old".
TEST(TmplInclude, ParsesIncludedFilesOnce) {
    TempDir dir;
    const std::string part = dir.write("part.html", "old {{ v }}");
    const std::string main =
        dir.write("main.html", R"({% include "part.html" %}|{% include "part.html" %})");
    Harness h;
    const tmpl::Template parsed = h.env.parseFile(main);
    ASSERT_TRUE(parsed.valid());
    EXPECT_EQ(h.env.render(parsed, tmpl::Json::parse(R"({"v": 1})")), "old 1|old 1");
    // The file changes on disk, yet the next render must keep using the stored parse.
    dir.write("part.html", "new {{ v }}");
    EXPECT_EQ(h.env.render(parsed, tmpl::Json::parse(R"({"v": 2})")), "old 2|old 2");
    // A template parsed later reuses the stored one too.
    EXPECT_EQ(
        h.env.renderString(R"({% include ")" + part + R"(" %})", tmpl::Json::parse(R"({"v": 3})")),
        "old 3");
}

// The callback is asked only after the file is not found, receives the including file's directory
// with a trailing slash and the name as written, and is called once: its text is stored for both
// includes and for the second render.
TEST(TmplInclude, AsksTheCallbackForMissingTemplatesOnce) {
    TempDir dir;
    const std::string main =
        dir.write("main.html", R"({% include "gone.html" %}/{% include "gone.html" %})");
    Harness h;
    std::vector<std::pair<std::string, std::string>> calls;
    h.env.setIncludeCallback(
        [&](const std::string& directory, const std::string& name) -> std::optional<std::string> {
            calls.emplace_back(directory, name);
            return "cb:" + name + ":{{ v }}";
        });
    const tmpl::Template parsed = h.env.parseFile(main);
    EXPECT_EQ(h.env.render(parsed, tmpl::Json::parse(R"({"v": 1})")),
              "cb:gone.html:1/cb:gone.html:1");
    EXPECT_EQ(h.env.render(parsed, tmpl::Json::parse(R"({"v": 2})")),
              "cb:gone.html:2/cb:gone.html:2");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, dir.path().string() + "/");
    EXPECT_EQ(calls[0].second, "gone.html");
}

TEST(TmplInclude, HandlesMissingIncludesAsConfigured) {
    Harness h;
    h.env.setIncludeCallback(
        [](const std::string&, const std::string&) -> std::optional<std::string> { return {}; });
    h.expectErrors(
        {{"ab\n  {% include \"none\" %}", "{}", "render_error", "include 'none' not found", 2, 3}});
    h.env.setThrowAtMissingIncludes(false);
    h.expectAll({{R"(a{% include "none" %}b)", "{}", "ab"}});
}

// With file search turned off, the registered template of the same name is used even though
// part.html exists next to main.html.
TEST(TmplInclude, SearchesFilesOnlyWhenAsked) {
    TempDir dir;
    dir.write("part.html", "file");
    const std::string main = dir.write("main.html", R"({% include "part.html" %})");
    Harness h;
    h.env.setSearchIncludedTemplatesInFiles(false);
    h.env.includeTemplate("part.html", h.env.parse("registered"));
    EXPECT_EQ(h.env.renderFile(main, tmpl::Json::object()), "registered");
}

TEST(TmplInclude, ReportsErrorsInsideIncludedFilesAtTheirPlace) {
    TempDir dir;
    dir.write("bad.html", "line one\n  {{ oops");
    dir.write("fails.html", "x\n{{ missing }}");
    Harness h;
    h.expectErrors({
        {(R"({% include ")" + dir.file("bad.html") + R"(" %})").c_str(), "{}", "parser_error",
         "expected expression close, got '<eof>'", 2, 3},
        {(R"(a{% include ")" + dir.file("fails.html") + R"(" %})").c_str(), "{}", "render_error",
         "variable 'missing' not found", 2, 4},
    });
}

// A template that includes itself, directly or through others, would render
// without end: refused while parsing, at the include that closes the loop,
// with the templates of the loop in order.
TEST(TmplInclude, RefusesIncludeLoopsWithTheirChain) {
    TempDir dir;
    const std::string self = dir.write("self.html", "a\n  {% include \"self.html\" %}");
    const std::string main = dir.write("main.html", R"({% include "parts/a.html" %})");
    dir.write("parts/a.html", R"({% include "b.html" %})");
    dir.write("parts/b.html", "\n\n{% include \"a.html\" %}");
    Harness h;
    EXPECT_FALSE(h.env.parseFile(self).valid());
    EXPECT_FALSE(h.env.parseFile(main).valid());
    h.env.setSearchIncludedTemplatesInFiles(false);
    h.env.setIncludeCallback(
        [](const std::string&, const std::string& name) -> std::optional<std::string> {
            return "{% include \"" + name + "\" %}";
        });
    // With file search off, the callback answers every name with a template that includes that
    // same name, so "echo" includes itself; this is also found while parsing, which gives the
    // third error.
    EXPECT_FALSE(h.env.parse("{% include \"echo\" %}").valid());
    ASSERT_EQ(h.errors.size(), 3u);
    EXPECT_EQ(h.errors[0].kind, "parser_error");
    EXPECT_EQ(h.errors[0].message, "include loop: " + self + " -> self.html");
    EXPECT_EQ(h.errors[0].line, 2u);
    EXPECT_EQ(h.errors[0].column, 14u);
    EXPECT_EQ(h.errors[1].message,
              "include loop: " + main + " -> parts/a.html -> parts/b.html -> a.html");
    EXPECT_EQ(h.errors[1].line, 3u);
    EXPECT_EQ(h.errors[2].message, "include loop: template -> echo -> echo");
}

// super() renders the overridden block one level up, and super(2) two levels up, so the child's
// title over mid gives "C-Base". Text outside blocks in an extending template, like "ignored", is
// dropped, while a set made before extends is seen inside the blocks.
TEST(TmplExtends, OverridesBlocksAndCallsSuper) {
    Harness h;
    h.env.includeTemplate("base",
                          h.env.parse("<html>{% block title %}Base{% endblock %}|{% block body %}B"
                                      "{% block inner %}i{% endblock %}{% endblock %}</html>"));
    h.env.includeTemplate(
        "mid",
        h.env.parse(R"({% extends "base" %}{% block title %}Mid{{ super() }}{% endblock %})"));
    h.expectAll({
        {R"({% extends "base" %}{% block title %}Child{% endblock %})", "{}",
         "<html>Child|Bi</html>"},
        {R"({% extends "base" %}{% block title %}[{{ super() }}]{% endblock %}ignored)", "{}",
         "<html>[Base]|Bi</html>"},
        {R"({% extends "base" %}{% block inner %}{{ n }}{% endblock %})", R"({"n": 5})",
         "<html>Base|B5</html>"},
        {R"({% extends "mid" %}{% block title %}C-{{ super() }}{% endblock %})", "{}",
         "<html>C-MidBase|Bi</html>"},
        {R"({% extends "mid" %}{% block title %}C-{{ super(2) }}{% endblock %})", "{}",
         "<html>C-Base|Bi</html>"},
        {R"({% extends "mid" %})", "{}", "<html>MidBase|Bi</html>"},
        {R"({% set who = "x" %}{% extends "base" %}{% block title %}{{ who }}{% endblock %})", "{}",
         "<html>x|Bi</html>"},
        // Without extends a template renders its own blocks in place.
        {"a{% block b %}B{% endblock %}c", "{}", "aBc"},
    });
    h.expectErrors({
        {R"({% extends "base" %}{% block title %}{{ super(3) }}{% endblock %})", "{}",
         "render_error", "no parent block 'title' for super()", 1, 41},
        {R"({% extends "nobase" %})", "{}", "render_error", "extends 'nobase' not found", 1, 1},
    });
}

// The extends path is looked up from the directory of the child file, so layouts/base.html is
// found next to page.html.
TEST(TmplExtends, ExtendsFilesRelativeToTheChild) {
    TempDir dir;
    dir.write("layouts/base.html", "<main>{% block content %}{% endblock %}</main>");
    const std::string page =
        dir.write("page.html",
                  R"({% extends "layouts/base.html" %}{% block content %}{{ t }}{% endblock %})");
    Harness h;
    EXPECT_EQ(h.env.renderFile(page, tmpl::Json::parse(R"({"t": "hi"})")), "<main>hi</main>");
    EXPECT_TRUE(h.errors.empty());
}

}  // namespace
