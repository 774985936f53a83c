// Ligatures and letters with combining marks, as a reader sees them: each
// cluster is one CGTransform with its own glyphs, drawn once; TextCode keeps
// every character; the cluster's advance comes after its last character (in
// a cluster of a glyph per character, each glyph stands at its character); a
// line never breaks inside a cluster; an embedded subset keeps the glyphs.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/font_face.h"
#include "support/font_files.h"

using testsupport::DEJAVU_SANS;
using testsupport::deltaXAdvances;
using testsupport::FontFace;
using testsupport::FREE_SERIF;
using testsupport::GlyphTransform;
using testsupport::TempDir;
using testsupport::TextItem;
using testsupport::WQY_ZENHEI;

namespace {

const std::string E_ACUTE = "e\xcc\x81";  // "e" and U+0301
const std::string Q_ACUTE = "q\xcc\x81";  // no glyph of DejaVu Sans composes them

std::string config() {
    return R"({"font":{"default":"WenQuanYi Zen Hei","list":[)"
           R"({"name":"WenQuanYi Zen Hei","path":")" +
           WQY_ZENHEI + R"("},{"name":"FreeSerif","path":")" + FREE_SERIF +
           R"("},{"name":"DejaVu Sans","path":")" + DEJAVU_SANS + R"("}]}})";
}

// A page of 10 mm text in divs, each "family|width|text" (width 0: none).
std::string page(const std::vector<std::string>& divs) {
    std::string html = "<html style=\"width: 210mm; height: 297mm; subfonts: true\"><body>";
    for (const std::string& div : divs) {
        std::istringstream parts(div);
        std::string family, width, text;
        std::getline(parts, family, '|');
        std::getline(parts, width, '|');
        std::getline(parts, text);
        html += "<div style=\"font-size: 10mm; font-family: " + family;
        if (width != "0") html += "; width: " + width + "mm";
        html += "\">" + text + "</div>";
    }
    return html + "</body></html>";
}

struct Converted {
    testsupport::OfdPackage package;
    std::vector<TextItem> texts;  // of the first page, in the order written
};

Converted convertPage(const TempDir& dir, const std::vector<std::string>& divs) {
    const auto c = e2e::convertOk(dir, dir.write("t.html", page(divs)), dir.write("d.json", "{}"),
                                  {.config = dir.write("config.json", config())});
    EXPECT_TRUE(c.ok);
    Converted out;
    out.package = c.package;
    if (!out.package.pages.empty()) out.texts = out.package.pages[0].texts;
    return out;
}

// The glyph of the character, as Glyphs writes it.
std::string glyph(const FontFace& face, char32_t c) {
    return std::to_string(face.glyphOf(c));
}

// The points of the glyph's outline (0 for a glyph left empty).
int points(const FontFace& face, const std::string& glyphId) {
    if (FT_Load_Glyph(face.get(), static_cast<FT_UInt>(std::stoul(glyphId)), FT_LOAD_NO_SCALE) !=
        0) {
        return -1;
    }
    return face.get()->glyph->outline.n_points;
}

bool sameTransform(const GlyphTransform& got, const GlyphTransform& want) {
    return got.codePosition == want.codePosition && got.codeCount == want.codeCount &&
           got.glyphCount == want.glyphCount && got.glyphs == want.glyphs;
}

void expectTransforms(const TextItem& item, const std::vector<GlyphTransform>& want) {
    ASSERT_EQ(item.transforms.size(), want.size()) << item.text;
    for (size_t i = 0; i < want.size(); ++i) {
        const GlyphTransform& got = item.transforms[i];
        EXPECT_TRUE(sameTransform(got, want[i]))
            << item.text << " transform " << i << ": " << got.codePosition << " " << got.codeCount
            << " " << got.glyphCount << " [" << got.glyphs << "], want " << want[i].codePosition
            << " " << want[i].codeCount << " " << want[i].glyphCount << " [" << want[i].glyphs
            << "]";
    }
}

// The font file of a text object's font, from the package.
std::string embeddedFont(const testsupport::OfdPackage& package, int fontId) {
    const std::string& res = package.part("Doc_0/PublicRes.xml");
    const size_t at = res.find("<ofd:Font ID=\"" + std::to_string(fontId) + "\"");
    if (at == std::string::npos) return {};
    const size_t fileAt = res.find("<ofd:FontFile>", at);
    if (fileAt == std::string::npos) return {};
    const std::string file = res.substr(fileAt + 14, res.find('<', fileAt + 14) - fileAt - 14);
    return package.has("Doc_0/Res/" + file) ? package.part("Doc_0/Res/" + file) : "";
}

