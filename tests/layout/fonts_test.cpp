/*
 * Checks how createFontManager turns a font section into a chain of records: the head is loaded
 * from the default family's file, and other families are loaded on demand by findOrLoadFont,
 * linked after the head and sharing its library. Faulty configurations run in a child process
 * whose log and exit status are compared: shape errors in the JSON end with status 1, while an
 * unmapped or unloadable default gives null after one log line. The family-to-path map fontFiles
 * outlives each manager, so the first path recorded for a family wins in later calls too.
 */
#include "layout/fonts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/config.h"
#include "base/error_policy.h"
#include "base/logger.h"
#include "layout_fixture.h"
#include "support/child_log.h"
#include "support/temp_dir.h"

using layouttest::DEJAVU_SANS;
using layouttest::WQY_ZENHEI;
using testsupport::logOfChild;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

struct ConfigCase {
    const char* name;
    std::string config;  // the whole configuration file
    int status;          // 1: a JSON error; 0: no font manager, logged
    // The exact text the child must log, each line starting with the error prefix.
    std::string log;
};

class FontSectionTable : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(FontSectionTable, FailsAsConfigured) {
    const ConfigCase& c = GetParam();
    TempDir dir;
    const std::string log = logOfChild(dir, c.status, [&] {
        FontRecord* head = createFontManager(nlohmann::json::parse(c.config));
        // 3 flags a manager made from a configuration that should have given none.
        return head == nullptr ? 0 : 3;
    });
    EXPECT_EQ(log, c.log);
}

// Prefix the logger writes before each error line.
const std::string ERR = "[LOG_ERROR] ";

// The not-in-mapping message lists the configured families after the colon, each once in
// first-seen order, so three entries give "Beta, Gamma" and a null or missing list gives nothing.
// An object list is read through its values, here two strings, so reading a name fails. A missing
// key is logged twice under two prefixes; other shape errors once, with the JSON library's own
// exception text.
INSTANTIATE_TEST_SUITE_P(
    Fonts, FontSectionTable,
    ::testing::Values(
        ConfigCase{"ListNull", R"({"font": {"default": "Unlisted Family", "list": null}})", 0,
                   ERR + "root Font file for 'Unlisted Family' not found in mapping: \n"},
        ConfigCase{"ListMissing", R"({"font": {"default": "Unlisted Family"}})", 0,
                   ERR + "root Font file for 'Unlisted Family' not found in mapping: \n"},
        ConfigCase{
            "DefaultNotInListNamesTheConfiguredFamilies",
            R"({"font": {"default": "Unlisted Family", "list": [
                        {"name": "Beta", "path": "/b.ttf"}, {"name": "Gamma", "path": "/g.ttf"},
                        {"name": "Beta", "path": "/b2.ttf"}]}})",
            0, ERR + "root Font file for 'Unlisted Family' not found in mapping: Beta, Gamma\n"},
        ConfigCase{"CaseMattersForTheDefault",
                   R"({"font": {"default": "beta", "list": [{"name": "Beta", "path": "/b.ttf"}]}})",
                   0, ERR + "root Font file for 'beta' not found in mapping: Beta\n"},
        ConfigCase{
            "RootFileCannotBeLoaded",
            R"({"font": {"default": "Gone", "list": [{"name": "Gone", "path": "/nonexistent/gone.ttf"}]}})",
            0, ERR + "Failed to load root font file: /nonexistent/gone.ttf\n"},
        ConfigCase{"ListAsAnObjectGivesItsValues",
                   R"({"font": {"default": "A", "list": {"name": "A", "path": "/a.ttf"}}})", 1,
                   ERR + "json parsing error: [json.exception.type_error.304] cannot use at() "
                         "with string\n"},
        ConfigCase{"FontMissing", R"({"other": 1})", 1,
                   ERR + "json parsing error: [json.exception.type_error.304] cannot use at() "
                         "with null\n"},
        ConfigCase{"FontNotAnObject", R"({"font": "WenQuanYi"})", 1,
                   ERR + "json parsing error: [json.exception.type_error.304] cannot use at() "
                         "with string\n"},
        ConfigCase{"DataNotAnObject", R"([1, 2])", 1,
                   ERR + "json parsing error: [json.exception.type_error.305] cannot use "
                         "operator[] with a string argument with array\n"},
        ConfigCase{"DefaultMissing", R"({"font": {"list": []}})", 1,
                   ERR +
                       "json parse error:[json.exception.out_of_range.403] key 'default' not "
                       "found\n" +
                       ERR +
                       "json parsing error: [json.exception.out_of_range.403] key "
                       "'default' not found\n"},
        ConfigCase{"DefaultNotAString", R"({"font": {"default": 7, "list": []}})", 1,
                   ERR + "json parsing error: [json.exception.type_error.302] type must be "
                         "string, but is number\n"},
        ConfigCase{"PathMissing", R"({"font": {"default": "A", "list": [{"name": "A"}]}})", 1,
                   ERR +
                       "json parse error:[json.exception.out_of_range.403] key 'path' not "
                       "found\n" +
                       ERR +
                       "json parsing error: [json.exception.out_of_range.403] key 'path' "
                       "not found\n"},
        ConfigCase{"NameNotAString",
                   R"({"font": {"default": "A", "list": [{"name": ["A"], "path": "/a.ttf"}]}})", 1,
                   ERR + "json parsing error: [json.exception.type_error.302] type must be "
                         "string, but is array\n"},
        ConfigCase{"AListElementNotAnObject", R"({"font": {"default": "A", "list": [5]}})", 1,
                   ERR + "json parsing error: [json.exception.type_error.304] cannot use at() "
                         "with number\n"}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return info.param.name; });

