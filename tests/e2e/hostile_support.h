// The harness of the hostile-input tables: one run of the real binary on a
// template, data and configuration set up by the case, under a time and a
// memory limit, so that a regression fails instead of hanging or exhausting
// the machine. A refused run exits with status 1, says why in the log (or on
// standard error before the log exists), writes no output and leaves an
// earlier output file and every input as they were. A run that exits 0
// writes its package, which must pass ofd-check (e2e::checkedPackage; a case
// is skipped with a note where ofd-check is missing). A case may also name
// what standard output and standard error must show, and check what the run
// left outside its folder (a device, a FIFO).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "jsonhook/json.h"

namespace hostile {

using testsupport::TempDir;

inline const char* const EARLIER = "an earlier document";
inline const char* const PLAIN_TEMPLATE = "<html><body><p>hello</p></body></html>";

// The files of one run: the template in its own folder "site", the data, the
// configuration and the log beside that folder, the output in "out".
struct Files {
    explicit Files(const TempDir& dir)
        : dir(dir),
          templ(dir.file("site/t.html")),
          data(dir.file("data.json")),
          config(e2e::defaultConfig()),
          log(dir.file("run.log")),
          output(dir.file("out/out.ofd")) {
        dir.write("site/t.html", PLAIN_TEMPLATE);
        dir.write("data.json", "{\"name\": \"x\"}");
        dir.write("out/out.ofd", EARLIER);
    }
    // The default configuration with a "limits" section.
    void limits(const nlohmann::json& section) {
        configure([&section](nlohmann::json& settings) { settings["limits"] = section; });
    }
    // The default configuration with one more font, made the default.
    void defaultFont(const std::string& name, const std::string& path) {
        configure([&name, &path](nlohmann::json& settings) {
            settings["font"]["default"] = name;
            settings["font"]["list"].push_back({{"name", name}, {"path", path}});
        });
    }
    // The default configuration, changed as given, written for the run.
    void configure(const std::function<void(nlohmann::json&)>& change) {
        nlohmann::json settings =
            nlohmann::json::parse(testsupport::readFile(e2e::defaultConfig()));
        change(settings);
        config = dir.write("config.json", settings.dump());
    }
    const TempDir& dir;
    std::string templ;
    std::string data;
    std::string config;
    std::string log;
    std::string output;
};

// What a run left, for the checks of a case's own.
struct Outcome {
    const Files& files;
    const testsupport::ProcessResult& process;
    const std::string& log;  // "" when the log is not a regular file
};

struct HostileCase {
    const char* name;
    std::function<void(Files&)> setUp;
    int status = 1;
    std::vector<std::string> lines;  // in the log, or on standard error
    bool writesOutput = false;
    std::function<void(const testsupport::OfdPackage&)> checkPackage;  // with writesOutput
    std::vector<std::string> outLines;                                 // on standard output
    std::vector<std::string> errLines;                                 // on standard error
    std::function<void(const Outcome&)> check;  // anything else, after the common checks
    // Run under this limit on address space, so that memory runs out at
    // some point of the run. The run then either succeeds (status 0, a
    // valid package) or fails as status and lines say, leaving nothing.
    // AddressSanitizer cannot run under such a limit: a sanitized build runs
    // the binary PAGINOR_PLAIN_BINARY names (scripts/test.sh gives the
    // release binary), and skips the case without it.
    unsigned addressSpaceMb = 0;
};

// The paginor binary to run under a limit on address space: the one under
// test when it is built without AddressSanitizer, else the one
// PAGINOR_PLAIN_BINARY names; "" when there is none.
inline std::string plainBinary() {
    if (const char* named = std::getenv("PAGINOR_PLAIN_BINARY"); named != nullptr && *named != 0)
        return named;
#if defined(__SANITIZE_ADDRESS__)
    return "";
#else
    return PAGINOR_BINARY;
#endif
}

inline void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// Names each test of a table after its case.
inline std::string caseName(const ::testing::TestParamInfo<HostileCase>& info) {
    return info.param.name;
}

inline std::string repeat(const std::string& text, size_t count) {
    std::string out;
    out.reserve(text.size() * count);
    for (size_t i = 0; i < count; ++i) out += text;
    return out;
}

inline std::string nestedArrays(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// depth flex rows, each holding an element with a padding of 1% of its row.
inline std::string nestedPaddedRows(size_t depth) {
    return "<html><body>" +
           repeat("<div style=\"display:flex\"><div style=\"padding:1%\">", depth) +
           "deepest</body></html>";
}

// A page of one paragraph holding body.
inline std::string paragraphPage(const std::string& body) {
    return "<html><body><p>" + body + "</p></body></html>";
}

inline std::string withTemplate(Files& run, const std::string& body) {
    return run.dir.write("site/t.html", paragraphPage(body));
}

// The content of every regular file under the folder, by path.
inline std::map<std::string, std::string> snapshot(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_symlink() && entry.is_regular_file()) {
            files[entry.path().string()] = testsupport::readFile(entry.path().string());
        }
    }
    return files;
}

