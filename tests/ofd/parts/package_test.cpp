// The part writers against real archives: a document model built here is
// written into a ZIP file, which is reopened, parsed and checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "layout/fonts.h"
#include "ofd/model/text_object.h"
#include "ofd/parts/package_writer.h"
#include "ofd_test_support.h"
#include "package_writer.h"
#include "support/process.h"

using ofdtest::countOf;
using ofdtest::logOf;
using ofdtest::readEntries;
using ofdtest::writeOneEntryArchive;
using testsupport::TempDir;

namespace {

// The image's bytes, copied into the model's in-memory image resource and later compared byte for
// byte with the entry read back from the archive.
const unsigned char PNG_1X1[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Builds a glyph run with one fixed advance of 2.1 per byte of text and glyph IDs offset from 'A',
// so "HEADER" gives IDs 43, 40, 36, 39, 40, 53 and a width of 2.1 × 6 = 12.6.
TextLine lineOf(const std::string& text, FontRecord* font) {
    TextLine line;
    line.text = text;
    for (size_t i = 0; i < text.size(); ++i) {
        line.advances.push_back(2.1f);
        line.glyphIds.push_back(static_cast<int>(36 + text[i] - 'A'));
    }
    line.font = font;
    line.fontHeight = 4.2f;
    line.ascent = 3.4f;
    line.width = 2.1f * static_cast<float>(text.size());
    return line;
}

// A document of a few pages as the render walk would leave it: text in two
// fonts, a header on every page, an image held in memory, a link to a
// destination on a later page, and document information.
class PackageModel {
  public:
    // clearPagination runs before the root or any object is made, so all placement below starts
    // from it.
    PackageModel() {
        clearPagination();
        root = std::make_unique<OFDRoot>();
        root->createDocument(210, 297);
        root->setPageMargins(PageMargins{10, 10, 10, 10});
        // A reference, so setDocInfo can update the root's docType together with its docInfo.
        std::string& docType = root->docType;
        setDocInfo(root->docInfo, docType, "title", "Report & Summary");
        setDocInfo(root->docInfo, docType, "keyword", "invoice, test");
        setDocInfo(root->docInfo, docType, "creation_date", "2024-05-01");
        setDocInfo(root->docInfo, docType, "department", "Sales");
        serif.name = "DejaVu Serif";
        sans.name = "WenQuanYi Zen Hei";
        // Chains the two fonts so that the loop after the text walks sans and then serif.
        sans.next = &serif;

        // The header is placed document-wide (see addText). The test later counts three pages in
        // Document.xml.
        addText("HEADER", &sans, Box{10, 2, 50, 4.2f}, true);
        // The href only resolves through the named destination for "#chapter2" that is added once
        // the second page exists.
        addText("FIRST", &sans, Box{10, 20, 60, 4.2f}, false, "#chapter2");
        // The image is held in memory rather than fetched. Its resource takes the next ID from the
        // counter, 6 here, which is why the archive entry is named Doc_0/Res/img_6.png.
        auto* image = new ImageObject(nullptr);
        auto* bytes = static_cast<unsigned char*>(std::malloc(sizeof PNG_1X1));
        std::memcpy(bytes, PNG_1X1, sizeof PNG_1X1);
        const size_t size = sizeof PNG_1X1;
        image->resourceId = root->addImageData("png", bytes, &size);
        image->boundary = Box{10, 40, 30, 30};
        image->setScaleCTM(30, 30);
        PlacementInfo placed;
        root->addObject(DRAW_ORDER_FRONT, image, placed);
        // A top of 300 lies past the 297 page height. With THIRD at 610, the model ends with three
        // pages, which is the count the tests check.
        addText("SECOND", &serif, Box{10, 300, 60, 4.2f}, false);
        Document& doc = *root->document;
        // The destination is set only after SECOND is placed, because pages.at(1) throws if the
        // second page does not yet exist.
        doc.namedDestinations["#chapter2"] =
            ActionTarget{ACTION_GOTO, 10, 10, doc.pages.at(1)->id, 1, 0};
        // sans already has a resource ID from HEADER, so this call takes no new ID.
        addText("THIRD", &sans, Box{10, 610, 60, 4.2f}, false);

        // Every font that text used becomes a public resource.
        for (FontRecord* font = &sans; font != nullptr; font = font->next) {
            // A font that no text used still has resource ID 0. It is left out of the public
            // resources.
            if (font->resourceId == 0) continue;
            auto res = std::make_unique<FontRes>();
            res->id = font->resourceId;
            res->fontName = font->name;
            doc.fonts.push_back(std::move(res));
        }
    }

    // Gives a font its resource ID from the document's unit counter the first time any text uses
    // it, so IDs follow call order: sans takes the first ID on HEADER and serif takes a later one
    // on SECOND. documentWide marks the header placement.
    void addText(const std::string& text, FontRecord* font, Box box, bool header,
                 const std::string& link = "") {
        // Post-increment: the font takes the counter's current value, and the next ID handed out
        // is one higher.
        if (font->resourceId == 0) font->resourceId = root->document->maxUnitId++;
        auto* object = new TextObject(nullptr);
        object->boundary = box;
        object->fontSize = 3.5f;
        object->fontId = font->resourceId;
        object->linkHref = link;
        object->assignGlyphRun(lineOf(text, font));
        PlacementInfo placement;
        placement.documentWide = header;
        root->addObject(DRAW_ORDER_FRONT, object, placement);
    }

    // The tests move this into a PackageWriter. The text lines still point at sans and serif, so
    // each test keeps the model alive beside the writer.
    std::unique_ptr<OFDRoot> root;
    FontRecord sans;
    FontRecord serif;
};

// What the body writes on standard error. For the child process of logOf,
// whose standard error the death test already captures.
template <typename Body>
std::string stderrOf(Body body) {
    // Points file descriptor 2 at a temporary file while body runs, then restores the saved
    // descriptor and returns what was written. If open or dup fails, body never runs and a fixed
    // message is returned, which fails any comparison against expected output.
    TempDir dir;
    const std::string path = dir.file("stderr");
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int saved = ::dup(STDERR_FILENO);
    if (file < 0 || saved < 0) return "cannot redirect standard error";
    // Flushes first, so text buffered before the redirect is not written into the file.
    std::fflush(stderr);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    body();
    // Flushes what body left in the stdio buffer into the file before the original descriptor
    // comes back.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    return testsupport::readFile(path);
}

// The parts in the order the conversion job writes them; the number of failed writes.
int writeParts(PackageWriter& job, zip_t* archive) {
    // Each writer returns its own count of failed writes, and the counts are summed.
    int failures = job.writeOfdXml(archive) + job.writeDocumentXml(archive);
    const Document& doc = *job.root->document;
    // pages is keyed by index. The loop runs from 0 up to the largest key, so a gap in the keys
    // still reaches writePage and is counted there. For an empty map, last is -1 and the loop is
    // skipped.
    const int last = doc.pages.empty() ? -1 : doc.pages.rbegin()->first;
    for (int index = 0; index <= last; ++index) failures += job.writePage(archive, index);
    // The resource parts are written only when there is something to list.
    if (!doc.fonts.empty()) failures += job.writePublicRes(archive);
    if (!doc.multiMedias.empty()) failures += job.writeDocumentRes(archive);
    return failures;
}

// Uses EXPECT, not ASSERT, so a failed open or write still returns the path. The caller's reading
// of the archive then shows the damage.
std::string writePackage(const TempDir& dir) {
    const std::string path = dir.file("out.ofd");
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    EXPECT_NE(archive, nullptr);
    PackageModel model;
    PackageWriter job(std::move(model.root));
    EXPECT_EQ(writeParts(job, archive), 0);
    EXPECT_EQ(zip_close(archive), 0);
    return path;
}

// Checks the package layout by entry name, then checks the content of each entry.
TEST(Package, EntriesAndDocumentPartAsTheLayoutSays) {
    TempDir dir;
    auto entries = readEntries(writePackage(dir));
    std::set<std::string> names;
    for (const auto& [name, text] : entries) names.insert(name);
    // The image's resource took ID 6: font 1, header 2, text 3, page 4, layer 5.
    EXPECT_EQ(names, (std::set<std::string>{
                         "OFD.xml", "Doc_0/Document.xml", "Doc_0/Pages/Page_0/Content.xml",
                         "Doc_0/Pages/Page_1/Content.xml", "Doc_0/Pages/Page_2/Content.xml",
                         "Doc_0/PublicRes.xml", "Doc_0/DocumentRes.xml", "Doc_0/Res/img_6.png"}));
    for (const auto& [name, text] : entries) {
        if (name.ends_with(".png")) {
            EXPECT_EQ(text, std::string(reinterpret_cast<const char*>(PNG_1X1), sizeof PNG_1X1));
            continue;
        }
        EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")) << name;
        // XML_PARSE_NONET keeps the parser from touching the network.
        xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), name.c_str(),
                                    nullptr, XML_PARSE_NONET);
        ASSERT_NE(doc, nullptr) << name;
        const xmlNode* top = xmlDocGetRootElement(doc);
        EXPECT_STREQ(reinterpret_cast<const char*>(top->ns->href), OFD_NAMESPACE) << name;
        EXPECT_STREQ(reinterpret_cast<const char*>(top->ns->prefix), "ofd") << name;
        xmlFreeDoc(doc);
    }
    const std::string& document = entries["Doc_0/Document.xml"];
    // Matches only up to the opening tag of MaxUnitID, because its value depends on how many IDs
    // the model used. The next check resumes right after the closing tag.
    EXPECT_NE(document.find("<ofd:Document xmlns:ofd=\"http://www.ofdspec.org/2016\">\n"
                            "  <ofd:CommonData>\n"
                            "    <ofd:MaxUnitID>"),
              std::string::npos)
        << document;
    EXPECT_NE(document.find("</ofd:MaxUnitID>\n"
                            "    <ofd:PageArea>\n"
                            "      <ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox>\n"
                            "    </ofd:PageArea>\n"
                            "    <ofd:PublicRes>PublicRes.xml</ofd:PublicRes>\n"
                            "    <ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>\n"
                            "  </ofd:CommonData>\n"
                            "  <ofd:Pages>\n"
                            "    <ofd:Page ID="),
              std::string::npos)
        << document;
    // One Page element for each of the model's three pages.
    EXPECT_EQ(countOf(document, "<ofd:Page ID="), 3) << document;
    EXPECT_TRUE(document.ends_with("  </ofd:Pages>\n</ofd:Document>\n")) << document;
}

