// The default font opened ahead, on another thread, changes nothing of what
// the font manager makes or logs: it is taken only when it is the file the
// configuration names, and released otherwise.
#include "layout/fonts_ahead.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/config.h"
#include "layout/fonts.h"
#include "layout_fixture.h"
#include "support/child_log.h"
#include "support/temp_dir.h"

using layouttest::DEJAVU_PATH;
using layouttest::WQY_PATH;
using testsupport::logOfChild;
using testsupport::TempDir;

namespace {

// Prefix the logger writes before each error line.
const std::string ERR = "[LOG_ERROR] ";

// A section listing the default family once at the given path, the shape both openDefaultFont and
// createFontManager read.
nlohmann::json fontSection(const std::string& defaultFamily, const std::string& path) {
    return {{"default", defaultFamily}, {"list", {{{"name", defaultFamily}, {"path", path}}}}};
}

// One row: its name names the test, and an empty opens means openDefaultFont must return null.
struct SectionCase {
    const char* name;
    std::string section;  // the "font" section, as JSON
    std::string opens;    // the file opened, or empty for none
};

class OpenDefaultFontTable : public ::testing::TestWithParam<SectionCase> {};

TEST_P(OpenDefaultFontTable, OpensOnlyWhatTheManagerWouldFind) {
    const SectionCase& c = GetParam();
    // Parsed from text so that shapes no helper builds, such as a bare string or a numeric path,
    // can be given.
    FontRecord* opened = openDefaultFont(nlohmann::json::parse(c.section));
    if (c.opens.empty()) {
        EXPECT_EQ(opened, nullptr);
    } else {
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->path, c.opens);
        EXPECT_NE(opened->face, nullptr);
        EXPECT_NE(opened->hbFont, nullptr);
        // A font opened ahead owns its library, as a manager head does.
        EXPECT_TRUE(opened->ownsLibrary);
    }
    // Reached on both branches, so releaseFonts must accept null.
    releaseFonts(opened);
}

// The first entry of the default family is the one opened; a list given as an object is read
// through its values; each missing, mistyped or unloadable part gives null rather than a thrown
// error.
INSTANTIATE_TEST_SUITE_P(
    FontsAhead, OpenDefaultFontTable,
    ::testing::Values(
        SectionCase{"Listed",
                    R"({"default": "Ahead A", "list": [{"name": "Other", "path": "/o.ttf"},
                        {"name": "Ahead A", "path": ")" +
                        WQY_PATH + R"("}]})",
                    WQY_PATH},
        SectionCase{"FirstEntryOfTheFamily",
                    R"({"default": "Ahead B", "list": [{"name": "Ahead B", "path": ")" +
                        DEJAVU_PATH + R"("}, {"name": "Ahead B", "path": ")" + WQY_PATH + R"("}]})",
                    DEJAVU_PATH},
        SectionCase{"ListAsAnObjectGivesItsValues",
                    R"({"default": "Ahead C", "list": {"x": {"name": "Ahead C", "path": ")" +
                        WQY_PATH + R"("}}})",
                    WQY_PATH},
        SectionCase{"NotListed", R"({"default": "Ahead D", "list": []})", ""},
        SectionCase{"NotAnObject", R"("WenQuanYi")", ""},
        SectionCase{"DefaultMissing", R"({"list": []})", ""},
        SectionCase{"DefaultNotAString", R"({"default": 7})", ""},
        SectionCase{"AnElementNotAnObject", R"({"default": "Ahead E", "list": [5]})", ""},
        SectionCase{"PathNotAString",
                    R"({"default": "Ahead F", "list": [{"name": "Ahead F", "path": 1}]})", ""},
        SectionCase{
            "FileMissing",
            R"({"default": "Ahead G", "list": [{"name": "Ahead G", "path": "/nonexistent/g.ttf"}]})",
            ""}),
    [](const ::testing::TestParamInfo<SectionCase>& info) { return info.param.name; });

// A family's path is fixed by the first conversion in the process: once the manager has mapped
// this family to DejaVu, a section naming WQY still opens DejaVu.
TEST(OpenDefaultFont, TakesThePathTheProcessWasGivenFirst) {
    FontRecord* first = createFontManager({{"font", fontSection("Ahead Kept", DEJAVU_PATH)}});
    releaseFonts(first);
    FontRecord* opened = openDefaultFont(fontSection("Ahead Kept", WQY_PATH));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->path, DEJAVU_PATH);
    releaseFonts(opened);
}

