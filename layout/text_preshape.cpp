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

// Keys a run for the measured text node; a node measuring would not shape
// (nothing to shape, a size it cannot measure) or whose family is not loaded
// yet is left as it is.
void keyNode(YGNodeRef yogaNode, DOMNode* node, std::vector<KeyedRun>& keyed, size_t& bytes) {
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
    const bool anyThread = shapesOnAnyThread(font);
    keyed.push_back({&run, designUnitShapingFont(font), anyThread});
    if (anyThread) bytes += length;
}

// Shapes the run here, where running out of memory is handled as anywhere
// else on this thread: it leaves the run empty, to be shaped when measured.
void shapeHere(GlyphRun& run, hb_font_t* font, hb_buffer_t* buffer) {
    try {
        shapeRun(run, font, buffer);
    } catch (const std::bad_alloc&) {
        run = GlyphRun();
    }
}

}  // namespace

ShapingAhead::ShapingAhead(YGNodeRef root, WorkerPool* pool) : helpers(pool) {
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

    ShapingBuffer buffer;
    const bool ahead = pool != nullptr && pool->size() > 1 && bytes >= PARALLEL_TEXT_BYTES;
    for (const KeyedRun& k : keyed) {
        if (ahead && k.anyThread) {
            Job& job = jobs.emplace_back();
            job.run = k.run;
            job.ticket.font = k.font;
            k.run->ahead = &job.ticket;
        } else {
            shapeHere(*k.run, k.font, buffer.get());
        }
    }
    if (jobs.empty()) return;
    // HarfBuzz makes its default language (from the locale) when a text is
    // first shaped, and publishes it in a way a thread checker cannot
    // follow. Made here, it is there before any worker is handed a text.
    hb_language_get_default();
    for (unsigned i = 1; i < pool->size(); ++i) helpers.post([this] { shapeOnWorker(); });
}

ShapingAhead::~ShapingAhead() {
    stopping.store(true, std::memory_order_relaxed);
    helpers.cancelAndWait();
    // Texts measuring has not settled go back to being shaped when measured.
    for (Job& job : jobs) {
        if (job.run->ahead != &job.ticket) continue;
        job.run->ahead = nullptr;
        if (job.ticket.state.load(std::memory_order_relaxed) != ShapingTicket::Shaped) {
            *job.run = GlyphRun();
        }
    }
}

// Takes the texts in document order, a few at a time, and shapes those that
// measuring has not taken meanwhile; stops early once the layout is done.
void ShapingAhead::shapeOnWorker() {
    hb_buffer_t* buffer = hb_buffer_create();
    const bool haveBuffer = hb_buffer_allocation_successful(buffer) != 0;
    while (!stopping.load(std::memory_order_relaxed)) {
        const size_t first = next.fetch_add(RUNS_PER_TAKE, std::memory_order_relaxed);
        if (first >= jobs.size()) break;
        const size_t end = std::min(jobs.size(), first + RUNS_PER_TAKE);
        for (size_t i = first; i < end; ++i) {
            ShapingTicket& ticket = jobs[i].ticket;
            uint32_t expected = ShapingTicket::Waiting;
            if (!ticket.state.compare_exchange_strong(expected, ShapingTicket::Shaping,
                                                      std::memory_order_acquire)) {
                continue;  // measuring took it
            }
            uint32_t outcome = ShapingTicket::Shaped;
            try {
                if (!haveBuffer) throw std::bad_alloc();
                shapeRun(*jobs[i].run, ticket.font, buffer);
            } catch (const std::bad_alloc&) {
                outcome = ShapingTicket::Failed;  // measuring empties and reshapes it
            }
            ticket.state.store(outcome, std::memory_order_release);
            ticket.state.notify_all();
        }
    }
    hb_buffer_destroy(buffer);
}

void settleShapingAhead(GlyphRun& run, hb_buffer_t* buffer) {
    ShapingTicket* ticket = run.ahead;
    if (ticket == nullptr) return;
    uint32_t state = ShapingTicket::Waiting;
    if (ticket->state.compare_exchange_strong(state, ShapingTicket::Shaping,
                                              std::memory_order_acquire)) {
        run.ahead = nullptr;
        shapeRun(run, ticket->font, buffer);  // out of memory: handled as anywhere here
        ticket->state.store(ShapingTicket::Shaped, std::memory_order_relaxed);
        return;
    }
    while (state == ShapingTicket::Shaping) {
        ticket->state.wait(ShapingTicket::Shaping, std::memory_order_acquire);
        state = ticket->state.load(std::memory_order_acquire);
    }
    run.ahead = nullptr;
    if (state == ShapingTicket::Failed) run = GlyphRun();
}
