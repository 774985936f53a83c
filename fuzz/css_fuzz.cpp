// libFuzzer target for the CSS side of the HTML and CSS library: the
// tokenizer, the parser (style sheets and declaration lists), property value
// grammars, selectors and the cascade. The input is used as a style sheet for
// a fixed document and as a "style" attribute; every element's declarations
// are then resolved.
//
// Build with -DPAGINOR_FUZZ=ON (clang), then for example:
//   build/fuzz/fuzz/css_fuzz -max_len=4096 -timeout=5 -close_fd_mask=1
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "htmlcss/css_parser.h"
#include "htmlcss/document.h"
#include "htmlcss/properties.h"

namespace {

const char* const DOCUMENT = R"(<!DOCTYPE html><html lang="en"><head><title>t</title></head>
<body class="a b"><header id="h" class="x">h</header>
<div id="main" class="container row" data-role="cell-1" title="Alpha beta">
  <p class="lead first">one <span>two</span></p><p>three</p><ul><li>1</li><li class="odd">2</li><li>3</li></ul>
  <table><tbody><tr><td>a</td><td>b</td></tr><tr><td colspan=2>c</td></tr></tbody></table>
  <a href="#x">link</a><input type="checkbox" checked disabled><pagenum></pagenum>
  <svg viewBox="0 0 1 1"><linearGradient id="g"/><path d="M0 0"/></svg>
</div><footer>f</footer></body></html>)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view css(reinterpret_cast<const char*>(bytes), size);

    htmlcss::PropertyRegistry properties;
    htmlcss::parseDeclarationList(css, properties);

    htmlcss::Document document;
    if (document.parse(DOCUMENT, css) != htmlcss::ParseStatus::Ok) return 0;
    std::vector<const htmlcss::Declaration*> resolved;
    std::vector<const htmlcss::Node*> stack{&document.root()};
    while (!stack.empty()) {
        const htmlcss::Node* node = stack.back();
        stack.pop_back();
        if (node->isElement()) {
            document.resolveDeclarations(*node, resolved);
            for (const htmlcss::Declaration* declaration : resolved) {
                const bool known = !htmlcss::isCustomPropertyNumber(declaration->property);
                if (known && declaration->pieces.empty()) __builtin_trap();
            }
        }
        for (const htmlcss::Node* child = node->firstChild; child != nullptr;
             child = child->nextSibling) {
            stack.push_back(child);
        }
    }
    return 0;
}
