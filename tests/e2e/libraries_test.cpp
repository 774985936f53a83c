// The shared libraries a run loads, and when. libxml2 (with ICU) and the
// transfer library are opened when first needed, not linked: loading the
// transfer library at start costs a quarter of a one-page conversion, and
// libxml2 raises the peak memory. The dynamic loader tells what it loads:
// LD_TRACE_LOADED_OBJECTS lists what a program needs at start, and
// LD_DEBUG=files reports each library as it is loaded, start or dlopen.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"

using testsupport::TempDir;

namespace {

constexpr const char* PLAIN_TEMPLATE = "<html><body><p>{{ name }}</p></body></html>";
constexpr const char* BARCODE_TEMPLATE =
    "<html><body><p>{{ name }}</p>"
    "<div barcode=\"{{ name }}\" style=\"width: 30mm; height: 30mm\"></div></body></html>";
constexpr const char* SVG_TEMPLATE =
    "<html><body><p>{{ name }}</p><div style=\"width: 30mm; height: 30mm\">"
    "<svg width=\"10\" height=\"10\"><rect width=\"5\" height=\"5\"/></svg></div></body></html>";
// Tags whose names are not plain ASCII.
constexpr const char* TAG_TEMPLATE =
    "<html><body tag=\"公文\"><p tag=\"标题\">{{ name }}</p></body></html>";

// Runs the binary with the environment on the template with a small data file.
e2e::Conversion convertWithEnvironment(const TempDir& dir, const std::string& templateText,
                                       const std::vector<std::string>& environment) {
    return e2e::convertWithEnvironment(dir, dir.write("t.html", templateText),
                                       dir.write("d.json", "{\"name\": \"PO-2026-1187\"}"),
                                       environment);
}

// The XML library (with ICU) and the transfer library are not linked: the
// dynamic loader lists what a program needs at start.
TEST(Libraries, TheXmlAndTransferLibrariesAreNotLinked) {
    const testsupport::ProcessResult listed =
        testsupport::runProcess("/usr/bin/env", {"LD_TRACE_LOADED_OBJECTS=1", PAGINOR_BINARY});
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    // What the converter does need, so that the list is known to be real.
    EXPECT_NE(listed.out.find("libharfbuzz.so"), std::string::npos) << listed.out;
    for (const char* library : {"libxml2.so", "libicuuc.so", LIBCURL_FILE}) {
        EXPECT_EQ(listed.out.find(library), std::string::npos) << library << "\n" << listed.out;
    }
}

struct LoadCase {
    const char* name;
    const char* templateText;
    bool xml;
};

class LibrariesLoadedByARun : public ::testing::TestWithParam<LoadCase> {};

// libxml2 is loaded by a template with an SVG, after the program started,
// and by no other: tag names are checked without it.
TEST_P(LibrariesLoadedByARun, TheXmlLibraryOnlyForSvg) {
    const LoadCase& param = GetParam();
    TempDir dir;
    const auto c = e2e::openOk(convertWithEnvironment(dir, param.templateText, {"LD_DEBUG=files"}));
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.package.pages.size(), 1U);

    const std::string& loads = c.process.err;
    const size_t started = loads.find("transferring control: ");
    ASSERT_NE(started, std::string::npos) << loads;
    const size_t xml = loads.find("file=" LIBXML2_FILE " ");
    if (param.xml) {
        ASSERT_NE(xml, std::string::npos) << loads;
        EXPECT_GT(xml, started) << loads;
    } else {
        EXPECT_EQ(xml, std::string::npos) << loads;
    }
}

INSTANTIATE_TEST_SUITE_P(Templates, LibrariesLoadedByARun,
                         ::testing::Values(LoadCase{"plain", PLAIN_TEMPLATE, false},
                                           LoadCase{"barcode", BARCODE_TEMPLATE, false},
                                           LoadCase{"tags", TAG_TEMPLATE, false},
                                           LoadCase{"svg", SVG_TEMPLATE, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BrokenCase {
    const char* name;
    const char* templateText;
    const char* logged;
};

class BrokenLibrary : public ::testing::TestWithParam<BrokenCase> {};

// A library of the right name without its functions (a broken or foreign
// installation) fails the run with the reason in the log: no crash and no
// output, temporary or final. The converter never goes on without what the
// document asked for.
TEST_P(BrokenLibrary, FailsTheRunWithoutOutput) {
    const BrokenCase& param = GetParam();
    TempDir dir;
    const auto c = convertWithEnvironment(dir, param.templateText,
                                          {std::string("LD_LIBRARY_PATH=") + FAKE_LIBRARY_DIR});
    EXPECT_EQ(c.process.exitStatus, 1) << c.log << c.process.err;
    EXPECT_NE(c.log.find(param.logged), std::string::npos) << c.log;
    EXPECT_EQ(c.log.find("Total time spent"), std::string::npos) << c.log;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"d.json", "run.log", "t.html"}));
}

INSTANTIATE_TEST_SUITE_P(Libraries, BrokenLibrary,
                         ::testing::Values(BrokenCase{
                             "libxml2_svg", SVG_TEMPLATE,
                             "[LOG_ERROR] inline svg cannot be drawn: no XML parser: " LIBXML2_FILE
                             " has no xmlInitParser\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tag names are checked without the XML library: a broken one on the path is
// never opened, and the tags are written.
TEST(Libraries, TagsAreWrittenWithoutTheXmlLibrary) {
    TempDir dir;
    const auto c = e2e::openOk(convertWithEnvironment(
        dir, TAG_TEMPLATE, {std::string("LD_LIBRARY_PATH=") + FAKE_LIBRARY_DIR, "LD_DEBUG=files"}));
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.process.err.find("file=" LIBXML2_FILE), std::string::npos) << c.process.err;
    const std::string& tags = c.package.part("Doc_0/Tags/Tag_Doc.xml");
    EXPECT_NE(tags.find("公文"), std::string::npos) << tags;
    EXPECT_NE(tags.find("标题"), std::string::npos) << tags;
}

}  // namespace
