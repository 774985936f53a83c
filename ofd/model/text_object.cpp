#include "ofd/model/text_object.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <span>

#include "base/logger.h"
#include "base/utf8.h"
#include "layout/dom.h"
#include "ofd/model/document.h"
#include "ofd/model/number_lines.h"
#include "ofd/model/page_info_object.h"
#include "ofd/xml/xml_helpers.h"

TextObject::TextObject(const DOMNode* node) : BaseObject(node) {
    fill = true;
    fillSet = true;
}

TextObject::~TextObject() = default;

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

int TextObject::write(XmlElement parent, const Page* page) {
    if (textFlags != TEXT_TOC_ENTRY) return writeLine(parent, page, line);
    // A table-of-contents line gets its dots and the page number of its
    // destination now that every page exists. The object's own line stays as
    // it is: a page written twice (a contents in a header) looks the same.
    TextLine shown = line;
    const ActionTarget* destination = nullptr;
    if (document != nullptr && !linkTarget.empty()) {
        const auto found = document->namedDestinations.find(linkTarget);
        if (found != document->namedDestinations.end()) destination = &found->second;
    }
    if (destination == nullptr || tocReferenceChars != TOC_REFERENCE_COUNT ||
        insertLeaderDots(shown, boundary, destination->pageIndex + 1) == LeaderDots::NotATocLine) {
        // A line without all the reference characters (part of a title
        // broken over lines), or an entry without destination: no number.
        dropLastCharacters(shown, tocReferenceChars);
    }
    return writeLine(parent, page, shown);
}

Box TextObject::writtenBoundary(const Page* page) const {
    Box shown = boundary;
    double shift = 0;
    for (const PageInfoObject* placeholder : closesUpOn) shift -= placeholder->unusedRoom(page);
    if (numberLine != nullptr && numberLine->alignment != 0) {
        double room = 0;
        for (const PageInfoObject* number : numberLine->numbers) room += number->unusedRoom(page);
        shift += numberLine->alignment * room;
    }
    shown.x = static_cast<float>(boundary.x + shift);
    return shown;
}

int TextObject::writeLine(XmlElement parent, const Page* page, const TextLine& shown) {
    if (shown.text.empty()) return 0;
    const XmlElement element = startElement(parent, page, "TextObject", "text");
    if (element == nullptr) return 0;
    addProperty(element, "Size", [this](std::string& out) { appendExact(out, fontSize); });
    addProperty(element, "Font", std::to_string(fontId));
    if (weight > 0) addProperty(element, "Weight", std::to_string(schemaWeight(weight)));
    writeChildren(element, page, false);

    writeGlyphTransforms(element, shown);
    const XmlElement code = createChild(element, "TextCode", shown.text);
    if (code != nullptr) {
        addProperty(code, "X",
                    [&shown](std::string& out) { appendSignificant(out, shown.offsetX, 3); });
        addProperty(code, "Y",
                    [&shown](std::string& out) { appendSignificant(out, shown.ascent, 3); });
        addProperty(code, "DeltaX",
                    [&shown](std::string& out) { appendDeltas(out, shown.advances); });
    }
    return 0;
}

namespace {

// One "CGTransform": the characters [firstChar, firstChar + charCount) of the
// line drawn by its glyphs [firstGlyph, firstGlyph + glyphCount).
void writeGlyphTransform(XmlElement parent, const std::vector<int>& glyphIds,
                         const TextCluster& part) {
    const XmlElement transform = createChild(parent, "CGTransform", "");
    if (transform == nullptr) return;
    addProperty(transform, "CodePosition", std::to_string(part.firstChar));
    addProperty(transform, "CodeCount", std::to_string(part.charCount));
    addProperty(transform, "GlyphCount", std::to_string(part.glyphCount));
    if (part.glyphCount == 0) return;
    const std::span<const int> glyphs(glyphIds.data() + part.firstGlyph, part.glyphCount);
    createChild(transform, "Glyphs", [glyphs](std::string& out) { appendInts(out, glyphs); });
}

}  // namespace

void writeGlyphTransforms(XmlElement parent, const TextLine& line) {
    // The glyph IDs the text was shaped with: embedded subsets keep every
    // glyph at its original ID, so no renumbering is needed.
    const std::vector<int>& glyphs = line.glyphIds;
    if (line.clusters.empty()) {
        // The common line, every character drawn by one glyph.
        const auto count = static_cast<uint32_t>(glyphs.size());
        writeGlyphTransform(parent, glyphs, {0, count, 0, count});
        return;
    }
    // The characters between clusters share one transform; each cluster has
    // its own. A line whose glyphs do not add up is written as far as they do.
    const auto charCount = static_cast<uint32_t>(line.advances.size());
    const auto glyphCount = static_cast<uint32_t>(glyphs.size());
    uint32_t nextChar = 0;
    uint32_t nextGlyph = 0;
    auto writeSingles = [&](uint32_t endChar) {
        const uint32_t count = std::min(endChar - nextChar, glyphCount - nextGlyph);
        if (count > 0) writeGlyphTransform(parent, glyphs, {nextChar, count, nextGlyph, count});
    };
    for (const TextCluster& cluster : line.clusters) {
        const bool fits = cluster.firstChar >= nextChar && cluster.firstChar <= charCount &&
                          cluster.charCount <= charCount - cluster.firstChar &&
                          cluster.firstGlyph == nextGlyph + (cluster.firstChar - nextChar) &&
                          cluster.firstGlyph <= glyphCount &&
                          cluster.glyphCount <= glyphCount - cluster.firstGlyph;
        if (!fits) return;
        writeSingles(cluster.firstChar);
        writeGlyphTransform(parent, glyphs, cluster);
        nextChar = cluster.firstChar + cluster.charCount;
        nextGlyph = cluster.firstGlyph + cluster.glyphCount;
    }
    writeSingles(charCount);
}

