#include "layout/html_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_policy.h"
#include "base/logger.h"
#include "base/speed_switches.h"
#include "base/utf8.h"
#include "htmlcss/document.h"
#include "layout/css_property_ids.h"

namespace {

// What the records of one attribute and one declaration take besides their
// texts (a declaration's token array starts with 8 slots).
constexpr uint64_t ATTRIBUTE_RECORD_BYTES = sizeof(DOMAttribute) + 2;
constexpr uint64_t DECLARATION_RECORD_BYTES =
    sizeof(StyleAttribute) + sizeof(TokenList) + 8 * sizeof(char*);

[[noreturn]] void failWithError(const char* message) {
    logErrorFormat("%s", message);
    endProcess(1);
}

[[noreturn]] void failWithInfo(const char* message) {
    logInfoFormat("%s", message);
    std::fputs("\n", stdout);
    endProcess(1);
}

// The memory the attributes and declarations of the tree's elements take
// (approximately: their records and texts), against what the limit on
// elements allows them.
struct DataBudget {
    uint64_t spent = 0;
    uint64_t limit = UINT64_MAX;
    bool take(uint64_t bytes) {
        spent += bytes;
        return spent <= limit;
    }
};

// Copies the element's resolved declarations, in ascending property number,
// each to the head of the list (so the list ends in descending order). False
// when they take the budget past its limit (some may be copied).
bool copyDeclarations(const htmlcss::Document& document, const htmlcss::Node& element,
                      DOMNode* node, std::vector<const htmlcss::Declaration*>& declarations,
                      DataBudget& budget) {
    document.resolveDeclarations(element, declarations);
    // A style sheet's rule can give every element it matches any number of
    // declarations: counted before they are copied.
    uint64_t bytes = 0;
    for (const htmlcss::Declaration* declaration : declarations) {
        bytes += DECLARATION_RECORD_BYTES + declaration->name.size() + 1;
        for (const std::string& piece : declaration->pieces) bytes += piece.size() + 1;
    }
    if (!budget.take(bytes)) return false;
    for (const htmlcss::Declaration* declaration : declarations) {
        TokenList* values = createTokenList();
        if (values == nullptr) continue;
        bool ok = true;
        for (const std::string& piece : declaration->pieces) {
            if (collectValueToken(piece.data(), piece.size(), values) != VALUE_TOKEN_OK) {
                ok = false;
                break;
            }
        }
        // Readers may always look at the second token as a unit.
        while (ok && values->count < 2) ok = appendToken(values, "", 0);
        if (!ok) {
            freeTokenList(values);
            delete values;
            continue;
        }
        const uint32_t propertyId = htmlcss::isCustomPropertyNumber(declaration->property)
                                        ? CSS_CUSTOM
                                        : declaration->property;
        if (addStyleList(node, declaration->name.c_str(), propertyId, values) == nullptr) continue;
        if (declaration->important) std::puts(" !important");
    }
    return true;
}

void logDataLimit(uint64_t maxElements, uint64_t maxDataBytes) {
    logErrorFormat(
        "document larger than the limit of %llu elements: their attributes and styles take more "
        "than the %llu MiB that many elements may take (%llu bytes an element)",
        static_cast<unsigned long long>(maxElements),
        static_cast<unsigned long long>(maxDataBytes >> 20),
        static_cast<unsigned long long>(ELEMENT_DATA_BYTES));
}

DOMNode* createOrFail(uintptr_t type) {
    DOMNode* node = createDOMNode(type);  // logs the failure itself
    if (node == nullptr) endProcess(1);
    return node;
}

// A "pagenum..." or "pagecount..." element becomes a div holding the text node
// that the page-number objects replace.
void convertPlaceholder(DOMNode* node, std::string_view name) {
    int32_t flags = 0;
    if (name.substr(0, 7) == "pagenum") {
        flags = PAGE_NUMBER;
    } else if (name.substr(0, 9) == "pagecount") {
        flags = PAGE_COUNT;
    } else {
        return;
    }
    node->type = TAG_DIV;
    DOMNode* digits = createOrFail(TAG_TEXT);
    digits->textFlags = flags;
    digits->setText("0123456789", 10);
    appendChild(node, digits);
}

void addText(const htmlcss::Node& text, DOMNode* parent) {
    std::string copy = text.data;
    size_t length = copy.size();
    sanitizeUtf8(copy.data(), &length);
    if (length == 0 || isAllWhitespace(copy.c_str())) return;
    DOMNode* node = createOrFail(TAG_TEXT);
    const htmlcss::Node* owner = text.parent;
    node->textFlags =
        owner != nullptr && owner->isElement() && owner->tag == TAG_TITLE ? TEXT_TITLE : TEXT_PLAIN;
    node->setText(copy.data(), length);
    appendChild(parent, node);
}

// Makes the node of one element; returns it, with descend set when its
// children are to be walked. overBudget is set when its attributes and
// declarations take the budget past its limit.
DOMNode* addElement(const htmlcss::Document& document, const htmlcss::Node& element,
                    DOMNode* parent, bool& descend,
                    std::vector<const htmlcss::Declaration*>& declarations, DataBudget& budget,
                    bool& overBudget) {
    descend = false;
    if (isSkippedTag(element.tag)) return nullptr;
    DOMNode* node = createOrFail(element.tag);
    appendChild(parent, node);
    for (const htmlcss::Attribute& attribute : element.attributes) {
        if (!budget.take(ATTRIBUTE_RECORD_BYTES + attribute.name.size() + attribute.value.size())) {
            overBudget = true;
            return node;
        }
        node->addAttribute(attribute.name.data(), attribute.name.size(), attribute.value.data(),
                           attribute.value.size());
    }
    if (element.tag != TAG_SVG && element.tag != TAG_PATH &&
        !copyDeclarations(document, element, node, declarations, budget)) {
        overBudget = true;
        return node;
    }
    if (element.tag == TAG_SVG) {
        const std::string markup = htmlcss::serializeElement(element);
        node->setText(markup.data(), markup.size());
        if (node->text != nullptr) return node;  // the children live in the text
    }
    convertPlaceholder(node, document.tagName(element.tag));
    descend = element.firstChild != nullptr;
    return node;
}

}  // namespace

