#pragma once

// A font opened with FreeType, for suites that look into the fonts a
// package embeds: a character's glyph, a table, an outline.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <stdexcept>
#include <string>
#include <utility>

namespace testsupport {

// The first face of a font file, or a face over bytes in memory. A font
// FreeType cannot open throws std::runtime_error naming it, which fails the
// test that needed it.
class FontFace {
  public:
    static FontFace fromFile(const std::string& path) { return FontFace(path, {}); }
    static FontFace fromBytes(std::string bytes) { return FontFace({}, std::move(bytes)); }
    FontFace(FontFace&& other) noexcept
        : library(std::exchange(other.library, nullptr)),
          face(std::exchange(other.face, nullptr)),
          bytes(std::move(other.bytes)) {}
    FontFace& operator=(FontFace&&) = delete;
    ~FontFace() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }

    FT_Face get() const { return face; }
    // The glyph drawing the character; 0 when the font has none.
    unsigned glyphOf(char32_t c) const { return FT_Get_Char_Index(face, c); }
    bool hasTable(const char tag[5]) const {
        FT_ULong length = 0;
        return FT_Load_Sfnt_Table(face, FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]), 0, nullptr,
                                  &length) == 0;
    }

  private:
    FontFace(const std::string& path, std::string data) : bytes(std::move(data)) {
        if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType does not start");
        // A memory face reads from bytes for as long as it is open.
        const FT_Error error =
            path.empty()
                ? FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                     static_cast<FT_Long>(bytes.size()), 0, &face)
                : FT_New_Face(library, path.c_str(), 0, &face);
        if (error != 0) {
            face = nullptr;
            FT_Done_FreeType(library);
            library = nullptr;
            throw std::runtime_error(
                "FreeType cannot open the font " +
                (path.empty() ? std::to_string(bytes.size()) + " bytes long" : path));
        }
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string bytes;
};

}  // namespace testsupport