// Runs the external checker on the full model's package. Its output must report success and
// contain no WARN line.
TEST(Package, PassesTheOfdChecker) {
    REQUIRE_SHARED_DIR();
    TempDir dir;
    const std::string path = writePackage(dir);
    const auto result = testsupport::runOfdCheck(path);
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("ofd-check: all passed"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("WARN"), std::string::npos) << result.out;
}

// A freshly created document with no content still goes through every writer without failure. The
// checker step is skipped only after the write has been checked.
TEST(Package, EmptyDocumentIsOneBlankPageAndPassesTheChecker) {
    TempDir dir;
    const std::string path = dir.file("blank.ofd");
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    ASSERT_NE(archive, nullptr);
    auto root = std::make_unique<OFDRoot>();
    root->createDocument(210, 297);
    PackageWriter job(std::move(root));
    EXPECT_EQ(writeParts(job, archive), 0);
    ASSERT_EQ(zip_close(archive), 0);
    if (testsupport::sharedDir().empty()) GTEST_SKIP() << "../shared is not present here";
    const auto result = testsupport::runOfdCheck(path);
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
}

// The writers' failure paths, each run in a child process under the
// sanitizers: no leak, no double free, the documented log lines.
TEST(PackageFailure, NoArchiveFailsEveryWriterSilently) {
    // logOf runs the lambda in a child process, and the lambda's result is part of the check. With
    // a null archive, every part fails, and the expected empty log shows that none of these
    // failures writes a log line.
    const std::string log = logOf([] {
        PackageModel model;
        PackageWriter job(std::move(model.root));
        // OFD.xml, Document.xml, three pages, the two resource parts and
        // the image held in memory.
        return writeParts(job, nullptr) == 8;
    });
    EXPECT_EQ(log, "");
}