// Runs the case and checks its status, its lines, its package and that
// nothing else in its folder was made or changed.
inline void runHostileCase(const HostileCase& c) {
    std::string program = PAGINOR_BINARY;
    // Generous for a sanitizer build on a busy machine (the slowest case takes
    // 30 s beside other suites, and more with every core taken), below what
    // the faults took (many minutes, gigabytes, or no end at all).
    testsupport::ProcessLimits limits{240, 2048};
    if (c.addressSpaceMb != 0) {
        program = plainBinary();
        if (program.empty()) {
            GTEST_SKIP() << "AddressSanitizer cannot run under a limit on address space: set "
                            "PAGINOR_PLAIN_BINARY to a build without it (scripts/test.sh does)";
        }
        limits = {240, 0, c.addressSpaceMb};
    }
    TempDir dir;
    Files run(dir);
    c.setUp(run);
    auto before = snapshot(dir);

    const auto r = testsupport::runProgramLimited(
        program,
        {"-t", run.templ, "-d", run.data, "-o", run.output, "-l", run.log, "-c", run.config},
        limits);
    ASSERT_FALSE(r.timedOut) << "still running after " << limits.seconds << " s";
    // A log that is a device or a FIFO is not read back.
    const std::string log =
        std::filesystem::is_regular_file(run.log) ? testsupport::readFile(run.log) : std::string();
    // Under a limit on address space a run may also get through.
    const bool gotThrough = c.addressSpaceMb != 0 && r.exitStatus == 0;
    const bool writesOutput = c.writesOutput || gotThrough;
    EXPECT_EQ(r.exitStatus, gotThrough ? 0 : c.status)
        << log.substr(0, 3000) << r.err.substr(0, 1000);
    for (const std::string& line : gotThrough ? std::vector<std::string>() : c.lines) {
        EXPECT_TRUE(log.find(line) != std::string::npos || r.err.find(line) != std::string::npos)
            << "missing \"" << line << "\" in the log:\n"
            << log.substr(0, 3000) << "\nstandard error:\n"
            << r.err.substr(0, 1000);
    }
    for (const std::string& line : c.outLines) {
        EXPECT_NE(r.out.find(line), std::string::npos)
            << "missing \"" << line << "\" on standard output:\n"
            << r.out.substr(0, 1000);
    }
    for (const std::string& line : c.errLines) {
        EXPECT_NE(r.err.find(line), std::string::npos)
            << "missing \"" << line << "\" on standard error:\n"
            << r.err.substr(0, 1000);
    }
    if (r.exitStatus != 0) {
        EXPECT_TRUE(log.find("[LOG_ERROR] ") != std::string::npos || !r.err.empty())
            << "no reason given";
    }
    if (c.check) c.check(Outcome{run, r, log});

    auto after = snapshot(dir);
    if (before.count(run.log) == 0) after.erase(run.log);  // the run's own log
    // A run that succeeds has written its package, and the package passes
    // ofd-check (checkedPackage), whatever the case checks of its own.
    EXPECT_TRUE(c.status != 0 || c.writesOutput) << "a case that exits 0 writes its package";
    if (gotThrough) {
        // What the input gives without a limit too, and so large (tens of
        // thousands of pages) that the schema check would take minutes: it
        // opens, and every part reads.
        std::string why;
        const auto package = testsupport::OfdPackage::open(run.output, &why);
        EXPECT_TRUE(package.has_value()) << why;
        if (package) {
            EXPECT_EQ(package->unreadableParts(), "");
            EXPECT_FALSE(package->pages.empty());
        }
    } else if (writesOutput) {
        const testsupport::OfdPackage package = e2e::checkedPackage(run.output);
        if (c.checkPackage) c.checkPackage(package);
    }
    if (writesOutput) {
        after.erase(run.output);
        before.erase(run.output);
    }
    // Nothing new (no temporary file either), nothing changed.
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [path, content] : before) {
        const auto found = after.find(path);
        ASSERT_NE(found, after.end()) << path << " is gone";
        EXPECT_TRUE(found->second == content) << path << " was changed";
    }
    if (c.status == 0 && testsupport::sharedDir().empty()) {
        GTEST_SKIP() << "the package was not checked with ofd-check: ../shared (OFD schemas and "
                        "ofd-check) is not present here; set PAGINOR_SHARED_DIR";
    }
}

}  // namespace hostile
