#include "ofd/model/document.h"

#include <gtest/gtest.h>

#include "ofd/model/ofd_root.h"
#include "ofd_test_support.h"

using ofdtest::XmlPart;

namespace {

TEST(DocumentPages, NewPageTakesTheNextIdsAndCountsStoredPages) {
    Document document;
    document.physicalBox = Box{0, 0, 148.5f, 210};
    document.maxUnitId = 4;  // three IDs taken elsewhere
    auto first = document.newPage(0);
    EXPECT_EQ(first->id, 4);
    EXPECT_EQ(first->layerId, 5);
    EXPECT_EQ(first->document, &document);
    EXPECT_FLOAT_EQ(first->physicalBox.width, 148.5f);
    document.pages.emplace(0, std::move(first));
    document.pages.emplace(1, document.newPage(1));
    auto seventh = document.newPage(7);
    EXPECT_EQ(seventh->index, 7);
    EXPECT_EQ(seventh->baseLoc, "Pages/Page_2/Content.xml");
    EXPECT_EQ(document.maxUnitId, 10);
}

TEST(DocumentPages, EmptyPageHasItsAreaAndAnEmptyLayer) {
    Document document;
    document.physicalBox = Box{0, 0, 210, 297};
    auto page = document.newPage(0);
    XmlPart part;
    EXPECT_EQ(page->writeContent(part.root), 0);
    EXPECT_EQ(part.children(),
              "<ofd:Area><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:Area>"
              "<ofd:Content><ofd:Layer ID=\"2\"/></ofd:Content>");
}

// A document of three pages with a header and a footer object on every page.
class RepeatedObjects : public ::testing::Test {
  protected:
    void SetUp() override {
        clearPagination();
        root.createDocument(210, 297);
        root.setPageMargins(PageMargins{10, 10, 10, 10});
        header = add(Box{10, 2, 50, 5}, DRAW_ORDER_BACK, true, false);    // ID 1
        footer = add(Box{10, 290, 50, 5}, DRAW_ORDER_FRONT, true, true);  // ID 2
        for (float y : {20.0f, 300.0f, 600.0f})
            add(Box{10, y, 50, 5}, DRAW_ORDER_FRONT, false, false);
        // IDs: object 3, page 4, layer 5, object 6, page 7, layer 8, object 9, page 10, layer 11.
    }

    ImageObject* add(Box box, int drawOrder, bool documentWide, bool fromFooter) {
        auto* object = new ImageObject(nullptr);
        object->boundary = box;
        PlacementInfo info;
        info.documentWide = documentWide;
        info.fromFooter = fromFooter;
        root.addObject(drawOrder, object, info);
        return object;
    }

    std::string pageXml(int index) {
        XmlPart part;
        root.document->pages.at(index)->writeContent(part.root);
        return part.children();
    }

