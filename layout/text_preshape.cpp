#include "layout/text_preshape.h"

#include <hb.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>
#include <vector>

#include "base/speed_switches.h"
#include "base/worker_pool.h"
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

// The direction the layout will most likely give the node: its own or its
// nearest ancestor's declared one, left to right at the root.
bool likelyRightToLeft(YGNodeConstRef node) {
    for (YGNodeConstRef n = node; n != nullptr; n = YGNodeGetParent(const_cast<YGNodeRef>(n))) {
        const YGDirection direction = YGNodeStyleGetDirection(n);
        if (direction != YGDirectionInherit) return direction == YGDirectionRTL;
    }
    return false;
}

// A run keyed for a measured text node, with the font to shape it with.
struct KeyedRun {
    GlyphRun* run;
    hb_font_t* font;
    bool anyThread;  // HarfBuzz reads the font's memory itself
};

// Keys a run for the measured text node in its text pass; a node measuring
// would not shape (nothing to shape, a size it cannot measure), whose family
// is not loaded yet, or outside a pass that keeps runs is left as it is.
void keyNode(YGNodeRef yogaNode, DOMNode* node, std::vector<KeyedRun>& keyed, size_t& bytes) {
    if (node->text == nullptr || node->text[0] == 0) return;
    if (node->layout == nullptr || node->layout->fonts == nullptr) return;
    if (node->layout->glyphRuns == nullptr) return;
    const TextStyle style = readTextStyle(node);
    // A family not loaded yet is left to measuring, which loads it (or logs
    // why it cannot) in the layout's own order.
    FontRecord* font = findLoadedFont(node->layout->fonts, style.family);
    if (font == nullptr || !isMeasurableFontSize(style.fontSize)) return;
    if (!fontTakesSize(font, style.fontSize)) return;
    GlyphRun& run = node->layout->glyphRuns->runOf(node);
    keyRun(run, node, font, style, likelyRightToLeft(yogaNode));
    const bool anyThread = shapesOnAnyThread(font);
    keyed.push_back({&run, designUnitShapingFont(font), anyThread});
    if (anyThread) bytes += run.textLength;
}

// Shapes the run; without the memory to, leaves it empty, to be shaped when
// measured.
void shapeOrEmpty(GlyphRun& run, hb_font_t* font, hb_buffer_t* buffer) {
    try {
        shapeRun(run, font, buffer);
    } catch (const std::bad_alloc&) {
        run = GlyphRun();
    }
}

// The runs shared out between threads: each takes the next few until none
// are left.
class SharedRuns {
  public:
    explicit SharedRuns(std::vector<KeyedRun> runs) : runs(std::move(runs)) {}
    bool empty() const { return runs.empty(); }

    void shapeSome() {
        if (runs.empty()) return;
        hb_buffer_t* buffer = hb_buffer_create();
        const bool haveBuffer = hb_buffer_allocation_successful(buffer) != 0;
        for (;;) {
            const size_t first = next.fetch_add(RUNS_PER_TAKE, std::memory_order_relaxed);
            if (first >= runs.size()) break;
            const size_t end = std::min(runs.size(), first + RUNS_PER_TAKE);
            for (size_t i = first; i < end; ++i) {
                if (haveBuffer) {
                    shapeOrEmpty(*runs[i].run, runs[i].font, buffer);
                } else {
                    *runs[i].run = GlyphRun();  // shaped when measured
                }
            }
        }
        hb_buffer_destroy(buffer);
    }

  private:
    const std::vector<KeyedRun> runs;
    std::atomic<size_t> next{0};
};

}  // namespace

void shapeTextsAhead(YGNodeRef root, WorkerPool* pool) {
    std::vector<KeyedRun> keyed;
    size_t bytes = 0;
    std::vector<YGNodeRef> stack;
    if (root != nullptr) stack.push_back(root);
    while (!stack.empty()) {
        YGNodeRef yogaNode = stack.back();
        stack.pop_back();
        auto* node = static_cast<DOMNode*>(YGNodeGetContext(yogaNode));
        if (node != nullptr && isMeasuredText(node) && YGNodeHasMeasureFunc(yogaNode)) {
            keyNode(yogaNode, node, keyed, bytes);
            continue;
        }
        for (size_t i = YGNodeGetChildCount(yogaNode); i-- > 0;) {
            stack.push_back(YGNodeGetChild(yogaNode, i));
        }
    }

    const bool parallel = pool != nullptr && pool->size() > 1 && bytes >= PARALLEL_TEXT_BYTES &&
                          !speedPieceOff(SpeedPiece::ParallelShaping);
    std::vector<KeyedRun> shared;
    std::vector<KeyedRun> here;  // shaped on this thread alone
    for (const KeyedRun& k : keyed) (parallel && k.anyThread ? shared : here).push_back(k);
    SharedRuns runs(std::move(shared));
    WorkGroup helpers(pool);
    if (!runs.empty()) {
        // HarfBuzz makes its default language (from the locale) when a text
        // is first shaped, and publishes it in a way a thread checker cannot
        // follow. Made here, it is there before any worker is handed a text.
        hb_language_get_default();
        for (unsigned i = 1; i < pool->size(); ++i) helpers.post([&runs] { runs.shapeSome(); });
    }
    ShapingBuffer buffer;
    for (const KeyedRun& k : here) shapeOrEmpty(*k.run, k.font, buffer.get());
    runs.shapeSome();
    helpers.runAndWait();
}
