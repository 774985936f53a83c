// Real fonts and a laid-out node tree for the layout suites and benchmarks.
#pragma once

#include <yoga/Yoga.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/worker_pool.h"
#include "jsonhook/json.h"
#include "layout/dom.h"
#include "layout/fonts.h"
#include "layout/html_parser.h"
#include "layout/layout_result.h"
#include "layout/style.h"
#include "layout/text_pass.h"
#include "layout/text_preshape.h"
#include "support/font_files.h"

namespace layouttest {

using testsupport::DEJAVU_SANS;
using testsupport::WQY_ZENHEI;
inline const std::string WQY = "WenQuanYi Zen Hei";
inline const std::string DEJAVU = "DejaVu Sans";

// WenQuanYi Zen Hei's design: 1024 units per em (so every value below is an
// exact binary fraction), ascender 986, descender -304, ideographs one em wide.
inline constexpr float WQY_UPEM = 1024;
inline constexpr float WQY_ASCENDER = 986;
inline constexpr float WQY_DESCENDER = -304;
inline constexpr float WQY_IDEOGRAPH = 1024;
inline constexpr float WQY_LATIN_A = 552;
inline constexpr float WQY_SPACE = 307;

inline nlohmann::json fontConfig() {
    return {
        {"font",
         {{"default", WQY},
          {"list",
           {{{"name", WQY}, {"path", WQY_ZENHEI}}, {{"name", DEJAVU}, {"path", DEJAVU_SANS}}}}}}};
}

// A node tree with its font chain and flexbox tree, freed as the pipeline's
// result is: fonts, nodes, then the flexbox tree.
class Document {
  public:
    Document() {
        result.fonts = createFontManager(fontConfig());
        result.dom = createDOMNode(TAG_DOCUMENT);
        result.dom->layout = &result;
    }
    ~Document() {
        releaseFonts(result.fonts);
        freeDOMTree(result.dom);
        freeLayoutTree(result.yoga);
        if (config != nullptr) YGConfigFree(config);
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    DOMNode* root() { return result.dom; }
    // Replaces the tree by the one the HTML text parses into.
    DOMNode* parse(const std::string& html) {
        freeDOMTree(result.dom);
        result.dom = parseHTML(html.c_str(), html.size());
        result.dom->layout = &result;
        return result.dom;
    }
    FontRecord* fonts() { return result.fonts; }

    // An element under parent with declarations given as {name, id, tokens}.
    struct Declaration {
        const char* name;
        uint32_t id;
        std::vector<const char*> tokens;
    };
    DOMNode* element(DOMNode* parent, uintptr_t type, const std::vector<Declaration>& styles = {}) {
        DOMNode* node = createDOMNode(type);
        // The parse lists declarations newest first; addStyle puts each at the head.
        for (auto it = styles.rbegin(); it != styles.rend(); ++it) {
            addStyle(node, it->name, it->id, it->tokens);
        }
        appendChild(parent, node);
        return node;
    }
    DOMNode* text(DOMNode* parent, const std::string& content, int32_t flags = TEXT_PLAIN) {
        DOMNode* node = createDOMNode(TAG_TEXT);
        node->setText(content.data(), content.size());
        node->textFlags = flags;
        node->layout = &result;  // binding does this too; set here for measuring alone
        appendChild(parent, node);
        return node;
    }

    // Binds and lays out the tree as the pipeline does: a root with the
    // pipeline's configuration; the html element (the root's first child)
    // gets the page size. With shapingThreads above 0 the texts are shaped
    // ahead on that many threads before the tree is laid out, as the pipeline
    // shapes them; otherwise each is shaped when it is measured.
    void layOut(float pageWidth = 210, float pageHeight = 297,
                YGDirection direction = YGDirectionLTR, unsigned shapingThreads = 0) {
        config = newRootConfig();
        result.yoga = YGNodeNewWithConfig(config);
        bindLayout(result.dom, result.yoga);
        if (YGNodeGetChildCount(result.yoga) > 0) {
            YGNodeRef html = YGNodeGetChild(result.yoga, 0);
            YGNodeStyleSetWidth(html, pageWidth);
            YGNodeStyleSetHeight(html, pageHeight);
        }
        const TextPass pass(result);
        if (shapingThreads > 0) {
            WorkerPool pool(shapingThreads > 1 ? shapingThreads : 0);
            shapeTextsAhead(result.yoga, &pool);
        }
        YGNodeCalculateLayout(result.yoga, pageWidth, YGUndefined, direction);
        result.capped.finish();
    }
    YGNodeRef yoga() { return result.yoga; }

  private:
    LayoutResult result;
    YGConfigRef config = nullptr;
};

// The first element in document order under root (root included) whose "id"
// attribute is the given one; null when there is none. Walks without
// recursion, so deep documents are searched too.
inline const DOMNode* elementById(const DOMNode* root, const char* id) {
    for (const DOMNode* node = root; node != nullptr;) {
        const char* value = findAttribute(node, "id", false);
        if (value != nullptr && std::strcmp(value, id) == 0) return node;
        if (node->firstChild != nullptr) {
            node = node->firstChild;
            continue;
        }
        while (node != root && node->nextSibling == nullptr) node = node->parent;
        node = node == root ? nullptr : node->nextSibling;
    }
    return nullptr;
}
inline DOMNode* elementById(DOMNode* root, const char* id) {
    return const_cast<DOMNode*>(elementById(static_cast<const DOMNode*>(root), id));
}

// The flexbox node bound to the DOM node in the tree under root; null when none.
inline YGNodeRef yogaNodeOf(YGNodeRef root, const DOMNode* node) {
    std::vector<YGNodeRef> pending{root};
    while (!pending.empty()) {
        YGNodeRef current = pending.back();
        pending.pop_back();
        if (YGNodeGetContext(current) == node) return current;
        for (size_t i = 0; i < YGNodeGetChildCount(current); ++i) {
            pending.push_back(YGNodeGetChild(current, i));
        }
    }
    return nullptr;
}

}  // namespace layouttest