namespace {

// At most this many leader dots in one line.
constexpr double MAX_LEADER_DOTS = 10000;

double sumOf(const std::vector<float>& values, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += values[i];
    return sum;
}

}  // namespace

LeaderDots insertLeaderDots(TextLine& line, const Box& boundary, int pageNumber) {
    const size_t n = utf8Length(line.text.c_str());
    if (n < TOC_REFERENCE_COUNT || !endsWith(line.text, TOC_REFERENCE_CHARS) ||
        line.advances.size() != n) {
        return LeaderDots::NotATocLine;
    }
    const size_t t = n - TOC_REFERENCE_COUNT;  // the dot; the digits 0 to 9 follow it
    // The dot and the digits are drawn by one glyph each, after the title's.
    const long titleGlyphs = singleGlyphOf(line, t);
    if (titleGlyphs < 0 ||
        line.glyphIds.size() != static_cast<size_t>(titleGlyphs) + TOC_REFERENCE_COUNT ||
        (!line.clusters.empty() && line.clusters.back().firstChar >= t)) {
        return LeaderDots::NotATocLine;
    }
    const int* referenceGlyphs = line.glyphIds.data() + titleGlyphs;
    const std::optional<std::string> title = utf8Prefix(line.text, t);
    if (!title) return LeaderDots::NotATocLine;
    const std::string number = std::to_string(pageNumber);
    std::vector<float> advances(line.advances.begin(), line.advances.begin() + t);
    std::vector<int> glyphs(line.glyphIds.begin(), line.glyphIds.begin() + titleGlyphs);
    double numberWidth = 0;
    std::vector<float> digitAdvances;
    std::vector<int> digitGlyphs;
    for (char digit : number) {
        if (digit < '0' || digit > '9') continue;  // the sign of a number below 0
        const size_t at = 1 + static_cast<size_t>(digit - '0');
        digitAdvances.push_back(line.advances[t + at]);
        digitGlyphs.push_back(referenceGlyphs[at]);
        numberWidth += line.advances[t + at];
    }
    const double room =
        static_cast<double>(boundary.width) - (sumOf(line.advances, 0, t) + numberWidth);
    LeaderDots result = t == 0 ? LeaderDots::NoTitle : LeaderDots::Inserted;
    std::string text = *title;
    if (room < 0) {
        logWarnFormat(
            "Not enough space to insert dots. Contents entry '%s' is written without them",
            title->c_str());
        result = LeaderDots::NoRoom;
    } else {
        const float dot = line.advances[t];
        const double fit = dot > 0 ? std::floor(room / dot) : 1;
        const double count = std::min(std::max(fit, 1.0), MAX_LEADER_DOTS);
        const auto dots = static_cast<size_t>(count);
        text.append(dots, '.');
        advances.insert(advances.end(), dots, dot);
        glyphs.insert(glyphs.end(), dots, referenceGlyphs[0]);
        // What is left after the last whole dot goes into it: the number
        // then ends at the right edge.
        const double left = room - count * dot;
        if (left > 0) advances.back() = static_cast<float>(dot + left);
    }
    text += number;
    advances.insert(advances.end(), digitAdvances.begin(), digitAdvances.end());
    glyphs.insert(glyphs.end(), digitGlyphs.begin(), digitGlyphs.end());
    line.text = std::move(text);
    line.advances = std::move(advances);
    line.glyphIds = std::move(glyphs);
    return result;
}

void dropLastCharacters(TextLine& line, int count) {
    if (count <= 0) return;
    const size_t n = utf8Length(line.text.c_str());
    keepFirstCharacters(line, n > static_cast<size_t>(count) ? n - static_cast<size_t>(count) : 0);
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return suffix.size() <= text.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string joinInts(const std::vector<int>& values) {
    std::string out;
    out.reserve(values.size() * 6);
    appendInts(out, values);
    return out;
}

void appendInts(std::string& out, std::span<const int> values) {
    char buffer[16];
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ' ';
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, values[i]);
        out.append(buffer, written.ptr);
    }
}

std::string encodeDeltas(const std::vector<float>& values) {
    std::string out;
    out.reserve(values.size() * 6);
    appendDeltas(out, values);
    return out;
}

void appendDeltas(std::string& out, const std::vector<float>& values) {
    const size_t n = values.size();
    if (n == 0) return;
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
            out += "g ";
            char buffer[24];
            const auto written = std::to_chars(buffer, buffer + sizeof buffer, run);
            out.append(buffer, written.ptr);
            out += ' ';
            appendNumber(out, values[i]);
            out += ' ';
            i = m;
        } else {
            appendFixed(out, values[i], 3);
            out += ' ';
            ++i;
        }
    }
    appendFixed(out, values[n - 1], 3);
}

int schemaWeight(int weight) {
    if (weight <= 100) return 100;
    if (weight >= 1000) return 1000;
    return (weight + 50) / 100 * 100;
}
