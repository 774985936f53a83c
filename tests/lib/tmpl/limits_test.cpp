// What keeps hostile templates and data harmless: includes confined to the
// template's folder and read only as regular files, capped template files,
// rendered text and range(), a cap on the nesting of values, and UTF-8.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "harness.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;
using tmpltest::Harness;

// Builds depth opening brackets followed by as many closing ones, so deepArray(3) is "[[[]]]":
// arrays nested depth levels with an empty one innermost. Wrapped as {"x": deepArray(511)}, the
// data is an object plus 511 arrays, 512 levels in all.
std::string deepArray(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// A folder "site" with the main template, a part below it, and things around it.
struct Site {
    // Lays out one file system object for each refusal reason. secret.txt sits beside the site
    // folder rather than in it, and out.html links out to it. in.html links back inside to the
    // part, and zero.html links to a device. The folder and the FIFO exist but are not regular
    // files.
    Site() {
        dir.write("secret.txt", "SECRET");
        dir.write("site/parts/cell.html", "<td>{{ v }}</td>");
        std::filesystem::create_directory(dir.file("site/folder"));
        // A FIFO opened for reading waits for a writer, so reading it through an include would
        // hang the parse. The refusal cases expect it to be turned down before any read.
        mkfifo(dir.file("site/fifo").c_str(), 0600);
        std::filesystem::create_symlink(dir.file("secret.txt"), dir.file("site/out.html"));
        std::filesystem::create_symlink(dir.file("site/parts/cell.html"), dir.file("site/in.html"));
        std::filesystem::create_symlink("/dev/zero", dir.file("site/zero.html"));
    }
    // Writes site/main.html and returns the path that dir.write gives back, which the tests pass
    // to parseFile. Each call rewrites the same file, so one Site serves every case of a loop.
    std::string main(const std::string& text) const { return dir.write("site/main.html", text); }
    TempDir dir;
};

struct RefusalCase {
    const char* include;
    const char* why;
};

// Each case is refused with one file_error that repeats the name as written, whatever it resolves
// to. The "../missing.html" case shows that a path leaving the folder is refused as such even when
// nothing exists there. The "zero.html" case shows that a link is judged by where it points before
// the kind of file is looked at.
TEST(TmplLimits, IncludesOutsideTheFolderOrNotRegularFilesAreRefused) {
    Site site;
    const RefusalCase cases[] = {
        {"../secret.txt", "outside the template folder"},
        {"parts/../../secret.txt", "outside the template folder"},
        {"out.html", "outside the template folder"},  // a symbolic link leaving the folder
        {"zero.html", "outside the template folder"},
        {"/etc/hostname", "an absolute path"},
        {"/dev/zero", "an absolute path"},
        {"fifo", "not a regular file"},
        {"folder", "not a regular file"},
        {"../missing.html", "outside the template folder"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.include);
        // A fresh Harness per case keeps h.errors to this case's single error, which the ASSERT_EQ
        // on its size relies on.
        Harness h;
        h.env.setIncludeRoot(site.dir.file("site"));
        const std::string main =
            site.main("<p>\n  {% include \"" + std::string(c.include) + "\" %}");
        EXPECT_FALSE(h.env.parseFile(main).valid());
        ASSERT_EQ(h.errors.size(), 1u);
        EXPECT_EQ(h.errors[0].kind, "file_error");
        EXPECT_EQ(h.errors[0].message,
                  "include '" + std::string(c.include) + "' refused: " + c.why);
        EXPECT_EQ(h.errors[0].name, c.include);
        EXPECT_EQ(h.errors[0].line, 2u);
        EXPECT_EQ(h.errors[0].column, 14u);
    }
}

TEST(TmplLimits, IncludesInsideTheFolderWork) {
    Site site;
    Harness h;
    h.env.setIncludeRoot(site.dir.file("site"));
    // in.html is a link that stays inside the folder, and "./parts/../parts/cell.html" climbs out
    // of parts and back in. Both are accepted, so the check goes by where the path ends up rather
    // than by the ".." in its text.
    const std::string main = site.main(
        R"({% include "parts/cell.html" %}{% include "in.html" %}{% include "./parts/../parts/cell.html" %})");
    EXPECT_EQ(h.env.renderFile(main, tmpl::Json::parse(R"({"v": 1})")),
              "<td>1</td><td>1</td><td>1</td>");
    EXPECT_TRUE(h.errors.empty());
}

// Without a root files may lie anywhere, but a FIFO or a device is still
// never read: the render would wait or never end.
TEST(TmplLimits, WithoutARootDevicesAndFifosAreStillRefused) {
    Site site;
    for (const std::string& include : {site.dir.file("site/fifo"), std::string("/dev/zero")}) {
        Harness h;
        EXPECT_FALSE(h.env.parse("{% include \"" + include + "\" %}").valid());
        ASSERT_EQ(h.errors.size(), 1u);
        EXPECT_EQ(h.errors[0].message, "include '" + include + "' refused: not a regular file");
    }
    Harness h;
    // Without a root, an absolute path to a regular file outside the site folder is read, so the
    // refusals above come from the kind of file alone.
    EXPECT_EQ(h.render("{% include \"" + site.dir.file("secret.txt") + "\" %}"), "SECRET");
}

// A file name ends at a NUL: "cell.html\0/../x" would open cell.html under
// another name. Refused with or without a root, with the name as written.
TEST(TmplLimits, IncludeNamesHoldingANulAreRefused) {
    Site site;
    for (const bool rooted : {true, false}) {
        Harness h;
        if (rooted) h.env.setIncludeRoot(site.dir.file("site"));
        const std::string main = site.main("{% include \"parts/cell.html\\u0000/../x\" %}");
        EXPECT_FALSE(h.env.parseFile(main).valid());
        ASSERT_EQ(h.errors.size(), 1u);
        // The explicit length is needed: "parts/cell.html" is 15 bytes, the NUL 1 and "/../x" 5,
        // making 21, while the plain literal constructor would stop at the NUL and keep only the
        // first 15.
        const std::string name("parts/cell.html\0/../x", 21);
        EXPECT_EQ(h.errors[0].message,
                  "include '" + name + "' refused: the name holds a NUL character");
        EXPECT_EQ(h.errors[0].name, name);
    }
}

TEST(TmplLimits, TemplateFilesAreCapped) {
    Site site;
    Harness h;
    h.env.setMaxTemplateBytes(10);
    // main.html holds 31 bytes, over the cap of 10, so the main file itself is refused with the
    // file-access wording before the include is reached.
    EXPECT_FALSE(h.env.parseFile(site.main(R"({% include "parts/cell.html" %})")).valid());
    ASSERT_EQ(h.errors.size(), 1u);
    EXPECT_EQ(h.errors[0].message, "failed accessing file at '" + site.dir.file("site/main.html") +
                                       "': larger than 10 bytes");
    // The harness is reused, so the first error is cleared for the size check below to count only
    // the include's.
    h.errors.clear();
    h.env.setMaxTemplateBytes(40);
    // With a cap of 40 the 30-byte main template passes and the 41-byte part is one byte over. A
    // refused part is reported with the include wording.
    site.dir.write("site/parts/big.html", std::string(41, 'x'));
    EXPECT_FALSE(h.env.parseFile(site.main(R"({% include "parts/big.html" %})")).valid());
    ASSERT_EQ(h.errors.size(), 1u);
    EXPECT_EQ(h.errors[0].message, "include 'parts/big.html' refused: larger than 40 bytes");
}

TEST(TmplLimits, RenderedTextAndRangeAreCapped) {
    Harness h;
    h.env.setMaxOutputBytes(100);
    // Both caps are inclusive: range(1000) and a 100-byte print pass, while range(1001) and a loop
    // printing 0 to 999 fail.
    h.env.setMaxRangeItems(1000);
    const std::string hundred(100, 'a');
    const std::string data = R"({"x": ")" + hundred + R"("})";
    h.expectAll({
        {"{% for i in range(1000) %}{% endfor %}{{ length(range(1000)) }}", "{}", "1000"},
        {"{{ x }}", data.c_str(), hundred.c_str()},
    });
    // Columns point at the failing expression. "{% for i in range(1000) %}" spans 26 columns, so
    // the print is at 27, and "{{ length(" takes 10, putting range at 11. The 1e12 float is
    // reported as the integer count it asks for.
    h.expectErrors({
        {"{% for i in range(1000) %}{{ i }}{% endfor %}", "{}", "render_error",
         "rendered text larger than the limit of 100 bytes", 1, 27},
        {"ab\n{{ length(range(1001)) }}", "{}", "render_error",
         "range(1001) larger than the limit of 1000 items", 2, 11},
        {"{% for i in range(n) %}{% endfor %}", R"({"n": 1e12})", "render_error",
         "range(1000000000000) larger than the limit of 1000 items", 1, 13},
    });
}

// range() in a loop is counted through, not made: a loop of ten million
// items needs no memory for them, and the loop variables stay right.
TEST(TmplLimits, LoopsOverRangeKeepTheirVariables) {
    // Only an inner loop's object holds parent; the outer loop has no parent key. range(-5) and
    // range(0) both run zero times.
    Harness h;
    h.expectAll({
        {"{% for i in range(3) %}{{ i }}{{ loop.index1 }}{% if loop.is_last %}.{% endif %}"
         "{% endfor %}",
         "{}", "011223."},
        {"{% for i in range(2) %}{% for j in range(2) %}{{ loop.parent.index }}{{ j }} "
         "{% endfor %}{% endfor %}",
         "{}", "00 01 10 11 "},
        {"{% for i in range(1) %}{% for j in range(1) %}{{ loop }}{% endfor %}{% endfor %}", "{}",
         R"({"index":0,"index1":1,"is_first":true,"is_last":true,"parent":{"index":0,"index1":1,"is_first":true,"is_last":true}})"},
        {"{% for i in range(-5) %}x{% endfor %}{% for i in range(0) %}x{% endfor %}", "{}", ""},
    });
}

TEST(TmplLimits, ValuesNestedPastTheCapAreRefused) {
    Harness h;
    const std::string deepest = deepArray(512);
    // deepArray(511) inside the data object reaches exactly 512 levels and passes. Its outer array
    // holds one item, hence length 1, and comparing it to itself also works at that depth.
    h.expectAll({{"{{ length(x) }}", (R"({"x": )" + deepArray(511) + "}").c_str(), "1"}});
    EXPECT_EQ(h.render("{{ x == x }}", R"({"x": )" + deepArray(511) + "}"), "true");
    // Data 513 levels deep is refused before anything renders, so render gives no value and
    // records one error.
    EXPECT_FALSE(h.render("{{ 1 }}", deepArray(513)).has_value());
    ASSERT_EQ(h.errors.size(), 1u);
    EXPECT_EQ(h.errors[0].message, "data nested deeper than 512 levels");
    // Values built by set are held to the same 512 levels as data. The third case puts 512-level
    // data three members deep inside x.
    h.expectErrors({
        {"{% set x = 1 %}{% for i in range(600) %}{% set x = [x] %}{% endfor %}{{ x }}", "{}",
         "render_error", "value nested deeper than 512 levels", 1, 53},
        {"{% set x = {} %}{% for i in range(600) %}{% set x = {\"a\": x} %}{% endfor %}", "{}",
         "render_error", "value nested deeper than 512 levels", 1, 59},
        {"{% set x.a.b = y %}", (R"({"y": )" + deepArray(511) + "}").c_str(), "render_error",
         "value nested deeper than 512 levels", 1, 1},
    });
}

TEST(TmplLimits, TextThatIsNotUtf8IsRefusedWhereItFails) {
    TempDir dir;
    Harness h;
    h.env.setRequireUtf8(true);
    const std::string main = dir.write("main.html", "ok\n中文 \xff tail");
    EXPECT_FALSE(h.env.parseFile(main).valid());
    ASSERT_EQ(h.errors.size(), 1u);
    EXPECT_EQ(h.errors[0].kind, "file_error");
    EXPECT_EQ(h.errors[0].message,
              "'" + main + "' is not valid UTF-8: first bad sequence at byte offset 10");
    EXPECT_EQ(h.errors[0].line, 2u);
    EXPECT_EQ(h.errors[0].column, 8u);
}

}  // namespace
