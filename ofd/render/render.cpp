#include "ofd/render/render.h"

#include <climits>
#include <string>
#include <string_view>

#include "base/logger.h"
#include "htmlcss/tags.h"
#include "layout/css_property_ids.h"
#include "layout/dom.h"
#include "layout/fonts.h"
#include "layout/layout_result.h"
#include "ofd/model/doc_info.h"
#include "ofd/model/document.h"
#include "ofd/model/objects.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/text_object.h"
#include "ofd/render/border_builder.h"
#include "ofd/render/builders.h"
#include "ofd/render/log_excerpt.h"

namespace {

DOMNode* domOf(YGNodeRef node) {
    return node == nullptr ? nullptr : static_cast<DOMNode*>(YGNodeGetContext(node));
}

bool parentIs(const DOMNode* node, uintptr_t type) {
    return node->parent != nullptr && node->parent->type == type;
}

// Places the element's own box and makes sure its page exists, so that
// containers take part in pagination before their content. A page break the
// element (or an ancestor) asks for applies to the first box placed for the
// declaring element, which is its own: its content then follows it.
void placeElement(DOMNode* dom, OFDRoot* root, PlacementInfo& placement) {
    Document* document = root->document.get();
    if (document == nullptr) return;
    placement.box = dom->box;
    // Header and footer content stands on every page at its own box: it is
    // not paginated, so a footer in the bottom margin makes no page of its
    // own. Links to it go to the first page.
    if (placement.documentWide) {
        placement.pageIndex = 0;
        auto first = document->pages.find(0);
        if (first == document->pages.end())
            first = document->pages.emplace(0, document->newPage(0)).first;
        placement.pageId = first->second->id;
        return;
    }
    const PageBreakRequest request = pageBreakRequest(dom);
    if (!placeOnPage(document->physicalBox.width, document->physicalBox.height, root->pageMargins,
                     dom->box, placement, request.breakAfter, request.pageBreak, request.element,
                     root->maxPages)) {
        root->failed = true;  // logged by placeOnPage
        return;
    }
    if (!root->pageAllowed(placement.pageIndex)) return;
    auto page = document->pages.find(placement.pageIndex);
    if (page == document->pages.end()) {
        page = document->pages.emplace(placement.pageIndex, document->newPage(placement.pageIndex))
                   .first;
    }
    placement.pageId = page->second->id;
}

// Inside a scroll block an element is not paginated on its own: it takes the
// block's page, at the block's placed position plus its position inside the
// block, and records no shift.
void placeInBlock(const DOMNode* dom, const ScrollObject& block, PlacementInfo& placement) {
    placement.box = block.placedBox(dom->box);
    placement.pageIndex = block.pageIndex;
    placement.pageId = block.pageId;
}

// "id" and "DIR_ID" name this element as a link destination; the first
// element to use a name keeps it.
void addNamedDestinations(const DOMNode* dom, OFDRoot* root, const PlacementInfo& placement) {
    if (root->document == nullptr) return;
    for (const char* attribute : {"id", "DIR_ID"}) {
        const char* value = findAttribute(dom, attribute, false);
        if (value == nullptr) continue;
        const ActionTarget target = destinationAt(ACTION_GOTO, placement);
        const bool added =
            root->document->namedDestinations.emplace(std::string("#") + value, target).second;
        // A contents entry's name taken by an earlier element's own id: the
        // author's destination stays, and the entry jumps there.
        if (!added && std::string_view(attribute) == "DIR_ID") {
            const char* id = findAttribute(dom, "id", false);
            if (id == nullptr || std::string(id) != value) {
                logWarnFormat(
                    "contents entry destination '%s' is already the id of an earlier element; "
                    "the entry jumps to that element",
                    value);
            }
        }
    }
}

// A link whose target the package cannot hold is left out of every object
// under it (copyAnchorLink); it is named once, here.
void warnOfUnwritableLink(const DOMNode* anchor) {
    const char* href = findAttribute(anchor, "href", false);
    if (href == nullptr || hasWritableTarget(href)) return;
    logMessage(LOG_WARN, "link href '" + logExcerpt(href) +
                             "' holds only characters a package cannot hold; the link is left out");
}

// The builder of the element's kind. Builders that make page objects take the
// walk's placement record; those that make document records take the
// element's own placement.
void buildKindSpecific(DOMNode* dom, OFDRoot* root, PlacementInfo& placement,
                       const PlacementInfo& own) {
    switch (dom->type) {
        case TAG_P:
        case TAG_TEXT:
        case TAG_SPAN:
            buildTextObject(dom, root, placement);
            break;
        case TAG_IMAGE:
        case TAG_IMG:
            buildImageObject(dom, root, placement);
            break;
        case TAG_SVG:
            buildSvg(dom, root, placement);
            break;
        case TAG_AUDIO:
        case TAG_VIDEO:
            buildMediaObject(dom, root);
            break;
        case TAG_EMBED:
            buildAttachment(dom, root);
            break;
        case TAG_OBJECT:
            buildEngineeringObject(dom, root, own);
            break;
        case TAG_NAV:
            buildNav(dom, root);
            break;
        case TAG_A:
            warnOfUnwritableLink(dom);
            break;
        default:
            break;
    }
}

}  // namespace

