// tag attributes through the render walk: the tag records, their nesting,
// and the references to the text objects drawn inside them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofd/model/custom_tag.h"
#include "ofd/model/page_info_object.h"
#include "ofd/model/text_object.h"
#include "ofd/xml/xml_writer.h"
#include "render/render_fixture.h"

using rendertest::logHas;
using rendertest::render;

namespace {

// The record's nested records as "name(refs)" in order, for comparisons.
std::string outline(const CustomTagNode* record) {
    std::string out = record->name + "(" + std::to_string(record->refs.size()) + ")";
    if (record->firstChild == nullptr) return out;
    out += "[";
    for (const CustomTagNode* child = record->firstChild; child != nullptr;
         child = child->nextSibling) {
        out += outline(child) + (child->nextSibling != nullptr ? " " : "");
    }
    return out + "]";
}

// The text of the object a reference names, when it is a text object on the
// referenced page; "" otherwise.
std::string referencedText(const Document& doc, uint64_t ref) {
    const int objectId = CustomTagNode::refObjectId(ref);
    const int pageId = CustomTagNode::refPageId(ref);
    for (const auto& [index, page] : doc.pages) {
        if (page->id != pageId) continue;
        for (const auto& [order, object] : page->objects) {
            const auto* text = dynamic_cast<const TextObject*>(object.get());
            if (text != nullptr && text->id == objectId) return text->line.text;
        }
    }
    return "";
}

TEST(CustomTagBuilder, TreesOfTaggedElements) {
    const struct {
        const char* html;
        const char* tree;  // "" when the document has no tags
    } cases[] = {
        {"<body tag=\"公文\"><div tag=\"标题\">关于开展检查的通知</div>"
         "<div tag=\"正文\"><div>第一行</div><div>第二行</div></div>"
         "</body>",
         "公文(0)[标题(1) 正文(2)]"},
        // Text outside every nested tag is the root's own.
        {"<body tag=\"公文\"><div>落款</div><div tag=\"标题\">T</div></body>", "公文(1)[标题(1)]"},
        // Nested deeper, through untagged elements.
        {"<body tag=\"a\"><div><div tag=\"b\"><p><span>x</span></p><div tag=\"c\">y</div></div>"
         "</div></body>",
         "a(0)[b(1)[c(1)]]"},
        // Not XML names: no record; the content goes to the nearest valid tag.
        {"<body tag=\"root\"><div tag=\"\">one</div><div tag=\"a b\">two</div>"
         "<div tag=\"1x\"><div tag=\"ok\">three</div></div><div tag=\"x:y\">four</div></body>",
         "root(3)[ok(1)]"},
        // A tag on the html element counts.
        {"<html tag=\"公文\"><body><div tag=\"标题\">T</div><div>rest</div></body></html>",
         "公文(1)[标题(1)]"},
        // A second top-level tree goes under the first root.
        {"<body><div tag=\"first\"><div tag=\"inner\">a</div></div><div tag=\"second\">b</div>"
         "</body>",
         "first(0)[inner(1) second(1)]"},
        // An element that holds only an image has a record without references.
        {"<body tag=\"r\"><div tag=\"picture\"><img src=\"x.png\" style=\"width: 5mm; height: "
         "5mm\"></div></body>",
         "r(0)[picture(0)]"},
        {"<body><div>untagged</div></body>", ""},
    };
    for (const auto& c : cases) {
        const std::string html = std::string(c.html).starts_with("<html")
                                     ? c.html
                                     : std::string("<html>") + c.html + "</html>";
        const auto r = render(html);
        const Document& doc = r.document();
        if (*c.tree == 0) {
            EXPECT_EQ(doc.customTags, nullptr) << c.html;
            continue;
        }
        ASSERT_NE(doc.customTags, nullptr) << c.html;
        EXPECT_EQ(outline(doc.customTags.get()), c.tree) << c.html;
    }
    EXPECT_TRUE(
        logHas("[LOG_WARN] tag 'a b' is not a valid XML name; no tag record is made for it"));
    EXPECT_TRUE(logHas("[LOG_WARN] tag '1x' is not a valid XML name"));
    EXPECT_TRUE(
        logHas("[LOG_WARN] tag 'second' lies outside the tagged element 'first'; its records are "
               "filed under it"));
}

// A reader takes a tag document nested no deeper than 256 elements and names
// of limited size: records past 100 levels below the root follow the deepest
// one, and a name longer than 1,000 bytes makes no record.
TEST(CustomTagBuilder, NestingAndNamesStayWithinWhatAReaderTakes) {
    std::string html = "<html><body>";
    for (int i = 0; i < 300; ++i) {
        html += "<div tag=\"T" + std::to_string(i) + "\">x" + std::to_string(i);
    }
    for (int i = 1; i < 300; ++i) html += "</div>";
    // Inside the root's element, after the others.
    const std::string longest = "L" + std::string(MAX_XML_NAME_BYTES - 1, 'n');
    html += "<div tag=\"" + longest + "n\">too long</div><div tag=\"" + longest +
            "\">longest</div></div></body></html>";
    const auto r = render(html);
    const CustomTagNode* root = r.document().customTags.get();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, "T0");
    // T1 to T100 each in the one before; T101 to T299 after T100, in T99.
    const CustomTagNode* record = root;
    for (int level = 1; level <= MAX_TAG_LEVELS; ++level) {
        record = record->firstChild;
        ASSERT_NE(record, nullptr) << level;
        EXPECT_EQ(record->name, "T" + std::to_string(level));
        EXPECT_EQ(record->level, level);
    }
    EXPECT_EQ(record->firstChild, nullptr);
    int next = MAX_TAG_LEVELS;
    for (const CustomTagNode* sibling = record; sibling != nullptr;
         sibling = sibling->nextSibling) {
        EXPECT_EQ(sibling->name, "T" + std::to_string(next++));
        EXPECT_EQ(sibling->level, MAX_TAG_LEVELS);
        EXPECT_EQ(sibling->refs.size(), 1u);
    }
    EXPECT_EQ(next, 300);
    // The two long names: the text of the one refused goes to the root.
    const CustomTagNode* last = root->lastChild;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->name, longest);
    EXPECT_EQ(root->refs.size(), 2u);
    EXPECT_TRUE(
        logHas("[LOG_WARN] tag 'T101' lies deeper than 100 levels below the root tag: it "
               "and every tag deeper are placed at that depth\n"));
    EXPECT_TRUE(logHas("[LOG_WARN] tag 'L" + std::string(39, 'n') +
                       "...' is 1001 bytes long, more than the 1000 bytes a reader takes in a "
                       "name; no tag record is made for it\n"));
}

