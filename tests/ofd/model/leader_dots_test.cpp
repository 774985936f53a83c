// Leader dots: the reference characters at the end of a contents line give
// way to as many dots as fit and the page number, measured in the entry's font.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "base/utf8.h"
#include "ofd/model/text_object.h"
#include "ofd_test_support.h"

namespace {

// A contents line: the title's characters of the given advance, then the
// dot and the digits 0 to 9. Glyphs: title 100 + i, dot 50, digit d 60 + d.
TextLine contentsLine(const std::string& title, float titleAdvance, float dot, float digit) {
    // Builds the text and the per-character arrays in step: one advance and one glyph for each
    // title character, then one for the dot and one for each of the ten digits, the layout
    // insertLeaderDots expects before it replaces the reference characters.
    TextLine line;
    line.text = title + TOC_REFERENCE_CHARS;
    // utf8Length counts characters, not bytes, so a title such as 第一章 gets three advances and
    // three glyphs, not nine.
    const size_t titleLength = utf8Length(title.c_str());
    for (size_t i = 0; i < titleLength; ++i) {
        line.advances.push_back(titleAdvance);
        line.glyphIds.push_back(100 + static_cast<int>(i));
    }
    line.advances.push_back(dot);
    line.glyphIds.push_back(50);
    for (int d = 0; d < 10; ++d) {
        line.advances.push_back(digit);
        line.glyphIds.push_back(60 + d);
    }
    return line;
}

// Sums every advance, giving the width the line takes when drawn, which the tests compare with the
// boundary width.
float widthOf(const TextLine& line) {
    return std::accumulate(line.advances.begin(), line.advances.end(), 0.0f);
}

// Case one: the title takes 5 × 4 = 20 and page 12 takes 2 × 2 = 4, leaving 76 for dots of 1. With
// dots of 1.5, 76 / 1.5 gives 50 whole dots (75), and the 1 left over is added to the last dot,
// making 2.5. The cap of 10,000 dots uses 10 and puts 66 on the last dot. Page 9 leaves 40 − 16 −
// 2 = 22, eleven dots of 2; page 10 leaves 20, ten dots.
TEST(LeaderDots, DotsFillTheRoomBeforeThePageNumber) {
    const struct {
        const char* name;
        std::string title;
        float titleAdvance, dot, digit, width;
        int page;
        LeaderDots result;
        size_t dots;
        float lastDot;  // the last dot's advance (the room after the whole dots is in it)
        float lineWidth;
    } cases[] = {
        {"five characters of 4, dots of 1, page 12 in 100", "Title", 4, 1, 2, 100, 12,
         LeaderDots::Inserted, 76, 1, 100},
        {"the room after the last whole dot widens it", "Title", 4, 1.5f, 2, 100, 12,
         LeaderDots::Inserted, 50, 2.5f, 100},
        {"less room than one dot: one dot, past the edge by less than a dot", "Title", 4, 1, 2,
         24.5f, 12, LeaderDots::Inserted, 1, 1, 25},
        {"a title in a multi-byte script is cut by characters", "第一章", 4, 1, 2, 50, 3,
         LeaderDots::Inserted, 36, 1, 50},
        {"a dot advance of 0 gives one dot, and the number stands flush right", "Title", 4, 0, 2,
         100, 12, LeaderDots::Inserted, 1, 76, 100},
        {"a negative dot advance too", "Title", 4, -1, 2, 100, 12, LeaderDots::Inserted, 1, 76,
         100},
        {"at most 10,000 dots", "Title", 4, 0.001f, 2, 100, 12, LeaderDots::Inserted, 10000,
         66.001f, 100},
        {"no title: the dots and the number", "", 4, 1, 2, 30, 7, LeaderDots::NoTitle, 28, 1, 30},
        {"page 9: one dot more than page 10 when a digit is as wide as a dot", "Same", 4, 2, 2, 40,
         9, LeaderDots::Inserted, 11, 2, 40},
        {"page 10", "Same", 4, 2, 2, 40, 10, LeaderDots::Inserted, 10, 2, 40},
    };
    for (const auto& c : cases) {
        TextLine line = contentsLine(c.title, c.titleAdvance, c.dot, c.digit);
        // Set to a value the function has no reason to touch, so the last check can tell that
        // fields other than text, advances and glyphs survive.
        line.ascent = 3.5f;
        // The box starts at x 10, yet every expected line width equals c.width, so the room comes
        // from the box's width, not its right edge.
        const Box boundary{10, 20, c.width, 5};
        EXPECT_EQ(insertLeaderDots(line, boundary, c.page), c.result) << c.name;
        const std::string number = std::to_string(c.page);
        // The reference characters are gone: the title stays, followed by exactly c.dots dots and
        // the page number in decimal.
        EXPECT_EQ(line.text, c.title + std::string(c.dots, '.') + number) << c.name;
        const size_t titleLength = utf8Length(c.title.c_str());
        const size_t count = titleLength + c.dots + number.size();
        ASSERT_EQ(line.advances.size(), count) << c.name;
        ASSERT_EQ(line.glyphIds.size(), count) << c.name;
        // The last dot sits at index titleLength + dots − 1. Its advance carries whatever room is
        // left after the whole dots, which is how the line still ends at the edge.
        EXPECT_NEAR(line.advances[titleLength + c.dots - 1], c.lastDot, 1e-3) << c.name;
        EXPECT_EQ(line.glyphIds[titleLength], 50) << c.name;
        // The last glyph is the digit glyph for the page's last digit: page 12 ends in '2', so 60
        // + 2 = 62.
        EXPECT_EQ(line.glyphIds.back(), 60 + (number.back() - '0')) << c.name;
        // The tolerance is looser than the per-dot check because summing up to 10,000 small float
        // advances gathers rounding error.
        EXPECT_NEAR(widthOf(line), c.lineWidth, 1e-2) << c.name;
        EXPECT_FLOAT_EQ(line.ascent, 3.5f) << c.name;  // other fields unchanged
    }
}

// The title alone is 10 × 4 = 40, wider than the box's 30, so no dot fits. The result is NoRoom,
// the line keeps the title and the number 5 with one glyph and one advance each, and a warning
// names the entry.
TEST(LeaderDots, TooLittleRoomWritesTitleAndNumberWithAWarning) {
    const std::string log = ofdtest::logOf([] {
        TextLine line = contentsLine("Long title", 4, 1, 2);
        const LeaderDots result = insertLeaderDots(line, Box{0, 0, 30, 5}, 5);
        return result == LeaderDots::NoRoom && line.text == "Long title5" &&
               line.advances.size() == 11 && line.glyphIds.back() == 65;
    });
    EXPECT_NE(log.find("[LOG_WARN] Not enough space to insert dots. Contents entry 'Long title'"),
              std::string::npos)
        << log;
}

// Each line here breaks a precondition of a contents line, so the call returns NotATocLine and
// leaves text, advances and glyphs exactly as given.
TEST(LeaderDots, OtherLinesAreLeftUnchanged) {
    const struct {
        const char* name;
        TextLine line;
    } cases[] = {
        {"shorter than the reference characters",
         [] {
             TextLine l;
             // Ten characters, one fewer than the eleven reference characters, so the suffix
             // cannot be there.
             l.text = "0123456789";
             l.advances.assign(10, 1);
             l.glyphIds.assign(10, 1);
             return l;
         }()},
        {"not ending in them",
         [] {
             TextLine l = contentsLine("Title", 4, 1, 2);
             // Replacing the last digit breaks the reference-character suffix while the arrays
             // keep their lengths.
             l.text.back() = 'x';
             return l;
         }()},
        {"fewer advances than characters",
         [] {
             TextLine l = contentsLine("Title", 4, 1, 2);
             l.advances.pop_back();
             return l;
         }()},
        {"fewer glyphs than characters",
         [] {
             TextLine l = contentsLine("Title", 4, 1, 2);
             l.glyphIds.pop_back();
             return l;
         }()},
    };
    for (const auto& c : cases) {
        TextLine line = c.line;
        EXPECT_EQ(insertLeaderDots(line, Box{0, 0, 100, 5}, 3), LeaderDots::NotATocLine) << c.name;
        EXPECT_EQ(line.text, c.line.text) << c.name;
        EXPECT_EQ(line.advances, c.line.advances) << c.name;
        EXPECT_EQ(line.glyphIds, c.line.glyphIds) << c.name;
    }
}

// A title whose "ffi" is one glyph: its clusters stay with it, and the dots
// and the digits follow its glyphs.
TEST(LeaderDots, ATitleWithALigatureKeepsIt) {
    // Erasing glyphs 102 and 103 leaves 100, 101, 104, 105, then 50 and the digits, so the
    // six-character title has four glyphs.
    TextLine line = contentsLine("office", 4, 1, 2);
    line.glyphIds.erase(line.glyphIds.begin() + 2, line.glyphIds.begin() + 4);  // 101 is "ffi"
    line.clusters = {{1, 3, 1, 1}};
    // With two of the ligature's characters at advance 0, the title measures 4 + 0 + 0 + 4 + 4 + 4
    // = 16, which gives the 22 dots below.
    line.advances[1] = line.advances[2] = 0;
    EXPECT_EQ(insertLeaderDots(line, Box{0, 0, 40, 5}, 3), LeaderDots::Inserted);
    EXPECT_EQ(line.text, "office" + std::string(22, '.') + "3");  // 40 - 16 - 2 = 22
    EXPECT_EQ(line.clusters, (std::vector<TextCluster>{{1, 3, 1, 1}}));
    // Glyphs follow glyphs and advances follow characters: four title glyphs against six title
    // advances, each followed by 22 dots and one digit.
    ASSERT_EQ(line.glyphIds.size(), 4u + 22 + 1);
    EXPECT_EQ(std::vector<int>(line.glyphIds.begin(), line.glyphIds.begin() + 5),
              (std::vector<int>{100, 101, 104, 105, 50}));
    EXPECT_EQ(line.glyphIds.back(), 63);
    EXPECT_EQ(line.advances.size(), 6u + 22 + 1);
    EXPECT_NEAR(widthOf(line), 40, 1e-3);
}

TEST(LeaderDots, ReferenceCharactersInAClusterLeaveTheLineUnchanged) {
    TextLine line = contentsLine("Title", 4, 1, 2);
    // "12" drawn by one glyph.
    line.glyphIds.erase(line.glyphIds.begin() + 8);
    // The digits '1' and '2' are drawn by one glyph, so the reference characters cannot be
    // replaced one glyph at a time, and the line is treated as no contents line.
    line.clusters = {{7, 2, 7, 1}};
    const TextLine before = line;
    EXPECT_EQ(insertLeaderDots(line, Box{0, 0, 100, 5}, 3), LeaderDots::NotATocLine);
    EXPECT_EQ(line.text, before.text);
    EXPECT_EQ(line.glyphIds, before.glyphIds);
}

TEST(LeaderDots, DroppingTheLastCharactersKeepsAClusterWhole) {
    TextLine line = contentsLine("af", 4, 1, 2);
    // "f." drawn by one glyph: dropping the reference characters would split it.
    line.glyphIds.erase(line.glyphIds.begin() + 2);
    line.clusters = {{1, 2, 1, 1}};
    // The last eleven characters are the dot and the ten digits. The dot shares glyph 101 with
    // 'f', so only the ten digits go and the cluster stays.
    dropLastCharacters(line, 11);
    EXPECT_EQ(line.text, "af.");
    EXPECT_EQ(line.advances.size(), 3u);
    EXPECT_EQ(line.glyphIds, (std::vector<int>{100, 101}));
    EXPECT_EQ(line.clusters.size(), 1u);
    // Dropping one character would split the 'f.' cluster, so the call drops nothing.
    dropLastCharacters(line, 1);
    EXPECT_EQ(line.text, "af.");
    // Two characters cover the whole cluster, so 'f', '.', glyph 101 and the cluster record all
    // go.
    dropLastCharacters(line, 2);
    EXPECT_EQ(line.text, "a");
    EXPECT_EQ(line.glyphIds, (std::vector<int>{100}));
    EXPECT_TRUE(line.clusters.empty());
}

TEST(LeaderDots, DroppingTheLastCharacters) {
    TextLine line = contentsLine("目录", 4, 1, 2);
    // The eleven reference characters come off, leaving one advance and one glyph for each
    // multi-byte title character.
    dropLastCharacters(line, 11);
    EXPECT_EQ(line.text, "目录");
    EXPECT_EQ(line.advances.size(), 2u);
    EXPECT_EQ(line.glyphIds.size(), 2u);
    // Asking for more characters than remain empties the line instead of failing.
    dropLastCharacters(line, 5);
    EXPECT_EQ(line.text, "");
    EXPECT_TRUE(line.advances.empty());
}

}  // namespace
