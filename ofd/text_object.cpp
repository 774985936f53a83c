/*
 * Writes one laid-out text line as a TextObject element, checking first that every number it
 * writes is finite. The object keeps its own copy of the line and writes its glyph IDs, its text,
 * its start point and its advances. joinInts, encodeDeltas and schemaWeight format the glyph list,
 * the DeltaX list and the Weight attribute.
 */
#include "ofd/text_object.h"

#include <cmath>

#include "app/logger.h"
#include "ofd/xml_helpers.h"

TextObject::TextObject(const DOMNode* node) : BaseObject(node) {
    fill = true;
    fillSet = true;
}

TextObject::~TextObject() = default;

// The address check skips a self-copy when the object's own line is passed back in.
void TextObject::assignGlyphRun(const TextLine& source) {
    if (&source != &line) line = source;
}

bool TextObject::hasFiniteNumbers() const {
    if (!BaseObject::hasFiniteNumbers() || !std::isfinite(fontSize) ||
        !std::isfinite(line.ascent) || !std::isfinite(line.offsetX)) {
        return false;
    }
    for (float advance : line.advances) {
        if (!std::isfinite(advance)) return false;
    }
    return true;
}

int TextObject::write(xmlNode* parent, const Page* page) {
    // Table-of-contents lines get their leader dots and page number here once
    // the table of contents writes them.
    return writeLine(parent, page, line);
}

// Every path returns 0: an empty or non-finite line is left out (logged when non-finite) without
// failing the page.
int TextObject::writeLine(xmlNode* parent, const Page* page, const TextLine& shown) {
    if (shown.text.empty()) return 0;
    if (!hasFiniteNumbers()) {
        logErrorFormat("text object %d has a number that is not finite; left out", id);
        return 0;
    }
    xmlNode* element = createChild(parent, "TextObject", "");
    if (element == nullptr) return 0;
    BaseObject::write(element, page);
    addProperty(element, "Size", formatExact(fontSize));
    addProperty(element, "Font", std::to_string(fontId));
    // A weight of 0, which includes a missing or unreadable font-weight, leaves the attribute out.
    if (weight > 0) addProperty(element, "Weight", std::to_string(schemaWeight(weight)));

    // The glyph IDs the text was shaped with: embedded subsets keep every
    // glyph at its original ID, so no renumbering is needed.
    const std::vector<int>& glyphs = shown.glyphIds;
    xmlNode* transform = createChild(element, "CGTransform", "");
    if (transform != nullptr) {
        addProperty(transform, "CodePosition", "0");
        // One glyph per code, so both counts are the size of the glyph list.
        addProperty(transform, "CodeCount", std::to_string(glyphs.size()));
        addProperty(transform, "GlyphCount", std::to_string(glyphs.size()));
        createChild(transform, "Glyphs", joinInts(glyphs));
    }
    xmlNode* code = createChild(element, "TextCode", shown.text);
    if (code != nullptr) {
        addProperty(code, "X", formatSignificant(shown.offsetX, 3));
        addProperty(code, "Y", formatSignificant(shown.ascent, 3));
        addProperty(code, "DeltaX", encodeDeltas(shown.advances));
    }
    return 0;
}

// An empty suffix always matches.
bool endsWith(const std::string& text, const std::string& suffix) {
    return suffix.size() <= text.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string joinInts(const std::vector<int>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ' ';
        out += std::to_string(values[i]);
    }
    return out;
}

// Runs of three or more values within 0.0005 of the run's first value become "g count value". For
// example, {2,2,2,2,5} gives the group "g 4" for the four 2s, followed by 5 written alone. {1,1,3}
// has a run of only two, so all three values are written one by one.
std::string encodeDeltas(const std::vector<float>& values) {
    const size_t n = values.size();
    if (n == 0) return "";
    std::string out;
    size_t i = 0;
    while (i < n - 1) {
        size_t m = i + 1;
        size_t run = 1;
        if (i + 1 < n - 1) {
            // Each value is compared with the first of the run; the last value
            // never joins one.
            while (m < n - 1 && std::fabs(values[i] - values[m]) < 0.0005f) {
                ++m;
                ++run;
            }
        }
        if (run > 2) {
            out += "g " + std::to_string(run) + " " + formatNumber(values[i]) + " ";
            i = m;
        } else {
            out += formatFixed(values[i], 3) + " ";
            ++i;
        }
    }
    out += formatFixed(values[n - 1], 3);
    return out;
}

// Clamps the weight to 100 to 1000 and rounds it to the nearest hundred, with 50 rounding up: 450
// gives 500, 449 gives 400.
int schemaWeight(int weight) {
    if (weight <= 100) return 100;
    if (weight >= 1000) return 1000;
    return (weight + 50) / 100 * 100;
}
