// The switches that turn a piece of the speed work off for diagnosis change
// nothing in the package: a long report (its texts shaped on the workers and
// taken out of the HTML while it is parsed) converts to the same entries,
// byte for byte (the document's own ID aside), with each switch on and off.
#include <string>
#include <vector>

#include "e2e_support.h"

using testsupport::TempDir;

namespace {

// Converts the report with the environment variables set first; the output
// and the log go into dir.
e2e::Conversion convertReport(const TempDir& dir, const std::string& data,
                              const std::vector<std::string>& environment) {
    return e2e::convertWithEnvironment(dir, e2e::longReportTemplate(), data, environment);
}

class SpeedSwitch : public ::testing::TestWithParam<const char*> {};

TEST_P(SpeedSwitch, GivesTheSamePackage) {
    TempDir dir;
    const std::string dataPath = dir.write("d.json", e2e::longReportData());

    TempDir onDir;
    const auto on = e2e::openOk(convertReport(onDir, dataPath, {}));
    ASSERT_TRUE(on.ok);
    TempDir offDir;
    const auto off = e2e::openOk(convertReport(offDir, dataPath, {std::string(GetParam()) + "=1"}));
    ASSERT_TRUE(off.ok);
    ASSERT_GT(on.package.pages.size(), 20U);
    e2e::expectSamePackage(on.package, off.package);
}

INSTANTIATE_TEST_SUITE_P(Switches, SpeedSwitch,
                         ::testing::Values("PAGINOR_NO_PARALLEL_SHAPING", "PAGINOR_NO_KEPT_SHAPING",
                                           "PAGINOR_NO_TEXT_TAKEOUT", "PAGINOR_NO_LAZY_LIBRARIES"));

// With the libraries opened as the run begins, libxml2 is loaded by a run
// that has no SVG.
TEST(SpeedSwitches, NoLazyLibrariesOpensTheXmlLibraryAtTheStart) {
    TempDir dir;
    const std::string data = dir.write("d.json", "{\"title\": \"t\", \"paragraphs\": [\"p\"]}");
    const e2e::Conversion lazy = convertReport(dir, data, {"LD_DEBUG=files"});
    ASSERT_EQ(lazy.process.exitStatus, 0) << lazy.log;
    EXPECT_EQ(lazy.process.err.find("file=" LIBXML2_FILE " "), std::string::npos);
    const e2e::Conversion eager =
        convertReport(dir, data, {"LD_DEBUG=files", "PAGINOR_NO_LAZY_LIBRARIES=1"});
    ASSERT_EQ(eager.process.exitStatus, 0) << eager.log;
    EXPECT_NE(eager.process.err.find("file=" LIBXML2_FILE " "), std::string::npos);
    EXPECT_NE(eager.process.err.find("file=" LIBCURL_FILE " "), std::string::npos);
}

}  // namespace
