// The attachment record's element and the attachments part in a package.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "ofd/model/attachment.h"
#include "ofd_test_support.h"
#include "package_writer.h"
#include "support/process.h"

using ofdtest::XmlPart;
using testsupport::TempDir;

namespace {

std::unique_ptr<Attachment> attachment(int id, const std::string& name, const std::string& format,
                                       const std::string& source) {
    auto a = std::make_unique<Attachment>();
    a->id = id;
    a->name = name;
    a->format = format;
    a->fileLoc = attachmentFileLoc(id, format);
    a->source = source;
    return a;
}

// Runs in a child process through logOf, so a leak or bad access in write() fails the test as well
// as a wrong result. The first record sets Usage and Size and gets them in the output; the second
// leaves them unset and has an empty format, and its element has no Format, Usage or Size
// attribute.
TEST(AttachmentPart, ElementWithAndWithoutItsOptionalAttributes) {
    const std::string log = ofdtest::logOf([] {
        XmlPart part;
        // attachmentFileLoc(5, "json") gives "attach_5.json" in the expected text below, and
        // attachmentFileLoc(6, "") gives "attach_6", with no dot or extension.
        auto full = attachment(5, "invoice data", "json", "data/invoice.json");
        full->usage = "data";
        full->size = "1024";
        full->write(part.root, "2024-03-05T14:07:09");
        attachment(6, "notes", "", "notes")->write(part.root, "2024-03-05T14:07:09");
        return part.children() ==
               "<ofd:Attachment ID=\"5\" Name=\"invoice data\" Format=\"json\" Usage=\"data\" "
               "Size=\"1024\" CreationDate=\"2024-03-05T14:07:09\"><ofd:FileLoc>attach_5.json"
               "</ofd:FileLoc></ofd:Attachment>"
               "<ofd:Attachment ID=\"6\" Name=\"notes\" CreationDate=\"2024-03-05T14:07:09\">"
               "<ofd:FileLoc>attach_6</ofd:FileLoc></ofd:Attachment>";
    });
    // Attributes the element did not give are left out quietly.
    EXPECT_EQ(log.find("Invalid arguments"), std::string::npos) << log;
}

// "CST-8" is a POSIX TZ string for eight hours east of UTC, so epoch 0 reads as 08:00 local time.
// tzset() is needed so that the new TZ takes effect. Because the change is made inside the child
// process, the test process keeps its own time zone.
TEST(AttachmentPart, CreationDateIsAnXmlDateTimeInLocalTime) {
    ofdtest::logOf([] {
        setenv("TZ", "CST-8", 1);
        tzset();
        return xmlDateTime(0) == "1970-01-01T08:00:00" &&
               xmlDateTime(1709618829) == "2024-03-05T14:07:09";
    });
}

TEST(AttachmentPart, PartInAPackage) {
    TempDir dir;
    auto root = std::make_unique<OFDRoot>();
    root->createDocument(210, 297);
    root->addAttachment(attachment(1, "invoice.json", "json", "invoice.json").release());
    // The format "/../x" is asserted further down to come out verbatim in Format. The FileLoc is
    // asserted to be "attach_2", with no extension, and the package is given its file under that
    // name.
    root->addAttachment(attachment(2, "scan", "/../x", "scan.bin").release());
    // The two attachments use IDs 1 and 2, and maxUnitId is set above them.
    root->document->maxUnitId = 3;
    const std::string path = dir.file("a.ofd");
    ASSERT_EQ(ofdtest::writeWholePackage(
                  std::move(root), path,
                  {{"Doc_0/Attachs/attach_1.json", "{}"}, {"Doc_0/Attachs/attach_2", "bytes"}}),
              0);
    const auto entries = ofdtest::readEntries(path);
    const std::string& part = entries.at("Doc_0/Attachs/Attachments.xml");
    std::smatch dates;
    // The regex captures the first CreationDate in the part. The next check requires both records
    // to carry that same value, so both are stamped with one time.
    const std::regex date("CreationDate=\"(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\"");
    ASSERT_TRUE(std::regex_search(part, dates, date)) << part;
    EXPECT_EQ(ofdtest::countOf(part, "CreationDate=\"" + dates[1].str() + "\""), 2) << part;
    EXPECT_NE(part.find("<ofd:FileLoc>attach_2</ofd:FileLoc>"), std::string::npos) << part;
    EXPECT_NE(part.find("Format=\"/../x\""), std::string::npos) << part;
    const std::string& document = entries.at("Doc_0/Document.xml");
    // The Attachments entry must come right after Pages and be the last child of Document.
    EXPECT_NE(document.find("  </ofd:Pages>\n  <ofd:Attachments>Attachs/Attachments.xml"
                            "</ofd:Attachments>\n</ofd:Document>"),
              std::string::npos)
        << document;
    // The external package check runs only after every in-process assertion has been made.
    REQUIRE_SHARED_DIR();
    const auto check = testsupport::runOfdCheck(path);
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
}

}  // namespace
