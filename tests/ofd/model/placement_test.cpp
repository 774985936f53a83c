/*
 * Tests OFDRoot placement. createDocument and setPageMargins set the page geometry, and addObject
 * gives each object the next unit ID, places it through the pagination shift table, creates pages
 * where objects land and files each object under its draw order. The fixture's 297-high page with
 * 10-unit margins leaves 277 usable per page. Other tests cover scroll block lookup, media
 * registration, and refusals that fail a whole document or leave out one object. Objects are
 * created with new and passed to addObject or addChild; none is deleted here.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "ofd/model/ofd_root.h"
#include "ofd_test_support.h"

using ofdtest::Tree;

namespace {

class Placement : public ::testing::Test {
  protected:
    // The shift table lives outside the root, so it is cleared before a fresh document is set up.
    void SetUp() override {
        clearPagination();
        ASSERT_EQ(root.createDocument(210, 297), 0);
        ASSERT_EQ(root.setPageMargins(PageMargins{10, 10, 10, 10}), 0);
    }

    // An image object with the given layout box, handed to the package record.
    ImageObject* add(Box box, int drawOrder = DRAW_ORDER_FRONT, bool documentWide = false) {
        auto* object = new ImageObject(nullptr);
        object->boundary = box;
        PlacementInfo info;
        info.documentWide = documentWide;
        EXPECT_EQ(root.addObject(drawOrder, object, info), 0);
        last = info;
        return object;
    }

    Document& doc() { return *root.document; }

    OFDRoot root;
    PlacementInfo last;
};

TEST_F(Placement, CreatesTheDocumentWithThePageSize) {
    EXPECT_FLOAT_EQ(doc().physicalBox.width, 210);
    EXPECT_FLOAT_EQ(doc().physicalBox.height, 297);
    // maxUnitId is the next ID to hand out, so a fresh document holds 1.
    EXPECT_EQ(doc().maxUnitId, 1);
    EXPECT_TRUE(doc().pages.empty());
    EXPECT_EQ(root.docType, "OFD");
}

TEST_F(Placement, NullObjectTakesNoId) {
    PlacementInfo info;
    EXPECT_EQ(root.addObject(DRAW_ORDER_FRONT, nullptr, info), 0);
    EXPECT_EQ(doc().maxUnitId, 1);
    EXPECT_TRUE(doc().pages.empty());
}

TEST_F(Placement, ObjectTakesItsIdBeforeThePageItCreates) {
    // The object takes ID 1 first; only then is page 0 created with ID 2 and its layer with 3,
    // leaving 4 as the next ID.
    ImageObject* first = add(Box{20, 110, 30, 20});
    EXPECT_EQ(first->id, 1);
    ASSERT_EQ(doc().pages.count(0), 1u);
    const Page& page = *doc().pages.at(0);
    EXPECT_EQ(page.id, 2);
    EXPECT_EQ(page.layerId, 3);  // the page's layer is a graphic unit with an ID of its own
    EXPECT_EQ(last.pageId, 2);
    EXPECT_EQ(first->document, &doc());
    EXPECT_FLOAT_EQ(first->boundary.y, 110);
    EXPECT_EQ(doc().maxUnitId, 4);
}

TEST_F(Placement, PagesAreCreatedWhereObjectsLandWithLocationsInCreationOrder) {
    // Layout 600 is content 590, on page 2 (content 554 to 831); y on page is 590 − 554 + 10 = 46.
    add(Box{20, 600, 30, 20});  // page 2 first
    add(Box{20, 110, 30, 20});  // then page 0
    ASSERT_EQ(doc().pages.size(), 2u);
    // pages is keyed by page index, but baseLoc numbers follow creation order, so page 2 gets
    // Page_0.
    EXPECT_EQ(doc().pages.at(2)->baseLoc, "Pages/Page_0/Content.xml");
    EXPECT_EQ(doc().pages.at(0)->baseLoc, "Pages/Page_1/Content.xml");
    EXPECT_EQ(doc().pages.at(2)->index, 2);
    EXPECT_FLOAT_EQ(doc().pages.at(2)->objects.begin()->second->boundary.y, 600 - 2 * 277);
}

TEST_F(Placement, HeaderObjectKeepsItsLayoutBoxAndJoinsNoPage) {
    // documentWide sends the object to documentObjects instead of a page and keeps its layout box
    // as given.
    ImageObject* header = add(Box{20, 2, 30, 5}, DRAW_ORDER_BACK, true);
    EXPECT_EQ(header->id, 1);
    EXPECT_FLOAT_EQ(header->boundary.y, 2);
    EXPECT_TRUE(doc().pages.empty());
    EXPECT_EQ(doc().documentObjects.size(), 1u);
    EXPECT_FALSE(header->fromFooter);
}

TEST_F(Placement, EqualDrawOrdersKeepTheirOrderAndLowerOrdersComeFirst) {
    ImageObject* a = add(Box{20, 110, 30, 20}, DRAW_ORDER_FRONT);
    ImageObject* b = add(Box{20, 130, 30, 20}, DRAW_ORDER_FRONT);
    ImageObject* background = add(Box{20, 100, 30, 20}, DRAW_ORDER_BACK);
    std::vector<BaseObject*> order;
    // Objects on a page are iterated by draw order: background comes first although added last,
    // and a and b keep the order they were added in.
    for (auto& [drawOrder, object] : doc().pages.at(0)->objects) order.push_back(object.get());
    EXPECT_EQ(order, (std::vector<BaseObject*>{background, a, b}));
}

TEST_F(Placement, BreakBeforeLeavesThePageBehindItInThePageList) {
    Tree tree(createDOMNode(TAG_DOCUMENT));
    DOMNode* div = ofdtest::child(tree.get(), TAG_DIV);
    // The ImageObject constructor reads the element's page-break-before style into pageBreak and
    // keeps the element in breakElement.
    addStyle(div, "page-break-before", 1, {"always"});
    div->box = Box{20, 30, 100, 10};
    auto* object = new ImageObject(div);
    ASSERT_TRUE(object->pageBreak);
    ASSERT_FALSE(object->breakAfter);
    EXPECT_EQ(object->breakElement, div);
    PlacementInfo info;
    // Layout 30 is content 20 on page 0; the forced break moves the object to page 1 and leaves an
    // empty page 0 in the list.
    ASSERT_EQ(root.addObject(DRAW_ORDER_FRONT, object, info), 0);
    EXPECT_EQ(info.pageIndex, 1);
    EXPECT_EQ(object->breakElement, nullptr);  // filed: the tree goes before the package
    ASSERT_EQ(doc().pages.size(), 2u);
    EXPECT_TRUE(doc().pages.at(0)->objects.empty());
    EXPECT_EQ(doc().pages.at(1)->objects.size(), 1u);
    // A second object of the same element follows onto that page.
    auto* text = new ImageObject(div);
    // The second object of the same div shares its top, so it follows the break to page 1 at y 10
    // instead of breaking again.
    ASSERT_EQ(root.addObject(DRAW_ORDER_FRONT, text, info), 0);
    EXPECT_EQ(info.pageIndex, 1);
    EXPECT_FLOAT_EQ(text->boundary.y, 10);
}

TEST_F(Placement, EnclosingScrollBlockIsTheNearestOne) {
    Tree tree(createDOMNode(TAG_DOCUMENT));
    DOMNode* outer = ofdtest::child(tree.get(), TAG_DIV);
    DOMNode* inner = ofdtest::child(outer, TAG_DIV);
    DOMNode* text = ofdtest::child(inner, TAG_TEXT);
    DOMNode* sibling = ofdtest::child(inner, TAG_TEXT);
    EXPECT_EQ(findEnclosingScroll(text, root), nullptr);
    EXPECT_EQ(findEnclosingScroll(nullptr, root), nullptr);
    ScrollObject block(outer);
    root.scrollBlocks.set(outer, &block);
    // The lookup walks up through ancestors: text and its sibling both reach outer, and outer
    // finds itself.
    EXPECT_EQ(findEnclosingScroll(text, root), &block);
    EXPECT_EQ(findEnclosingScroll(sibling, root), &block);
    EXPECT_EQ(findEnclosingScroll(outer, root), &block);
    // A block opened inside it is nearer, for texts asked about before too.
    ScrollObject innerBlock(inner);
    root.scrollBlocks.set(inner, &innerBlock);
    // Registering inner later changes the answer for nodes already asked about, so earlier answers
    // are not kept.
    EXPECT_EQ(findEnclosingScroll(text, root), &innerBlock);
    EXPECT_EQ(findEnclosingScroll(sibling, root), &innerBlock);
    EXPECT_EQ(findEnclosingScroll(outer, root), &block);
    // Once the walk ends, no element is known.
    root.endRenderWalk();
    EXPECT_EQ(findEnclosingScroll(text, root), nullptr);
    EXPECT_EQ(findEnclosingScroll(outer, root), nullptr);
}

TEST_F(Placement, FiledObjectsLetGoOfTheirElement) {
    Tree tree(createDOMNode(TAG_DOCUMENT));
    DOMNode* div = ofdtest::child(tree.get(), TAG_DIV);
    div->box = Box{20, 30, 100, 10};
    addStyle(div, "page-break-after", 1, {"always"});
    auto* block = new ScrollObject(div);
    auto* child = new ImageObject(div);
    auto* leftOut = new ImageObject(div);
    leftOut->boundary.y = std::numeric_limits<float>::quiet_NaN();
    for (BaseObject* object : std::initializer_list<BaseObject*>{block, child, leftOut}) {
        EXPECT_EQ(object->breakElement, div);
    }
    PlacementInfo info;
    ASSERT_EQ(root.addObject(DRAW_ORDER_FRONT, block, info), 0);
    block->addChild(DRAW_ORDER_FRONT, child);
    // The NaN object is refused with 1, yet it too drops its element, as does the child filed
    // through the block.
    EXPECT_EQ(root.addObject(DRAW_ORDER_FRONT, leftOut, info), 1);
    for (BaseObject* object : std::initializer_list<BaseObject*>{block, child, leftOut}) {
        EXPECT_EQ(object->breakElement, nullptr);
    }
}

TEST_F(Placement, ScrollBlockChildrenTakeIdsWithoutPagination) {
    // Laid out at y 400, the block lands on the second page at y 103.
    auto* block = new ScrollObject(nullptr);
    block->boundary = Box{20, 400, 100, 50};
    block->layoutBox = block->boundary;
    PlacementInfo info;
    ASSERT_EQ(root.addObject(DRAW_ORDER_FRONT, block, info), 0);
    const Box placed = block->boundary;
    auto* child = new ImageObject(nullptr);
    child->boundary = Box{25, 500, 10, 10};  // below the block's end: no page of its own
    // addChild gives the child the next ID without paginating it, so no second page is made for
    // its layout y.
    block->addChild(DRAW_ORDER_FRONT, child);
    EXPECT_EQ(block->id, 1);
    EXPECT_EQ(child->id, 4);  // after the page (2) and its layer (3)
    // Moved with the block to the block's page.
    EXPECT_FLOAT_EQ(child->boundary.x, 25);
    // The child keeps its layout offset from the block's top: 500 − 400 = 100.
    EXPECT_FLOAT_EQ(child->boundary.y, placed.y + 100);
    EXPECT_EQ(doc().pages.size(), 1u);
}

TEST_F(Placement, MediaSourcesAreRegisteredOnceAndImagesInMemoryAlways) {
    // Sources are matched as exact strings: a repeat returns the same ID, while "./img/a.png"
    // counts as a new source.
    EXPECT_EQ(root.getOrAddMedia("img/a.png", "png", "Image"), 1);
    EXPECT_EQ(root.getOrAddMedia("img/a.png", "png", "Image"), 1);
    EXPECT_EQ(root.getOrAddMedia("./img/a.png", "png", "Image"), 2);
    EXPECT_EQ(root.getOrAddMedia("clip.mp4", "mp4", "Video"), 3);
    auto* bytes = static_cast<unsigned char*>(std::malloc(4));
    std::memcpy(bytes, "\x89PNG", 4);
    const size_t size = 4;
    // In-memory data takes a new ID, 4 here, and gets no mediaBySource entry, so that map holds
    // only the three sources.
    EXPECT_EQ(root.addImageData("png", bytes, &size), 4);
    ASSERT_EQ(doc().multiMedias.size(), 4u);
    // Registered sources are named by type and ID; in-memory data is named "img" with its ID.
    EXPECT_EQ(doc().multiMedias[0]->mediaFile, "Image_1.png");
    EXPECT_EQ(doc().multiMedias[2]->mediaFile, "Video_3.mp4");
    EXPECT_EQ(doc().multiMedias[2]->type, "Video");
    EXPECT_EQ(doc().multiMedias[3]->mediaFile, "img_4.png");
    EXPECT_EQ(doc().multiMedias[3]->size, 4u);
    EXPECT_EQ(root.mediaBySource.size(), 3u);
}

TEST(PlacementFailure, PageGeometryThatLeavesNoRoomFailsTheDocument) {
    const std::string log = ofdtest::logOf([] {
        OFDRoot zeroSize;
        // A zero page width makes createDocument return 1, set failed and leave no document.
        const bool sizeRefused =
            zeroSize.createDocument(0, 297) == 1 && zeroSize.failed && zeroSize.document == nullptr;
        OFDRoot root;
        root.createDocument(210, 297);
        const bool marginsRefused =
            root.setPageMargins(PageMargins{150, 150, 0, 0}) == 1 && root.failed;
        auto* object = new ImageObject(nullptr);
        PlacementInfo info;
        // With the margins refused, addObject returns 1 and creates no page, but the object has
        // already taken ID 1.
        const bool objectRefused = root.addObject(DRAW_ORDER_FRONT, object, info) == 1 &&
                                   root.document->pages.empty() && object->id == 1;
        return sizeRefused && marginsRefused && objectRefused;
    });
    EXPECT_NE(log.find("[LOG_ERROR] page size 0.000000 x 297.000000 refused"), std::string::npos)
        << log;
    EXPECT_NE(log.find("[LOG_ERROR] page margins refused: page height 297 with top margin 150 and "
                       "bottom margin 150 leaves no room for content"),
              std::string::npos)
        << log;
}

TEST(PlacementFailure, ObjectWithANonFiniteBoxIsLeftOut) {
    const std::string log = ofdtest::logOf([] {
        OFDRoot root;
        root.createDocument(210, 297);
        auto* object = new ImageObject(nullptr);
        // The infinite y is refused and logged with the object's ID; the root is not marked
        // failed, so the next object still lands on page 0.
        object->boundary = Box{0, std::numeric_limits<float>::infinity(), 10, 10};
        PlacementInfo info;
        const bool refused = root.addObject(DRAW_ORDER_FRONT, object, info) == 1;
        auto* fine = new ImageObject(nullptr);
        fine->boundary = Box{0, 20, 10, 10};
        // One faulty object does not stop the others.
        return refused && root.addObject(DRAW_ORDER_FRONT, fine, info) == 0 &&
               root.document->pages.at(0)->objects.size() == 1 && !root.failed;
    });
    EXPECT_NE(log.find("[LOG_ERROR] page object 1 has a number that is not finite; left out"),
              std::string::npos)
        << log;
}

}  // namespace
