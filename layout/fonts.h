// The font manager: the chain of loaded fonts, headed by the default family.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "jsonhook/json.h"

struct FontRecord {
    bool embedFonts = false;  // head only: the document embeds subset fonts
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* hbFont = nullptr;       // shaping font
    bool shapesInDesignUnits = false;  // hbFont is text measuring's own (made on first use)
    FontRecord* next = nullptr;
    std::string name;        // family name as configured
    std::string path;        // font file as configured
    int32_t resourceId = 0;  // OFD resource ID; 0 until the first text object uses the font
    std::set<int> usedGlyphs;
    // The glyphs already put in usedGlyphs, by glyph number (below 65536):
    // a long text repeats few glyphs, and a look-up here is cheaper.
    std::vector<bool> glyphRecorded;
    bool ownsLibrary = false;  // head only: releasing it releases the FreeType library
};

// Family name to font file, from every configuration read in this process.
// It only grows: a family keeps the first path it was given.
extern std::unordered_map<std::string, std::string> fontFiles;

// Reads the configuration's "font" section and loads the default family.
// Null (after logging why) when the default font cannot be had. A missing or
// mistyped entry is a JSON error and goes to the JSON error policy.
FontRecord* createFontManager();
// The same from configuration data at hand (the whole file's JSON).
FontRecord* createFontManager(nlohmann::json configData);

// The record for a family already loaded (the head for no family), or null.
FontRecord* findLoadedFont(FontRecord* head, const char* family);
// The record for a family, loading it on first use; the head when the family
// is unknown or cannot be loaded (logged each time). Never null for a non-null head.
FontRecord* findOrLoadFont(FontRecord* head, const char* family);

// Releases a record and every record after it; accepts null.
void releaseFonts(FontRecord* record);
