#pragma once

// Running a conversion through the binary and checking what a reader sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "support/ofd_package.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace e2e {

inline std::string templatePath(const std::string& name) {
    return std::string(E2E_TEMPLATES) + "/" + name;
}
inline std::string defaultConfig() {
    return std::string(PAGINOR_SOURCE_DIR) + "/config/config.json";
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

// Converts a bundled example, examples/<name>/<name>.html with its data.
inline Conversion convertExample(const testsupport::TempDir& dir, const std::string& name) {
    const std::string folder = std::string(PAGINOR_SOURCE_DIR) + "/examples/" + name + "/";
    return convert(dir, folder + name + ".html", folder + name + ".json");
}

// Opens a written package and checks what every package must satisfy: every
// XML part reads with libxml2's default limits, as readers open it, it passes
// ofd-check (when the workplace folder is there), every ID is unique and
// below MaxUnitID, and every box lies inside its page.
inline testsupport::OfdPackage checkedPackage(const std::string& path) {
    std::string why;
    auto package = testsupport::OfdPackage::open(path, &why);
    EXPECT_TRUE(package.has_value()) << why;
    if (!package) return {};
    EXPECT_EQ(package->unreadableParts(), "") << path;
    if (!testsupport::sharedDir().empty()) {
        const auto check = testsupport::runOfdCheck(path);
        EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
    }
    std::set<int> seen;
    for (int id : package->ids) {
        EXPECT_TRUE(seen.insert(id).second) << "duplicate ID " << id;
        EXPECT_LT(id, package->maxUnitId);
        EXPECT_GT(id, 0);
    }
    for (const auto& page : package->pages) {
        for (const auto& box : page.boundaries) {
            if (box.size() != 4) {
                ADD_FAILURE() << "malformed Boundary";
                continue;
            }
            EXPECT_GE(box[0], -0.01);
            EXPECT_GE(box[1], -0.01);
            EXPECT_LE(box[0] + box[2], package->pageWidth + 0.01) << page.baseLoc;
            EXPECT_LE(box[1] + box[3], package->pageHeight + 0.01) << page.baseLoc;
        }
    }
    return *package;
}

inline bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace e2e
