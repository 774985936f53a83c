// Documents that would make package parts a reader cannot open: libxml2, and
// the readers built on it, refuse elements nested deeper than 256 and texts or
// attribute values longer than 10,000,000 bytes unless told to take huge
// documents. Every package these runs write is read back with its defaults,
// and with expat (e2e::checkedPackage), so a part past either bound, or with
// a name one of them refuses, fails the case.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "hostile_support.h"

using namespace hostile;
using testsupport::countOf;
using testsupport::OfdPackage;

namespace {

class HostileXmlLimits : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileXmlLimits, IsConvertedIntoPartsAReaderOpens) {
    runHostileCase(GetParam());
}

// Past libxml2's 10,000,000 bytes.
constexpr size_t HUGE_VALUE = 10500000;

// The deepest nesting of elements in the part, its root at 1.
size_t depthOf(const std::string& part) {
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(part.data(), static_cast<int>(part.size()), nullptr, nullptr,
                      XML_PARSE_NONET),
        &xmlFreeDoc);
    if (!doc) return 0;
    size_t deepest = 0;
    std::vector<std::pair<const xmlNode*, size_t>> pending{{xmlDocGetRootElement(doc.get()), 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
            if (c->type == XML_ELEMENT_NODE) pending.emplace_back(c, depth + 1);
        }
    }
    return deepest;
}

// The values of every attribute of that name, in document order.
std::vector<std::string> valuesOf(const std::string& part, const std::string& attribute) {
    std::vector<std::string> values;
    const std::string start = " " + attribute + "=\"";
    for (size_t at = part.find(start); at != std::string::npos; at = part.find(start, at)) {
        at += start.size();
        values.push_back(part.substr(at, part.find('"', at) - at));
    }
    return values;
}

// "<prefix>0" to "<prefix><count - 1>".
std::vector<std::string> numbered(const std::string& prefix, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

// count elements, each inside the one before, each with the attribute
// "<prefix><n>" and its own line of text "x<n>".
std::string nested(const std::string& attribute, const std::string& prefix, int count) {
    std::string html = "<html><body>";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        html += "<div " + attribute + "=\"" + prefix + n + "\" id=\"" + prefix + n + "\">x" + n;
    }
    return html + repeat("</div>", static_cast<size_t>(count)) + "</body></html>";
}

// A polyline of that many points zigzagging over a 1000 by 1000 drawing.
std::string polylineSvg(int points) {
    std::string list;
    list.reserve(static_cast<size_t>(points) * 9);
    for (int i = 0; i < points; ++i) {
        list += std::to_string(i % 1000) + "," + std::to_string((i * 7) % 997) + " ";
    }
    return "<html><body><div style=\"width: 100mm; height: 100mm\">"
           "<svg type=\"vector\" width=\"1000\" height=\"1000\">"
           "<rect width=\"10\" height=\"10\" fill=\"red\"/>"
           "<polyline fill=\"none\" stroke=\"black\" points=\"" +
           list + "\"/></svg></div></body></html>";
}

const int DEEP = 300;