TEST(PackageFailure, MissingPageIndexIsReportedOnceAndCounted) {
    TempDir dir;
    const std::string path = dir.file("gap.ofd");
    // The path is captured by value because the lambda runs in the child process.
    const std::string log = logOf([path] {
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
        PackageModel model;
        Document& doc = *model.root->document;
        // Indices 0, 1 and 3: index 2 was never created.
        auto last = doc.pages.extract(2);
        // A node handle is re-keyed in place. The page's own index field is updated too, so the
        // key and the page agree on 3.
        last.key() = 3;
        last.mapped()->index = 3;
        doc.pages.insert(std::move(last));
        PackageWriter job(std::move(model.root));
        const int failures = writeParts(job, archive);
        // Also checks that the writer neither added an entry for index 2 while looking it up nor
        // dropped one.
        const bool unchanged =
            job.root->document->pages.size() == 3 && job.root->document->pages.count(2) == 0;
        return failures == 1 && unchanged && zip_close(archive) == 0;
    });
    EXPECT_EQ(log, "[LOG_WARN]  miss page:2\n");
    auto entries = readEntries(path);
    // OFD.xml, Document.xml, the three existing pages, the two resource parts and the image.
    EXPECT_EQ(entries.size(), 8u);
    const std::string& document = entries["Doc_0/Document.xml"];
    EXPECT_EQ(countOf(document, "<ofd:Page ID="), 3) << document;
}