int collectValueToken(const char* piece, size_t length, TokenList* list) {
    if (length == 0) return VALUE_TOKEN_OK;
    if (length == 1 && piece[0] == ':') return VALUE_TOKEN_OK;
    if (piece[0] == ',' || piece[0] == ' ') return VALUE_TOKEN_OK;
    return appendToken(list, piece, length) ? VALUE_TOKEN_OK : VALUE_TOKEN_NO_MEMORY;
}

bool isSkippedTag(uintptr_t tag) {
    switch (tag) {
        case TAG_BASE:
        case TAG_BASEFONT:
        case TAG_BGSOUND:
        case TAG_LINK:
        case TAG_NOFRAMES:
        case TAG_SCRIPT:
        case TAG_STYLE:
        case TAG_TEMPLATE:
            return true;
        default:
            return false;
    }
}

DOMNode* parseHTML(const char* html, size_t length, uint64_t maxElements) {
    if (html == nullptr) failWithError("Failed to read HTML file");
    std::unique_ptr<htmlcss::Document> document(new (std::nothrow) htmlcss::Document());
    if (!document) failWithInfo("Failed to create HTML Document");
    const uint64_t maxDataBytes = maxElements > UINT64_MAX / ELEMENT_DATA_BYTES
                                      ? UINT64_MAX
                                      : maxElements * ELEMENT_DATA_BYTES;
    htmlcss::ParseLimits limits;
    limits.maxElements = static_cast<size_t>(std::min<uint64_t>(maxElements, SIZE_MAX));
    limits.maxBytes = static_cast<size_t>(std::min<uint64_t>(maxDataBytes, SIZE_MAX));
    document->setLimits(limits);
    // Nothing usable is left after a failed parse: going on would write an
    // empty document as if the run had succeeded.
    switch (document->parse(std::string_view(html, length), DEFAULT_STYLE_SHEET,
                            !speedPieceOff(SpeedPiece::TextTakeOut))) {
        case htmlcss::ParseStatus::Ok:
            break;
        case htmlcss::ParseStatus::ElementLimit:
            logErrorFormat("document larger than the limit of %llu elements: the HTML makes more",
                           static_cast<unsigned long long>(maxElements));
            return nullptr;
        case htmlcss::ParseStatus::MemoryLimit:
            logDataLimit(maxElements, maxDataBytes);
            return nullptr;
        case htmlcss::ParseStatus::OutOfMemory:
            // Ends the run as memory running out anywhere else does.
            throw std::bad_alloc();
        default:
            failWithInfo("Failed to parse HTML");
    }

    DOMNode* root = createOrFail(TAG_DOCUMENT);
    std::vector<const htmlcss::Declaration*> declarations;
    DataBudget budget;
    budget.limit = maxDataBytes;
    const htmlcss::Node& top = document->root();
    const htmlcss::Node* node = top.firstChild;
    DOMNode* parent = root;  // the node made for node's parent
    // Document order without recursion: into the children of a copied element,
    // then along the siblings, climbing back up at the end of each list.
    while (node != nullptr) {
        if (node->kind == htmlcss::NodeKind::Element) {
            bool descend = false;
            bool overBudget = false;
            DOMNode* made =
                addElement(*document, *node, parent, descend, declarations, budget, overBudget);
            if (overBudget) {
                logDataLimit(maxElements, maxDataBytes);
                freeDOMTree(root);
                return nullptr;
            }
            if (descend) {
                parent = made;
                node = node->firstChild;
                continue;
            }
        } else if (node->kind == htmlcss::NodeKind::Text) {
            addText(*node, parent);
        }
        while (node != nullptr && node->nextSibling == nullptr) {
            node = node->parent;
            if (node == &top) {
                node = nullptr;
                break;
            }
            parent = parent->parent;
        }
        if (node != nullptr) node = node->nextSibling;
    }
    return root;
}
