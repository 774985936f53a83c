#include "run/layout_pipeline.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "base/logger.h"
#include "layout/css_property_ids.h"
#include "layout/dom.h"
#include "layout/fonts.h"
#include "layout/html_parser.h"
#include "layout/layout_budget.h"
#include "layout/style.h"
#include "layout/text.h"
#include "layout/text_pass.h"
#include "layout/text_preshape.h"
#include "layout/toc.h"
#include "ofd/model/ofd_root.h"
#include "ofd/render/render.h"

namespace {

constexpr float DEFAULT_PAGE_WIDTH = 210;
constexpr float DEFAULT_PAGE_HEIGHT = 297;

// Text of this many bytes weighs as much in a layout budget as one node: one
// measurement of it costs that many node layouts.
constexpr uint64_t TEXT_BYTES_PER_NODE = 64;

uint64_t textWeight(const DOMNode* node) {
    return node->text == nullptr ? 0 : std::strlen(node->text) / TEXT_BYTES_PER_NODE;
}

// The same weight, as each measurement is charged.
uint64_t measureCost(YGNodeConstRef yogaNode) {
    auto* node = static_cast<DOMNode*>(YGNodeGetContext(yogaNode));
    return node == nullptr ? 0 : textWeight(node);
}

// What the layout of the tree may cost: maxPerNode node layouts for each node
// and for each TEXT_BYTES_PER_NODE bytes of its text (walked without recursion).
uint64_t layoutBudget(const DOMNode* root, uint64_t maxPerNode) {
    uint64_t weight = 0;
    for (const DOMNode* node = root; node != nullptr;) {
        weight += 1 + textWeight(node);
        if (node->firstChild != nullptr) {
            node = node->firstChild;
            continue;
        }
        while (node != root && node->nextSibling == nullptr) node = node->parent;
        node = node == root ? nullptr : node->nextSibling;
    }
    return maxPerNode != 0 && weight > UINT64_MAX / maxPerNode ? UINT64_MAX : weight * maxPerNode;
}

struct ConfigDeleter {
    void operator()(YGConfigRef config) const { YGConfigFree(config); }
};

}  // namespace

LayoutResult* runLayoutPipeline(std::string_view html, OFDRoot* root) {
    std::unique_ptr<LayoutResult, decltype(&destroyLayoutResult)> result(
        new (std::nothrow) LayoutResult(), &destroyLayoutResult);
    if (!result) return nullptr;

    logMessage(LOG_INFO, "begin calculation dom tree");
    result->dom = parseHTML(html.data(), html.size(), root->maxElements);
    if (result->dom == nullptr) {  // past the limit on elements (logged)
        root->failed = true;
        return nullptr;
    }
    logMessage(LOG_INFO, "calculation dom tree is complete");
    result->dom->layout = result.get();

    result->fonts = createFontManager();
    if (result->fonts == nullptr) return nullptr;  // logged by the font manager

    buildToc(result->dom);

    const std::unique_ptr<YGConfig, ConfigDeleter> config(newRootConfig());
    result->yoga = YGNodeNewWithConfig(config.get());

    logMessage(LOG_INFO, "begin bind layout");
    if (!bindLayout(result->dom, result->yoga)) {  // a value the engine cannot take (logged)
        root->failed = true;
        return nullptr;
    }
    logMessage(LOG_INFO, "bind layout is complete");

    const DOMNode* htmlElement = result->dom->firstChild;
    // The leading numbers of its width and height: the unit is ignored (every
    // length is in the layout unit).
    float width = firstTokenNumber(findStyleById(htmlElement, CSS_WIDTH, true), DEFAULT_PAGE_WIDTH);
    float height =
        firstTokenNumber(findStyleById(htmlElement, CSS_HEIGHT, true), DEFAULT_PAGE_HEIGHT);
    if (root->createDocument(width, height) != 0) return nullptr;  // refused and logged
    logInfoFormat("set document size:%f %f", static_cast<double>(width),
                  static_cast<double>(height));

    if (YGNodeGetChildCount(result->yoga) > 0) {
        YGNodeRef htmlNode = YGNodeGetChild(result->yoga, 0);
        YGNodeStyleSetWidth(htmlNode, width);
        YGNodeStyleSetHeight(htmlNode, height);
    }

    logMessage(LOG_INFO, "begin calculate layout tree");
    LayoutBudget budget(layoutBudget(result->dom, root->maxLayoutWorkPerNode), &measureCost);
    bool laidOut = false;
    {
        // Nothing changes the tree's texts or styles from here to the end
        // of the layout.
        const TextPass pass(*result);
        shapeTextsAhead(result->yoga, root->workerPool());
        laidOut = budget.run([&] {
            YGNodeCalculateLayout(result->yoga, width, NAN, YGDirectionLTR);
            result->capped.finish();
        });
    }
    if (!laidOut) {
        logErrorFormat(
            "layout work larger than the limit of %llu node layouts per node: "
            "stopped after %llu",
            static_cast<unsigned long long>(root->maxLayoutWorkPerNode),
            static_cast<unsigned long long>(budget.spent()));
        root->failed = true;
        return nullptr;
    }
    logInfoFormat("calculate layout tree is complete: %llu of %llu node layouts",
                  static_cast<unsigned long long>(budget.spent()),
                  static_cast<unsigned long long>(budget.limit()));

    logMessage(LOG_INFO, "begin render ofd");
    renderTree(result->yoga, root);
    // The model holds nothing of the node tree from here on: the tree goes
    // before the package is written.
    root->endRenderWalk();
    logMessage(LOG_INFO, "render ofd complete");
    return result.release();
}

void destroyLayoutResult(LayoutResult* result) {
    if (result == nullptr) return;
    releaseFonts(result->fonts);
    freeDOMTree(result->dom);
    freeLayoutTree(result->yoga);
    delete result;
}
