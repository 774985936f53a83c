// Page-number and page-count objects: the number of each page composed from
// the placeholder's measured digits, and the text after it on its line closed
// up by the room the number leaves unused.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "layout/dom.h"
#include "ofd/model/document.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/page_info_object.h"
#include "ofd/xml/xml_helpers.h"
#include "ofd_test_support.h"
#include "render/render_fixture.h"

using ofdtest::attr;
using ofdtest::childNamed;
using ofdtest::numbers;
using ofdtest::XmlPart;
using rendertest::render;

namespace {

bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           std::string(reinterpret_cast<const char*>(node->name)) == name;
}

// One written TextObject as a reader sees it.
struct TextRun {
    std::string id;
    std::string text;
    double x = 0, y = 0, width = 0;
    std::string deltaX;
    std::string glyphs;
    std::string alpha;
    std::string fill;
    bool hasAction = false;
};

std::vector<TextRun> runsOn(const Page& page) {
    XmlPart part;
    const_cast<Page&>(page).writeContent(part.root);
    std::vector<TextRun> runs;
    const xmlNode* layer = childNamed(childNamed(part.tree(), "Content"), "Layer");
    for (const xmlNode* c = layer != nullptr ? layer->children : nullptr; c != nullptr;
         c = c->next) {
        if (!named(c, "TextObject")) continue;
        TextRun run;
        run.id = attr(c, "ID");
        const auto box = numbers(attr(c, "Boundary"));
        run.x = box.at(0);
        run.y = box.at(1);
        run.width = box.at(2);
        const xmlNode* code = childNamed(c, "TextCode");
        xmlChar* text = xmlNodeGetContent(code);
        run.text = reinterpret_cast<const char*>(text);
        xmlFree(text);
        run.deltaX = attr(code, "DeltaX");
        xmlChar* glyphs = xmlNodeGetContent(childNamed(childNamed(c, "CGTransform"), "Glyphs"));
        run.glyphs = glyphs != nullptr ? reinterpret_cast<const char*>(glyphs) : "";
        xmlFree(glyphs);
        run.alpha = attr(c, "Alpha");
        run.fill = attr(childNamed(c, "FillColor"), "Value");
        run.hasAction = childNamed(c, "Actions") != nullptr;
        runs.push_back(run);
    }
    return runs;
}

// A document of the given number of pages (one short div each) with the given
// footer content. Header and footer boxes are page coordinates.
std::string pagedDocument(int pages, const std::string& footer) {
    std::string html =
        "<html style=\"padding: 10mm\"><body style=\"font-size: 4mm\">"
        "<footer style=\"left: 10mm; top: 280mm; width: 190mm; flex-direction: row\">" +
        footer + "</footer>";
    for (int i = 0; i < pages; ++i) {
        html += std::string("<div") + (i > 0 ? " style=\"page-break-before: always\"" : "") +
                ">body " + std::to_string(i + 1) + "</div>";
    }
    return html + "</body></html>";
}

// The measured advance of a digit in the placeholder line of the document.
float digitAdvance(const Document& document, char digit) {
    for (const auto& [order, object] : document.documentObjects) {
        const auto* number = dynamic_cast<const PageInfoObject*>(object.get());
        if (number == nullptr) continue;
        const size_t at = number->line.text.find(digit);
        if (at != std::string::npos) return number->line.advances.at(at);
    }
    return 0;
}

float placeholderWidth(const Document& document) {
    float width = 0;
    for (char d = '0'; d <= '9'; ++d) width += digitAdvance(document, d);
    return width;
}

TEST(PageNumber, CentredFooterOnTwelvePagesClosesUpAndStaysCentred) {
    const auto r = render(
        pagedDocument(12,
                      "<div style=\"flex-direction: row; justify-content: center; width: 190mm\">"
                      "第<pagenum></pagenum> 页 共<pagecount></pagecount> 页</div>"));
    const Document& document = r.document();
    ASSERT_EQ(document.pages.size(), 12u);
    XmlPart documentPart;
    const_cast<Document&>(document).write(documentPart.root);
    std::set<std::string> ids;
    for (const auto& [index, page] : document.pages) {
        const auto runs = runsOn(*page);
        // The page's own "body n" text first, then the footer's five runs.
        ASSERT_EQ(runs.size(), 6u) << "page " << index + 1;
        const std::vector<std::string> texts{"第", std::to_string(index + 1), " 页 共", "12",
                                             " 页"};
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_FALSE(runs[i].id.empty()) << "page " << index + 1;
            EXPECT_TRUE(ids.insert(runs[i].id).second) << "ID " << runs[i].id << " twice";
            if (i > 0) {
                EXPECT_EQ(runs[i].text, texts[i - 1]) << "page " << index + 1;
            }
        }
        // Each run starts where the one before it ends: no gap, no overlap.
        for (size_t i = 2; i < runs.size(); ++i) {
            EXPECT_NEAR(runs[i].x, runs[i - 1].x + runs[i - 1].width, 1e-3)
                << "page " << index + 1 << " run " << i;
            EXPECT_DOUBLE_EQ(runs[i].y, runs[1].y);
        }
        // The line, as wide as its numbers on this page, is centred on the
        // 190 mm box at x 10.
        EXPECT_NEAR((runs[1].x + runs[5].x + runs[5].width) / 2, 105, 1e-3) << "page " << index + 1;
    }
}