ActionTarget destinationAt(int kind, const PlacementInfo& placed) {
    ActionTarget target;
    target.kind = kind;
    target.left = placed.box.x;
    target.top = placed.box.y;
    target.pageId = placed.pageId;
    target.pageIndex = placed.pageIndex;
    return target;
}

void renderTree(YGNodeRef node, OFDRoot* root) {
    // Iterative pre-order walk over the flexbox tree (its depth follows the
    // document's, which may be large).
    struct Frame {
        YGNodeRef node;
        size_t nextChild;
    };
    std::vector<Frame> stack;
    auto visit = [&](YGNodeRef current) -> bool {  // true: descend into children
        DOMNode* dom = domOf(current);
        if (dom == nullptr) return false;
        PlacementInfo placement;
        switch (dom->type) {
            case TAG_DOCUMENT:
                break;
            case TAG_HEADER:
            case TAG_FOOTER:
                placement.documentWide = true;
                placement.fromFooter = dom->type == TAG_FOOTER;
                parseHideList(dom, root, dom->type == TAG_HEADER);
                renderSubtree(current, root, placement);
                return false;
            case TAG_HTML:
                applyPageSettings(current, root, dom);
                // A tag here makes the root of the document's tag tree.
                applyCustomTag(dom, root, placement, 0);
                break;
            case TAG_META:
                applyMetaElement(dom, root);
                break;
            case TAG_TITLE:
                if (dom->firstChild != nullptr && dom->firstChild->text != nullptr) {
                    root->docInfo.title = dom->firstChild->text;
                }
                break;
            default:
                if (!parentIs(dom, TAG_TITLE)) renderNode(current, root, placement);
                break;
        }
        return true;
    };
    // Leaving an element's subtree closes the lines of the page numbers in it.
    auto leave = [&](YGNodeRef done) { root->numberLines.leave(done); };
    if (node == nullptr) return;
    if (!visit(node)) {
        leave(node);
        return;
    }
    stack.push_back({node, 0});
    // A document that cannot be built (a limit reached) stops the walk at once.
    while (!stack.empty() && !root->failed) {
        Frame& top = stack.back();
        if (top.nextChild >= YGNodeGetChildCount(top.node)) {
            leave(top.node);
            stack.pop_back();
            continue;
        }
        YGNodeRef child = YGNodeGetChild(top.node, top.nextChild++);
        if (visit(child)) {
            stack.push_back({child, 0});
        } else {
            leave(child);
        }
    }
}

void renderSubtree(YGNodeRef node, OFDRoot* root, PlacementInfo& placement) {
    // A document that cannot be built (a limit reached) stops the walk at once.
    if (node == nullptr || root->failed) return;
    renderNode(node, root, placement);
    const size_t count = YGNodeGetChildCount(node);
    for (size_t i = 0; i < count; ++i) renderSubtree(YGNodeGetChild(node, i), root, placement);
    root->numberLines.leave(node);
}

void renderNode(YGNodeRef node, OFDRoot* root, PlacementInfo& placement) {
    DOMNode* dom = domOf(node);
    if (dom == nullptr || dom->type == TAG_DOCUMENT) return;

    Box box{YGNodeLayoutGetLeft(node), YGNodeLayoutGetTop(node), YGNodeLayoutGetWidth(node),
            YGNodeLayoutGetHeight(node)};
    if (dom->type == TAG_P || parentIs(dom, TAG_P) || findAttribute(dom, "noblock", false)) {
        box.height = 0;
    }
    readBorderWidths(dom);
    dom->box = box;

    // Boxes inside scroll blocks are made absolute too: the block moves its
    // content to where it is placed.
    if (dom->parent != nullptr && YGNodeStyleGetPositionType(node) != YGPositionTypeAbsolute) {
        translateBox(dom->box, dom->parent->box);
    }
    const ScrollObject* scroll = findEnclosingScroll(dom, *root);  // an ancestor's block

    buildScrollContainer(dom, root, placement);

    if (dom->type != TAG_HEAD && dom->type != TAG_BODY) {
        if (scroll != nullptr) {
            placeInBlock(dom, *scroll, placement);
        } else {
            placeElement(dom, root, placement);
        }
    }
    // The element's own placement: anchors, outline items, tags and
    // engineering objects point here, whatever the builders place after it.
    const PlacementInfo own = placement;

    if (dom->styles != nullptr) {
        drawBackground(dom, root, placement);
        drawBorders(dom, root, placement);
    }
    buildKindSpecific(dom, root, placement, own);
    // embed and object elements make their "id" a destination of their own kind.
    if (dom->type != TAG_EMBED && dom->type != TAG_OBJECT) addNamedDestinations(dom, root, own);

    buildBarcode(dom, root, placement);
    applyCustomTag(dom, root, own, 0);
    buildOutlineItem(dom, root, own);
    // The pages this element reached repeat the header and footer, and the
    // objects of a scroll block pass no other check.
    root->pageObjectsAllowed();
}

