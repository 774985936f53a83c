/*
 * Answers character-versus-glyph questions about a line from its cluster list, which must be in
 * text order: a binary search finds the cluster at or before a character, and every character
 * outside a cluster counts as one glyph. Cutting and aligning build on these lookups.
 */
#include "layout/text_line.h"

#include <algorithm>

#include "base/utf8.h"

namespace {

// The last cluster that starts at or before character i; null when none does.
const TextCluster* clusterBefore(const TextLine& line, size_t i) {
    // upper_bound finds the first cluster starting after i; the one before it, if any, is the
    // answer.
    const auto after =
        std::upper_bound(line.clusters.begin(), line.clusters.end(), i,
                         [](size_t index, const TextCluster& c) { return index < c.firstChar; });
    return after == line.clusters.begin() ? nullptr : &*(after - 1);
}

bool holds(const TextCluster& cluster, size_t i) {
    // The subtraction comes after the >= test, so it cannot wrap; a cluster {firstChar 2,
    // charCount 3} holds characters 2, 3 and 4.
    return i >= cluster.firstChar && i - cluster.firstChar < cluster.charCount;
}

// The glyphs drawing the characters before character i, which starts a
// cluster or stands alone.
size_t glyphsBefore(const TextLine& line, size_t i) {
    if (i == 0) return 0;
    // With no cluster before i, each earlier character has one glyph: i glyphs.
    const TextCluster* before = clusterBefore(line, i - 1);
    if (before == nullptr) return i;
    return glyphsAfterCluster(*before, i);
}

}  // namespace

long singleGlyphOf(const TextLine& line, size_t i) {
    const TextCluster* cluster = clusterBefore(line, i);
    // A character inside a cluster has no glyph of its own.
    if (cluster != nullptr && holds(*cluster, i)) return -1;
    const size_t glyph = glyphsBefore(line, i);
    return glyph < line.glyphIds.size() ? static_cast<long>(glyph) : -1;
}

size_t clusterEndOf(const TextLine& line, size_t i) {
    const TextCluster* cluster = clusterBefore(line, i);
    if (cluster == nullptr || !holds(*cluster, i)) return i;
    return cluster->firstChar + cluster->charCount - 1;
}

size_t keepFirstCharacters(TextLine& line, size_t count) {
    size_t keep = count;
    if (keep > 0) {
        const TextCluster* cut = clusterBefore(line, keep - 1);
        if (cut != nullptr && holds(*cut, keep - 1)) {
            // For a cluster {firstChar 1, charCount 3} and count 2, character 1 is held, so keep
            // grows to 4.
            keep = std::max<size_t>(keep, cut->firstChar + cut->charCount);
        }
    }
    // Counted before any cluster is popped, since the count reads them.
    const size_t glyphs = glyphsBefore(line, keep);
    line.text = utf8Prefix(line.text, keep).value_or("");
    if (line.advances.size() > keep) line.advances.resize(keep);
    if (line.glyphIds.size() > glyphs) line.glyphIds.resize(glyphs);
    // Clusters are in text order, so those starting at or past keep all lie at the back.
    while (!line.clusters.empty() && line.clusters.back().firstChar >= keep) {
        line.clusters.pop_back();
    }
    return keep;
}

void alignLastLine(TextLine& line, float width) {
    // Room can be negative when the line is wider; right and centre then shift it left, while
    // justify needs positive room.
    const float room = width - line.end;
    if (line.align == TextAlign::Right) {
        line.offsetX = room;
    } else if (line.align == TextAlign::Center) {
        line.offsetX = room * 0.5F;
    } else if (line.align == TextAlign::Justify && room > 0) {
        size_t spaces = 0;
        for (char c : line.text) spaces += c == ' ' ? 1 : 0;
        if (spaces == 0) return;
        // For example, room 6 over 3 spaces adds 2 to each.
        const float extra = room / static_cast<float>(spaces);
        size_t index = 0;
        // index counts characters and pos counts bytes; a zero length still moves one byte so the
        // loop ends.
        for (size_t pos = 0; pos < line.text.size(); ++index) {
            char32_t codePoint = 0;
            const size_t length = utf8Decode(line.text.data(), line.text.size(), pos, &codePoint);
            // A space that carries marks gets the room after its cluster.
            if (codePoint == U' ') line.advances[clusterEndOf(line, index)] += extra;
            pos += length == 0 ? 1 : length;
        }
        // The line now reaches the width: its object's box must cover it.
        line.width = std::max(line.width, line.end + room);
    }
}
