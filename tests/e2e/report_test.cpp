// The bundled report example through the binary: a cover without header, a
// contents page whose numbers are the pages the chapters really start on and
// whose entries jump there, page-number footers and the document outline.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e_support.h"

using testsupport::TempDir;
using testsupport::TextItem;

namespace {

// Chapter and section titles as the outline and the contents show them, in
// document order, with their outline depth.
struct Heading {
    const char* title;
    int depth;
};
const std::vector<Heading> HEADINGS = {
    {"第一章　经营概况", 0},   {"1.1　主要经营指标", 1}, {"1.2　重大事项", 1},
    {"第二章　销售情况", 0},   {"2.1　分地区销售", 1},   {"2.2　分产品销售", 1},
    {"第三章　成本与费用", 0}, {"3.1　成本构成", 1},     {"3.2　期间费用", 1},
    {"第四章　风险与展望", 0}, {"4.1　主要风险", 1},     {"4.2　第四季度工作重点", 1},
};
constexpr size_t CONTENTS_PAGE = 1;

class Report : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        run = new e2e::Converted(e2e::convertExampleOk(*dir, "report", {.pages = 7}));
        package = &run->package;
    }
    static void TearDownTestSuite() {
        package = nullptr;
        delete run;
        delete dir;
    }
    void SetUp() override { ASSERT_TRUE(run->ok); }

    // The index of the page (after the contents) whose text starts with the
    // heading, and that text.
    static std::pair<size_t, const TextItem*> headingPage(const std::string& title) {
        for (size_t i = CONTENTS_PAGE + 1; i < package->pages.size(); ++i) {
            for (const auto& text : package->pages[i].texts) {
                if (text.text == title) return {i, &text};
            }
        }
        return {0, nullptr};
    }
    static size_t pageIndexOfId(int id) {
        for (size_t i = 0; i < package->pages.size(); ++i) {
            if (package->pages[i].id == id) return i;
        }
        return package->pages.size();
    }

    static TempDir* dir;
    static e2e::Converted* run;
    static const testsupport::OfdPackage* package;
};
TempDir* Report::dir = nullptr;
e2e::Converted* Report::run = nullptr;
const testsupport::OfdPackage* Report::package = nullptr;

TEST_F(Report, ContentsNumbersAreThePagesWhereChaptersStartAndEntriesJumpThere) {
    const auto& contents = package->pages[CONTENTS_PAGE];
    size_t found = 0;
    for (const auto& heading : HEADINGS) {
        SCOPED_TRACE(heading.title);
        const auto [page, text] = headingPage(heading.title);
        ASSERT_NE(text, nullptr) << "heading not drawn";
        const std::string number = std::to_string(page + 1);
        for (const auto& entry : contents.texts) {
            if (entry.text.rfind(heading.title, 0) != 0) continue;
            ++found;
            // Title, leader dots, the number of the page the heading is on.
            const std::string rest = entry.text.substr(std::strlen(heading.title));
            ASSERT_GT(rest.size(), number.size() + 3) << entry.text;
            EXPECT_EQ(rest.substr(rest.size() - number.size()), number) << entry.text;
            EXPECT_EQ(rest.substr(0, rest.size() - number.size()).find_first_not_of('.'),
                      std::string::npos)
                << entry.text;
            // It jumps to that page, just above the heading.
            EXPECT_EQ(pageIndexOfId(entry.gotoPageId), page) << entry.text;
            EXPECT_LE(entry.gotoTop, text->y + 1e-3);
            EXPECT_GT(entry.gotoTop, text->y - 8);
            // Sections are indented; every number ends at the same right edge.
            EXPECT_NEAR(entry.x, 20 + 6 * heading.depth, 1e-3);
            EXPECT_NEAR(entry.x + entry.w, 190, 1e-3);
        }
    }
    EXPECT_EQ(found, HEADINGS.size());
    for (const auto& page : package->pages) {
        for (const auto& text : page.texts) {
            EXPECT_EQ(text.text.find("0123456789"), std::string::npos) << text.text;
        }
    }
}

