// The table of contents as written: each entry's leader dots and the page
// number of the place it jumps to.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "layout/dom.h"
#include "ofd/model/document.h"
#include "ofd/model/ofd_root.h"
#include "ofd_test_support.h"
#include "render/render_fixture.h"
#include "support/ofd_package.h"

using ofdtest::attr;
using ofdtest::childNamed;
using ofdtest::numbers;
using ofdtest::XmlPart;
using rendertest::render;
using testsupport::deltaXAdvances;

namespace {

// One written contents line.
struct Line {
    std::string text;
    double x = 0, width = 0, drawnWidth = 0;  // drawnWidth: the sum of its advances
    std::string gotoPageId;                   // the PageID its link jumps to, "" without
    size_t glyphCount = 0, advanceCount = 0;
};

// The text objects on the page, in drawing order.
std::vector<Line> contentsLines(const Page& page) {
    XmlPart part;
    const_cast<Page&>(page).writeContent(part.root);
    std::vector<Line> lines;
    const xmlNode* layer = childNamed(childNamed(part.tree(), "Content"), "Layer");
    for (const xmlNode* c = layer != nullptr ? layer->children : nullptr; c != nullptr;
         c = c->next) {
        const xmlNode* actions = childNamed(c, "Actions");
        if (childNamed(c, "TextCode") == nullptr) continue;
        Line line;
        const xmlNode* code = childNamed(c, "TextCode");
        xmlChar* text = xmlNodeGetContent(code);
        line.text = reinterpret_cast<const char*>(text);
        xmlFree(text);
        const auto box = numbers(attr(c, "Boundary"));
        line.x = box.at(0);
        line.width = box.at(2);
        const auto advances = deltaXAdvances(attr(code, "DeltaX"));
        for (double advance : advances) line.drawnWidth += advance;
        line.advanceCount = advances.size();
        xmlChar* glyphs = xmlNodeGetContent(childNamed(childNamed(c, "CGTransform"), "Glyphs"));
        line.glyphCount =
            numbers(glyphs != nullptr ? reinterpret_cast<const char*>(glyphs) : "").size();
        xmlFree(glyphs);
        line.gotoPageId =
            attr(childNamed(childNamed(childNamed(actions, "Action"), "Goto"), "Dest"), "PageID");
        lines.push_back(line);
    }
    return lines;
}

std::string pageIdOf(const Document& document, int index) {
    return std::to_string(document.pages.at(index)->id);
}

// "Title....N" with at least one dot: the title, the dots, the number.
void expectDotsAndNumber(const Line& line, const std::string& title, int page) {
    const std::string number = std::to_string(page);
    EXPECT_EQ(line.text.compare(0, title.size(), title), 0) << line.text;
    ASSERT_GT(line.text.size(), title.size() + number.size()) << line.text;
    const std::string dots =
        line.text.substr(title.size(), line.text.size() - title.size() - number.size());
    EXPECT_EQ(dots.find_first_not_of('.'), std::string::npos) << line.text;
    EXPECT_EQ(line.text.substr(line.text.size() - number.size()), number) << line.text;
    // The number ends at the line's right edge (advances are written with
    // three decimals).
    EXPECT_NEAR(line.drawnWidth, line.width, 0.01) << line.text;
}

const char* const REPORT =
    "<html style=\"padding: 10mm\"><head><meta name=\"author\" content=\"x\" outline=\"Meta\">"
    "</head><body style=\"font-size: 4mm\">"
    "<div>Cover</div>"
    "<nav id=\"toc\" style=\"page-break-before: always; width: 150mm\"></nav>"
    "<div outline=\"Chapter one\" style=\"page-break-before: always\"><div>text</div>"
    "<div outline=\"Section 1.1\">more</div></div>"
    "<div outline=\"Chapter two\" style=\"page-break-before: always\">text</div>"
    "</body></html>";

TEST(Contents, EntriesShowDotsAndThePageTheyJumpTo) {
    const auto r = render(REPORT);
    const Document& document = r.document();
    ASSERT_EQ(document.pages.size(), 4u);
    const auto lines = contentsLines(*document.pages.at(1));
    ASSERT_EQ(lines.size(), 4u);
    const struct {
        const char* title;
        int page;  // counted from 1, as shown
    } expected[] = {{"Chapter one", 3}, {"Section 1.1", 3}, {"Chapter two", 4}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].title);
        // The meta element's entry comes first; it has no place to jump to.
        const Line& line = lines[i + 1];
        expectDotsAndNumber(line, expected[i].title, expected[i].page);
        EXPECT_EQ(line.gotoPageId, pageIdOf(document, expected[i].page - 1));
    }
    // An entry whose element has no place in the document shows its title only.
    EXPECT_EQ(lines[0].text, "Meta");
    EXPECT_EQ(lines[0].gotoPageId, "");
    // The second level is indented by its margin, and ends at the same edge.
    EXPECT_NEAR(lines[2].x, lines[1].x + 6, 1e-4);
    EXPECT_NEAR(lines[2].x + lines[2].width, lines[1].x + lines[1].width, 1e-4);
}

