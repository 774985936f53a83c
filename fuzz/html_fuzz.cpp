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
#include <utility>
#include <vector>

#include "layout/dom.h"
#include "layout/html_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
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