TEST(OpenDefaultFont, NeitherOpensNorWaitsForAFileThatIsNoFont) {
    TempDir dir;
    const std::string fifo = dir.file("font.fifo");
    // mkfifo makes a named pipe with owner read and write; it exists as a path but holds no font.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = dir.write("text.ttf", "plain text, not a font");
    // Opening the FIFO would wait for a writer for ever.
    EXPECT_EQ(openDefaultFont(fontSection("Ahead Fifo", fifo)), nullptr);
    // A regular file that is not a font fails to load and gives null.
    EXPECT_EQ(openDefaultFont(fontSection("Ahead Text", text)), nullptr);
}

TEST(CreateFontManager, TakesTheFontOpenedAheadWhenItIsTheConfiguredFile) {
    FontRecord* opened = openDefaultFont(fontSection("Ahead Taken", WQY_PATH));
    ASSERT_NE(opened, nullptr);
    // Same family and file as the font opened ahead, so the manager adopts that record as its head
    // instead of loading again.
    FontRecord* head = createFontManager({{"font", fontSection("Ahead Taken", WQY_PATH)}}, opened);
    EXPECT_EQ(head, opened);
    EXPECT_EQ(head->name, "Ahead Taken");
    EXPECT_EQ(head->path, WQY_PATH);
    EXPECT_EQ(findOrLoadFont(head, "Ahead Taken"), head);
    releaseFonts(head);
}

TEST(CreateFontManager, ReleasesAFontOpenedAheadFromAnotherFile) {
    FontRecord* opened = openDefaultFont(fontSection("Ahead Elsewhere", DEJAVU_PATH));
    ASSERT_NE(opened, nullptr);
    // Released inside (the leak checker would see it otherwise).
    FontRecord* head = createFontManager({{"font", fontSection("Ahead Other", WQY_PATH)}}, opened);
    ASSERT_NE(head, nullptr);
    // The configured file differs, so a fresh head with its own library is loaded from WQY.
    EXPECT_NE(head, opened);
    EXPECT_EQ(head->path, WQY_PATH);
    EXPECT_TRUE(head->ownsLibrary);
    releaseFonts(head);
}

// Every fault is found and logged as without a font opened ahead, and the
// font opened ahead is released.
struct FaultCase {
    const char* name;
    std::string config;
    // Expected exit status of the child; the lambda returns only 0, 3 or 4, so 1 can only come
    // from outside it.
    int status;
};

class FaultsWithAFontOpenedAhead : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultsWithAFontOpenedAhead, AreLoggedTheSame) {
    const FaultCase& c = GetParam();
    // Runs the configuration in a child process, with or without a font opened ahead, and returns
    // its log.
    const auto run = [&](bool ahead) {
        const TempDir dir;
        return logOfChild(dir, c.status, [&] {
            FontRecord* opened =
                ahead ? openDefaultFont(fontSection("Ahead Fault", WQY_PATH)) : nullptr;
            // 4 marks a failed open ahead, kept apart from 3, a manager made from a faulty
            // configuration.
            if (ahead && opened == nullptr) return 4;
            FontRecord* head = createFontManager(nlohmann::json::parse(c.config), opened);
            return head == nullptr ? 0 : 3;
        });
    };
    const std::string without = run(false);
    // Each fault must log something, or equal empty logs would pass.
    EXPECT_NE(without, "");
    EXPECT_EQ(run(true), without);
}

// JsonError lacks the default key, the only row expecting status 1.
INSTANTIATE_TEST_SUITE_P(
    FontsAhead, FaultsWithAFontOpenedAhead,
    ::testing::Values(
        FaultCase{"NotInMapping", R"({"font": {"default": "Ahead Unlisted", "list": []}})", 0},
        FaultCase{"FileMissing",
                  R"({"font": {"default": "Ahead Fault", "list": [{"name": "Ahead Fault",
                      "path": "/nonexistent/fault.ttf"}]}})",
                  0},
        FaultCase{"JsonError", R"({"font": {"list": []}})", 1}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST(FontsAhead, WithoutAConfigurationLogsAsTheManagerDoes) {
    TempDir dir;
    const std::string log = logOfChild(dir, 0, [] {
        // No Config::init runs in this child, so taking must give null and log the manager's
        // uninitialised-configuration error.
        FontsAhead ahead(nullptr);
        return ahead.take() == nullptr ? 0 : 3;
    });
    EXPECT_EQ(log, ERR + "Config is not initialized. Call Config::init() first.\n");
}

}  // namespace
