// The command line and configuration start-up, through the real binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/command_line.h"
#include "base/logger.h"
#include "support/process.h"
#include "support/temp_dir.h"

using testsupport::runPaginor;
using testsupport::TempDir;

namespace {

// The usage text as it ends standard error: the usage line and its newline.
const std::string usage = std::string(USAGE_LINE) + "\n";
// Both notices arrive on standard output after any "failed accessing" line. Each
// broken-configuration case expects the pair.
const std::string twoNotices = std::string(LOGGER_NOT_INITIALIZED) + LOGGER_NOT_INITIALIZED;

// With no arguments, the usage is followed by one more empty line. The run creates nothing in its
// working directory.
TEST(CommandLine, NoArgumentsPrintsUsage) {
    TempDir dir;
    const auto r = runPaginor({}, dir.path());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, usage + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// An empty value for -l gives exactly what no arguments give: usage plus a blank line, status 1.
TEST(CommandLine, EmptyValueCountsAsMissing) {
    TempDir dir;
    const auto r =
        runPaginor({"-t", "t.html", "-d", "d.json", "-o", "o.ofd", "-l", ""}, dir.path());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, usage + "\n");
}

// Only the "invalid option" wording is pinned, anywhere in the text. The usage must be the last
// thing written.
TEST(CommandLine, UnknownOptionShowsDiagnosticThenUsage) {
    const auto r = runPaginor({"-x", "-t", "t.html"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("invalid option"), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with(usage)) << r.err;
}

// A value-taking option at the very end of the arguments fails with "requires an argument" and the
// usage.
TEST(CommandLine, OptionWithoutValue) {
    const auto r = runPaginor({"-t", "t.html", "-d"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("requires an argument"), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with(usage));
}

// One way a configuration can be broken. expectedOut is what standard output holds before the two
// notices; the missing case has its expected text built in the test instead.
struct ConfigCase {
    const char* name;
    const char* content;  // null: no file at all
    const char* expectedOut;
};

// Lets the test framework show a failing case by its name rather than its raw bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenConfig : public ::testing::TestWithParam<ConfigCase> {};

// Configuration failures happen before the logger exists: they show on
// standard output as the notices, and on standard error as one line that
// names the file and the reason; they end with status 1 and leave no log.
TEST_P(BrokenConfig, EndsWithStatusOneAndNoLog) {
    TempDir dir;
    const std::string config = dir.file("config.json");
    if (GetParam().content != nullptr) dir.write("config.json", GetParam().content);
    const auto r =
        runPaginor({"-t", "t.html", "-d", "d.json", "-o", "out.ofd", "-l", "run.log", "-c", config},
                   dir.path());
    EXPECT_EQ(r.exitStatus, 1);
    std::string expected = GetParam().expectedOut;
    // The missing case's output names the temporary path, which is only known at run time. Every
    // other case expects nothing before the notices.
    if (GetParam().content == nullptr) expected = "failed accessing file at:'" + config + "' \n";
    EXPECT_EQ(r.out, expected + twoNotices);
    if (GetParam().content == nullptr) {
        // A missing file reports the system's text for a file that does not exist.
        EXPECT_EQ(r.err, "paginor: cannot open the configuration file " + config +
                             ": No such file or directory\n");
    } else {
        // Line and column differ per case, so only the prefix up to "at line " is fixed. The count
        // of newlines then checks the whole reason fits on one line.
        EXPECT_TRUE(r.err.starts_with("paginor: configuration file " + config +
                                      ": [json.exception.parse_error.101] parse error at line "))
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // Neither file may exist: the failure stops the run before a log or an output is made.
    EXPECT_FALSE(std::filesystem::exists(dir.file("run.log")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.ofd")));
}

// Each instance is named after its case, so a failure reads as e.g.
// Cases/BrokenConfig.EndsWithStatusOneAndNoLog/trailing_comma.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenConfig,
                         ::testing::Values(ConfigCase{"missing", nullptr, ""},
                                           ConfigCase{"comment", "// x\n{}", ""},
                                           ConfigCase{"two_values", "{} {}", ""},
                                           ConfigCase{"trailing_comma", "{\"a\":1,}", ""},
                                           ConfigCase{"empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, ByteOrderMarkedConfigIsRead) {
    TempDir dir;
    // The three bytes before the brace must not make the file unreadable.
    dir.write("config.json", "\xEF\xBB\xBF{\"font\":{}}");
    const auto r = runPaginor({"-t", "t.html", "-d", "d.json", "-o", "out.ofd", "-l", "run.log",
                               "-c", dir.file("config.json")},
                              dir.path());
    EXPECT_EQ(r.out, "");
    // An empty standard output means no notices were printed.
    EXPECT_TRUE(std::filesystem::exists(dir.file("run.log")));  // the logger was reached
}

TEST(CommandLine, DefaultConfigIsNextToTheExecutable) {
    TempDir dir;
    const auto r =
        runPaginor({"-t", "t.html", "-d", "d.json", "-o", "out.ofd", "-l", "run.log"}, dir.path());
    // Without -c no "failed accessing" line appears, so a configuration was found without being
    // named.
    EXPECT_EQ(r.out.find("failed accessing"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("run.log")));
}

TEST(CommandLine, RepeatedOptionKeepsLastValueAndExtraArgumentsAreIgnored) {
    TempDir dir;
    runPaginor({"-l", "first.log", "-t", "t.html", "-d", "d.json", "-o", "out.ofd", "-l",
                "second.log", "stray", "args"},
               dir.path());
    EXPECT_FALSE(std::filesystem::exists(dir.file("first.log")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("second.log")));
}

}  // namespace
