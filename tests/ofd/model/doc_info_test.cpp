/*
 * Checks how setDocInfo turns meta name and value pairs into a DocInfo record and how writeDocBody
 * writes it. Repeated names replace earlier values, keywords are split into separate entries, and
 * names it does not know become custom data. Dates and the document type are checked, and a
 * refused value is dropped with a warning, which logOf captures. Output follows a fixed element
 * order, and a null parent produces an error message on standard error.
 */
#include "ofd/model/doc_info.h"

#include <gtest/gtest.h>

#include <regex>

#include "ofd_test_support.h"

using ofdtest::XmlPart;

namespace {

// Writes into a fresh XmlPart so the result holds only the DocBody element and nothing from
// earlier calls.
std::string docBody(DocInfo& info) {
    XmlPart part;
    writeDocBody(info, part.root);
    return part.children();
}

TEST(DocInfo, WithoutMetaOnlyAGeneratedIdAndTheRoot) {
    DocInfo info;
    const std::string xml = docBody(info);
    // With no doc_id meta, writing fills docId with 32 lowercase hex digits.
    EXPECT_TRUE(std::regex_match(info.docId, std::regex("[0-9a-f]{32}"))) << info.docId;
    EXPECT_EQ(xml, "<ofd:DocBody><ofd:DocInfo><ofd:DocID>" + info.docId +
                       "</ofd:DocID></ofd:DocInfo><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>"
                       "</ofd:DocBody>");
    // The ID is kept: writing again gives the same one.
    EXPECT_EQ(docBody(info), xml);
    // Two calls give two different IDs.
    EXPECT_NE(makeDocID(), makeDocID());
}

TEST(DocInfo, MetaElementsFillTheRecord) {
    DocInfo info;
    std::string docType = "OFD";
    // Later titles replace earlier ones; " a, b,,c " and "\td\t" give a, b, c, d, dropping blank
    // pieces and trimmed spaces and tabs; "Title" differs from "title" only in case and still
    // lands in custom data; pairs with a null name or value leave author as "Li Lei".
    const char* metas[][2] = {
        {"title", "first"},
        {"title", "Invoice & Co"},
        {"author", "Li Lei"},
        {"keyword", " a, b,,c "},
        {"keyword", "\td\t"},
        {"doc_id", ""},
        {"doc_id", "abc"},
        {"ofd_type", ""},
        {"Title", "custom"},
        {"creator", "Paginor"},
        {"creation_date", "2024-05-01"},
        {"subject", "s"},
        {"abstract", "ab"},
        {"mod_date", "2024-05-02"},
        {"doc_usage", "Normal"},
        {"cover", "cover.png"},
        {"creator_version", "1.0"},
        {"", "no name"},
        {"author", nullptr},
        {nullptr, "x"},
    };
    for (const auto& meta : metas) setDocInfo(info, docType, meta[0], meta[1]);
    EXPECT_EQ(info.title, "Invoice & Co");
    EXPECT_EQ(info.author, "Li Lei");
    EXPECT_EQ(info.keywords, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(info.docId, "abc");
    EXPECT_EQ(docType, "OFD");
    ASSERT_EQ(info.customDatas.size(), 2u);
    EXPECT_EQ(info.customDatas[0], (std::pair<std::string, std::string>{"Title", "custom"}));
    // An empty value clears the title instead of being skipped.
    setDocInfo(info, docType, "title", "");
    EXPECT_EQ(info.title, "");
}

// The schema types CreationDate and ModDate as xs:date and fixes DocType to
// "OFD": anything else is left out, with a warning, and the package stays valid.
TEST(DocInfo, DatesAndTypesTheSchemaRefusesAreLeftOut) {
    // Leap years follow the century rule (2000-02-29 kept, 1900-02-29 refused); a zone of Z or
    // ±hh:mm up to 14:00 is kept, while a time part, a bare hour offset, single-digit months, year
    // 0000 and a trailing space are refused.
    const struct {
        const char* date;
        bool kept;
    } dates[] = {
        {"2024-05-01", true},     {"2024-02-29", true},       {"2000-02-29", true},
        {"2026-03-14Z", true},    {"2026-03-14+08:00", true}, {"2026-03-14-14:00", true},
        {"2026-02-30", false},    {"1900-02-29", false},      {"2026-03-14T10:00:00", false},
        {"2026-13-01", false},    {"2026-00-10", false},      {"0000-01-01", false},
        {"2026-3-14", false},     {"14.03.2026", false},      {"2026-03-14+14:30", false},
        {"2026-03-14+08", false}, {"2026-03-14 ", false},     {"２０２６-03-14", false},
    };
    for (const auto& c : dates) {
        // Each date goes through both meta names, each in its own logOf run with a fresh record.
        for (const char* name : {"creation_date", "mod_date"}) {
            // The record is checked in the child that logs.
            const std::string log = ofdtest::logOf([&] {
                DocInfo info;
                std::string docType = "OFD";
                setDocInfo(info, docType, name, c.date);
                const std::string& field =
                    std::string(name) == "creation_date" ? info.creationDate : info.modDate;
                return field == (c.kept ? c.date : "");
            });
            // A kept date logs nothing; a refused one logs exactly one warning naming the meta and
            // its value.
            EXPECT_EQ(log, c.kept ? std::string()
                                  : "[LOG_WARN] meta " + std::string(name) + " '" + c.date +
                                        "' is not a date the package can hold (YYYY-MM-DD, a "
                                        "day the month has); left out\n")
                << c.date;
        }
    }
    // The check is case-sensitive: "ofd" and "OFD-X" are each refused with a warning, and "OFD"
    // passes silently.
    const std::string log = ofdtest::logOf([] {
        DocInfo info;
        std::string docType = "OFD";
        setDocInfo(info, docType, "ofd_type", "ofd");
        setDocInfo(info, docType, "ofd_type", "OFD-X");
        setDocInfo(info, docType, "ofd_type", "OFD");
        return docType == "OFD";
    });
    EXPECT_EQ(log,
              "[LOG_WARN] meta ofd_type 'ofd' is not a document type of the format (only OFD); "
              "left out\n"
              "[LOG_WARN] meta ofd_type 'OFD-X' is not a document type of the format (only OFD); "
              "left out\n");
}

// The metas are set out of order, yet the output follows the schema order DocID, Title, Cover,
// Keywords, CreatorVersion, CustomDatas, with "<" and ">" in the title escaped.
TEST(DocInfo, ElementsInTheSchemasOrderAndNamelessDataLeftOut) {
    const std::string log = ofdtest::logOf([] {
        DocInfo info;
        std::string docType = "OFD";
        setDocInfo(info, docType, "doc_id", "abc");
        setDocInfo(info, docType, "creator_version", "1.0");
        setDocInfo(info, docType, "keyword", "k1,k2");
        setDocInfo(info, docType, "cover", "c.png");
        setDocInfo(info, docType, "title", "T <1>");
        setDocInfo(info, docType, "", "nameless");
        setDocInfo(info, docType, "n", "v");
        return docBody(info) ==
               "<ofd:DocBody><ofd:DocInfo><ofd:DocID>abc</ofd:DocID>"
               "<ofd:Title>T &lt;1&gt;</ofd:Title><ofd:Cover>c.png</ofd:Cover>"
               "<ofd:Keywords><ofd:Keyword>k1</ofd:Keyword><ofd:Keyword>k2</ofd:Keyword>"
               "</ofd:Keywords><ofd:CreatorVersion>1.0</ofd:CreatorVersion>"
               "<ofd:CustomDatas><ofd:CustomData Name=\"n\">v</ofd:CustomData></ofd:CustomDatas>"
               "</ofd:DocInfo><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody>";
    });
    // The nameless datum is left out when writing, with one error line, while "n" is written.
    EXPECT_EQ(log, "[LOG_ERROR] Invalid arguments to add property: Name\n");
}

TEST(DocInfo, NullParentIsReportedOnStandardError) {
    DocInfo info;
    testing::internal::CaptureStderr();
    // A null parent prints the message and returns before any ID is generated, so docId stays
    // empty.
    info.write(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Parent node is null\n");
    EXPECT_EQ(info.docId, "");
}

}  // namespace
