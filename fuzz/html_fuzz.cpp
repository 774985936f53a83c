// libFuzzer target for the tree walk: arbitrary bytes parsed as HTML into the
// node tree (gumbo's tree building behind the nesting guard and the depth cap,
// the style sheets and style attributes met on the way, inline SVG
// serialisation, placeholders, text cleaning), then the tree is checked and
// freed.
//
// Build with -DPAGINOR_FUZZ=ON (clang), then for example:
//   build/fuzz/fuzz/html_fuzz -max_len=65536 -timeout=10 -close_fd_mask=1
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "htmlcss/document.h"
#include "layout/dom.h"
#include "layout/html_parser.h"

namespace {

// Long texts are taken out of the HTML while gumbo parses it: the tree must
// be the one of the HTML as written.
bool sameTree(const htmlcss::Node& a, const htmlcss::Node& b) {
    std::vector<std::pair<const htmlcss::Node*, const htmlcss::Node*>> stack{{&a, &b}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if (x->kind != y->kind || x->ns != y->ns || x->name != y->name || x->data != y->data ||
            x->attributes.size() != y->attributes.size())
            return false;
        for (size_t i = 0; i < x->attributes.size(); ++i) {
            if (x->attributes[i].name != y->attributes[i].name ||
                x->attributes[i].value != y->attributes[i].value)
                return false;
        }
        const htmlcss::Node* cx = x->firstChild;
        const htmlcss::Node* cy = y->firstChild;
        for (; cx != nullptr && cy != nullptr; cx = cx->nextSibling, cy = cy->nextSibling)
            stack.push_back({cx, cy});
        if (cx != nullptr || cy != nullptr) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    {
        const std::string_view html(reinterpret_cast<const char*>(bytes), size);
        htmlcss::Document taken;
        htmlcss::Document written;
        if (taken.parse(html, "") == htmlcss::ParseStatus::Ok &&
            written.parse(html, "", false) == htmlcss::ParseStatus::Ok &&
            !sameTree(taken.root(), written.root()))
            __builtin_trap();
        // Bounds low enough to stop many inputs midway: a parse that stays
        // within them gives the same tree, one that does not leaves nothing.
        htmlcss::Document bounded;
        htmlcss::ParseLimits limits;
        limits.maxElements = 40;
        limits.maxBytes = 4096;
        bounded.setLimits(limits);
        const htmlcss::ParseStatus status = bounded.parse(html, "");
        if (status == htmlcss::ParseStatus::Ok && taken.nodeCount() != 0 &&
            !sameTree(taken.root(), bounded.root()))
            __builtin_trap();
        if ((status == htmlcss::ParseStatus::ElementLimit ||
             status == htmlcss::ParseStatus::MemoryLimit) &&
            (bounded.nodeCount() != 0 || bounded.root().firstChild != nullptr))
            __builtin_trap();
    }
    DOMNode* root = parseHTML(reinterpret_cast<const char*>(bytes), size);
    // Every list the parse makes holds at least two tokens, every node lies
    // within the depth cap, and parents and children agree.
    std::vector<std::pair<const DOMNode*, size_t>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > 514) __builtin_trap();
        for (const StyleAttribute* s = node->styles; s != nullptr; s = s->next) {
            if (s->values == nullptr || s->values->count < 2) __builtin_trap();
        }
        if (node->text != nullptr) (void)std::strlen(node->text);
        for (const DOMNode* child = node->firstChild; child != nullptr;
             child = child->nextSibling) {
            if (child->parent != node) __builtin_trap();
            stack.push_back({child, depth + 1});
        }
    }
    freeDOMTree(root);
    return 0;
}