TEST(Contents, WritingThePageTwiceGivesTheSameOutput) {
    const auto r = render(REPORT);
    auto write = [&] {
        XmlPart part;
        r.document().pages.at(1)->writeContent(part.root);
        return part.children();
    };
    const std::string first = write();
    EXPECT_NE(first.find("Chapter one."), std::string::npos);
    EXPECT_EQ(write(), first);
}

TEST(Contents, ATitleBrokenOverLinesNeverShowsTheReferenceCharacters) {
    // Narrower and narrower contents: the title breaks over lines, and at
    // some widths the reference characters themselves break.
    const std::string title = "A rather long chapter title that has to break";
    int withNumber = 0;
    int broken = 0;
    for (int width = 30; width <= 70; width += 2) {
        SCOPED_TRACE("width " + std::to_string(width));
        const auto r = render(
            "<html style=\"padding: 10mm\"><body style=\"font-size: 4mm\">"
            "<nav style=\"width: " +
            std::to_string(width) + "mm\"></nav><div outline=\"" + title +
            "\" style=\"page-break-before: always\">x</div></body></html>");
        const auto lines = contentsLines(*r.document().pages.at(0));
        ASSERT_GE(lines.size(), 2u);
        std::string shown;
        for (const auto& line : lines) {
            EXPECT_EQ(line.text.find("0123456789"), std::string::npos) << line.text;
            EXPECT_EQ(line.gotoPageId, pageIdOf(r.document(), 1));
            shown += line.text;
        }
        EXPECT_EQ(shown.compare(0, title.size(), title), 0) << shown;
        if (shown.size() > title.size()) {
            // The last line held every reference character: dots and the number.
            const Line& last = lines.back();
            expectDotsAndNumber(last, last.text.substr(0, last.text.find('.')), 2);
            ++withNumber;
        } else {
            EXPECT_EQ(shown, title);  // they broke over lines: no number
            ++broken;
        }
    }
    EXPECT_GT(withNumber, 0);
    EXPECT_GT(broken, 0);
}

TEST(Contents, TitlesWithControlCharactersAreOneLineWithAGlyphPerCharacter) {
    const struct {
        const char* outline;  // as the template writes the attribute
        const char* shown;
    } cases[] = {
        {"Line\none", "Line one"},
        {"Tab\there", "Tab here"},
        {"CR\r\nLF", "CR LF"},  // the parser reads CR LF as one line feed
        {"Bell&#1;char", "Bellchar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const auto r = render(
            "<html style=\"padding: 10mm\"><body style=\"font-size: 4mm\">"
            "<nav style=\"width: 150mm\"></nav><div outline=\"" +
            std::string(c.outline) +
            "\" style=\"page-break-before: always\">x</div></body></html>");
        const auto lines = contentsLines(*r.document().pages.at(0));
        ASSERT_EQ(lines.size(), 1u);
        expectDotsAndNumber(lines[0], c.shown, 2);
        // What a reader's glyphs and advances describe is the text written.
        EXPECT_EQ(lines[0].glyphCount, utf8Length(lines[0].text.c_str()));
        EXPECT_EQ(lines[0].advanceCount, lines[0].glyphCount);
    }
}

TEST(Contents, AnAuthorsIdTakingTheNameFirstIsKeptWithAWarning) {
    const auto r = render(
        "<html style=\"padding: 10mm\"><body style=\"font-size: 4mm\">"
        "<nav style=\"width: 150mm\"></nav>"
        "<div id=\"DIR_2\">the author's own anchor</div>"
        "<div outline=\"One\" style=\"page-break-before: always\">1</div>"
        "<div outline=\"Two\" style=\"page-break-before: always\">2</div></body></html>");
    const auto lines = contentsLines(*r.document().pages.at(0));
    ASSERT_EQ(lines.size(), 3u);  // the two entries, then the author's text
    expectDotsAndNumber(lines[0], "One", 2);
    expectDotsAndNumber(lines[1], "Two", 1);  // jumps to the author's element on page 1
    EXPECT_EQ(lines[1].gotoPageId, pageIdOf(r.document(), 0));
    EXPECT_TRUE(rendertest::logHas("contents entry destination 'DIR_2' is already the id"));
}

}  // namespace
