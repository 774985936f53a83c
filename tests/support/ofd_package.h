#pragma once

// Reads a written OFD package back the way a reader would: entries, parts,
// pages with their text objects, and every ID.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// One CGTransform of a text object: its characters and the glyphs drawing them.
struct GlyphTransform {
    int codePosition = 0;
    int codeCount = 1;  // the schema's defaults
    int glyphCount = 1;
    std::string glyphs;  // Glyphs as written
};

struct TextItem {
    int id = 0;
    std::string text;                   // the TextCode contents
    double x = 0, y = 0, w = 0, h = 0;  // Boundary
    double size = 0;                    // Size
    int font = 0;                       // Font
    double codeX = 0;                   // TextCode X: where the first glyph starts
    std::string deltaX;                 // DeltaX as written
    std::string glyphs;                 // every CGTransform's Glyphs, joined by a blank
    int gotoPageId = 0;                 // PageID of the Dest its link jumps to, 0 without
    double gotoTop = 0;                 // and its Top

    std::vector<GlyphTransform> transforms;  // in the order written
};

// A PathObject as written: attributes left out are empty (their schema
// default applies), colours are the "Value" texts.
struct PathItem {
    int id = 0;
    double x = 0, y = 0, w = 0, h = 0;  // Boundary
    std::string fill, stroke;           // "true", "false" or empty
    std::string lineWidth, alpha, dashPattern, ctm;
    std::string fillColor, strokeColor;
    std::string data;                   // AbbreviatedData
    std::vector<std::string> children;  // element names in document order
};

struct PageView {
    int id = 0;
    std::string baseLoc;  // from Document.xml
    std::vector<TextItem> texts;
    std::vector<PathItem> paths;  // in the order they are drawn
    // Boundaries of every graphic unit on the page (x, y, width, height).
    std::vector<std::vector<double>> boundaries;
    std::string xml;
};

class OfdPackage {
  public:
    // Opens and parses the package; nullopt (with a reason) when it is not one.
    static std::optional<OfdPackage> open(const std::string& path, std::string* error);

    bool has(const std::string& entry) const { return entries.count(entry) != 0; }
    const std::string& part(const std::string& entry) const { return entries.at(entry); }
    std::vector<std::string> entryNames() const;

    // The texts of a page in reading order (top to bottom, then left to right).
    std::vector<std::string> textsInReadingOrder(size_t page) const;

    // Every XML part (an entry whose name ends in ".xml") that libxml2 cannot
    // read with its default options, as a reader opens it (no limits lifted:
    // it refuses elements nested deeper than 256, texts and attribute values
    // longer than 10,000,000 bytes, ...), from memory or read in pieces, with
    // the parser's message, one "entry: message" per line; empty when every
    // part reads both ways.
    std::string unreadableParts() const;

    std::map<std::string, std::string> entries;  // name -> bytes
    int maxUnitId = 0;
    double pageWidth = 0, pageHeight = 0;
    std::vector<PageView> pages;  // in Document.xml order
    std::vector<int> ids;         // every ID attribute of Document.xml, pages and resources
};

// Every XML part of the package at the path that expat (Python's xml.etree)
// refuses, one "entry: message" per line; empty when it reads them all.
// Expat takes only the name characters of XML 1.0's fourth edition, where
// libxml2 takes those of the fifth.
std::string partsExpatRefuses(const std::string& packagePath);

// The advances of a DeltaX text, its "g count value" runs spelt out (count
// equal advances of that value).
std::vector<double> deltaXAdvances(const std::string& deltaX);

}  // namespace testsupport