// A template that converts, with the lines in the log, into a package that
// check reads. The template is made when the case runs: some are megabytes
// long.
HostileCase converts(const char* name, std::string (*html)(), std::vector<std::string> lines,
                     std::function<void(const OfdPackage&)> check) {
    return HostileCase{.name = name,
                       .setUp = [html](Files& run) { run.dir.write("site/t.html", html()); },
                       .status = 0,
                       .lines = std::move(lines),
                       .writesOutput = true,
                       .checkPackage = std::move(check)};
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileXmlLimits,
    ::testing::Values(
        // Nesting: past 100 levels each item lies at level 100, after the
        // one above it, in document order.
        converts(
            "outline_300_deep", [] { return nested("outline", "L", DEEP); },
            {"[LOG_WARN] outline item \"L100\" lies deeper than 100 levels: it and every "
             "item deeper are placed at that depth\n"},
            [](const OfdPackage& package) {
                const std::string& document = package.part("Doc_0/Document.xml");
                EXPECT_EQ(valuesOf(document, "Title"), numbered("L", DEEP));
                // Document, Outlines, 100 items, Actions, Action, Goto, Dest.
                EXPECT_EQ(depthOf(document), 106u);
            }),
        converts(
            "tags_300_deep", [] { return nested("tag", "T", DEEP); },
            {"[LOG_WARN] tag 'T101' lies deeper than 100 levels below the root tag: it "
             "and every tag deeper are placed at that depth\n"},
            [](const OfdPackage& package) {
                const std::string& tags = package.part("Doc_0/Tags/Tag_Doc.xml");
                EXPECT_EQ(countOf(tags, "<od:T"), DEEP);
                EXPECT_EQ(countOf(tags, "<ofd:ObjectRef"), DEEP);
                // The root, 100 levels, the references of the deepest.
                EXPECT_EQ(depthOf(tags), 102u);
            }),
        converts(
            "scroll_blocks_300_deep",
            [] {
                // Small type: a block's content is not paginated, and all of
                // it must stay on the page.
                std::string html = "<html><body style=\"font-size: 0.5mm\">";
                for (int i = 0; i < DEEP; ++i) {
                    html += "<div id=\"s" + std::to_string(i) + "\" style=\"overflow: hidden\">x" +
                            std::to_string(i);
                }
                return html + repeat("</div>", DEEP) + "<p>after</p></body></html>";
            },
            {"[LOG_WARN] scroll block <div id=\"s100\"> lies deeper than 100 blocks: it "
             "and every block deeper are placed at that depth\n"},
            [](const OfdPackage& package) {
                std::vector<std::string> texts = numbered("x", DEEP);
                texts.emplace_back("after");
                size_t shown = 0;
                for (size_t page = 0; page < package.pages.size(); ++page) {
                    for (const std::string& text : package.textsInReadingOrder(page)) {
                        ASSERT_LT(shown, texts.size());
                        EXPECT_EQ(text, texts[shown++]);
                    }
                    // Page, Content, Layer, 100 blocks, TextObject, CGTransform, Glyphs.
                    EXPECT_LE(depthOf(package.pages[page].xml), 106u);
                }
                EXPECT_EQ(shown, texts.size());
            }),
        // Path data past the bound: the shape is left out, the others drawn.
        converts(
            "svg_polyline_1000000_points_as_vectors", [] { return polylineSvg(1000000); },
            {"[LOG_ERROR] inline svg shape 2 is left out: its path data is longer than "
             "the 8000000 bytes a reader takes; without type=\"vector\" the svg is drawn "
             "as a picture\n"},
            [](const OfdPackage& package) {
                ASSERT_EQ(package.pages.size(), 1u);
                const auto& paths = package.pages[0].paths;
                ASSERT_EQ(paths.size(), 2u);  // the drawing's area and the rectangle
                EXPECT_EQ(paths[0].data, "");
                EXPECT_EQ(paths[1].fillColor, "255 0 0");
            }),
        // Element names: a reader keeps every distinct one once, in a table
        // of bounded size.
        converts(
            "tag_names_past_8000000_bytes",
            [] {
                std::string html = "<html><body tag=\"doc\"><p>";
                for (int i = 0; i < 8100; ++i) {
                    std::string name = "n" + std::to_string(100000 + i);
                    name.resize(1000, 'x');
                    html += "<b tag=\"" + name + "\">.</b>";
                }
                return html + "</p></body></html>";
            },
            {"[LOG_WARN] tag 'n107999" + std::string(33, 'x') +
             "...' would take the distinct tag names of the document past 8000000 "
             "bytes, more than a reader takes; no record is made for it or for any "
             "later new name\n"},
            [](const OfdPackage& package) {
                // "doc" and 7,999 names of 1,000 bytes.
                EXPECT_EQ(countOf(package.part("Doc_0/Tags/Tag_Doc.xml"), "<od:n1"), 7999);
            }),
        // Names of XML 1.0's fifth edition that expat, which follows the
        // fourth, refuses: left out, where CJK names of either stay.
        converts(
            "tag_names_expat_refuses",
            [] {
                return std::string(
                    "<html><body tag=\"\u6587\u4ef6\"><p tag=\"\u6807\u9898\">a</p>"
                    "<p tag=\"\u9644\u4ef6\uff11\">b</p>"
                    "<p tag=\"\u7b2c\u4e00\u7ae0\uff08\u603b\u5219\uff09\">c</p>"
                    "<p tag=\"\u9644\u4ef61\">d</p></body></html>");
            },
            {"[LOG_WARN] tag '\u9644\u4ef6\uff11' is not a valid XML name; no tag record is "
             "made for it\n",
             "[LOG_WARN] tag '\u7b2c\u4e00\u7ae0\uff08\u603b\u5219\uff09' is not a valid XML "
             "name; no tag record is made for it\n"},
            [](const OfdPackage& package) {
                const std::string& tags = package.part("Doc_0/Tags/Tag_Doc.xml");
                EXPECT_EQ(countOf(tags, "<od:"), 3) << tags;
                for (const char* name : {"\u6587\u4ef6 ", "\u6807\u9898>", "\u9644\u4ef61>"}) {
                    EXPECT_EQ(countOf(tags, std::string("<od:") + name), 1) << name << tags;
                }
                EXPECT_EQ(tags.find("\uff11"), std::string::npos) << tags;
                EXPECT_EQ(tags.find("\uff08"), std::string::npos) << tags;
            }),
        // Values past the bound: left out (a required one written empty),
        // and a page object that would draw something else without it, with it.
        converts(
            "meta_title_10500000_bytes",
            [] {
                return "<html><head><meta name=\"title\" content=\"" +
                       std::string(HUGE_VALUE, 'm') +
                       "\"><meta name=\"author\" content=\"A\">"
                       "</head><body><p>x</p></body></html>";
            },
            {"[LOG_ERROR] XML part ofd:OFD: the text of ofd:Title is 10500000 bytes long, "
             "more than the 8000000 bytes a reader takes; left out\n"},
            [](const OfdPackage& package) {
                const std::string& ofd = package.part("OFD.xml");
                EXPECT_NE(ofd.find("<ofd:Title/>\n"), std::string::npos) << ofd;
                EXPECT_NE(ofd.find("<ofd:Author>A</ofd:Author>"), std::string::npos);
            }),
        converts(
            "outline_title_10500000_bytes",
            [] {
                return "<html><body><div outline=\"" + std::string(HUGE_VALUE, 't') +
                       "\">x</div></body></html>";
            },
            {"[LOG_ERROR] XML part ofd:Document: attribute Title of ofd:OutlineElem is "
             "10500000 bytes long, more than the 8000000 bytes a reader takes; written "
             "empty\n"},
            [](const OfdPackage& package) {
                EXPECT_EQ(valuesOf(package.part("Doc_0/Document.xml"), "Title"),
                          std::vector<std::string>{""});
            }),
        converts(
            "text_line_of_2200000_characters",
            [] {
                std::string line;
                for (int i = 0; i < 2200000; ++i) line += "中";
                return "<html><body><p style=\"font-size: 0.00005mm\">" + line +
                       "</p><p>after</p></body></html>";
            },
            {"[LOG_ERROR] XML part ofd:Page: the text of ofd:Glyphs is ",
             "[LOG_ERROR] page object 4 is left out: a value of it is too long for a "
             "reader\n"},
            [](const OfdPackage& package) {
                EXPECT_EQ(package.textsInReadingOrder(0), std::vector<std::string>{"after"});
            }),
        converts(
            "link_of_10500000_bytes",
            [] {
                return "<html><body><a href=\"https://example.com/" + std::string(HUGE_VALUE, 'h') +
                       "\"><p>linked</p></a><p>after</p>"
                       "</body></html>";
            },
            {"[LOG_ERROR] XML part ofd:Page: attribute URI of ofd:URI is 10500020 bytes "
             "long, more than the 8000000 bytes a reader takes; left out\n",
             "[LOG_ERROR] page object 4 is left out: a value of it is too long for a "
             "reader\n"},
            [](const OfdPackage& package) {
                EXPECT_EQ(package.textsInReadingOrder(0), std::vector<std::string>{"after"});
            })),
    caseName);

}  // namespace
