#include "layout/text.h"

#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "layout/dom.h"
#include "layout/fonts.h"
#include "layout/glyph_run.h"
#include "layout/layout_result.h"
#include "layout/text_shaping.h"

namespace {

// Where one line lies in the glyph run, and its measurements.
struct LineSpan {
    uint32_t firstChar = 0;
    uint32_t endChar = 0;
    float x = 0;      // the line's end
    float width = 0;  // running maximum of the line ends so far; 0 for an empty line
    float top = 0;
};

// Breaks the run into lines at the available width (when it wraps) and at
// every newline. A cluster that does not fit on a line that has already
// something (or nothing) on it starts the next line.
std::vector<LineSpan> breakLines(const GlyphRun& run, bool wraps, float available,
                                 float lineAdvance, float& widestOut) {
    std::vector<LineSpan> spans;
    // The line's end and the widest end so far stay in locals: the loop over
    // every cluster is the hot part of measuring.
    LineSpan current;
    float x = 0;
    float widest = widestOut;
    float topAcc = 0;
    auto breakLine = [&](uint32_t nextChar) {
        current.x = x;
        spans.push_back(current);
        topAcc += lineAdvance;
        current = LineSpan();
        current.firstChar = nextChar;
        current.endChar = nextChar;
        current.top = topAcc;
        x = 0;
    };
    for (const GlyphRun::Cluster& cluster : run.clusters) {
        if (cluster.charCount == 0) {
            breakLine(cluster.firstChar);
            continue;
        }
        if (wraps && x + cluster.advance > available) breakLine(cluster.firstChar);
        // The characters before the last of a cluster advance 0: the line
        // reaches as far as the cluster's advance takes it.
        x += cluster.advance;
        widest = std::max(widest, x);
        current.endChar = cluster.firstChar + cluster.charCount;
        current.width = widest;
    }
    current.x = x;
    spans.push_back(current);
    widestOut = widest;
    return spans;
}

// The run's glyphs before character i, which starts a cluster; joined is the
// number of the run's joined clusters before it.
size_t glyphsBefore(const GlyphRun& run, size_t joined, size_t i) {
    if (joined == 0) return i;
    return glyphsAfterCluster(run.joined[joined - 1], i);
}

// The line of a span, with its characters' text and advances, its glyphs and
// its clusters. Lines are made in text order; joined counts the run's joined
// clusters before the span, and is moved past those in it.
TextLine makeLine(const GlyphRun& run, const LineSpan& span, size_t& joined, FontRecord* font,
                  float fontHeight, float ascent) {
    TextLine line;
    line.font = font;
    line.top = span.top;
    if (span.endChar == span.firstChar) return line;
    line.fontHeight = fontHeight;
    line.ascent = ascent;
    line.width = span.width;
    const size_t count = span.endChar - span.firstChar;
    const size_t firstGlyph = glyphsBefore(run, joined, span.firstChar);
    for (; joined < run.joined.size() && run.joined[joined].firstChar < span.endChar; ++joined) {
        TextCluster cluster = run.joined[joined];
        cluster.firstChar -= span.firstChar;
        cluster.firstGlyph -= static_cast<uint32_t>(firstGlyph);
        line.clusters.push_back(cluster);
    }
    const size_t endGlyph = glyphsBefore(run, joined, span.endChar);
    line.glyphIds.assign(run.glyphs.begin() + static_cast<ptrdiff_t>(firstGlyph),
                         run.glyphs.begin() + static_cast<ptrdiff_t>(endGlyph));
    const GlyphRun::Char* chars = run.chars.data() + span.firstChar;
    line.advances.resize(count);
    size_t charBytes = 0;
    for (size_t i = 0; i < count; ++i) {
        line.advances[i] = chars[i].advance;
        charBytes += chars[i].length;
    }
    // The characters of a line lie one after the other in the text, unless
    // bytes that are no character were skipped between them.
    const size_t start = chars[0].offset;
    const size_t bytes = chars[count - 1].offset + chars[count - 1].length - start;
    if (charBytes == bytes) {
        line.text.assign(run.text + start, bytes);
    } else {
        line.text.reserve(bytes);
        for (size_t i = 0; i < count; ++i)
            line.text.append(run.text + chars[i].offset, chars[i].length);
    }
    return line;
}

// The node's run for a measuring in this direction: the one its text pass
// keeps, shaped ahead or by an earlier measuring of the pass; otherwise its
// text shaped now, in the style it has now, and kept for the rest of the
// pass. Outside a pass nothing is kept: the run is shaped into scratch. So
// is a text in a stand-in for a family that could not be loaded, so that
// each measuring tries the family again and logs why it fails, as ever.
// Null when the text is not measured (a size it cannot be measured at).
GlyphRun* runToMeasure(DOMNode* node, bool rightToLeft, GlyphRun& scratch) {
    LayoutResult& layout = *node->layout;
    GlyphRun* kept = layout.glyphRuns != nullptr ? layout.glyphRuns->find(node) : nullptr;
    if (kept != nullptr && runShapedFor(*kept, rightToLeft)) return kept;
    // This measuring writes the node's lines from another shaping.
    if (kept != nullptr) kept->last.valid = false;
    const TextStyle style = readTextStyle(node);
    FontRecord* font = textFont(node, style);
    if (!isMeasurableFontSize(style.fontSize) || !fontTakesSize(font, style.fontSize)) {
        return nullptr;
    }
    const bool keep =
        layout.glyphRuns != nullptr && findLoadedFont(layout.fonts, style.family) == font;
    GlyphRun& run = keep ? layout.glyphRuns->runOf(node) : scratch;
    keyRun(run, node, font, style, rightToLeft);
    shapeRun(run, designUnitShapingFont(font), layout.shapingBuffer.get());
    return &run;
}

}  // namespace