TEST(PageNumber, NumberWidthIsItsDigitsAdvances) {
    const auto r = render(pagedDocument(
        100,
        "<div style=\"flex-direction: row\">p.<pagenum></pagenum>/<pagecount></pagecount> "
        "end</div>"));
    const Document& document = r.document();
    ASSERT_EQ(document.pages.size(), 100u);
    const float placeholder = placeholderWidth(document);
    const struct {
        int page;
        const char* number;
    } cases[] = {{1, "1"}, {9, "9"}, {10, "10"}, {12, "12"}, {100, "100"}};
    // Where "/" and " end" stand with both numbers as wide as their
    // placeholders: every page moves them left from there by the unused room.
    double slashAtFullWidth = -1;
    double endAtFullWidth = -1;
    for (const auto& c : cases) {
        const auto runs = runsOn(*document.pages.at(c.page - 1));
        ASSERT_EQ(runs.size(), 6u) << c.page;
        const TextRun& number = runs[2];
        EXPECT_EQ(number.text, c.number);
        double width = 0;
        for (const char* d = c.number; *d != 0; ++d) width += digitAdvance(document, *d);
        EXPECT_NEAR(number.width, width, 1e-4) << c.page;
        EXPECT_EQ(numbers(number.glyphs).size(), std::string(c.number).size()) << c.page;
        EXPECT_EQ(runs[4].text, "100");
        const double room = placeholder - width;
        const double countRoom = placeholder - runs[4].width;
        if (slashAtFullWidth < 0) {
            slashAtFullWidth = runs[3].x + room;
            endAtFullWidth = runs[5].x + room + countRoom;
        }
        EXPECT_NEAR(runs[3].x, slashAtFullWidth - room, 1e-3) << c.page;
        EXPECT_NEAR(runs[5].x, endAtFullWidth - room - countRoom, 1e-3) << c.page;
    }
}

TEST(PageNumber, TextInAnotherBlockNeverMoves) {
    // The placeholder is last in its block; the block beside it on the same
    // line keeps its place.
    const auto r = render(pagedDocument(
        3,
        "<div style=\"flex-direction: row; width: 60mm\">page <pagenum></pagenum></div>"
        "<div>Paginor</div>"));
    for (const auto& [index, page] : r.document().pages) {
        const auto runs = runsOn(*page);
        ASSERT_EQ(runs.size(), 4u);
        EXPECT_EQ(runs[3].text, "Paginor");
        EXPECT_DOUBLE_EQ(runs[3].x, 70) << "page " << index + 1;  // its layout x
    }
}

TEST(PageNumber, WritingPagesChangesNoObjectAndOrderDoesNotMatter) {
    // Every page computes its numbers and the place of the text after them
    // itself: pages written twice, backwards, or on worker threads agree.
    const auto r = render(pagedDocument(
        12,
        "<div style=\"flex-direction: row\">第<pagenum></pagenum>页 共<pagecount></pagecount>"
        "页</div>"));
    const Document& document = r.document();
    XmlPart documentPart;
    const_cast<Document&>(document).write(documentPart.root);
    auto write = [&](int index) {
        XmlPart part;
        document.pages.at(index)->writeContent(part.root);
        return part.children();
    };
    auto boundaries = [&] {
        std::vector<std::string> out;
        for (const auto& [order, object] : document.documentObjects)
            out.push_back(formatBox(object->boundary));
        return out;
    };
    const auto before = boundaries();
    std::vector<std::string> forward;
    for (int i = 0; i < 12; ++i) forward.push_back(write(i));
    EXPECT_EQ(boundaries(), before);
    for (int i = 11; i >= 0; --i) EXPECT_EQ(write(i), forward[i]) << "page " << i + 1;
    EXPECT_EQ(write(4), forward[4]);
    EXPECT_EQ(boundaries(), before);
}

TEST(PageNumber, NumberKeepsTheColourAlphaAndLinkOfItsText) {
    const auto r = render(pagedDocument(
        1,
        "<a href=\"https://example.com/\" style=\"flex-direction: row; color: rgba(200, 0, "
        "0, 0.5)\">p<pagenum></pagenum></a>"));
    const auto runs = runsOn(*r.document().pages.at(0));
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2].text, "1");
    EXPECT_EQ(runs[2].fill, "200 0 0");
    EXPECT_EQ(runs[2].alpha, runs[1].alpha);
    EXPECT_FALSE(runs[2].alpha.empty());
    EXPECT_TRUE(runs[2].hasAction);
}

TEST(PageNumber, DigitsBrokenOverTwoLinesAreWrittenWithAWarning) {
    // Room for five digits: the placeholder breaks into 01234 and 56789, and
    // page 12 finds its digits on the first line only.
    std::string html = pagedDocument(12, "<div style=\"width: 12mm\"><pagenum></pagenum></div>");
    const auto r = render(html);
    const auto runs = runsOn(*r.document().pages.at(11));
    std::vector<std::string> numbersShown;
    for (const auto& run : runs) {
        if (run.text == "12") numbersShown.push_back(run.glyphs);
    }
    ASSERT_GE(numbersShown.size(), 2u);
    EXPECT_EQ(numbers(numbersShown[0]).size(), 2u);  // both digits on the first line
    EXPECT_TRUE(numbers(numbersShown.back()).empty());
    EXPECT_TRUE(rendertest::logHas("were broken over lines"));
}

}  // namespace
