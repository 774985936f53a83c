// Contents entries without a title, through the binary: each is logged as a
// warning and still shows its dots and the page it jumps to.
#include <string>
#include <vector>

#include "e2e_support.h"

using testsupport::countOf;
using testsupport::TempDir;

namespace {

const std::string NO_TITLE = "[LOG_WARN] No title content found, all is reference chars.";

// Three chapters on pages 2 to 4 with the given "outline" values, and a
// contents on page 1 when nav is set.
std::string chapters(const std::vector<std::string>& titles, bool nav) {
    std::string html =
        "<html style=\"width: 210mm; height: 297mm; padding: 20mm\">"
        "<body style=\"font-size: 4mm\">";
    if (nav) html += "<nav style=\"width: 170mm\"></nav>";
    for (size_t i = 0; i < titles.size(); ++i) {
        html += "<div outline=\"" + titles[i] + "\" style=\"page-break-before: always\">chapter " +
                std::to_string(i + 1) + "</div>";
    }
    return html + "</body></html>";
}

TEST(ContentsTitle, AnEntryWithoutTitleIsLoggedAndKeepsItsDotsAndNumber) {
    const struct {
        const char* name;
        std::vector<std::string> titles;
        bool nav;
        int warnings;
    } cases[] = {
        {"one empty title among titled ones", {"第一章", "", "第三章"}, true, 1},
        {"every title empty", {"", "", ""}, true, 3},
        {"a title of blanks is a title", {"第一章", "  ", "第三章"}, true, 0},
        {"no contents, no entries to write", {"", "", ""}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto conversion =
            e2e::convertOk(dir, dir.write("t.html", chapters(c.titles, c.nav)),
                           dir.write("d.json", "{}"), {.pages = c.titles.size() + 1});
        ASSERT_TRUE(conversion.ok);
        EXPECT_EQ(countOf(conversion.log, NO_TITLE + "\n"), c.warnings) << conversion.log;
        const auto& package = conversion.package;
        if (!c.nav) continue;
        // One line per entry on the contents page: its title, the dots, and
        // the page of its chapter, and a link there.
        const auto& contents = package.pages[0].texts;
        ASSERT_EQ(contents.size(), c.titles.size());
        for (size_t i = 0; i < contents.size(); ++i) {
            const std::string& text = contents[i].text;
            const std::string page = std::to_string(i + 2);
            EXPECT_EQ(text.rfind(c.titles[i] + "...", 0), 0u) << text;
            EXPECT_EQ(text.substr(text.size() - page.size()), page) << text;
            EXPECT_EQ(contents[i].gotoPageId, package.pages[i + 1].id) << text;
        }
    }
}

}  // namespace