// A reader keeps each distinct element name once, in a table of bounded
// size: the names of one document's records stay within 8,000,000 bytes.
TEST(TagNameTally, DistinctNamesStayWithinTheBound) {
    TagNameTally tally;
    const std::string block(1000000, 'a');
    for (char c = 'a'; c < 'a' + 8; ++c) EXPECT_TRUE(tally.admit(c + block.substr(1))) << c;
    EXPECT_FALSE(tally.admit("z"));
    EXPECT_TRUE(tally.admit(block));  // taken before
    EXPECT_TRUE(tally.admit("b" + block.substr(1)));
}

TEST(CustomTagBuilder, ReferencesNameTheTextObjectsOnTheirPages) {
    // The body's text runs over two pages: one reference per line, each with
    // the ID of the page its object lies on.
    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += "<div style=\"height: 10mm\">line " + std::to_string(i) + "</div>";
    const auto r =
        render("<html><body tag=\"doc\"><div tag=\"title\">Title</div><div tag=\"body\">" + lines +
               "</div></body></html>");
    const Document& doc = r.document();
    ASSERT_NE(doc.customTags, nullptr);
    const CustomTagNode* title = doc.customTags->firstChild;
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->refs.size(), 1u);
    EXPECT_EQ(referencedText(doc, title->refs[0]), "Title");
    const CustomTagNode* body = title->nextSibling;
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->refs.size(), 40u);
    std::vector<int> pagesSeen;
    for (size_t i = 0; i < body->refs.size(); ++i) {
        EXPECT_EQ(referencedText(doc, body->refs[i]), "line " + std::to_string(i)) << i;
        const int pageId = CustomTagNode::refPageId(body->refs[i]);
        if (pagesSeen.empty() || pagesSeen.back() != pageId) pagesSeen.push_back(pageId);
    }
    EXPECT_EQ(pagesSeen.size(), 2u);
}

TEST(CustomTagBuilder, APageNumberInsideATagIsReferencedWithItsText) {
    // Two pages: the number on each page is the page's own object, referenced
    // with that page, between the texts around it.
    const auto r = render(
        "<html><body tag=\"doc\"><div tag=\"pager\" style=\"flex-direction: row\">"
        "<span>page</span><pagenum></pagenum></div>"
        "<div tag=\"next\" style=\"page-break-before: always; flex-direction: row\">"
        "<span>p.</span><pagenum></pagenum></div></body></html>");
    const Document& doc = r.document();
    ASSERT_EQ(doc.pages.size(), 2u);
    ASSERT_NE(doc.customTags, nullptr);
    const CustomTagNode* tags[] = {doc.customTags->firstChild,
                                   doc.customTags->firstChild->nextSibling};
    const char* before[] = {"page", "p."};
    for (int index = 0; index < 2; ++index) {
        ASSERT_NE(tags[index], nullptr);
        ASSERT_EQ(tags[index]->refs.size(), 2u) << index;
        EXPECT_EQ(referencedText(doc, tags[index]->refs[0]), before[index]);
        const uint64_t number = tags[index]->refs[1];
        EXPECT_EQ(CustomTagNode::refPageId(number), doc.pages.at(index)->id);
        const PageInfoObject* placed = nullptr;
        for (const auto& [order, object] : doc.pages.at(index)->objects) {
            if (object->id == CustomTagNode::refObjectId(number))
                placed = dynamic_cast<const PageInfoObject*>(object.get());
        }
        EXPECT_NE(placed, nullptr) << index;
    }
}

TEST(CustomTagBuilder, HeaderContentIsReferencedWithItsPageFoundLater) {
    const auto r = render(
        "<html><body tag=\"doc\"><header><div tag=\"mark\">机关标志</div></header>"
        "<div>body</div></body></html>");
    const Document& doc = r.document();
    ASSERT_NE(doc.customTags, nullptr);
    const CustomTagNode* mark = doc.customTags->firstChild;
    ASSERT_NE(mark, nullptr);
    ASSERT_EQ(mark->refs.size(), 1u);
    EXPECT_EQ(CustomTagNode::refPageId(mark->refs[0]), 0);
    EXPECT_EQ(CustomTagNode::refObjectId(mark->refs[0]), doc.documentObjects.begin()->second->id);
}

}  // namespace
