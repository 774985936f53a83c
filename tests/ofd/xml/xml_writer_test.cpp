/*
 * Tests XmlWriter, which streams an OFD XML part as text in document order, against libxml2 and
 * against its own limits. TreeBuilder builds a document as a libxml2 tree and saves it indented,
 * while StreamBuilder drives XmlWriter through the same calls. documentOf runs either one so the
 * two outputs can be compared byte for byte. Further tests cover the order rules (once an element
 * has a child or text, or a sibling has closed it, it takes nothing more, and a breach fails the
 * part so that finish yields empty text), the bounds on depth, value length and name length, blank
 * padding at the end of large parts, and mark and rollBack. Elements are XmlElement handles that
 * carry their writer.
 */
#include "ofd/xml/xml_writer.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <string>
#include <vector>

#include "ofd/xml/xml_helpers.h"
#include "ofd_test_support.h"

using ofdtest::logOf;
using ofdtest::XmlPart;

namespace {

// The pointer lives only as long as text, so callers pass it straight into a libxml2 call within
// the same expression.
const xmlChar* xml(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

// The same document built as a libxml2 tree, the way the parts were built
// before the writer, and saved indented: the bytes the writer must give.
class TreeBuilder {
  public:
    // Every namespace is declared on the root, and the root takes the one whose prefix matches.
    TreeBuilder(const std::string& prefix, const std::string& rootName,
                const std::vector<std::pair<std::string, std::string>>& namespaces) {
        doc = xmlNewDoc(xml("1.0"));
        // The document's encoding is set so that the saved declaration names UTF-8 just as the
        // writer's does.
        doc->encoding = xmlStrdup(xml("UTF-8"));
        top = xmlNewNode(nullptr, xml(rootName));
        for (const auto& [name, uri] : namespaces) {
            xmlNs* ns = xmlNewNs(top, xml(uri), xml(name));
            if (name == prefix) xmlSetNs(top, ns);
        }
        xmlDocSetRootElement(doc, top);
    }
    // xmlFreeDoc frees the whole tree. Copying is deleted so that the document is freed exactly
    // once.
    ~TreeBuilder() { xmlFreeDoc(doc); }
    TreeBuilder(const TreeBuilder&) = delete;
    TreeBuilder& operator=(const TreeBuilder&) = delete;

    xmlNode* root() { return top; }

    // A child takes its parent's namespace. Text is stripped the way the writer strips it so that
    // both sides see the same characters. Empty text adds no content, which leaves a self-closing
    // element.
    xmlNode* child(xmlNode* parent, const std::string& name, const std::string& text) {
        xmlNode* node = xmlNewNode(parent->ns, xml(name));
        if (!text.empty()) xmlNodeAddContent(node, xml(stripXmlForbidden(text)));
        xmlAddChild(parent, node);
        return node;
    }

    void attribute(xmlNode* node, const std::string& name, const std::string& value) {
        xmlNewProp(node, xml(name), xml(stripXmlForbidden(value)));
    }

    // XML_SAVE_FORMAT indents the output. The callback appends each buffer to out and returns its
    // length to report every byte as taken.
    std::string text() {
        std::string out;
        xmlSaveCtxt* save = xmlSaveToIO(
            [](void* context, const char* buffer, int length) {
                static_cast<std::string*>(context)->append(buffer, static_cast<size_t>(length));
                return length;
            },
            nullptr, &out, "UTF-8", XML_SAVE_FORMAT);
        xmlSaveDoc(save, doc);
        // Closing flushes the context, so out is complete only after this call.
        xmlSaveClose(save);
        return out;
    }

  private:
    xmlDoc* doc = nullptr;
    xmlNode* top = nullptr;
};

class StreamBuilder {
  public:
    // The namespace list is turned into one or two XmlNamespace entries, taken from its first
    // pairs.
    StreamBuilder(const std::string& prefix, const std::string& rootName,
                  const std::vector<std::pair<std::string, std::string>>& namespaces)
        : writer(
              prefix, rootName,
              namespaces.size() == 1
                  ? std::initializer_list<XmlNamespace>{{namespaces[0].first, namespaces[0].second}}
                  : std::initializer_list<XmlNamespace>{
                        {namespaces[0].first, namespaces[0].second},
                        {namespaces[1].first, namespaces[1].second}}) {}

    XmlElement root() { return writer.root(); }

    XmlElement child(XmlElement parent, const std::string& name, const std::string& text) {
        return createChild(parent, name, text);
    }

    void attribute(XmlElement node, const std::string& name, const std::string& value) {
        // The required form writes an attribute even when its value is empty or strips to nothing,
        // as xmlNewProp does on the tree side; plain addProperty would leave it out and the
        // outputs would differ.
        EXPECT_TRUE(addRequiredProperty(node, name, value)) << name;
    }

    std::string text() {
        std::string out;
        // A failed part gives empty text, which the comparison would then report.
        EXPECT_TRUE(writer.finish(out));
        return out;
    }

  private:
    XmlWriter writer;
};

// Every text as element content, as attribute value and as both on one
// element, among empty elements, elements with children and elements nested
// deeper than the indentation goes.
template <typename Builder>
std::string documentOf(Builder&& builder, const std::vector<std::string>& texts) {
    // auto lets the same calls work on an xmlNode pointer and on an XmlElement.
    auto root = builder.root();
    builder.attribute(root, "BaseLoc", "Res");
    for (const std::string& text : texts) {
        auto group = builder.child(root, "Group", "");
        builder.attribute(group, "Value", text);
        builder.attribute(group, "ID", "7");
        builder.child(group, "Text", text);
        // An empty element that has an attribute must still close itself.
        builder.attribute(builder.child(group, "Empty", ""), "ID", "1");
        auto both = builder.child(group, "Both", text);
        builder.attribute(both, "Name", text);
    }
    auto deep = builder.child(root, "Level", "");
    // Forty levels nest deeper than the indentation goes.
    for (int level = 0; level < 40; ++level) {
        // The texts repeat in turn down the levels; with no texts the leaves stay empty.
        builder.child(deep, "Leaf", texts.empty() ? "" : texts[level % texts.size()]);
        deep = builder.child(deep, "Level", "");
    }
    // Adding Last under the root forces every open level to close first.
    builder.child(root, "Last", "");
    return builder.text();
}

// These cover markup and entity look-alikes, CR, which serialisers escape, controls and
// non-characters that both sides strip, a NUL kept by giving the length 10, a cut-short UTF-8
// sequence and multi-byte characters.
const std::vector<std::string> AWKWARD_TEXTS = {
    "plain",
    "",
    " ",
    "  two  blanks  ",
    "A & B <c> \"d\" 'e'",
    "&amp; &lt; &#13; ]]> <![CDATA[x]]> <!-- c -->",
    "line\nfeed",
    "carriage\rreturn",
    "crlf\r\nend\r\n",
    "\ttab\t",
    "\n",
    "\r",
    "controls \x01\x02\x08\x0b\x0c\x0e\x1f gone",
    "\x01\x02",
    std::string("nul\0inside", 10),
    "non-characters \xef\xbf\xbe and \xef\xbf\xbf gone, \xef\xbf\xbd and \xef\xbf\xbc kept",
    "\xef\xbf",
    "\xe4\xb8\xad\xe6\x96\x87 \xc3\xbc \xc2\xa0 \xe2\x80\xa8 \xe2\x80\x8b \xef\xbb\xbf "
    "\xf0\x9f\x98\x80",
    "\x7f del",
    "=\"'`{}[]%$#@!\\/",
};

// The whole set is compared first, then each text on its own so that a mismatch names the text
// that caused it.
TEST(XmlWriter, WritesTheBytesLibxml2SavesForTheSameTree) {
    const std::vector<std::pair<std::string, std::string>> ofd = {{"ofd", OFD_NAMESPACE}};
    EXPECT_EQ(documentOf(StreamBuilder("ofd", "Page", ofd), AWKWARD_TEXTS),
              documentOf(TreeBuilder("ofd", "Page", ofd), AWKWARD_TEXTS));
    // Each text alone, so that a difference names it.
    for (const std::string& text : AWKWARD_TEXTS) {
        EXPECT_EQ(documentOf(StreamBuilder("ofd", "Page", ofd), {text}),
                  documentOf(TreeBuilder("ofd", "Page", ofd), {text}))
            << text;
    }
}

TEST(XmlWriter, EmptyRootAndTwoNamespacesAsLibxml2WritesThem) {
    const std::vector<std::pair<std::string, std::string>> ofd = {{"ofd", OFD_NAMESPACE}};
    // The one-argument constructor puts the root in the ofd prefix and the OFD namespace, as the
    // expected text shows; a root without children closes itself.
    XmlWriter empty("Res");
    std::string text;
    ASSERT_TRUE(empty.finish(text));
    EXPECT_EQ(text, TreeBuilder("ofd", "Res", ofd).text());
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<ofd:Res xmlns:ofd=\"http://www.ofdspec.org/2016\"/>\n");

    // A tag document: its root in a namespace of its own, references in the
    // OFD namespace.
    const std::vector<std::pair<std::string, std::string>> both = {
        {"ofd", OFD_NAMESPACE}, {"od", "https://example.com/tags"}};
    TreeBuilder tree("od", "Notice", both);
    XmlWriter writer("od", "Notice", {{"ofd", OFD_NAMESPACE}, {"od", "https://example.com/tags"}});
    xmlNode* treeTitle = tree.child(tree.root(), "Title", "");
    xmlNode* treeRef = xmlNewChild(treeTitle, nullptr, xml("ObjectRef"), xml("12"));
    // nsDef is the first namespace declared on the root, ofd, so the reference lies in the OFD
    // namespace while its parent stays in od.
    xmlSetNs(treeRef, xmlDocGetRootElement(treeTitle->doc)->nsDef);
    xmlNewProp(treeRef, xml("PageRef"), xml("3"));
    const XmlElement title = createChild(writer.root(), "Title", "");
    // An explicit prefix places the child in another namespace than its parent's.
    addProperty(writer.child(title, "ofd", "ObjectRef", "12"), "PageRef", "3");
    ASSERT_TRUE(writer.finish(text));
    EXPECT_EQ(text, tree.text());
    EXPECT_NE(text.find("<od:Title>\n    <ofd:ObjectRef PageRef=\"3\">12</ofd:ObjectRef>"),
              std::string::npos)
        << text;
}

// Numbers are appended straight to the part; a value that needs escaping is
// escaped all the same, and one that appends nothing is refused like "".
TEST(XmlWriter, AttributeValuesAppendedInPlace) {
    // The callbacks append to the part directly. The box keeps 1e-7 as the plain decimal
    // 0.0000001, and the markup value is still escaped: < and " become entities, \x01 is dropped
    // and the newline becomes &#10;.
    const std::string log = logOf([] {
        XmlPart part;
        const XmlElement element = createChild(part.root, "Box", "");
        const bool written =
            addProperty(element, "Boundary",
                        [](std::string& out) {
                            appendBox(out, Box{1.5f, 2, 0.25f, 1e-7f});
                        }) &&
            addProperty(element, "Markup", [](std::string& out) { out += "a<\"b\"\x01\n"; });
        // A callback that appends nothing counts as an empty value.
        const bool refused = !addProperty(element, "Nothing", [](std::string&) {});
        return written && refused &&
               part.children() ==
                   "<ofd:Box Boundary=\"1.5 2 0.25 0.0000001\" "
                   "Markup=\"a&lt;&quot;b&quot;&#10;\"/>";
    });
    EXPECT_NE(log.find("[LOG_ERROR] Invalid arguments to add property: Nothing\n"),
              std::string::npos)
        << log;
}

// The text is written in order: what cannot be written where it belongs is
// refused, logged and fails the part, never written elsewhere.
TEST(XmlWriter, WritingOutOfOrderFailsThePart) {
    // Each case writes something after the point where it could still belong.
    const struct {
        const char* name;
        void (*write)(XmlWriter&);
    } cases[] = {
        {"attribute after a child",
         [](XmlWriter& w) {
             const XmlElement parent = createChild(w.root(), "Parent", "");
             createChild(parent, "Child", "");
             // Writing Child has already closed the parent's start tag.
             addProperty(parent, "Late", "1");
         }},
        {"attribute to a closed element",
         [](XmlWriter& w) {
             const XmlElement first = createChild(w.root(), "First", "");
             createChild(w.root(), "Second", "");
             // Creating Second under the root closes First.
             addProperty(first, "Late", "1");
         }},
        {"child of a closed element",
         [](XmlWriter& w) {
             const XmlElement first = createChild(w.root(), "First", "");
             createChild(w.root(), "Second", "");
             createChild(first, "Late", "");
         }},
        {"child of an element with text",
         [](XmlWriter& w) { createChild(createChild(w.root(), "Text", "words"), "Late", ""); }},
        {"root attribute after a child",
         [](XmlWriter& w) {
             createChild(w.root(), "First", "");
             addProperty(w.root(), "Late", "1");
         }},
    };
    for (const auto& c : cases) {
        const std::string log = logOf([&c] {
            XmlWriter writer("Page");
            c.write(writer);
            std::string text = "untouched";
            // text starts out non-empty to show that a failed finish clears it.
            return writer.failed() && !writer.finish(text) && text.empty();
        });
        EXPECT_NE(log.find("is out of order; the part is not written"), std::string::npos)
            << c.name << ": " << log;
    }
}

TEST(XmlWriter, ElementsAfterDeeperOnesCloseThemFirst) {
    XmlPart part;
    const XmlElement a = createChild(part.root, "A", "");
    const XmlElement b = createChild(a, "B", "");
    // Creating E under A closes D, C and B first; an element with only text stays on one line.
    createChild(createChild(b, "C", ""), "D", "d");
    addProperty(createChild(a, "E", "e"), "X", "1");
    createChild(part.root, "F", "");
    EXPECT_EQ(part.text(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<ofd:Page xmlns:ofd=\"http://www.ofdspec.org/2016\">\n"
              "  <ofd:A>\n"
              "    <ofd:B>\n"
              "      <ofd:C>\n"
              "        <ofd:D>d</ofd:D>\n"
              "      </ofd:C>\n"
              "    </ofd:B>\n"
              "    <ofd:E X=\"1\">e</ofd:E>\n"
              "  </ofd:A>\n"
              "  <ofd:F/>\n"
              "</ofd:Page>\n");
}

TEST(CreateChild, ElementInTheParentsNamespaceWithEscapedText) {
    XmlPart part;
    const XmlElement node = createChild(part.root, "Title", "A & B <c> \"d\"");
    ASSERT_NE(node, nullptr);
    createChild(part.root, "Empty", "");
    EXPECT_EQ(part.children(), "<ofd:Title>A &amp; B &lt;c&gt; \"d\"</ofd:Title><ofd:Empty/>");
    // tree() parses the text back, which shows that the child shares the root's namespace.
    EXPECT_EQ(part.tree()->children->ns, part.tree()->ns);
}

TEST(CreateChild, NameFromTheDocumentThatIsNoXmlNameIsLeftOut) {
    const std::string log = logOf([] {
        XmlPart part;
        // An invalid name yields a null handle and writes nothing; a null parent is logged as an
        // error.
        return createChild(part.root, "x/><evil", "") == nullptr && part.children().empty() &&
               createChild(nullptr, "Orphan", "") == nullptr;
    });
    EXPECT_NE(log.find("[LOG_WARN] element name 'x/><evil' is not a valid XML name"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[LOG_ERROR] Failed to create node: Orphan\n"), std::string::npos) << log;
}

TEST(AddProperty, EmptyValueOrNameIsRefusedAndLogged) {
    const std::string log = logOf([] {
        XmlPart part;
        // An empty value, an empty name and a null element are each refused and logged, three in
        // all. properties->next being null shows that only ID was written.
        const bool refused = !addProperty(part.root, "DocType", "") &&
                             !addProperty(part.root, "", "x") && !addProperty(nullptr, "ID", "1");
        return refused && addProperty(part.root, "ID", "7") &&
               part.tree()->properties->next == nullptr;
    });
    EXPECT_EQ(ofdtest::countOf(log, "[LOG_ERROR] Invalid arguments to add property: "), 3) << log;
    EXPECT_NE(log.find("add property: DocType\n"), std::string::npos) << log;
}

// Text and attribute values from templates and data reach the part through
// these two helpers only: what XML forbids never makes a part unreadable.
TEST(CreateChild, TextAndAttributeValuesLoseWhatXmlForbids) {
    const std::string log = logOf([] {
        XmlPart part;
        // \x01 and the U+FFFF sequence are dropped from the text; in the next lines \x02 is
        // dropped from the value, and "\x03" strips to nothing and is refused.
        const XmlElement node = createChild(part.root, "Title",
                                            "a\x01"
                                            "b\xef\xbf\xbf");
        addProperty(node, "Value", "x\x02y");
        const bool refused = !addProperty(node, "Empty", "\x03");
        // tree() fails the test when the text is not well-formed.
        return refused && part.tree() != nullptr &&
               part.children() == "<ofd:Title Value=\"xy\">ab</ofd:Title>";
    });
    EXPECT_NE(log.find("Invalid arguments to add property: Empty"), std::string::npos) << log;
}

// Readers parse the parts with libxml2's default limits. What the writer is
// given past its bounds never reaches a part: elements nested too deeply fail
// the part, over-long values are left out (a required attribute is written
// empty), over-long names are left out like invalid ones.
TEST(XmlWriter, ElementsNestedPastTheBoundFailThePart) {
    // nest adds levels − 1 children, so the element it returns lies at depth levels, counting the
    // root.
    const auto nest = [](XmlWriter& writer, size_t levels) {
        XmlElement element = writer.root();
        for (size_t level = 1; level < levels; ++level) element = createChild(element, "L", "");
        return element;
    };
    XmlWriter deepest("Page");
    ASSERT_NE(nest(deepest, MAX_XML_DEPTH), nullptr);
    std::string text;
    EXPECT_TRUE(deepest.finish(text));
    // The log shows the bound is 200. Of its 199 L elements the innermost has no children and
    // closes itself, leaving 198 "<ofd:L>" tags.
    EXPECT_EQ(ofdtest::countOf(text, "<ofd:L>"), static_cast<int>(MAX_XML_DEPTH) - 2);

    const std::string log = logOf([&nest] {
        XmlWriter writer("Page");
        // Any child of this element would lie at depth 201, past the bound.
        const XmlElement element = nest(writer, MAX_XML_DEPTH);
        std::string refused = "untouched";
        return createChild(element, "Deeper", "") == nullptr && writer.failed() &&
               !writer.finish(refused) && refused.empty();
    });
    EXPECT_NE(log.find("[LOG_ERROR] XML part ofd:Page: element 'Deeper' would lie deeper than 200 "
                       "levels; the part is not written\n"),
              std::string::npos)
        << log;
}

TEST(XmlWriter, ValuesLongerThanTheBoundAreLeftOut) {
    // The logs show the bound is 8000000 bytes.
    const std::string longest(MAX_XML_VALUE_BYTES, 'v');
    const std::string over = longest + "v";
    // One byte escaped as five: the bound counts what is written.
    const std::string escaped(MAX_XML_VALUE_BYTES / 5 + 1, '&');
    const struct {
        const char* name;
        void (*write)(XmlElement, const std::string&);
        const std::string* value;
        std::string element;  // as written
        const char* logged;   // "" when nothing is
    } cases[] = {
        {"the longest text", [](XmlElement e, const std::string& v) { createChild(e, "T", v); },
         &longest, "<ofd:T>" + longest + "</ofd:T>", ""},
        {"a longer text", [](XmlElement e, const std::string& v) { createChild(e, "T", v); }, &over,
         "<ofd:T/>", "the text of ofd:T is 8000001 bytes long"},
        {"a text long once escaped",
         [](XmlElement e, const std::string& v) { createChild(e, "T", v); }, &escaped, "<ofd:T/>",
         "the text of ofd:T is 8000005 bytes long"},
        {"a text appended",
         [](XmlElement e, const std::string& v) {
             createChild(e, "T", [&v](std::string& out) { out += v; });
         },
         &over, "<ofd:T/>", "the text of ofd:T is 8000001 bytes long"},
        {"the longest attribute",
         [](XmlElement e, const std::string& v) { addProperty(createChild(e, "A", ""), "V", v); },
         &longest, "<ofd:A V=\"" + longest + "\"/>", ""},
        {"a longer attribute",
         [](XmlElement e, const std::string& v) { addProperty(createChild(e, "A", ""), "V", v); },
         &over, "<ofd:A/>",
         "attribute V of ofd:A is 8000001 bytes long, more than the 8000000 bytes a reader "
         "takes; left out"},
        {"an attribute appended",
         [](XmlElement e, const std::string& v) {
             addProperty(createChild(e, "A", ""), "V", [&v](std::string& out) { out += v; });
         },
         &escaped, "<ofd:A/>", "attribute V of ofd:A is 8000005 bytes long"},
        {"a required attribute",
         [](XmlElement e, const std::string& v) {
             addRequiredProperty(createChild(e, "A", ""), "Title", v);
         },
         &over, "<ofd:A Title=\"\"/>",
         "attribute Title of ofd:A is 8000001 bytes long, more than the 8000000 bytes a reader "
         "takes; written empty"},
    };
    for (const auto& c : cases) {
        const std::string log = logOf([&c] {
            XmlPart part;
            c.write(part.root, *c.value);
            addProperty(createChild(part.root, "After", ""), "ID", "1");
            // The element must be followed by After, so writing carries on after a value is left
            // out.
            const std::string& text = part.text();
            return text.find("\n  " + c.element + "\n  <ofd:After ID=\"1\"/>\n") !=
                   std::string::npos;
        });
        // An empty logged text means no error may appear at all.
        if (*c.logged == 0) {
            EXPECT_EQ(log.find("[LOG_ERROR]"), std::string::npos) << c.name << ": " << log;
        } else {
            EXPECT_NE(log.find(std::string("[LOG_ERROR] XML part ofd:Page: ") + c.logged),
                      std::string::npos)
                << c.name << ": " << log;
        }
    }
}

// What addProperty writes as given, told apart before anything is written.
TEST(IsWritableAttributeValue, SomethingLeftAndWithinTheBoundOnceEscaped) {
    EXPECT_TRUE(isWritableAttributeValue("https://example.com/?a=1&b=\"2\""));
    // "\x01x" still leaves x once stripped.
    EXPECT_TRUE(isWritableAttributeValue("\x01x"));
    EXPECT_TRUE(isWritableAttributeValue(std::string(MAX_XML_VALUE_BYTES, 'v')));
    // 1600000 ampersands escape to exactly 8000000 bytes, so they fit.
    EXPECT_TRUE(isWritableAttributeValue(std::string(MAX_XML_VALUE_BYTES / 5, '&')));
    EXPECT_FALSE(isWritableAttributeValue(""));
    // Both characters strip away, leaving nothing to write; likewise the U+FFFF sequence in the
    // next line.
    EXPECT_FALSE(isWritableAttributeValue("\x01\x02"));
    EXPECT_FALSE(isWritableAttributeValue("\xef\xbf\xbf"));
    EXPECT_FALSE(isWritableAttributeValue(std::string(MAX_XML_VALUE_BYTES + 1, 'v')));
    EXPECT_FALSE(isWritableAttributeValue(std::string(MAX_XML_VALUE_BYTES / 5 + 1, '&')));
}

TEST(CreateChild, NameLongerThanTheBoundIsLeftOut) {
    const std::string log = logOf([] {
        XmlPart part;
        // The log shows the name bound is 1000 bytes; one more byte and the element is left out.
        const std::string longest(MAX_XML_NAME_BYTES, 'n');
        return createChild(part.root, longest + "n", "") == nullptr &&
               createChild(part.root, longest, "") != nullptr &&
               part.children() == "<ofd:" + longest + "/>";
    });
    EXPECT_NE(log.find("[LOG_WARN] element name of 1001 bytes is longer than the 1000 bytes a "
                       "reader takes; element left out\n"),
              std::string::npos)
        << log;
}

// A large part read from memory: libxml2 stops at a long start tag near its
// end unless something short follows it.
TEST(XmlWriter, LargePartsEndInBlanksThatLibxml2ReadsPast) {
    const std::string value(1000, 'v');
    XmlWriter writer("Page");
    const XmlElement layer = createChild(writer.root(), "Layer", "");
    // Items with 1000-byte values are added until the layer passes 10500000 bytes.
    while (true) {
        addProperty(createChild(layer, "Item", ""), "Value", value);
        if (writer.mark(layer).size > 10500000) break;
    }
    std::string text;
    ASSERT_TRUE(writer.finish(text));
    // The large part carries a line of 1024 blanks before the root's closing tag, while the small
    // part below ends directly after its item.
    EXPECT_TRUE(
        text.ends_with("/>\n  </ofd:Layer>\n" + std::string(1024, ' ') + "\n</ofd:Page>\n"));
    xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(doc, nullptr) << "libxml2 cannot read the part";
    xmlFreeDoc(doc);

    XmlPart small;
    addProperty(createChild(small.root, "Item", ""), "Value", value);
    EXPECT_TRUE(small.text().ends_with("\"/>\n</ofd:Page>\n"));
}

// Whatever is written under an element after a mark can be taken back: the
// part is then what it would have been without it.
TEST(XmlWriter, RollBackLeavesThePartAsIfNothingFollowedTheMark) {
    const auto build = [](bool extra) {
        XmlPart part;
        const XmlElement layer = createChild(part.root, "Layer", "");
        addProperty(layer, "ID", "1");
        XmlWriter& writer = *part.root.writer;
        for (int i = 0; i < 3; ++i) {
            // Each Object is written after a mark taken on the layer.
            const XmlWriter::Mark place = writer.mark(layer);
            const XmlElement object = createChild(layer, "Object", "");
            addProperty(object, "ID", std::to_string(i));
            if (i != 1) continue;
            // Inside it, a mark of its own: an over-long value is taken back
            // at the inner mark only.
            const XmlWriter::Mark inner = writer.mark(object);
            // The over-long text is written as an empty element and flagged. overlongSince then
            // sees it, and rolling back to the inner mark removes both Data and Closed.
            createChild(object, "Data", std::string(MAX_XML_VALUE_BYTES + 1, 'd'));
            createChild(object, "Closed", "");
            if (writer.overlongSince(inner)) writer.rollBack(inner);
            createChild(createChild(object, "Child", ""), "Grandchild", "text");
            // After the inner rollback nothing over-long remains since the outer mark.
            EXPECT_FALSE(writer.overlongSince(place));
            // Without extra, object 1 with everything under it goes, leaving two objects and no
            // Grandchild.
            if (!extra) writer.rollBack(place);
        }
        createChild(part.root, "After", "");
        return part.text();
    };
    const std::string without = build(false);
    EXPECT_EQ(ofdtest::countOf(without, "<ofd:Object"), 2) << without;
    EXPECT_EQ(without.find("Grandchild"), std::string::npos) << without;
    const std::string with = build(true);
    EXPECT_NE(with.find("<ofd:Object ID=\"1\">\n      <ofd:Child>\n        <ofd:Grandchild>text"),
              std::string::npos)
        << with;

    const std::string log = logOf([] {
        XmlPart part;
        const XmlElement first = createChild(part.root, "First", "");
        // Creating Second closes First, so rolling back to a mark taken on First is out of order
        // and fails the part.
        const XmlWriter::Mark place = part.root.writer->mark(first);
        createChild(part.root, "Second", "");
        part.root.writer->rollBack(place);
        return part.root.writer->failed();
    });
    EXPECT_NE(log.find("is out of order; the part is not written"), std::string::npos) << log;
}

}  // namespace