ShapingBuffer::~ShapingBuffer() {
    if (buffer != nullptr) hb_buffer_destroy(buffer);
}

hb_buffer_t* ShapingBuffer::get() {
    // HarfBuzz hands out an inert buffer when it has no memory: shaping into
    // it gives no glyphs, as shaping text a font cannot show.
    if (buffer == nullptr) buffer = hb_buffer_create();
    return buffer;
}

YGSize measureText(YGNodeConstRef yogaNode, float width, YGMeasureMode widthMode, float /*height*/,
                   YGMeasureMode /*heightMode*/) {
    auto* node = static_cast<DOMNode*>(YGNodeGetContext(yogaNode));
    if (node == nullptr) return {0, 0};
    const bool measurable = node->text != nullptr && node->text[0] != 0 &&
                            node->layout != nullptr && node->layout->fonts != nullptr;
    const bool rightToLeft = YGNodeLayoutGetDirection(yogaNode) == YGDirectionRTL;
    GlyphRun shapedNow;
    GlyphRun* found = measurable ? runToMeasure(node, rightToLeft, shapedNow) : nullptr;
    if (found == nullptr) {
        node->lines.clear();
        return {0, 0};
    }
    GlyphRun& run = *found;
    const bool wraps = widthMode != YGMeasureModeUndefined;
    const float lineWidth = wraps ? width : 0;
    GlyphRun::Measured& last = run.last;
    if (last.valid && last.wraps == wraps && last.width == lineWidth) {
        return {last.resultWidth, last.resultHeight};
    }
    node->lines.clear();
    FontRecord* font = run.font;
    const TextStyle& style = run.style;
    if (!run.glyphsRecorded) {
        recordRunGlyphs(run);
        run.glyphsRecorded = true;
    }

    const float unitScale =
        style.fontSize / static_cast<float>(hb_face_get_upem(hb_font_get_face(font->hbFont)));
    const float ascent = static_cast<float>(font->face->ascender) * unitScale;
    float fontHeight = ascent - static_cast<float>(font->face->descender) * unitScale;
    if (fontHeight == 0) fontHeight = style.fontSize;
    const float lineAdvance = style.lineHeightFactor * fontHeight;

    float widest = 0;
    std::vector<LineSpan> spans = breakLines(run, wraps, width, lineAdvance, widest);
    // A last line without characters is neither aligned nor stored.
    const bool lastHasText = spans.back().endChar > spans.back().firstChar;
    if (!lastHasText) spans.pop_back();
    node->lines.reserve(spans.size());
    size_t joined = 0;
    for (const LineSpan& span : spans) {
        node->lines.push_back(makeLine(run, span, joined, font, fontHeight, ascent));
    }
    // Only the last line is aligned, once the layout has given its box a
    // width (alignLastLine): the flexbox engine may give the box the text's
    // own width after measuring it at a wider one.
    if (lastHasText) {
        node->lines.back().end = spans.back().x;
        node->lines.back().align = style.align;
    }

    const size_t lineCount = node->lines.size();
    float height = static_cast<float>(lineCount) * lineAdvance;
    if (lineCount > 1 && style.lineHeightFactor > 1) {
        height -= fontHeight * (style.lineHeightFactor - 1);
    }
    if (&run != &shapedNow) last = {true, wraps, lineWidth, widest, height};
    return {widest, height};
}
