// The font subset task on real fonts: the subset must open in FreeType, keep
// every used glyph under its own ID with its outline, and be much smaller.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "loader_fixture.h"
#include "ofd/fetch/loader.h"
#include "support/font_face.h"
#include "support/font_files.h"
#include "support/temp_dir.h"

using loadertest::countContaining;
using loadertest::LogCapture;
using loadertest::runTasks;
using testsupport::DEJAVU_SANS;
using testsupport::FontFace;
using testsupport::NOTO_SANS_CJK;
using testsupport::WQY_ZENHEI;

namespace {

struct Outline {
    bool loaded = false;
    short contours = 0;
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    long advance = 0;
};

bool operator==(const Outline& a, const Outline& b) {
    if (a.loaded != b.loaded || a.contours != b.contours || a.points.size() != b.points.size() ||
        a.tags != b.tags || a.advance != b.advance) {
        return false;
    }
    for (size_t i = 0; i < a.points.size(); ++i) {
        if (a.points[i].x != b.points[i].x || a.points[i].y != b.points[i].y) return false;
    }
    return true;
}

// The glyph's outline in font units, without hinting.
Outline outlineOf(const FontFace& face, unsigned glyph, FT_Int32 extraFlags = 0) {
    Outline outline;
    if (FT_Load_Glyph(face.get(), glyph,
                      FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | extraFlags) !=
        0) {
        return outline;
    }
    const FT_GlyphSlot slot = face.get()->glyph;
    outline.loaded = true;
    outline.advance = slot->advance.x;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return outline;
    outline.contours = slot->outline.n_contours;
    outline.points.assign(slot->outline.points, slot->outline.points + slot->outline.n_points);
    outline.tags.assign(slot->outline.tags, slot->outline.tags + slot->outline.n_points);
    return outline;
}

Task subsetTask(const std::string& font, const std::set<int>& glyphs, const std::string& entry) {
    Task task;
    task.type = TASK_FONT_SUBSET;
    task.source = font;
    task.glyphIds = glyphs;
    task.entryName = entry;
    return task;
}

std::set<int> glyphsOf(const FontFace& face, const std::u32string& text) {
    std::set<int> glyphs;
    for (const char32_t c : text) {
        const unsigned glyph = face.glyphOf(c);
        EXPECT_NE(glyph, 0u) << "no glyph for U+" << std::hex << static_cast<unsigned>(c);
        glyphs.insert(static_cast<int>(glyph));
    }
    return glyphs;
}

// Checks one subset against its source font for the characters of text.
void expectSubsetOf(const std::string& fontPath, const std::string& subsetBytes,
                    const std::u32string& text, char32_t unusedChar) {
    const FontFace source = FontFace::fromFile(fontPath);
    const FontFace subset = FontFace::fromBytes(subsetBytes);
    ASSERT_TRUE(FT_IS_SFNT(subset.get()));
    EXPECT_EQ(std::string(FT_Get_Font_Format(subset.get())),
              std::string(FT_Get_Font_Format(source.get())));

    // Much smaller than the source file.
    EXPECT_LT(subsetBytes.size() * 10, std::filesystem::file_size(fontPath));

    // Every used glyph keeps its ID, its outline, its advance and its character.
    for (const char32_t c : text) {
        const unsigned glyph = source.glyphOf(c);
        const Outline kept = outlineOf(subset, glyph);
        EXPECT_TRUE(kept.loaded);
        if (c != U' ') {
            EXPECT_FALSE(kept.points.empty()) << "glyph " << glyph;
        }
        EXPECT_TRUE(kept == outlineOf(source, glyph)) << "glyph " << glyph;
        EXPECT_EQ(subset.glyphOf(c), glyph) << "U+" << std::hex << static_cast<unsigned>(c);
    }
    // The missing-glyph shape stays; an unused glyph loses its outline and character.
    EXPECT_TRUE(outlineOf(subset, 0) == outlineOf(source, 0));
    EXPECT_FALSE(outlineOf(subset, 0).points.empty());
    const unsigned unused = source.glyphOf(unusedChar);
    ASSERT_NE(unused, 0u);
    if (unused < static_cast<unsigned>(subset.get()->num_glyphs)) {
        EXPECT_TRUE(outlineOf(subset, unused).points.empty());
    }
    EXPECT_EQ(subset.glyphOf(unusedChar), 0u);

    // Hinting and layout tables are gone.
    for (const char* tag : {"fpgm", "prep", "cvt ", "GSUB", "GPOS", "kern", "DSIG"}) {
        EXPECT_FALSE(subset.hasTable(tag)) << tag;
    }
}

const std::u32string INVOICE_TEXT = U"电子发票：合计人民币壹仟贰佰元整 Invoice No.1234";

TEST(FontSubset, TrueTypeCollectionKeepsUsedGlyphs) {
    const FontFace source = FontFace::fromFile(WQY_ZENHEI);
    LogCapture log;
    const auto entries =
        runTasks({subsetTask(WQY_ZENHEI, glyphsOf(source, INVOICE_TEXT), "Doc_0/Res/font_3.ttf")});
    ASSERT_EQ(entries.count("Doc_0/Res/font_3.ttf"), 1u);
    expectSubsetOf(WQY_ZENHEI, entries.at("Doc_0/Res/font_3.ttf"), INVOICE_TEXT, U'龍');
    EXPECT_TRUE(FontFace::fromBytes(entries.at("Doc_0/Res/font_3.ttf")).hasTable("glyf"));
    EXPECT_TRUE(log.lines().empty());
}

TEST(FontSubset, CffCollectionKeepsUsedGlyphs) {
    const FontFace source = FontFace::fromFile(NOTO_SANS_CJK);
    const auto entries = runTasks(
        {subsetTask(NOTO_SANS_CJK, glyphsOf(source, INVOICE_TEXT), "Doc_0/Res/font_5.ttf")});
    ASSERT_EQ(entries.count("Doc_0/Res/font_5.ttf"), 1u);
    const std::string& bytes = entries.at("Doc_0/Res/font_5.ttf");
    expectSubsetOf(NOTO_SANS_CJK, bytes, INVOICE_TEXT, U'龍');
    EXPECT_EQ(std::string(FT_Get_Font_Format(FontFace::fromBytes(bytes).get())), "CFF");
    EXPECT_TRUE(FontFace::fromBytes(bytes).hasTable("CFF "));
}

TEST(FontSubset, CompositeGlyphKeepsItsComponents) {
    const FontFace source = FontFace::fromFile(DEJAVU_SANS);
    // Find an accented letter drawn as a composite of other glyphs.
    unsigned composite = 0;
    std::vector<int> components;
    for (const char32_t c : std::u32string(U"ÅÉéàüñÖǅḈ")) {
        const unsigned glyph = source.glyphOf(c);
        if (FT_Load_Glyph(source.get(), glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) != 0)
            continue;
        if (source.get()->glyph->format != FT_GLYPH_FORMAT_COMPOSITE) continue;
        composite = glyph;
        for (FT_UInt i = 0; i < source.get()->glyph->num_subglyphs; ++i) {
            FT_Int index, arg1, arg2;
            FT_UInt flags;
            FT_Matrix matrix;
            FT_Get_SubGlyph_Info(source.get()->glyph, i, &index, &flags, &arg1, &arg2, &matrix);
            components.push_back(index);
        }
        break;
    }
    ASSERT_NE(composite, 0u) << "no composite glyph found in DejaVu Sans";

    const auto entries =
        runTasks({subsetTask(DEJAVU_SANS, {static_cast<int>(composite)}, "f.ttf")});
    ASSERT_EQ(entries.count("f.ttf"), 1u);
    const FontFace subset = FontFace::fromBytes(entries.at("f.ttf"));
    EXPECT_TRUE(outlineOf(subset, composite) == outlineOf(source, composite));
    for (const int component : components) {
        EXPECT_FALSE(outlineOf(subset, static_cast<unsigned>(component)).points.empty())
            << component;
        EXPECT_TRUE(outlineOf(subset, static_cast<unsigned>(component)) ==
                    outlineOf(source, static_cast<unsigned>(component)))
            << component;
    }
}

TEST(FontSubset, EmptyGlyphSetEmbedsTheWholeFont) {
    const auto entries = runTasks({subsetTask(DEJAVU_SANS, {}, "whole.ttf")});
    ASSERT_EQ(entries.count("whole.ttf"), 1u);
    const FontFace source = FontFace::fromFile(DEJAVU_SANS);
    const FontFace subset = FontFace::fromBytes(entries.at("whole.ttf"));
    ASSERT_EQ(subset.get()->num_glyphs, source.get()->num_glyphs);
    for (FT_Long glyph = 0; glyph < source.get()->num_glyphs; glyph += 97) {
        EXPECT_TRUE(outlineOf(subset, static_cast<unsigned>(glyph)) ==
                    outlineOf(source, static_cast<unsigned>(glyph)))
            << glyph;
    }
    EXPECT_EQ(subset.glyphOf(U'g'), source.glyphOf(U'g'));
}

TEST(FontSubset, TwoFontsAtOnceAndFailuresThatEndOnlyTheirTask) {
    testsupport::TempDir dir;
    const std::string notAFont = dir.write("not-a-font.ttf", "plain text, no tables");
    const FontFace wqy = FontFace::fromFile(WQY_ZENHEI);
    const FontFace noto = FontFace::fromFile(NOTO_SANS_CJK);
    LogCapture log;
    const auto entries = runTasks({
        subsetTask("/nonexistent/font.ttf", {1, 2}, "missing.ttf"),
        subsetTask(WQY_ZENHEI, glyphsOf(wqy, U"发票"), "a.ttf"),
        subsetTask(NOTO_SANS_CJK, glyphsOf(noto, U"发票"), "b.ttf"),
        subsetTask(notAFont, {1}, "junk.ttf"),
        subsetTask(dir.path().string(), {1}, "dir.ttf"),
    });
    ASSERT_EQ(entries.size(), 2u);
    expectSubsetOf(WQY_ZENHEI, entries.at("a.ttf"), U"发票", U'龍');
    expectSubsetOf(NOTO_SANS_CJK, entries.at("b.ttf"), U"发票", U'龍');
    const auto lines = log.lines();
    EXPECT_EQ(countContaining(lines, "[LOG_ERROR] file not found: /nonexistent/font.ttf"), 1);
    EXPECT_EQ(
        countContaining(lines, "[LOG_ERROR] font file not a regular file: " + dir.path().string()),
        1);
    EXPECT_EQ(countContaining(
                  lines, "[LOG_ERROR] font cannot be embedded, not a TrueType or OpenType font: " +
                             notAFont),
              1);
    EXPECT_EQ(lines.size(), 3u);
}

}  // namespace
