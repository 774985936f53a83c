#include "layout/glyph_run.h"

#include <cstdint>

#include "layout/dom.h"

GlyphRun* GlyphRunCache::find(const DOMNode* node) {
    // The slot is the node's own only when the entry there names the node: a
    // node that never had a run here reads slot 0, or one of another cache.
    const uint32_t slot = node->glyphRunSlot;
    if (slot >= entries.size() || entries[slot].node != node) return nullptr;
    return &entries[slot].run;
}

void GlyphRunCache::forgetMeasurings() {
    for (Entry& entry : entries) entry.run.last.valid = false;
}

GlyphRun& GlyphRunCache::runOf(DOMNode* node) {
    if (GlyphRun* run = find(node)) return *run;
    entries.push_back({node, GlyphRun()});
    node->glyphRunSlot = static_cast<uint32_t>(entries.size() - 1);
    return entries.back().run;
}
