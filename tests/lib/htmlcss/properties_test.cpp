/*
 * Checks the fixed CSS property numbering against a shared design table, and how PropertyRegistry
 * extends it with numbers for names outside the table.
 */
#include "htmlcss/properties.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace htmlcss {
namespace {

// The numbers are stored and compared outside this library: every known
// property keeps the number the shared design table gives it, and the table
// names every known number.
TEST(Properties, NumbersAreTheDesignTables) {
    REQUIRE_SHARED_DIR();
    std::istringstream table(
        testsupport::readFile(testsupport::sharedDir() + "/design/css-properties.tsv"));
    std::string line;
    std::getline(table, line);  // the heading
    std::set<uint32_t> listed;
    while (std::getline(table, line)) {
        if (line.empty()) continue;
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        // Each row is a number, a tab and a name; both lookups must agree with the row. The set
        // then shows that no known number between PROPERTY_FIRST_KNOWN and
        // PROPERTY_FIRST_CUSTOM_NAME is missing from the table.
        const auto number = static_cast<uint32_t>(std::stoul(line.substr(0, tab)));
        const std::string name = line.substr(tab + 1);
        EXPECT_EQ(knownPropertyNumber(name), number) << name;
        EXPECT_EQ(knownPropertyName(number), name) << number;
        listed.insert(number);
    }
    for (uint32_t number = PROPERTY_FIRST_KNOWN; number < PROPERTY_FIRST_CUSTOM_NAME; ++number) {
        EXPECT_EQ(listed.count(number), 1u) << number << " " << knownPropertyName(number);
    }
    EXPECT_EQ(CSS_WIDTH, 95u);
    EXPECT_EQ(CSS_HEIGHT, 42u);
}

TEST(Properties, UnknownNamesAndNumbers) {
    EXPECT_EQ(knownPropertyNumber("gap"), PROPERTY_NONE);
    EXPECT_EQ(knownPropertyName(PROPERTY_CUSTOM), "");
    EXPECT_EQ(knownPropertyName(PROPERTY_FIRST_CUSTOM_NAME), "");

    PropertyRegistry registry;
    // Known names keep their fixed number. Any other name, custom or not, gets the next number
    // from PROPERTY_FIRST_CUSTOM_NAME in first-seen order, and asking again returns the same one.
    EXPECT_EQ(registry.numberOf("width"), CSS_WIDTH);
    EXPECT_EQ(registry.numberOf("--b"), PROPERTY_FIRST_CUSTOM_NAME);
    EXPECT_EQ(registry.numberOf("gap"), PROPERTY_FIRST_CUSTOM_NAME + 1);
    EXPECT_EQ(registry.numberOf("--b"), PROPERTY_FIRST_CUSTOM_NAME);
    EXPECT_EQ(registry.nameOf(PROPERTY_FIRST_CUSTOM_NAME + 1), "gap");
    EXPECT_EQ(registry.nameOf(CSS_Z_INDEX), "z-index");
    // A number not yet handed out names nothing.
    EXPECT_EQ(registry.nameOf(PROPERTY_FIRST_CUSTOM_NAME + 2), "");
}

}  // namespace
}  // namespace htmlcss