TEST(TextClusters, ALigatureAndAComposedLetterAreDrawnOnce) {
    // FreeSerif draws "ffi" as one glyph, DejaVu Sans "e" with a combining
    // acute as "é".
    const FontFace serif = FontFace::fromFile(FREE_SERIF);
    const FontFace sans = FontFace::fromFile(DEJAVU_SANS);
    TempDir dir;
    const Converted c = convertPage(dir, {"FreeSerif|0|office", "DejaVu Sans|0|" + E_ACUTE + "x",
                                          "DejaVu Sans|0|" + Q_ACUTE + "x"});
    ASSERT_EQ(c.texts.size(), 3u);

    // o, then f f i drawn by one glyph, then c and e.
    const TextItem& office = c.texts[0];
    EXPECT_EQ(office.text, "office");  // every character, for search and copy
    ASSERT_EQ(office.transforms.size(), 3u);
    const std::string ffi = office.transforms[1].glyphs;
    EXPECT_NE(ffi, glyph(serif, U'f'));
    EXPECT_NE(ffi, glyph(serif, U'i'));
    expectTransforms(office, {{0, 1, 1, glyph(serif, U'o')},
                              {1, 3, 1, ffi},
                              {4, 2, 2, glyph(serif, U'c') + " " + glyph(serif, U'e')}});
    const std::vector<double> officeDeltas = deltaXAdvances(office.deltaX);
    ASSERT_EQ(officeDeltas.size(), 6u) << office.deltaX;
    EXPECT_GT(officeDeltas[0], 0);
    EXPECT_EQ(officeDeltas[1], 0);  // both "f" stand where the ligature is drawn
    EXPECT_EQ(officeDeltas[2], 0);
    EXPECT_GT(officeDeltas[3], officeDeltas[0]);  // the ligature's advance, after "i"

    // "e" and the acute drawn as one "é".
    const TextItem& accented = c.texts[1];
    EXPECT_EQ(accented.text, E_ACUTE + "x");
    expectTransforms(accented, {{0, 2, 1, glyph(sans, U'é')}, {2, 1, 1, glyph(sans, U'x')}});
    const std::vector<double> accentedDeltas = deltaXAdvances(accented.deltaX);
    ASSERT_EQ(accentedDeltas.size(), 3u) << accented.deltaX;
    EXPECT_EQ(accentedDeltas[0], 0);
    EXPECT_GT(accentedDeltas[1], 0);

    // "q" and the acute drawn by a glyph each: a reader draws glyph k at
    // character k, so the acute follows the "q" it stands on.
    const TextItem& marked = c.texts[2];
    EXPECT_EQ(marked.text, Q_ACUTE + "x");
    expectTransforms(marked, {{0, 2, 2, glyph(sans, U'q') + " " + glyph(sans, U'\u0301')},
                              {2, 1, 1, glyph(sans, U'x')}});
    const std::vector<double> markedDeltas = deltaXAdvances(marked.deltaX);
    ASSERT_EQ(markedDeltas.size(), 3u) << marked.deltaX;
    EXPECT_GT(markedDeltas[0], 0);
    EXPECT_EQ(markedDeltas[1], 0);

    // The subset keeps the ligature's and the composed letter's outlines,
    // and leaves out glyphs no text drew.
    const FontFace serifSubset = FontFace::fromBytes(embeddedFont(c.package, office.font));
    EXPECT_GT(points(serifSubset, ffi), 0);
    EXPECT_GT(points(serifSubset, glyph(serif, U'e')), 0);
    EXPECT_EQ(points(serifSubset, glyph(serif, U'f')), 0);
    const FontFace sansSubset = FontFace::fromBytes(embeddedFont(c.package, accented.font));
    EXPECT_GT(points(sansSubset, glyph(sans, U'é')), 0);
    EXPECT_GT(points(sansSubset, glyph(sans, U'\u0301')), 0);
    EXPECT_EQ(points(sansSubset, glyph(sans, U'z')), 0);
}

// A width that ends inside "ffi" (letter by letter, "of" would fit) moves the
// whole ligature to the next line.
TEST(TextClusters, ALineNeverBreaksInsideACluster) {
    TempDir measuring;
    const Converted probe = convertPage(measuring, {"FreeSerif|0|office"});
    ASSERT_EQ(probe.texts.size(), 1u);
    const std::vector<double> advances = deltaXAdvances(probe.texts[0].deltaX);
    ASSERT_EQ(advances.size(), 6u);
    const double width = advances[0] + advances[3] * 0.5;

    TempDir dir;
    const Converted c = convertPage(dir, {"FreeSerif|" + std::to_string(width) + "|office"});
    ASSERT_GE(c.texts.size(), 2u);
    EXPECT_EQ(c.texts[0].text, "o");
    const TextItem& ligature = c.texts[1];
    EXPECT_EQ(ligature.text.substr(0, 3), "ffi");
    ASSERT_GE(ligature.transforms.size(), 1u);
    EXPECT_TRUE(
        sameTransform(ligature.transforms[0], {0, 3, 1, probe.texts[0].transforms[1].glyphs}));
    const std::vector<double> ligatureDeltas = deltaXAdvances(ligature.deltaX);
    ASSERT_GE(ligatureDeltas.size(), 3u);
    EXPECT_EQ(ligatureDeltas[0], 0);
    EXPECT_EQ(ligatureDeltas[1], 0);
    EXPECT_DOUBLE_EQ(ligatureDeltas[2], advances[3]);
    std::string all;
    for (const TextItem& item : c.texts) all += item.text;
    EXPECT_EQ(all, "office");
}

}  // namespace