// Wraps a default family and its list in the whole-configuration shape createFontManager reads.
nlohmann::json section(const std::string& defaultFamily, const nlohmann::json& list) {
    return {{"font", {{"default", defaultFamily}, {"list", list}}}};
}

TEST(FontManager, TheFirstEntryOfAFamilyWins) {
    FontRecord* head = createFontManager(
        section("Twice Listed", {{{"name", "Twice Listed"}, {"path", DEJAVU_SANS}},
                                 {{"name", "Twice Listed"}, {"path", WQY_ZENHEI}}}));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->path, DEJAVU_SANS);
    // fontFiles is the family-to-path map the manager fills; the second entry for a family never
    // replaces the first.
    EXPECT_EQ(fontFiles.at("Twice Listed"), DEJAVU_SANS);
    releaseFonts(head);
}

// One family name for both calls: the mapping from the first survives releaseFonts, so the second
// call's WQY path is ignored. Each test uses its own family names so that no test's mapping leaks
// into another.
TEST(FontManager, TheFirstPathOfAFamilyWinsAcrossConversions) {
    FontRecord* first =
        createFontManager(section("Kept Path", {{{"name", "Kept Path"}, {"path", DEJAVU_SANS}}}));
    releaseFonts(first);
    FontRecord* second =
        createFontManager(section("Kept Path", {{{"name", "Kept Path"}, {"path", WQY_ZENHEI}}}));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->path, DEJAVU_SANS);
    releaseFonts(second);
}

TEST(FontManager, BuildsTheHeadAndLoadsFamiliesOnDemand) {
    // The default comes last: every entry is read before the head is loaded.
    FontRecord* head =
        createFontManager(section("Chain Head", {{{"name", "Chain Second"}, {"path", WQY_ZENHEI}},
                                                 {{"name", "Chain Head"}, {"path", DEJAVU_SANS}}}));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->name, "Chain Head");
    EXPECT_EQ(head->path, DEJAVU_SANS);
    EXPECT_TRUE(head->ownsLibrary);
    EXPECT_FALSE(head->embedFonts);
    // A head loaded from a file has embedFonts off and resource id 0.
    EXPECT_EQ(head->resourceId, 0);
    EXPECT_NE(head->face, nullptr);
    EXPECT_NE(head->hbFont, nullptr);
    // Only the head is loaded at creation; the other listed family waits for a lookup.
    EXPECT_EQ(head->next, nullptr);

    // A null family name gives the head.
    EXPECT_EQ(findOrLoadFont(head, nullptr), head);
    EXPECT_EQ(findOrLoadFont(head, "Chain Head"), head);
    // The first lookup loads the family and links it right after the head; the repeat below
    // returns that same record.
    FontRecord* second = findOrLoadFont(head, "Chain Second");
    ASSERT_NE(second, head);
    EXPECT_EQ(head->next, second);
    EXPECT_EQ(second->path, WQY_ZENHEI);
    // The loaded family shares the head's library without owning it.
    EXPECT_EQ(second->library, head->library);
    EXPECT_FALSE(second->ownsLibrary);
    EXPECT_NE(second->hbFont, nullptr);
    EXPECT_EQ(findOrLoadFont(head, "Chain Second"), second);
    EXPECT_EQ(second->next, nullptr);
    releaseFonts(head);
    // A null chain is accepted.
    releaseFonts(nullptr);
}

TEST(FontManager, UnknownOrBrokenFamiliesFallBackToTheHeadAndLogEachTime) {
    TempDir dir;
    // Exists but is no font, so its entry fails at load time rather than at lookup.
    const std::string notAFont = dir.write("notafont.ttf", "plain text, not a font");
    const std::string log = logOfChild(dir, 0, [&] {
        FontRecord* head = createFontManager(
            section("Fallback Head", {{{"name", "Fallback Head"}, {"path", WQY_ZENHEI}},
                                      {{"name", "Missing File"}, {"path", "/nonexistent/x.ttf"}},
                                      {{"name", "Not A Font"}, {"path", notAFont}}}));
        bool ok = head != nullptr;
        // Two rounds: a failed lookup is neither cached nor linked, so each round logs the same
        // three lines.
        for (int round = 0; round < 2 && ok; ++round) {
            // Case matters, so "fallback head" is unmapped and falls back to the head with a
            // not-found line.
            ok = findOrLoadFont(head, "fallback head") == head &&
                 findOrLoadFont(head, "Missing File") == head &&
                 findOrLoadFont(head, "Not A Font") == head;
        }
        ok = ok && head->next == nullptr;
        releaseFonts(head);
        return ok ? 0 : 3;
    });
    const std::string once = ERR + "Font file for 'fallback head' not found in mapping\n" + ERR +
                             "Failed to load font file: /nonexistent/x.ttf\n" + ERR +
                             "Failed to load font file: " + notAFont + "\n";
    // Nothing is logged while building: the broken entries are reported only when looked up.
    EXPECT_EQ(log, once + once);
}

TEST(FontManager, ReadsTheConfigurationSingleton) {
    TempDir dir;
    const std::string configPath = dir.write(
        "config.json",
        section("Configured Head", {{{"name", "Configured Head"}, {"path", WQY_ZENHEI}}}).dump());
    const std::string log = logOfChild(dir, 0, [&] {
        FontRecord* before = createFontManager();  // no configuration yet
        // After init the call without arguments reads the file written above.
        Config::init(configPath);
        FontRecord* head = createFontManager();
        const bool ok = before == nullptr && head != nullptr && head->path == WQY_ZENHEI;
        releaseFonts(head);
        return ok ? 0 : 3;
    });
    // Only the call before init logs.
    EXPECT_EQ(log, ERR + "Config is not initialized. Call Config::init() first.\n");
}

}  // namespace
