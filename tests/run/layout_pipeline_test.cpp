// The layout pipeline ends the render walk: the document model it leaves
// holds nothing of the node tree, which is freed before the package is
// written.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ofd/model/document.h"
#include "ofd/model/objects.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/pagination.h"
#include "render/render_fixture.h"

using rendertest::render;

namespace {

// Calls visit on every page object of the document, the content of scroll
// blocks included.
void forEachObject(const Document& document, const std::function<void(const BaseObject&)>& visit) {
    std::function<void(const BaseObject&)> walk = [&](const BaseObject& object) {
        visit(object);
        if (const auto* block = dynamic_cast<const ScrollObject*>(&object)) {
            for (const auto& [order, child] : block->children) walk(*child);
        }
    };
    for (const auto& [index, page] : document.pages) {
        for (const auto& [order, object] : page->objects) walk(*object);
    }
    for (const auto& [order, object] : document.documentObjects) walk(*object);
}

TEST(LayoutPipeline, TheModelHoldsNothingOfTheNodeTreeOnceTheWalkEnds) {
    const auto r = render(
        "<html><body tag=\"Report\">"
        "<div outline=\"One\" style=\"page-break-after: always\">first</div>"
        "<div outline=\"Two\"><div tag=\"Body\" outline=\"Two.1\" style=\"page-break-before: always\">second</div>"
        "<div style=\"overflow: hidden; width: 50mm; height: 30mm\">"
        "<div style=\"page-break-before: always\">in a block</div>"
        "<div style=\"overflow: hidden; height: 10mm\">deeper</div></div></div>"
        "<footer><div style=\"page-break-after: always\"><pagenum></pagenum></div></footer>"
        "</body></html>");
    ASSERT_NE(r.layout, nullptr);
    const Document& document = r.document();
    // The walk made what it records by element.
    EXPECT_EQ(document.pages.size(), 3u);
    EXPECT_EQ(document.outlines.size(), 2u);
    ASSERT_NE(document.customTags, nullptr);
    int blocks = 0;
    int objects = 0;
    forEachObject(document, [&](const BaseObject& object) {
        ++objects;
        if (dynamic_cast<const ScrollObject*>(&object) != nullptr) ++blocks;
        EXPECT_EQ(object.breakElement, nullptr) << "object " << object.id;
    });
    EXPECT_EQ(blocks, 2);
    EXPECT_GT(objects, 5);
    // And holds none of it any more.
    EXPECT_TRUE(r.root->scrollBlocks.empty());
    EXPECT_TRUE(r.root->outlineItems.empty());
    EXPECT_TRUE(r.root->tagRecords.empty());
    EXPECT_TRUE(breakShifts.empty());
}

}  // namespace
