// Ligatures and letters with combining marks, as a reader sees them: each
// cluster is one CGTransform with its own glyphs, drawn once; TextCode keeps
// every character; the cluster's advance comes after its last character (in
// a cluster of a glyph per character, each glyph stands at its character); a
// line never breaks inside a cluster; an embedded subset keeps the glyphs.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using testsupport::GlyphTransform;
using testsupport::TempDir;
using testsupport::TextItem;

namespace {

const std::string WQY_ZENHEI = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
// FreeSerif (fonts-freefont-ttf) draws "ffi" as one glyph, DejaVu Sans
// (fonts-dejavu-core) "e" with a combining acute as "é".
const std::string FREE_SERIF = "/usr/share/fonts/truetype/freefont/FreeSerif.ttf";
const std::string DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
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

// DeltaX with its "g count value" runs spelt out.
std::vector<double> deltas(const std::string& text) {
    std::vector<double> values;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        if (token == "g") {
            int count = 0;
            double value = 0;
            in >> count >> value;
            values.insert(values.end(), static_cast<size_t>(count), value);
        } else {
            values.push_back(std::atof(token.c_str()));
        }
    }
    return values;
}

class Face {
  public:
    explicit Face(const std::string& path) {
        FT_Init_FreeType(&library);
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0) face = nullptr;
    }
    explicit Face(const std::string& bytes, bool /*inMemory*/) : data(bytes) {
        FT_Init_FreeType(&library);
        if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data.data()),
                               static_cast<FT_Long>(data.size()), 0, &face) != 0) {
            face = nullptr;
        }
    }
    ~Face() {
        if (face != nullptr) FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    bool open() const { return face != nullptr; }
    std::string glyph(char32_t c) const { return std::to_string(FT_Get_Char_Index(face, c)); }
    // The points of the glyph's outline (0 for a glyph left empty).
    int points(const std::string& glyph) const {
        if (FT_Load_Glyph(face, static_cast<FT_UInt>(std::stoul(glyph)), FT_LOAD_NO_SCALE) != 0) {
            return -1;
        }
        return face->glyph->outline.n_points;
    }

  private:
    std::string data;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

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
    const Face serif(FREE_SERIF);
    const Face sans(DEJAVU_SANS);
    ASSERT_TRUE(serif.open() && sans.open()) << "fonts-freefont-ttf and fonts-dejavu-core";
    TempDir dir;
    const Converted c = convertPage(dir, {"FreeSerif|0|office", "DejaVu Sans|0|" + E_ACUTE + "x",
                                          "DejaVu Sans|0|" + Q_ACUTE + "x"});
    ASSERT_EQ(c.texts.size(), 3u);

    // o, then f f i drawn by one glyph, then c and e.
    const TextItem& office = c.texts[0];
    EXPECT_EQ(office.text, "office");  // every character, for search and copy
    ASSERT_EQ(office.transforms.size(), 3u);
    const std::string ffi = office.transforms[1].glyphs;
    EXPECT_NE(ffi, serif.glyph(U'f'));
    EXPECT_NE(ffi, serif.glyph(U'i'));
    expectTransforms(office, {{0, 1, 1, serif.glyph(U'o')},
                              {1, 3, 1, ffi},
                              {4, 2, 2, serif.glyph(U'c') + " " + serif.glyph(U'e')}});
    const std::vector<double> officeDeltas = deltas(office.deltaX);
    ASSERT_EQ(officeDeltas.size(), 6u) << office.deltaX;
    EXPECT_GT(officeDeltas[0], 0);
    EXPECT_EQ(officeDeltas[1], 0);  // both "f" stand where the ligature is drawn
    EXPECT_EQ(officeDeltas[2], 0);
    EXPECT_GT(officeDeltas[3], officeDeltas[0]);  // the ligature's advance, after "i"

    // "e" and the acute drawn as one "é".
    const TextItem& accented = c.texts[1];
    EXPECT_EQ(accented.text, E_ACUTE + "x");
    expectTransforms(accented, {{0, 2, 1, sans.glyph(U'é')}, {2, 1, 1, sans.glyph(U'x')}});
    const std::vector<double> accentedDeltas = deltas(accented.deltaX);
    ASSERT_EQ(accentedDeltas.size(), 3u) << accented.deltaX;
    EXPECT_EQ(accentedDeltas[0], 0);
    EXPECT_GT(accentedDeltas[1], 0);

    // "q" and the acute drawn by a glyph each: a reader draws glyph k at
    // character k, so the acute follows the "q" it stands on.
    const TextItem& marked = c.texts[2];
    EXPECT_EQ(marked.text, Q_ACUTE + "x");
    expectTransforms(marked, {{0, 2, 2, sans.glyph(U'q') + " " + sans.glyph(U'\u0301')},
                              {2, 1, 1, sans.glyph(U'x')}});
    const std::vector<double> markedDeltas = deltas(marked.deltaX);
    ASSERT_EQ(markedDeltas.size(), 3u) << marked.deltaX;
    EXPECT_GT(markedDeltas[0], 0);
    EXPECT_EQ(markedDeltas[1], 0);

    // The subset keeps the ligature's and the composed letter's outlines,
    // and leaves out glyphs no text drew.
    const Face serifSubset(embeddedFont(c.package, office.font), true);
    ASSERT_TRUE(serifSubset.open());
    EXPECT_GT(serifSubset.points(ffi), 0);
    EXPECT_GT(serifSubset.points(serif.glyph(U'e')), 0);
    EXPECT_EQ(serifSubset.points(serif.glyph(U'f')), 0);
    const Face sansSubset(embeddedFont(c.package, accented.font), true);
    ASSERT_TRUE(sansSubset.open());
    EXPECT_GT(sansSubset.points(sans.glyph(U'é')), 0);
    EXPECT_GT(sansSubset.points(sans.glyph(U'\u0301')), 0);
    EXPECT_EQ(sansSubset.points(sans.glyph(U'z')), 0);
}

// A width that ends inside "ffi" (letter by letter, "of" would fit) moves the
// whole ligature to the next line.
TEST(TextClusters, ALineNeverBreaksInsideACluster) {
    TempDir measuring;
    const Converted probe = convertPage(measuring, {"FreeSerif|0|office"});
    ASSERT_EQ(probe.texts.size(), 1u);
    const std::vector<double> advances = deltas(probe.texts[0].deltaX);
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
    const std::vector<double> ligatureDeltas = deltas(ligature.deltaX);
    ASSERT_GE(ligatureDeltas.size(), 3u);
    EXPECT_EQ(ligatureDeltas[0], 0);
    EXPECT_EQ(ligatureDeltas[1], 0);
    EXPECT_DOUBLE_EQ(ligatureDeltas[2], advances[3]);
    std::string all;
    for (const TextItem& item : c.texts) all += item.text;
    EXPECT_EQ(all, "office");
}

}  // namespace
