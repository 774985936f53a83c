// Text objects: one measured line of a text node, written as an OFD
// "TextObject" with its glyphs ("CGTransform") and its characters with their
// advances in the standard's compact delta form ("TextCode").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layout/text_line.h"
#include "ofd/objects.h"

// The characters the table of contents appends to every entry title; a line
// that ends with them keeps its node's width for the leader dots.
inline constexpr const char* TOC_REFERENCE_CHARS = ".0123456789";

class TextObject : public BaseObject {
  public:
    // The base object of the node, filled (fill set to true).
    explicit TextObject(const DOMNode* node);
    ~TextObject() override;
    int write(xmlNode* parent, const Page* page) override;
    bool hasFiniteNumbers() const override;

    // Replaces the object's line with a copy of the given one.
    void assignGlyphRun(const TextLine& source);

    TextLine line;
    float fontSize = 3.0f;   // the size the text was measured at
    int32_t fontId = 0;      // resource ID of the line's font
    int textFlags = 0;       // the node's text flags
    int weight = 0;          // 0: not set, no Weight written
    std::string linkTarget;  // named destination of a table-of-contents entry

  protected:
    // Writes the element for the given line in place of the object's own
    // (its ID, boundary, colours and link are the object's).
    int writeLine(xmlNode* parent, const Page* page, const TextLine& shown);
};

class OFDRoot;
struct PlacementInfo;

// Makes one text object per measured line of the node (lines without
// characters make none; page-number objects for the two placeholders) from
// the node's styles and the line's measurements, and hands each to the node's
// scroll block or to the package record. Each line lies at the node's y plus
// the line's top; the node's lines are changed in place (top becomes the
// ascent, the alignment offset 0). Text left without lines because its font
// size is out of range is reported with a warning.
void buildTextObject(DOMNode* node, OFDRoot* root, PlacementInfo& placement);

// True when the text ends with the suffix (always for an empty suffix).
bool endsWith(const std::string& text, const std::string& suffix);

// The numbers in decimal, separated by one blank.
std::string joinInts(const std::vector<int>& values);

// The "DeltaX" text of a line's advances: one value per character; runs of
// three or more equal values (the last value excluded) as "g count value".
std::string encodeDeltas(const std::vector<float>& values);

// A Weight value of the schema (a multiple of 100 from 100 to 1000) for a
// CSS weight above 0, rounded to the nearest one.
int schemaWeight(int weight);
