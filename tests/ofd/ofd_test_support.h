// Helpers shared by the OFD suites: an XML part to write into and read back,
// node trees that free themselves, and the log of code run in a child process.
#pragma once

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/logger.h"
#include "layout/dom.h"
#include "ofd/xml/xml_helpers.h"
#include "ofd/xml/xml_writer.h"
#include "support/child_log.h"
#include "support/temp_dir.h"
#include "support/text.h"

namespace ofdtest {

// An "ofd:Page" part to write into (root), read back with libxml2 once
// written: tree() is its root element, children() what was written under it.
class XmlPart {
  public:
    XmlPart() : root(writer.root()) {}
    ~XmlPart() {
        if (doc != nullptr) xmlFreeDoc(doc);
    }
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    // The part's text; the writer takes nothing more after the first call.
    // A part the writer refused (something written out of order) fails the test.
    const std::string& text() {
        if (!finished) {
            finished = true;
            EXPECT_TRUE(writer.finish(written)) << "the writer refused the part";
        }
        return written;
    }

    // The root element as libxml2 reads the text (blanks between elements
    // dropped); null, failing the test, when it is not well-formed.
    xmlNode* tree() {
        if (doc == nullptr) {
            const std::string& xml = text();
            doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_HUGE);
            EXPECT_NE(doc, nullptr) << "not well-formed: " << xml;
        }
        return doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
    }

    // Everything written under the root, unindented.
    std::string children() {
        xmlNode* top = tree();
        std::string out;
        for (xmlNode* child = top != nullptr ? top->children : nullptr; child != nullptr;
             child = child->next) {
            xmlBuffer* buffer = xmlBufferCreate();
            xmlNodeDump(buffer, doc, child, 0, 0);
            out += reinterpret_cast<const char*>(xmlBufferContent(buffer));
            xmlBufferFree(buffer);
        }
        return out;
    }

    XmlWriter writer{"Page"};
    XmlElement root;

  private:
    std::string written;
    bool finished = false;
    xmlDoc* doc = nullptr;
};

struct TreeDeleter {
    void operator()(DOMNode* node) const { freeDOMTree(node); }
};
using Tree = std::unique_ptr<DOMNode, TreeDeleter>;

inline DOMNode* child(DOMNode* parent, uintptr_t type) {
    DOMNode* node = createDOMNode(type);
    appendChild(parent, node);
    return node;
}

inline void attribute(DOMNode* node, const std::string& name, const std::string& value) {
    node->addAttribute(name.c_str(), name.size(), value.c_str(), value.size());
}

// Runs body in a child process whose logger writes to a fresh file and
// returns what was logged. The child fails (and so the test) when body
// returns false or when AddressSanitizer finds a leak or a bad access.
template <typename Body>
std::string logOf(Body body) {
    testsupport::TempDir dir;
    return testsupport::logOfChild(dir, 0, [&] { return body() ? 0 : 1; });
}

// The attribute's value; empty when it (or the node) is missing.
inline std::string attr(const xmlNode* node, const char* name) {
    if (node == nullptr) return "";
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return "";
    std::string text = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return text;
}

// The first element child of parent with that local name; null when there
// is none (or no parent).
inline const xmlNode* childNamed(const xmlNode* parent, const char* name) {
    for (const xmlNode* c = parent != nullptr ? parent->children : nullptr; c != nullptr;
         c = c->next) {
        if (c->type == XML_ELEMENT_NODE &&
            std::string(reinterpret_cast<const char*>(c->name)) == name) {
            return c;
        }
    }
    return nullptr;
}

// The numbers of a space-separated list ("10 20.5 30").
inline std::vector<double> numbers(const std::string& text) {
    std::vector<double> out;
    std::istringstream in(text);
    for (double v; in >> v;) out.push_back(v);
    return out;
}

using testsupport::countOf;

}  // namespace ofdtest