    OFDRoot root;
    ImageObject* header = nullptr;
    ImageObject* footer = nullptr;
};

TEST_F(RepeatedObjects, EveryPageShowsThemAfterItsOwnObjectsWithFreshIdsOnLaterPages) {
    Document& document = *root.document;
    document.headerHiddenPages.insert(1);
    document.assignCopyIds();
    EXPECT_EQ(document.maxUnitId, 15);
    // Page 0: own object 3, then the header (own ID 1) and the footer (own ID 2).
    EXPECT_EQ(pageXml(0),
              "<ofd:Area><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:Area>"
              "<ofd:Content><ofd:Layer ID=\"5\">"
              "<ofd:ImageObject ID=\"3\" Boundary=\"10 20 50 5\" ResourceID=\"0\"/>"
              "<ofd:ImageObject ID=\"1\" Boundary=\"10 2 50 5\" ResourceID=\"0\"/>"
              "<ofd:ImageObject ID=\"2\" Boundary=\"10 290 50 5\" ResourceID=\"0\"/>"
              "</ofd:Layer></ofd:Content>");
    // Page 1 hides the header; the footer is a copy with a fresh ID.
    const std::string second = pageXml(1);
    EXPECT_EQ(second.find("Boundary=\"10 2 50 5\""), std::string::npos) << second;
    EXPECT_NE(second.find("<ofd:ImageObject ID=\"12\" Boundary=\"10 290 50 5\""), std::string::npos)
        << second;
    // Page 2: both are copies, the header (written first: lower draw order) too.
    const std::string third = pageXml(2);
    EXPECT_NE(third.find("<ofd:ImageObject ID=\"13\" Boundary=\"10 2 50 5\""), std::string::npos)
        << third;
    EXPECT_NE(third.find("<ofd:ImageObject ID=\"14\" Boundary=\"10 290 50 5\""), std::string::npos)
        << third;
    EXPECT_LT(third.find("ID=\"9\""), third.find("ID=\"13\""));
}

TEST_F(RepeatedObjects, DocumentPartListsPagesByIndexWithAMaxUnitIdAboveEveryId) {
    Document& document = *root.document;
    document.fonts.push_back(std::make_unique<FontRes>());
    document.multiMedias.push_back(std::make_unique<MultiMedia>());
    XmlPart part;
    document.write(part.root);
    EXPECT_EQ(part.children(),
              "<ofd:CommonData><ofd:MaxUnitID>16</ofd:MaxUnitID><ofd:PageArea>"
              "<ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:PageArea>"
              "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>"
              "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes></ofd:CommonData>"
              "<ofd:Pages><ofd:Page ID=\"4\" BaseLoc=\"Pages/Page_0/Content.xml\"/>"
              "<ofd:Page ID=\"7\" BaseLoc=\"Pages/Page_1/Content.xml\"/>"
              "<ofd:Page ID=\"10\" BaseLoc=\"Pages/Page_2/Content.xml\"/></ofd:Pages>");
    // Copies were numbered before MaxUnitID was written: four copies, 12 to 15.
    EXPECT_EQ(document.pages.at(2)->writtenId(footer), 15);
}

TEST_F(RepeatedObjects, WrittenObjectsCountEachRepeatOnEveryPageThatShowsIt) {
    Document& document = *root.document;
    // Three own objects, header and footer each on three pages.
    EXPECT_EQ(document.writtenObjectCount(), 9u);
    document.hideRepeatedOn(false, 1);  // the header, on the second page
    document.hideRepeatedOn(true, 7);   // past the last page: nothing to leave out
    EXPECT_EQ(document.writtenObjectCount(), 8u);
    // A page far below makes the pages between blank pages that show both.
    add(Box{10, 1700, 50, 5}, DRAW_ORDER_FRONT, false, false);
    EXPECT_EQ(document.pages.rbegin()->first, 6);
    EXPECT_EQ(document.writtenObjectCount(), 4u + 6u + 7u);
}

TEST_F(RepeatedObjects, PageObjectsPastTheLimitFailTheDocument) {
    EXPECT_TRUE(root.pageObjectsAllowed());
    root.maxPageObjects = 10;
    add(Box{10, 900, 50, 5}, DRAW_ORDER_FRONT, false, false);  // a fourth page: 4 + 2 x 4
    EXPECT_TRUE(root.failed);
    EXPECT_FALSE(root.pageObjectsAllowed());
}

TEST_F(RepeatedObjects, CopyIdsDoNotDependOnWhenTheyAreAsked) {
    // The footer alone is copied where the header is hidden: its copy takes
    // the page's first fresh ID, as when both are copied in draw order.
    Document& document = *root.document;
    document.hideRepeatedOn(false, 2);
    document.assignCopyIds();
    EXPECT_EQ(document.pages.at(1)->writtenId(header), 12);
    EXPECT_EQ(document.pages.at(1)->writtenId(footer), 13);
    EXPECT_EQ(document.pages.at(2)->writtenId(header), 1);
    EXPECT_EQ(document.pages.at(2)->writtenId(footer), 14);
    EXPECT_EQ(document.maxUnitId, 15);
    document.assignCopyIds();
    EXPECT_EQ(document.maxUnitId, 15);
}

TEST(DocumentPart, EmptyDocumentGetsOneBlankPage) {
    Document document;
    document.physicalBox = Box{0, 0, 210, 297};
    XmlPart part;
    document.write(part.root);
    EXPECT_EQ(part.children(),
              "<ofd:CommonData><ofd:MaxUnitID>3</ofd:MaxUnitID><ofd:PageArea>"
              "<ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:PageArea></ofd:CommonData>"
              "<ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages>");
    ASSERT_EQ(document.pages.count(0), 1u);
}

TEST(DocumentPart, ScrollBlockRepeatedOnPagesGetsCopyIdsForItsChildren) {
    clearPagination();
    OFDRoot root;
    root.createDocument(210, 297);
    auto* block = new ScrollObject(nullptr);
    PlacementInfo info;
    info.documentWide = true;
    root.addObject(DRAW_ORDER_FRONT, block, info);                // 1
    block->addChild(DRAW_ORDER_FRONT, new ImageObject(nullptr));  // 2
    for (float y : {20.0f, 300.0f}) {
        auto* object = new ImageObject(nullptr);
        object->boundary = Box{0, y, 5, 5};
        PlacementInfo placed;
        root.addObject(DRAW_ORDER_FRONT, object, placed);
    }
    // 3 object, 4 page, 5 layer, 6 object, 7 page, 8 layer; copies on page 1: 9 and 10.
    root.document->assignCopyIds();
    const Page& second = *root.document->pages.at(1);
    EXPECT_EQ(second.writtenId(block), 9);
    EXPECT_EQ(second.writtenId(block->children.begin()->second.get()), 10);
    XmlPart part;
    root.document->pages.at(1)->writeContent(part.root);
    EXPECT_NE(part.children().find("<ofd:PageBlock ID=\"9\"><ofd:ImageObject ID=\"10\""),
              std::string::npos)
        << part.children();
}

}  // namespace
