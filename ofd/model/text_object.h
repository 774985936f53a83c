// Text objects: one measured line of a text node, written as an OFD
// "TextObject" with its glyphs ("CGTransform") and its characters with their
// advances in the standard's compact delta form ("TextCode").
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "layout/text_line.h"
#include "layout/toc.h"
#include "ofd/model/objects.h"

class PageInfoObject;
struct NumberLine;

class TextObject : public BaseObject {
  public:
    // The base object of the node, filled (fill set to true).
    explicit TextObject(const DOMNode* node);
    ~TextObject() override;
    int write(XmlElement parent, const Page* page) override;
    bool hasFiniteNumbers() const override;

    // Replaces the object's line with a copy of the given one.
    void assignGlyphRun(const TextLine& source);

    TextLine line;
    float fontSize = 3.0f;   // the size the text was measured at
    int32_t fontId = 0;      // resource ID of the line's font
    int textFlags = 0;       // the node's text flags
    int weight = 0;          // 0: not set, no Weight written
    std::string linkTarget;  // named destination of a table-of-contents entry
    // In a table-of-contents line: how many of its last characters are the
    // entry's reference characters (11 in the line that carries all of them).
    int tocReferenceChars = 0;
    // The page numbers before this text on its line (not owned): on every
    // page it stands left of its placed x by the room their numbers leave
    // unused there.
    std::vector<const PageInfoObject*> closesUpOn;
    // The line of page numbers the text stands on, if any: on every page the
    // text moves right by the line's share of the room its numbers leave
    // unused there, so that the line keeps its alignment.
    std::shared_ptr<const NumberLine> numberLine;

  protected:
    // Writes the element for the given line in place of the object's own
    // (its ID, colours and link are the object's, its boundary the one
    // writtenBoundary gives for the page).
    int writeLine(XmlElement parent, const Page* page, const TextLine& shown);
    Box writtenBoundary(const Page* page) const override;
};

// What insertLeaderDots did with a line.
enum class LeaderDots {
    Inserted,     // title, dots, number
    NoTitle,      // an entry without title: dots and number
    NoRoom,       // title and number wider than the line: title and number, no dots
    NotATocLine,  // not ending in the reference characters with one advance and
                  // glyph per character: unchanged
};

// Replaces the reference characters at the end of a table-of-contents line
// by as many leader dots as fit before the page number (the line's room is
// the boundary's width) and the number, all from the dot and digits measured
// in the entry's font; the room left after the last whole dot widens it, so
// the number ends flush with the right edge. Used on a copy of the object's
// line each time it is written. A dot advance of 0 or less gives one dot; at
// most 10,000 dots. NoRoom is logged as a warning naming the title.
LeaderDots insertLeaderDots(TextLine& line, const Box& boundary, int pageNumber);

// Drops the last count characters (with their advances and glyphs); a
// cluster the cut would split is kept whole.
void dropLastCharacters(TextLine& line, int count);

// The line's "CGTransform" elements under parent: one for each cluster, and
// one for each stretch of characters between them, drawn one glyph each (the
// whole line, in most lines).
void writeGlyphTransforms(XmlElement parent, const TextLine& line);

// True when the text ends with the suffix (always for an empty suffix).
bool endsWith(const std::string& text, const std::string& suffix);

// The numbers in decimal, separated by one blank.
std::string joinInts(const std::vector<int>& values);
// joinInts's text appended to out.
void appendInts(std::string& out, std::span<const int> values);

// The "DeltaX" text of a line's advances: one value per character; runs of
// three or more equal values (the last value excluded) as "g count value".
std::string encodeDeltas(const std::vector<float>& values);
// encodeDeltas's text appended to out.
void appendDeltas(std::string& out, const std::vector<float>& values);

// A Weight value of the schema (a multiple of 100 from 100 to 1000) for a
// CSS weight above 0, rounded to the nearest one.
int schemaWeight(int weight);