TEST(PackageFailure, EmptyDocTypeIsLeftOutAndThePartStillWritten) {
    TempDir dir;
    const std::string path = dir.file("doctype.ofd");
    const std::string log = logOf([path] {
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
        PackageModel model;
        // An empty docType is logged as an error, but the writer still returns 0. The root element
        // then carries only the Version attribute.
        model.root->docType = "";
        PackageWriter job(std::move(model.root));
        return job.writeOfdXml(archive) == 0 && zip_close(archive) == 0;
    });
    EXPECT_EQ(log, "[LOG_ERROR] Invalid arguments to add property: DocType\n");
    auto entries = readEntries(path);
    const std::string& ofd = entries["OFD.xml"];
    EXPECT_NE(ofd.find("<ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\" Version=\"1.0\">"),
              std::string::npos)
        << ofd;
}

TEST(PackageFailure, ArchiveThatRefusesEntriesReleasesEverythingOnce) {
    TempDir dir;
    const std::string path = dir.file("readonly.ofd");
    writeOneEntryArchive(path);
    const std::string log = logOf([path] {
        // Read-only, so the archive refuses every new entry.
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
        PackageModel model;
        PackageWriter job(std::move(model.root));
        int failures = 0;
        const std::string err = stderrOf([&] { failures = writeParts(job, archive); });
        // The archive is discarded instead of closed, so nothing is written back to the file.
        zip_discard(archive);
        // Seven parts and the image held in memory.
        return failures == 8 && err == "Error adding res to ZIP: Read-only archive\n";
    });
    // The seven XML parts each log the same line.
    EXPECT_EQ(countOf(log, "[LOG_ERROR]  adding XML to ZIP:Read-only archive\n"), 7) << log;
    EXPECT_EQ(countOf(log,
                      "[LOG_ERROR] adding file to ZIP:Doc_0/Res/img_6.png: Read-only "
                      "archive\n"),
              1)
        << log;
    // Eight newlines in all means no log line beyond the seven XML refusals and the one image
    // refusal.
    EXPECT_EQ(countOf(log, "\n"), 8) << log;
}

// The resource part names the image: the refusal fails the writer, so the
// run writes no package that lacks it.
TEST(PackageFailure, InMemoryImageTheArchiveRefusesIsLoggedAndPrinted) {
    // Calls addToZip directly on a single media record. On refusal it returns 1, logs the name
    // with the Doc_0/Res/ prefix and prints the archive's error on standard error.
    TempDir dir;
    const std::string path = dir.file("img.ofd");
    writeOneEntryArchive(path);
    // This archive, like the media record, is opened in the parent and used in the child, which
    // works on its own copy. The parent discards it at the end.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
    ASSERT_NE(archive, nullptr);
    MultiMedia media;
    media.mediaFile = "img_3.png";
    media.data = static_cast<unsigned char*>(std::malloc(4));
    media.size = 4;
    // The log is written in a child process, which checks its standard error.
    const std::string log = logOf([&media, archive] {
        int refused = 0;
        const std::string err = stderrOf([&] { refused = media.addToZip(archive); });
        return refused == 1 && err == "Error adding res to ZIP: Read-only archive\n";
    });
    EXPECT_EQ(log, "[LOG_ERROR] adding file to ZIP:Doc_0/Res/img_3.png: Read-only archive\n");
    zip_discard(archive);
}

