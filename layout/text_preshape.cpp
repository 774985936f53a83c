#include "layout/text_preshape.h"

#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "layout/dom.h"
#include "layout/fonts.h"
#include "layout/glyph_run.h"
#include "layout/layout_result.h"
#include "layout/text.h"
#include "layout/text_shaping.h"

namespace {

// Below this much text, handing the work over costs more than it saves.
constexpr size_t PARALLEL_TEXT_BYTES = size_t{64} * 1024;
// Runs a thread takes at a time.
constexpr size_t RUNS_PER_TAKE = 16;

struct ShapingJob {
    GlyphRun* run;
    hb_font_t* font;
};

// The direction the layout will most likely give the node: its own or its
// nearest ancestor's declared one, left to right at the root.
bool likelyRightToLeft(YGNodeConstRef node) {
    for (YGNodeConstRef n = node; n != nullptr; n = YGNodeGetParent(const_cast<YGNodeRef>(n))) {
        const YGDirection direction = YGNodeStyleGetDirection(n);
        if (direction != YGDirectionInherit) return direction == YGDirectionRTL;
    }
    return false;
}

// Keys a run for the measured text node and files it for shaping; a node
// measuring would not shape (nothing to shape, a size it cannot measure) or
// whose family is not loaded yet is left as it is.
void keyNode(YGNodeRef yogaNode, DOMNode* node, std::vector<ShapingJob>& onAnyThread,
             std::vector<ShapingJob>& onThisThread, size_t& bytes) {
    if (node->text == nullptr || node->text[0] == 0) return;
    if (node->layout == nullptr || node->layout->fonts == nullptr) return;
    const TextStyle style = readTextStyle(node);
    // A family not loaded yet is left to measuring, which loads it (or logs
    // why it cannot) in the layout's own order.
    FontRecord* font = findLoadedFont(node->layout->fonts, style.family);
    if (font == nullptr || !isMeasurableFontSize(style.fontSize)) return;
    if (!fontTakesSize(font, style.fontSize)) return;
    const size_t length = std::strlen(node->text);
    GlyphRun& run = node->layout->glyphRuns.runOf(node);
    // Inside a text pass the run is checked for the pass as it is keyed, and
    // no text changes until the pass ends: its text need not be hashed.
    const uint64_t pass = node->layout->textPass;
    keyRun(run, node->text, length, pass != 0 ? 0 : hashText(node->text, length), font, style,
           likelyRightToLeft(yogaNode));
    run.textHashed = pass == 0;
    markRunChecked(run, style, pass);
    const ShapingJob job{&run, designUnitShapingFont(font)};
    if (shapesOnAnyThread(font)) {
        onAnyThread.push_back(job);
        bytes += length;
    } else {
        onThisThread.push_back(job);
    }
}

// Shapes runs until none is left. A run that cannot be shaped here (no memory
// for it or for a buffer) is left unkeyed, and measuring shapes it on the
// main thread, where running out of memory is handled as anywhere else.
void shapeJobs(const std::vector<ShapingJob>& jobs, std::atomic<size_t>& next) {
    hb_buffer_t* buffer = hb_buffer_create();
    const bool haveBuffer = hb_buffer_allocation_successful(buffer) != 0;
    for (;;) {
        const size_t first = next.fetch_add(RUNS_PER_TAKE, std::memory_order_relaxed);
        if (first >= jobs.size()) break;
        const size_t end = std::min(jobs.size(), first + RUNS_PER_TAKE);
        for (size_t i = first; i < end; ++i) {
            GlyphRun& run = *jobs[i].run;
            try {
                if (!haveBuffer) throw std::bad_alloc();
                shapeRun(run, jobs[i].font, buffer);
            } catch (const std::bad_alloc&) {
                run = GlyphRun();
            }
        }
    }
    hb_buffer_destroy(buffer);
}

}  // namespace

void preshapeTexts(YGNodeRef root, WorkerPool* pool) {
    std::vector<ShapingJob> onAnyThread;
    std::vector<ShapingJob> onThisThread;
    size_t bytes = 0;
    std::vector<YGNodeRef> stack;
    if (root != nullptr) stack.push_back(root);
    while (!stack.empty()) {
        YGNodeRef yogaNode = stack.back();
        stack.pop_back();
        auto* node = static_cast<DOMNode*>(YGNodeGetContext(yogaNode));
        if (node != nullptr && node->textFlags > 7 && YGNodeHasMeasureFunc(yogaNode)) {
            keyNode(yogaNode, node, onAnyThread, onThisThread, bytes);
            continue;
        }
        for (size_t i = YGNodeGetChildCount(yogaNode); i-- > 0;) {
            stack.push_back(YGNodeGetChild(yogaNode, i));
        }
    }

    std::atomic<size_t> next{0};
    {
        WorkGroup helpers(pool);
        if (pool != nullptr && bytes >= PARALLEL_TEXT_BYTES) {
            // HarfBuzz makes its default language (from the locale) when a
            // text is first shaped, and publishes it in a way a thread
            // checker cannot follow. Made here, it is there before any
            // helper is handed a text.
            hb_language_get_default();
            for (unsigned i = 1; i < pool->size(); ++i) {
                helpers.post([&] { shapeJobs(onAnyThread, next); });
            }
        }
        shapeJobs(onAnyThread, next);
        // Every run is taken: helpers that have not begun have nothing to do.
        helpers.cancelAndWait();
    }
    std::atomic<size_t> own{0};
    shapeJobs(onThisThread, own);
}
