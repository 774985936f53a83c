#pragma once

// Running a conversion through the binary and checking what a reader sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/ofd_package.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/text.h"

namespace e2e {

inline std::string templatePath(const std::string& name) {
    return std::string(E2E_TEMPLATES) + "/" + name;
}
// A file of the source tree, by its path below the top folder.
inline std::string sourcePath(const std::string& relative) {
    return std::string(PAGINOR_SOURCE_DIR) + "/" + relative;
}
// The content of a file of the source tree; a missing one fails the test.
inline std::string readSource(const std::string& relative) {
    const std::string path = sourcePath(relative);
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    return testsupport::readFile(path);
}
inline std::string defaultConfig() {
    return sourcePath("config/config.json");
}

struct Conversion {
    testsupport::ProcessResult process;
    std::string output;
    std::string log;
};

inline Conversion convert(const testsupport::TempDir& dir, const std::string& templ,
                          const std::string& data, const std::string& config = defaultConfig()) {
    Conversion c;
    c.output = dir.file("out.ofd");
    const std::string logPath = dir.file("run.log");
    c.process = testsupport::runPaginor(
        {"-t", templ, "-d", data, "-o", c.output, "-l", logPath, "-c", config});
    c.log = testsupport::readFile(logPath);
    return c;
}

// As convert, with environment variables ("NAME=value") set for the run:
// env sets them and runs the binary.
inline Conversion convertWithEnvironment(const testsupport::TempDir& dir, const std::string& templ,
                                         const std::string& data,
                                         const std::vector<std::string>& environment,
                                         const std::string& config = defaultConfig()) {
    Conversion c;
    c.output = dir.file("out.ofd");
    const std::string logPath = dir.file("run.log");
    std::vector<std::string> args = environment;
    args.insert(args.end(), {PAGINOR_BINARY, "-t", templ, "-d", data, "-o", c.output, "-l", logPath,
                             "-c", config});
    c.process = testsupport::runProcess("/usr/bin/env", args);
    c.log = testsupport::readFile(logPath);
    return c;
}

// Converts a bundled example, examples/<name>/<name>.html with its data.
inline Conversion convertExample(const testsupport::TempDir& dir, const std::string& name,
                                 const std::string& config = defaultConfig()) {
    const std::string folder = sourcePath("examples/" + name + "/");
    return convert(dir, folder + name + ".html", folder + name + ".json", config);
}

// Where a text object is drawn along its line, as a reader draws it: from its
// Boundary x plus its TextCode X to the pen position after its last advance.
struct TextExtent {
    double left = 0, right = 0;
};
inline TextExtent extentOf(const testsupport::TextItem& text) {
    TextExtent extent{text.x + text.codeX, text.x + text.codeX};
    for (double advance : testsupport::deltaXAdvances(text.deltaX)) extent.right += advance;
    return extent;
}

// Checks what every package must satisfy: every XML part reads with
// libxml2's default limits, as readers open it, and with expat (whose name
// characters are fewer), it passes ofd-check (when the workplace folder is
// there), every ID is unique and below MaxUnitID, and every box, and every
// text as drawn, lies inside its page.
inline void expectSoundPackage(const testsupport::OfdPackage& package, const std::string& path) {
    EXPECT_EQ(package.unreadableParts(), "") << path;
    EXPECT_EQ(testsupport::partsExpatRefuses(path), "") << path;
    if (!testsupport::sharedDir().empty()) {
        const auto check = testsupport::runOfdCheck(path);
        EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
    }
    std::set<int> seen;
    for (int id : package.ids) {
        EXPECT_TRUE(seen.insert(id).second) << "duplicate ID " << id;
        EXPECT_LT(id, package.maxUnitId);
        EXPECT_GT(id, 0);
    }
    for (const auto& page : package.pages) {
        for (const auto& box : page.boundaries) {
            if (box.size() != 4) {
                ADD_FAILURE() << "malformed Boundary";
                continue;
            }
            EXPECT_GE(box[0], -0.01);
            EXPECT_GE(box[1], -0.01);
            EXPECT_LE(box[0] + box[2], package.pageWidth + 0.01) << page.baseLoc;
            EXPECT_LE(box[1] + box[3], package.pageHeight + 0.01) << page.baseLoc;
        }
        // What a reader draws of each text stays on the page too.
        for (const auto& text : page.texts) {
            const TextExtent drawn = extentOf(text);
            EXPECT_GE(drawn.left, -0.01) << page.baseLoc << " \"" << text.text << "\"";
            EXPECT_LE(drawn.right, package.pageWidth + 0.01)
                << page.baseLoc << " \"" << text.text << "\"";
        }
    }
}

// Opens a written package and checks it (expectSoundPackage); an empty
// package, after a failure, when it does not open.
inline testsupport::OfdPackage checkedPackage(const std::string& path) {
    std::string why;
    auto package = testsupport::OfdPackage::open(path, &why);
    EXPECT_TRUE(package.has_value()) << why;
    if (!package) return {};
    expectSoundPackage(*package, path);
    return std::move(*package);
}

// A text short enough for a failure message: a long one keeps its start and
// its end, where a run's log says what it met first and why it stopped.
inline std::string excerpt(const std::string& text, size_t keep = 3000) {
    if (text.size() <= 2 * keep) return text;
    return text.substr(0, keep) + "\n[... " + std::to_string(text.size() - 2 * keep) +
           " bytes left out ...]\n" + text.substr(text.size() - keep);
}

// A conversion that should succeed, with the package it wrote.
struct Converted : Conversion {
    testsupport::OfdPackage package;  // empty unless the run wrote one that opens
    // Holds when the run ended with status 0 and wrote a package that opens,
    // with the page count asked for; otherwise says what failed, with the log.
    ::testing::AssertionResult ok = ::testing::AssertionSuccess();
};

// Opens and checks the package of a run that should have succeeded, however
// the binary was run. The package's own faults are recorded as they are
// found (expectSoundPackage) and leave ok as it is, so that a test goes on to
// what a reader would see; a test stops on a failed ok with ASSERT_TRUE(run.ok).
inline Converted openOk(Conversion conversion, std::optional<size_t> pages = std::nullopt) {
    Converted run{std::move(conversion)};
    const auto details = [&run] {
        std::string text = "\nthe log:\n" + excerpt(run.log);
        if (!run.process.err.empty()) text += "\nstandard error:\n" + excerpt(run.process.err);
        return text;
    };
    if (run.process.exitStatus != 0) {
        run.ok = ::testing::AssertionFailure()
                 << "the run ended with status " << run.process.exitStatus
                 << (run.process.timedOut ? " (killed at its time limit)" : "") << details();
        return run;
    }
    std::string why;
    auto package = testsupport::OfdPackage::open(run.output, &why);
    if (!package) {
        run.ok = ::testing::AssertionFailure()
                 << "the package " << run.output << " does not open: " << why << details();
        return run;
    }
    expectSoundPackage(*package, run.output);
    run.package = std::move(*package);
    if (pages && run.package.pages.size() != *pages) {
        run.ok = ::testing::AssertionFailure() << "the package has " << run.package.pages.size()
                                               << " page(s), not " << *pages << details();
    }
    return run;
}

struct RunOptions {
    std::optional<size_t> pages;  // the page count the package must have, when it matters
    std::string config = defaultConfig();
};

// Converts through the binary and opens the package (openOk):
//   const auto run = e2e::convertOk(dir, templ, data, {.pages = 1});
//   ASSERT_TRUE(run.ok);
inline Converted convertOk(const testsupport::TempDir& dir, const std::string& templ,
                           const std::string& data, const RunOptions& options = {}) {
    return openOk(convert(dir, templ, data, options.config), options.pages);
}

// As convertOk, for the end-to-end template <name>.html with its data
// <name>.json (templatePath).
inline Converted convertTemplateOk(const testsupport::TempDir& dir, const std::string& name,
                                   const RunOptions& options = {}) {
    return openOk(
        convert(dir, templatePath(name + ".html"), templatePath(name + ".json"), options.config),
        options.pages);
}

// As convertOk, for a bundled example (convertExample).
inline Converted convertExampleOk(const testsupport::TempDir& dir, const std::string& name,
                                  const RunOptions& options = {}) {
    return openOk(convertExample(dir, name, options.config), options.pages);
}

inline bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A long report: bench/templates/paragraphs.html and the data of 700 mixed
// Chinese and Latin paragraphs, enough for its texts to be shaped and its
// parts made on helper threads.
inline std::string longReportTemplate() {
    return sourcePath("bench/templates/paragraphs.html");
}
inline std::string longReportData() {
    std::string data = "{\"title\": \"年度报告 Annual report\", \"paragraphs\": [";
    for (int i = 0; i < 700; ++i) {
        if (i > 0) data += ",";
        data += "\"第" + std::to_string(i) +
                "段 本年度营业收入较上年同期增长, net revenue grew in every region, "
                "主要得益于新产品线的推出和渠道的拓展。\"";
    }
    return data + "]}";
}

// Two packages of one document hold the same entries, byte for byte, but
// for OFD.xml: its DocID is new on every run.
inline void expectSamePackage(const testsupport::OfdPackage& one,
                              const testsupport::OfdPackage& other) {
    ASSERT_EQ(one.entryNames(), other.entryNames());
    for (const std::string& name : one.entryNames()) {
        if (name == "OFD.xml") continue;
        EXPECT_TRUE(one.part(name) == other.part(name)) << name;
    }
}

}  // namespace e2e