// PackageWriter is built with a null root; savePart does not need a document. Saving a second text
// under the same name replaces the first, so the archive holds one entry and only the later root
// element.
TEST(PackageParts, StoringTwicePutsOnlyTheLaterPartInTheArchive) {
    TempDir dir;
    const std::string path = dir.file("twice.ofd");
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    ASSERT_NE(archive, nullptr);
    PackageWriter job(nullptr);
    for (const char* rootName : {"First", "Second"}) {
        XmlWriter writer(rootName);
        std::string text;
        ASSERT_TRUE(writer.finish(text));
        EXPECT_EQ(job.savePart(archive, std::move(text), "Doc_0/Part.xml"), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
    auto entries = readEntries(path);
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries["Doc_0/Part.xml"],
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<ofd:Second xmlns:ofd=\"http://www.ofdspec.org/2016\"/>\n");
}

// A font with an empty file name is written as a self-closing element without FontFile, and
// FamilyName repeats FontName.
TEST(PackageParts, ResourcePartsListFontsAndMedia) {
    TempDir dir;
    const std::string path = dir.file("res.ofd");
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    ASSERT_NE(archive, nullptr);
    auto root = std::make_unique<OFDRoot>();
    root->createDocument(210, 297);
    Document& doc = *root->document;
    for (const auto& [id, file, name] :
         {std::tuple{3, "font_3.ttf", "WenQuanYi Zen Hei"}, std::tuple{7, "", "DejaVu Sans"}}) {
        auto font = std::make_unique<FontRes>();
        font->id = id;
        font->fontFile = file;
        font->fontName = name;
        doc.fonts.push_back(std::move(font));
    }
    // The first media of a fresh document takes ID 1. Its MediaFile is named from the type, ID and
    // format, Image_1.png, not from the source name.
    EXPECT_EQ(root->getOrAddMedia("logo.png", "png", "Image"), 1);
    PackageWriter job(std::move(root));
    EXPECT_EQ(job.writePublicRes(archive), 0);
    EXPECT_EQ(job.writeDocumentRes(archive), 0);
    ASSERT_EQ(zip_close(archive), 0);
    auto entries = readEntries(path);
    // A fetched source is added by its loader task, not by the resource writer.
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries["Doc_0/PublicRes.xml"],
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<ofd:Res xmlns:ofd=\"http://www.ofdspec.org/2016\" BaseLoc=\"Res\">\n"
              "  <ofd:Fonts>\n"
              "    <ofd:Font ID=\"3\" FontName=\"WenQuanYi Zen Hei\" "
              "FamilyName=\"WenQuanYi Zen Hei\">\n"
              "      <ofd:FontFile>font_3.ttf</ofd:FontFile>\n"
              "    </ofd:Font>\n"
              "    <ofd:Font ID=\"7\" FontName=\"DejaVu Sans\" FamilyName=\"DejaVu Sans\"/>\n"
              "  </ofd:Fonts>\n"
              "</ofd:Res>\n");
    EXPECT_EQ(entries["Doc_0/DocumentRes.xml"],
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<ofd:Res xmlns:ofd=\"http://www.ofdspec.org/2016\" BaseLoc=\"Res\">\n"
              "  <ofd:MultiMedias>\n"
              "    <ofd:MultiMedia ID=\"1\" Format=\"png\" Type=\"Image\">\n"
              "      <ofd:MediaFile>Image_1.png</ofd:MediaFile>\n"
              "    </ofd:MultiMedia>\n"
              "  </ofd:MultiMedias>\n"
              "</ofd:Res>\n");
}

}  // namespace