void applyPageSettings(YGNodeRef htmlNode, OFDRoot* root, DOMNode* html) {
    PageMargins margins;
    margins.left = YGNodeLayoutGetPadding(htmlNode, YGEdgeLeft);
    margins.top = YGNodeLayoutGetPadding(htmlNode, YGEdgeTop);
    margins.right = YGNodeLayoutGetPadding(htmlNode, YGEdgeRight);
    margins.bottom = YGNodeLayoutGetPadding(htmlNode, YGEdgeBottom);
    root->setPageMargins(margins);  // refuses (and flags) margins that leave no page

    const TokenList* subfonts = findStyleByName(html, "subfonts", false);
    if (subfonts != nullptr && std::string(subfonts->tokens[0]) == "true" &&
        html->layout != nullptr && html->layout->fonts != nullptr) {
        html->layout->fonts->embedFonts = true;
    }
}

void applyMetaElement(const DOMNode* meta, OFDRoot* root) {
    setDocInfo(root->docInfo, root->docType, findAttribute(meta, "name", true),
               findAttribute(meta, "content", true));
}

void readBorderWidths(DOMNode* node) {
    // The width is read by kind, like the rest of the value: its leading number.
    if (const TokenList* border = findStyleById(node, CSS_BORDER, false)) {
        const float width = parseBorderValue(border).width;
        for (float& side : node->borderWidths) side = width;
        return;
    }
    const uint32_t sides[4] = {CSS_BORDER_LEFT, CSS_BORDER_TOP, CSS_BORDER_RIGHT,
                               CSS_BORDER_BOTTOM};
    for (int i = 0; i < 4; ++i) {
        if (const TokenList* side = findStyleById(node, sides[i], false)) {
            node->borderWidths[i] = parseBorderValue(side).width;
        }
    }
}

void parseHideList(const DOMNode* node, OFDRoot* root, bool header) {
    const char* text = findAttribute(node, "hide", true);
    if (text == nullptr || *text == 0 || root->document == nullptr) return;
    int number = 0;
    bool digits = false;
    for (const char* p = text; *p != 0; ++p) {
        const bool last = p[1] == 0;
        if (*p >= '0' && *p <= '9') {
            const int digit = *p - '0';
            // A number too long for an int stays at the largest one.
            number = number > (INT_MAX - digit) / 10 ? INT_MAX : number * 10 + digit;
            digits = true;
        } else if ((*p == ',' || last) && digits) {
            root->document->hideRepeatedOn(!header, number);
            number = 0;
            digits = false;
        }
    }
    if (digits) root->document->hideRepeatedOn(!header, number);
}

void dumpLayoutTree(YGNodeRef node, int depth) {
    DOMNode* dom = domOf(node);
    if (dom == nullptr) return;
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    // Names of elements the parser knows; an unknown element shows its number.
    const std::string_view name = htmlcss::knownTagName(static_cast<uint32_t>(dom->type));
    line += "<" + (name.empty() ? std::to_string(dom->type) : std::string(name)) + "> at (" +
            std::to_string(YGNodeLayoutGetLeft(node)) + ", " +
            std::to_string(YGNodeLayoutGetTop(node)) + ") size (" +
            std::to_string(YGNodeLayoutGetWidth(node)) + " x " +
            std::to_string(YGNodeLayoutGetHeight(node)) + ")";
    for (const StyleAttribute* s = dom->styles; s != nullptr; s = s->next) {
        line += std::string(" [") + s->name + "=";
        for (int i = 0; s->values != nullptr && i < s->values->count; ++i) {
            line += std::string(s->values->tokens[i]) + " ";
        }
        line += "]";
    }
    if (isMeasuredText(dom) && dom->text != nullptr) line += std::string(" text:") + dom->text;
    for (const DOMAttribute* a = dom->attributes; a != nullptr; a = a->next) {
        line += std::string(" ") + a->name + "='" + a->value + "'";
    }
    logMessage(LOG_DEBUG, line);
    const size_t count = YGNodeGetChildCount(node);
    for (size_t i = 0; i < count; ++i) dumpLayoutTree(YGNodeGetChild(node, i), depth + 1);
}
