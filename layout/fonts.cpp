#include "layout/fonts.h"

#include <hb-ft.h>

#include <memory>
#include <utility>
#include <vector>

#include "base/config.h"
#include "base/file_read.h"
#include "base/logger.h"

std::unordered_map<std::string, std::string> fontFiles(1);

namespace {

// The shaping font of a face. Text is measured unhinted: at layout sizes of a
// few units, hinting would snap every outline and advance to whole units.
hb_font_t* createShapingFont(FT_Face face) {
    hb_font_t* font = hb_ft_font_create(face, nullptr);
    if (font == nullptr || font == hb_font_get_empty()) {
        if (font != nullptr) hb_font_destroy(font);
        return nullptr;
    }
    hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING);
    return font;
}

// FreeType opens font files itself: a FIFO or a device named as a font must
// be refused before it is ever opened for reading, and so must a huge file.
bool fontFileUsable(const std::string& path) {
    // A file name ends at a NUL: "a.ttf\0/../b" would open "a.ttf". The
    // lines are built whole, since a format stops at the NUL.
    if (path.find('\0') != std::string::npos) {
        logMessage(LOG_ERROR, "font file name holds a NUL character, refused: " + path);
        return false;
    }
    const FileReadResult check = checkRegularFile(path, MAX_FONT_FILE_BYTES);
    if (check == FileReadResult::Ok) return true;
    if (check != FileReadResult::CannotOpen) {
        logErrorFormat("font file %s: %s", describeFileRead(check), path.c_str());
    }
    return false;
}

// A record of an opened face; the library is the chain's.
FontRecord* newRecord(FT_Library library, FT_Face face, hb_font_t* hbFont,
                      const std::string& path) {
    auto* record = new FontRecord();
    record->library = library;
    record->face = face;
    record->hbFont = hbFont;
    record->path = path;
    return record;
}

// Why openHead failed.
enum class HeadFailure { None, Library, Face, Shaping };

// The head of a chain for a font file, with a FreeType library of its own;
// null, with why, when it cannot be opened. Logs nothing.
FontRecord* openHead(const std::string& path, HeadFailure& failure) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        failure = HeadFailure::Library;
        return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        failure = HeadFailure::Face;
        return nullptr;
    }
    hb_font_t* hbFont = createShapingFont(face);
    if (hbFont == nullptr) {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        failure = HeadFailure::Shaping;
        return nullptr;
    }
    FontRecord* head = newRecord(library, face, hbFont, path);
    head->ownsLibrary = true;
    return head;
}

std::string joinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    return joined;
}

// Reads the "font" section into fontFiles and returns the default family name
// and the configured family names (first occurrence, in configuration order).
// Every mistake in the section goes through the JSON library's error path.
std::string readFontSection(nlohmann::json& data, std::vector<std::string>& configured) {
    nlohmann::json& font = data["font"];
    std::string defaultFamily = font.at("default").get<std::string>();
    // An array gives its elements, an object its member values, null none and
    // any other value itself: each of them must be an object with both names.
    const nlohmann::json& list = font["list"];
    for (const nlohmann::json& element : list) {
        std::string name = element.at("name").get<std::string>();
        std::string path = element.at("path").get<std::string>();
        bool seen = false;
        for (const std::string& known : configured) seen = seen || known == name;
        if (!seen) configured.push_back(name);
        fontFiles.emplace(std::move(name), std::move(path));
    }
    return defaultFamily;
}

}  // namespace

FontRecord* createFontManager() {
    const Config* config = Config::getInstance();
    if (config == nullptr) {
        logMessage(LOG_ERROR, CONFIG_NOT_INITIALIZED);
        return nullptr;
    }
    return createFontManager(config->data);
}

FontRecord* createFontManager(nlohmann::json configData) {
    std::vector<std::string> configured;
    const std::string defaultFamily = readFontSection(configData, configured);
    const auto mapped = fontFiles.find(defaultFamily);
    if (mapped == fontFiles.end()) {
        logErrorFormat("root Font file for '%s' not found in mapping: %s", defaultFamily.c_str(),
                       joinNames(configured).c_str());
        return nullptr;
    }
    const std::string& path = mapped->second;
    if (!fontFileUsable(path)) {
        logMessage(LOG_ERROR, "Failed to load root font file: " + path);
        return nullptr;
    }
    HeadFailure failure = HeadFailure::None;
    FontRecord* head = openHead(path, failure);
    switch (failure) {
        case HeadFailure::None:
            break;
        case HeadFailure::Library:
            logMessage(LOG_ERROR, "Failed to initialize FreeType library");
            break;
        case HeadFailure::Face:
            logErrorFormat("Failed to load root font file: %s", path.c_str());
            break;
        case HeadFailure::Shaping:
            logMessage(LOG_ERROR, "Failed to create HarfBuzz font");
            break;
    }
    if (head == nullptr) return nullptr;
    head->name = defaultFamily;
    return head;
}

FontRecord* findLoadedFont(FontRecord* head, const char* family) {
    if (family == nullptr || head == nullptr) return head;
    for (FontRecord* record = head; record != nullptr; record = record->next) {
        if (record->name == family) return record;
    }
    return nullptr;
}

FontRecord* findOrLoadFont(FontRecord* head, const char* family) {
    if (family == nullptr || head == nullptr) return head;
    if (FontRecord* loaded = findLoadedFont(head, family)) return loaded;
    FontRecord* last = head;
    while (last->next != nullptr) last = last->next;
    const auto mapped = fontFiles.find(family);
    if (mapped == fontFiles.end()) {
        logErrorFormat("Font file for '%s' not found in mapping", family);
        return head;
    }
    const std::string& path = mapped->second;
    FT_Face face = nullptr;
    if (!fontFileUsable(path) || FT_New_Face(head->library, path.c_str(), 0, &face) != 0) {
        logMessage(LOG_ERROR, "Failed to load font file: " + path);
        return head;
    }
    hb_font_t* hbFont = createShapingFont(face);
    if (hbFont == nullptr) {
        logMessage(LOG_ERROR, "Failed to create HarfBuzz font");
        FT_Done_Face(face);
        return head;
    }
    FontRecord* record = newRecord(head->library, face, hbFont, path);
    record->name = family;
    last->next = record;
    return record;
}

void releaseFonts(FontRecord* record) {
    // Every face of the chain is closed before the library that made them is
    // released, whichever record owns it.
    for (FontRecord* r = record; r != nullptr; r = r->next) {
        if (r->hbFont != nullptr) hb_font_destroy(r->hbFont);
        if (r->face != nullptr) FT_Done_Face(r->face);
        r->hbFont = nullptr;
        r->face = nullptr;
    }
    while (record != nullptr) {
        FontRecord* next = record->next;
        if (record->ownsLibrary && record->library != nullptr) FT_Done_FreeType(record->library);
        delete record;
        record = next;
    }
}
