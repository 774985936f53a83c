// Engineering objects as written: their element, the page parts, the index
// and the extensions part that names the page parts.
#include <gtest/gtest.h>

#include "ofd/model/engineering_object.h"
#include "ofd_test_support.h"
#include "package_writer.h"
#include "support/process.h"

using ofdtest::XmlPart;
using testsupport::TempDir;

namespace {

// The thumbnail image takes the ID id + 1. Every object gets the same boundary, which shows up as
// "20 30 40 30" in the expected text.
EngineeringObject* object(int id, int type, int pageIndex, int pageId, int resourceId) {
    auto* o = new EngineeringObject(nullptr);
    o->id = id;
    o->imageId = id + 1;
    o->type = type;
    o->pageIndex = pageIndex;
    o->pageId = pageId;
    o->resourceId = resourceId;
    o->boundary = Box{20, 30, 40, 30};
    return o;
}

TEST(EngineeringPart, ElementOfAModelAndOfTheOtherKinds) {
    XmlPart part;
    std::unique_ptr<EngineeringObject> model(object(7, ENGINEERING_MODEL, 0, 1, 5));
    model->thumbResourceId = 4;
    // Only the model kind carries an ImageObject child. Its CTM scales a unit image to the box's
    // 40×30 size, and its Boundary starts at 0 0.
    model->write(part.root, nullptr);
    // The thumbnail fills the object's box in its own space, wherever it lies.
    EXPECT_EQ(part.children(),
              "<ofd:EngineeringObject ID=\"7\" Boundary=\"20 30 40 30\" ResourceID=\"5\" "
              "Type=\"Model\"><ofd:ImageObject ID=\"8\" Boundary=\"0 0 40 30\" "
              "CTM=\"40 0 0 30 0 0\" ResourceID=\"4\"/></ofd:EngineeringObject>");
    // The array is indexed by type − 1, so it lines up with types numbered from 1 in the order
    // Handwrite, Camera, TextBox.
    const char* names[] = {"Handwrite", "Camera", "TextBox"};
    for (int type = ENGINEERING_HANDWRITE; type <= ENGINEERING_TEXTBOX; ++type) {
        XmlPart other;
        // These kinds have an imageId (10) but no thumbnail resource, and their element is written
        // with no ImageObject child.
        std::unique_ptr<EngineeringObject>(object(9, type, 0, 1, 5))->write(other.root, nullptr);
        EXPECT_EQ(other.children(),
                  std::string("<ofd:EngineeringObject ID=\"9\" Boundary=\"20 30 40 30\" "
                              "ResourceID=\"5\" Type=\"") +
                      names[type - 1] + "\"/>");
    }
}

TEST(EngineeringPart, TypeTextsAreExact) {
    // Matching is exact and lowercase. A different case, an added space or an empty string all
    // give −1.
    EXPECT_EQ(engineeringTypeOf("model"), ENGINEERING_MODEL);
    EXPECT_EQ(engineeringTypeOf("textbox"), ENGINEERING_TEXTBOX);
    EXPECT_EQ(engineeringTypeOf("Model"), -1);
    EXPECT_EQ(engineeringTypeOf("text box"), -1);
    EXPECT_EQ(engineeringTypeOf(""), -1);
}

// Objects on pages 2, 0 and 2, with their two source files.
std::unique_ptr<OFDRoot> documentWithObjects() {
    // There are three pages but objects only on pages 2 and 0. Objects 20 and 24 share the
    // handwriting source, and 22 uses the camera source.
    auto root = std::make_unique<OFDRoot>();
    root->createDocument(210, 297);
    Document& doc = *root->document;
    for (int index = 0; index < 3; ++index) doc.pages.emplace(index, doc.newPage(index));
    const int page0 = doc.pages.at(0)->id;
    const int page2 = doc.pages.at(2)->id;
    const int handwriting = root->getOrAddEngineeringSource("hand.pdv");
    const int camera = root->getOrAddEngineeringSource("camera.pdv");
    doc.engineeringObjects.emplace_back(object(20, ENGINEERING_HANDWRITE, 2, page2, handwriting));
    doc.engineeringObjects.emplace_back(object(22, ENGINEERING_CAMERA, 0, page0, camera));
    doc.engineeringObjects.emplace_back(object(24, ENGINEERING_TEXTBOX, 2, page2, handwriting));
    // The object IDs 20, 22 and 24 take the thumbnail IDs 21, 23 and 25, so maxUnitId is set to
    // 26, past all of them.
    doc.maxUnitId = 26;
    return root;
}

TEST(EngineeringPart, PagePartsIndexAndExtensions) {
    TempDir dir;
    auto root = documentWithObjects();
    const Document& doc = *root->document;
    const std::string page0 = std::to_string(doc.pages.at(0)->id);
    const std::string page2 = std::to_string(doc.pages.at(2)->id);
    // The engineering resources keep the order they were added in: handwriting first, then camera.
    const std::string hand = std::to_string(doc.engineeringResources[0]->id);
    const std::string camera = std::to_string(doc.engineeringResources[1]->id);
    const std::string path = dir.file("e.ofd");
    // Each source is stored as Res/3DModel_<resource ID>.pdv, and the writer is given files under
    // those names.
    ASSERT_EQ(ofdtest::writeWholePackage(std::move(root), path,
                                         {{"Doc_0/Res/3DModel_" + hand + ".pdv", "h"},
                                          {"Doc_0/Res/3DModel_" + camera + ".pdv", "c"}}),
              0);
    const auto entries = ofdtest::readEntries(path);
    // Page 2's part holds both of its objects, in the order they were added (20 before 24).
    const std::string& second = entries.at("Doc_0/Engg/Page_2/EngineeringObject.xml");
    EXPECT_EQ(ofdtest::countOf(second, "<ofd:EngineeringObject "), 2) << second;
    EXPECT_LT(second.find("ID=\"20\""), second.find("ID=\"24\"")) << second;
    EXPECT_EQ(ofdtest::countOf(entries.at("Doc_0/Engg/Page_0/EngineeringObject.xml"),
                               "<ofd:EngineeringObject "),
              1);
    // Pages in the order they first occur, then the source files.
    EXPECT_NE(entries.at("Doc_0/Engg/EngineeringObjects.xml")
                  .find("<ofd:EngineeringObjects xmlns:ofd=\"http://www.ofdspec.org/2016\">\n"
                        "  <ofd:Page PageID=\"" +
                        page2 +
                        "\" FileLoc=\"Page_2/EngineeringObject.xml\"/>\n"
                        "  <ofd:Page PageID=\"" +
                        page0 +
                        "\" FileLoc=\"Page_0/EngineeringObject.xml\"/>\n"
                        "  <ofd:Resource ID=\"" +
                        hand + "\" Format=\"pdv\" FileLoc=\"../Res/3DModel_" + hand +
                        ".pdv\"/>\n  <ofd:Resource ID=\"" + camera +
                        "\" Format=\"pdv\" FileLoc=\"../Res/3DModel_" + camera +
                        ".pdv\"/>\n</ofd:EngineeringObjects>"),
              std::string::npos)
        << entries.at("Doc_0/Engg/EngineeringObjects.xml");
    // There is one Extension per page part, in the same order as the index: page 2 first, then
    // page 0.
    EXPECT_NE(entries.at("Doc_0/Extensions.xml")
                  .find("<ofd:Extension AppName=\"Paginor\" RefId=\"" + page2 +
                        "\">\n    <ofd:ExtendData>Engg/Page_2/EngineeringObject.xml"
                        "</ofd:ExtendData>\n  </ofd:Extension>\n"
                        "  <ofd:Extension AppName=\"Paginor\" RefId=\"" +
                        page0 + "\">"),
              std::string::npos)
        << entries.at("Doc_0/Extensions.xml");
    // Engineering sources are no document resources.
    EXPECT_EQ(entries.count("Doc_0/DocumentRes.xml"), 0u);
    EXPECT_NE(entries.at("Doc_0/Document.xml")
                  .find("</ofd:Pages>\n  <ofd:Extensions>Extensions.xml</ofd:Extensions>\n"
                        "</ofd:Document>"),
              std::string::npos)
        << entries.at("Doc_0/Document.xml");
    REQUIRE_SHARED_DIR();
    const auto check = testsupport::runOfdCheck(path);
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
}

TEST(EngineeringPart, PartsThatCannotBeStoredAreCounted) {
    // A read-only archive takes no part: the two page parts, the index and
    // the extensions part all count.
    TempDir dir;
    const std::string path = dir.file("ro.ofd");
    // The archive is created with one entry and then reopened read-only below, so every part the
    // writer adds to it fails.
    ofdtest::writeOneEntryArchive(path);
    const std::string log = ofdtest::logOf([&path] {
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
        // The writer runs inside the child process, so leaks on the failure paths also fail the
        // test.
        PackageWriter job(documentWithObjects());
        const int failures = job.writeEngineeringObjects(archive);
        // zip_discard closes the archive without writing anything back.
        zip_discard(archive);
        return failures == 4;
    });
    // Each of the four failed parts logs the failure exactly once.
    EXPECT_EQ(ofdtest::countOf(log, "adding XML to ZIP"), 4) << log;
}

}  // namespace
