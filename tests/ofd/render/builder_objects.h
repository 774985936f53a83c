// Finding the page objects a render made, inside scroll blocks too, and
// writing one as XML, for the builder tests.
#pragma once

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>

#include <string>
#include <vector>

#include "ofd/model/document.h"
#include "ofd/model/objects.h"
#include "ofd/xml/xml_writer.h"

namespace rendertest {

// Every object of type T on the document's pages, in page and draw order;
// with the children of scroll blocks after their block.
template <typename T>
std::vector<const T*> objectsOf(const Document& document) {
    std::vector<const T*> found;
    std::vector<const BaseObject*> all;
    auto add = [&all](const auto& objects, auto& self) -> void {
        for (const auto& [order, object] : objects) {
            all.push_back(object.get());
            if (const auto* block = dynamic_cast<const ScrollObject*>(object.get())) {
                self(block->children, self);
            }
        }
    };
    for (const auto& [index, page] : document.pages) add(page->objects, add);
    for (const BaseObject* object : all) {
        if (const auto* typed = dynamic_cast<const T*>(object)) found.push_back(typed);
    }
    return found;
}

// The box equals (x, y, width, height) within a thousandth.
inline testing::AssertionResult boxIs(const Box& box, float x, float y, float width, float height) {
    const float expected[4] = {x, y, width, height};
    const float actual[4] = {box.x, box.y, box.width, box.height};
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(expected[i] - actual[i]) < 1e-3f)) {
            return testing::AssertionFailure()
                   << "box " << box.x << " " << box.y << " " << box.width << " " << box.height
                   << ", expected " << x << " " << y << " " << width << " " << height;
        }
    }
    return testing::AssertionSuccess();
}

// The object's element as XML text, as libxml2 reads it back (unindented,
// under a "Layer" element without namespace).
inline std::string xmlOf(BaseObject& object) {
    XmlWriter writer("", "Layer", {});
    object.write(writer.root(), nullptr);
    std::string written;
    EXPECT_TRUE(writer.finish(written)) << "the writer refused the part";
    xmlDoc* doc = xmlReadMemory(written.data(), static_cast<int>(written.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (doc == nullptr) return "";
    xmlBuffer* buffer = xmlBufferCreate();
    xmlNodeDump(buffer, doc, xmlDocGetRootElement(doc), 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
    xmlBufferFree(buffer);
    xmlFreeDoc(doc);
    return text;
}

}  // namespace rendertest
