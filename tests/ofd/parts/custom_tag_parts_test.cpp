// The custom-tag parts: the index, the tag document with its references, and
// trees of any size, nested no deeper than a reader takes.
#include <gtest/gtest.h>

#include "ofd/model/attachment.h"
#include "ofd/model/custom_tag.h"
#include "ofd/model/engineering_object.h"
#include "ofd_test_support.h"
#include "package_writer.h"
#include "support/process.h"

using testsupport::TempDir;

namespace {

// Creates a named record, appends it under parent and returns it, so that calls can be chained to
// build deeper levels.
CustomTagNode* tag(CustomTagNode* parent, const std::string& name) {
    auto* node = new CustomTagNode(name);
    parent->appendChild(node);
    return node;
}

// An image on a page (or a header, footer) showing the one picture of the package.
ImageObject* placed(OFDRoot& root, PlacementInfo& placement, float y) {
    // Each call adds a new 5×5 image. getOrAddMedia gives every image the same picture resource,
    // and addObject fills placement, including the pageId read by the callers.
    auto* object = new ImageObject(nullptr);
    object->boundary = Box{10, y, 5, 5};
    object->resourceId = root.getOrAddMedia("picture.png", "png", "Image");
    root.addObject(DRAW_ORDER_FRONT, object, placement);
    return object;
}

// The picture's file, as the loader would have stored it.
std::map<std::string, std::string> pictureFile(const OFDRoot& root) {
    // The key is built from the first media's mediaFile under Doc_0/Res/. The package writer is
    // given this file so the picture's entry exists.
    return {{"Doc_0/Res/" + root.document->multiMedias.at(0)->mediaFile, "png"}};
}

TEST(CustomTagParts, IndexAndTagDocument) {
    TempDir dir;
    auto root = std::make_unique<OFDRoot>();
    root->createDocument(210, 297);
    PlacementInfo placement;
    const int a = placed(*root, placement, 10)->id;
    // pageId is read after the first image is placed. b and c, at y 20 and 30, are expected on the
    // same page, since every ObjectRef below uses this one PageRef.
    const int pageId = placement.pageId;
    const int b = placed(*root, placement, 20)->id;
    const int c = placed(*root, placement, 30)->id;
    // The root record's name becomes the od: element name of Tag_Doc.xml. The index below ties the
    // od namespace to the eGovDoc URI.
    auto* doc = new CustomTagNode("公文");
    doc->refs.push_back(CustomTagNode::packRef(c, pageId));
    tag(doc, "标题")->refs.push_back(CustomTagNode::packRef(a, pageId));
    CustomTagNode* body = tag(doc, "正文");
    body->refs.push_back(CustomTagNode::packRef(b, pageId));
    tag(body, "附件");
    root->setCustomTags(doc);
    const std::string path = dir.file("t.ofd");
    const auto files = pictureFile(*root);
    ASSERT_EQ(ofdtest::writeWholePackage(std::move(root), path, files), 0);
    const auto entries = ofdtest::readEntries(path);
    EXPECT_EQ(entries.at("Doc_0/Tags/CustomTags.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<ofd:CustomTags xmlns:ofd=\"http://www.ofdspec.org/2016\">\n"
              "  <ofd:CustomTag NameSpace=\"http://www.ofdspec.org/eGovDoc/2013\">\n"
              "    <ofd:FileLoc>Tag_Doc.xml</ofd:FileLoc>\n"
              "  </ofd:CustomTag>\n"
              "</ofd:CustomTags>\n");
    const std::string ref = "<ofd:ObjectRef PageRef=\"" + std::to_string(pageId) + "\">";
    // A record's own references are written before its child records, and a record with neither
    // refs nor children ("附件") is self-closed.
    EXPECT_EQ(entries.at("Doc_0/Tags/Tag_Doc.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<od:公文 xmlns:ofd=\"http://www.ofdspec.org/2016\" "
              "xmlns:od=\"http://www.ofdspec.org/eGovDoc/2013\">\n"
              "  " +
                  ref + std::to_string(c) +
                  "</ofd:ObjectRef>\n"
                  "  <od:标题>\n"
                  "    " +
                  ref + std::to_string(a) +
                  "</ofd:ObjectRef>\n"
                  "  </od:标题>\n"
                  "  <od:正文>\n"
                  "    " +
                  ref + std::to_string(b) +
                  "</ofd:ObjectRef>\n"
                  "    <od:附件/>\n"
                  "  </od:正文>\n"
                  "</od:公文>\n");
    EXPECT_NE(entries.at("Doc_0/Document.xml")
                  .find("</ofd:Pages>\n  <ofd:CustomTags>Tags/CustomTags.xml</ofd:CustomTags>\n"
                        "</ofd:Document>"),
              std::string::npos);
    REQUIRE_SHARED_DIR();
    const auto check = testsupport::runOfdCheck(path);
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
}

// Every reference is packed with page 0 (see the loop below), yet the expected PageRef is the
// second page. The page is therefore worked out when the part is written, not taken from the
// packed value.
TEST(CustomTagParts, PagesFoundAtWritingForRepeatedAndScrolledObjects) {
    TempDir dir;
    auto root = std::make_unique<OFDRoot>();
    root->createDocument(210, 297);
    Document& document = *root->document;
    PlacementInfo first;
    placed(*root, first, 10);
    PlacementInfo second;
    // y 310 is past the first page's height of 297, so this image lands on the second page. Its
    // pageId is used as the expected PageRef.
    placed(*root, second, 310);
    // A header hidden on the first page keeps its own ID on the second.
    PlacementInfo header;
    header.documentWide = true;
    const int shown = placed(*root, header, 2)->id;
    // The header is hidden on page index 0, so it shows only on the second page, and its reference
    // points there.
    document.headerHiddenPages.insert(0);
    // A footer hidden everywhere is written nowhere: its reference goes.
    PlacementInfo footer;
    footer.documentWide = true;
    footer.fromFooter = true;
    const int hidden = placed(*root, footer, 280)->id;
    // The footer is hidden on both pages, so it is written nowhere, and its reference is dropped.
    document.footerHiddenPages = {0, 1};
    // A scroll block's child lies on the block's page.
    auto* block = new ScrollObject(nullptr);
    // The block at y 330 is on the second page. Its child's 0,0 box is inside the block, so the
    // child's reference takes the block's page.
    block->boundary = Box{10, 330, 50, 20};
    PlacementInfo scrolled;
    root->addObject(DRAW_ORDER_FRONT, block, scrolled);
    auto* child = new ImageObject(nullptr);
    child->boundary = Box{0, 0, 5, 5};
    block->addChild(DRAW_ORDER_FRONT, child);

    const int scrolledId = child->id;
    auto* tags = new CustomTagNode("doc");
    for (int id : {shown, hidden, scrolledId}) tags->refs.push_back(CustomTagNode::packRef(id, 0));
    root->setCustomTags(tags);
    const std::string page1 = std::to_string(second.pageId);
    const std::string path = dir.file("p.ofd");
    const auto files = pictureFile(*root);
    ASSERT_EQ(ofdtest::writeWholePackage(std::move(root), path, files), 0);
    const std::string tagDoc = ofdtest::readEntries(path).at("Doc_0/Tags/Tag_Doc.xml");
    EXPECT_NE(tagDoc.find("<ofd:ObjectRef PageRef=\"" + page1 + "\">" + std::to_string(shown) +
                          "</ofd:ObjectRef>\n  <ofd:ObjectRef PageRef=\"" + page1 + "\">" +
                          std::to_string(scrolledId) + "</ofd:ObjectRef>\n</od:doc>"),
              std::string::npos)
        << tagDoc;
    // There are three references in but two out: the hidden footer's reference is gone.
    EXPECT_EQ(ofdtest::countOf(tagDoc, "<ofd:ObjectRef"), 2) << tagDoc;
}

// A chain of records nested in each other lies MAX_TAG_LEVELS deep at most:
// the records past that level follow the deepest one as its siblings.
TEST(CustomTagParts, DeepAndWideTreesAreWrittenAndFreedWithoutRecursion) {
    // 200,000 records in one chain and 200,000 siblings under one record make a tree large enough
    // that writing or freeing it with recursion would risk the stack.
    constexpr int COUNT = 200000;
    TempDir dir;
    auto root = std::make_unique<OFDRoot>();
    root->createDocument(210, 297);
    auto* top = new CustomTagNode("top");
    CustomTagNode* deep = tag(top, "chain");
    // Together with the first "chain" made above, this builds COUNT chain records, each nested in
    // the one before.
    for (int i = 1; i < COUNT; ++i) deep = tag(deep, "chain");
    CustomTagNode* wide = tag(top, "list");
    for (int i = 0; i < COUNT; ++i) tag(wide, "item");
    root->setCustomTags(top);
    const std::string path = dir.file("big.ofd");
    ASSERT_EQ(ofdtest::writeWholePackage(std::move(root), path), 0);
    const std::string tagDoc = ofdtest::readEntries(path).at("Doc_0/Tags/Tag_Doc.xml");
    EXPECT_EQ(ofdtest::countOf(tagDoc, "<od:item/>"), COUNT);
    // Every record nested in another up to the deepest level, the rest empty.
    EXPECT_EQ(ofdtest::countOf(tagDoc, "<od:chain>"), MAX_TAG_LEVELS - 1);
    EXPECT_EQ(ofdtest::countOf(tagDoc, "<od:chain/>"), COUNT - (MAX_TAG_LEVELS - 1));
}

// A document with custom tags, an attachment and an engineering object must list CustomTags,
// Attachments and then Extensions after Pages, in that order.
TEST(CustomTagParts, DocumentNamesItsRecordsInTheSchemaOrder) {
    TempDir dir;
    auto root = std::make_unique<OFDRoot>();
    root->createDocument(210, 297);
    Document& doc = *root->document;
    // A page is added so the engineering object has a page ID to refer to.
    doc.pages.emplace(0, doc.newPage(0));
    root->setCustomTags(new CustomTagNode("doc"));
    auto a = std::make_unique<Attachment>();
    // The attachment ID, object ID and thumbnail ID are each drawn from maxUnitId, so none of them
    // collides with another.
    a->id = doc.maxUnitId++;
    a->name = "a";
    // There is no format, so the file location has no extension, and the package file below uses
    // the same name.
    a->fileLoc = "attach_" + std::to_string(a->id);
    const std::string file = "Doc_0/Attachs/" + a->fileLoc;
    root->addAttachment(a.release());
    auto* o = new EngineeringObject(nullptr);
    o->id = doc.maxUnitId++;
    o->imageId = doc.maxUnitId++;
    o->type = ENGINEERING_CAMERA;
    o->pageId = doc.pages.at(0)->id;
    o->resourceId = root->getOrAddEngineeringSource("c.pdv");
    doc.engineeringObjects.emplace_back(o);
    const std::string source = "Doc_0/Res/" + doc.engineeringResources[0]->mediaFile;
    const std::string path = dir.file("all.ofd");
    // The package gets both the attachment's file and the engineering source's file under the
    // names the model gives them.
    ASSERT_EQ(ofdtest::writeWholePackage(std::move(root), path, {{file, "x"}, {source, "y"}}), 0);
    EXPECT_NE(ofdtest::readEntries(path)
                  .at("Doc_0/Document.xml")
                  .find("  </ofd:Pages>\n"
                        "  <ofd:CustomTags>Tags/CustomTags.xml</ofd:CustomTags>\n"
                        "  <ofd:Attachments>Attachs/Attachments.xml</ofd:Attachments>\n"
                        "  <ofd:Extensions>Extensions.xml</ofd:Extensions>\n"
                        "</ofd:Document>\n"),
              std::string::npos);
    REQUIRE_SHARED_DIR();
    const auto check = testsupport::runOfdCheck(path);
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
}

}  // namespace