TEST_F(Report, OutlineNestsChaptersAndSectionsAndJumpsToEach) {
    const std::string& documentXml = package->part("Doc_0/Document.xml");
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(documentXml.data(), static_cast<int>(documentXml.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOBLANKS),
        &xmlFreeDoc);
    ASSERT_NE(doc, nullptr);
    auto name = [](const xmlNode* n) {
        return std::string(reinterpret_cast<const char*>(n->name));
    };
    auto attr = [](const xmlNode* n, const char* a) {
        xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(a));
        std::string s = v != nullptr ? reinterpret_cast<const char*>(v) : "";
        xmlFree(v);
        return s;
    };
    std::vector<std::string> order;
    const xmlNode* outlines = nullptr;
    for (const xmlNode* c = xmlDocGetRootElement(doc.get())->children; c != nullptr; c = c->next) {
        order.push_back(name(c));
        if (name(c) == "Outlines") outlines = c;
    }
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[1], "Pages");
    EXPECT_EQ(order[2], "Outlines");  // the schema's order
    ASSERT_NE(outlines, nullptr);

    // Flattened with depths, each item with the page and top it jumps to.
    size_t next = 0;
    std::vector<std::pair<const xmlNode*, int>> pending;
    for (const xmlNode* c = outlines->last; c != nullptr; c = c->prev) pending.emplace_back(c, 0);
    while (!pending.empty()) {
        const auto [item, depth] = pending.back();
        pending.pop_back();
        if (name(item) != "OutlineElem") continue;
        ASSERT_LT(next, HEADINGS.size());
        const Heading& heading = HEADINGS[next++];
        SCOPED_TRACE(heading.title);
        EXPECT_EQ(attr(item, "Title"), heading.title);
        EXPECT_EQ(depth, heading.depth);
        const xmlNode* dest = item->children;
        for (const char* step : {"Actions", "Action", "Goto", "Dest"}) {
            while (dest != nullptr && name(dest) != step) dest = dest->next;
            if (dest != nullptr && std::strcmp(step, "Dest") != 0) dest = dest->children;
        }
        ASSERT_NE(dest, nullptr);
        const auto [page, text] = headingPage(heading.title);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(pageIndexOfId(std::stoi(attr(dest, "PageID"))), page);
        EXPECT_LE(std::stod(attr(dest, "Top")), text->y + 1e-3);
        for (const xmlNode* c = item->last; c != nullptr; c = c->prev) {
            pending.emplace_back(c, depth + 1);
        }
    }
    EXPECT_EQ(next, HEADINGS.size());
}

TEST_F(Report, HeaderIsHiddenOnTheCoverAndEveryPageHasItsNumberFooter) {
    const std::string count = std::to_string(package->pages.size());
    for (size_t i = 0; i < package->pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        std::vector<const TextItem*> header;
        std::vector<const TextItem*> footer;
        for (const auto& text : package->pages[i].texts) {
            if (text.y < 20) header.push_back(&text);
            if (text.y > 275) footer.push_back(&text);
        }
        EXPECT_EQ(header.size(), i == 0 ? 0u : 2u);
        // "第", the number, "页　共", the count, "页", then the note at the right.
        ASSERT_EQ(footer.size(), 6u);
        const std::vector<std::string> texts{"第", std::to_string(i + 1), "页　共", count, "页"};
        for (size_t k = 0; k < texts.size(); ++k) {
            EXPECT_EQ(footer[k]->text, texts[k]);
            EXPECT_NE(footer[k]->id, 0);
            // Each run 1 mm (the numbers' margins) after the one before it.
            if (k > 0) {
                EXPECT_NEAR(footer[k]->x, footer[k - 1]->x + footer[k - 1]->w + 1, 1e-3);
            }
        }
        EXPECT_NEAR(footer[5]->x + footer[5]->w, 190, 1e-3);  // right-aligned note stays
    }
}

}  // namespace
