/*
 * Writes page objects into OFD page XML and works out the page break a node asks for. Each
 * object's write calls startElement, which refuses an object with a non-finite number and
 * otherwise writes the attributes shared by all graphic units. It then writes its own attributes,
 * then writeChildren for Actions, Clips and colours. A link becomes an Actions element in
 * writeAction, which looks up "#name" hrefs among the document's named destinations. A
 * ScrollObject keeps its children in a draw-order multimap, moves their boundaries by the block's
 * placement, and writes each one through writePageObject, which rolls the writer back past any
 * object with an overlong value.
 */
#include "ofd/model/objects.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "base/logger.h"
#include "layout/dom.h"
#include "ofd/model/document.h"
#include "ofd/xml/xml_helpers.h"

namespace {

// The nearest element (the node or an ancestor) that declares a property,
// with the declaration's first value; null when none does.
struct Declared {
    const DOMNode* element = nullptr;
    const char* firstValue = nullptr;
};

// Both break properties, in one walk up the tree (it counts in deep documents).
void nearestBreakDeclarations(const DOMNode* node, Declared& after, Declared& before) {
    // The loop ends as soon as both properties are found or the root is passed. Each property
    // takes its nearest declaring element whatever the value, so a nearer "auto" hides an
    // ancestor's "always". For example, a child with page-break-after: auto under a parent with
    // always yields "auto", and no break.
    for (; node != nullptr && (after.element == nullptr || before.element == nullptr);
         node = node->parent) {
        // A node with no style list cannot declare either property, so it is passed over without a
        // lookup.
        if (node->styles == nullptr) continue;
        if (after.element == nullptr) {
            if (const TokenList* values = findStyleByName(node, "page-break-after", false)) {
                // Only the declaration's first token is kept as its value; any later tokens are
                // ignored.
                after = {node, values->tokens[0]};
            }
        }
        if (before.element == nullptr) {
            if (const TokenList* values = findStyleByName(node, "page-break-before", false)) {
                before = {node, values->tokens[0]};
            }
        }
    }
}

// Null means no declaration was found. The comparison is exact and case-sensitive.
bool isAlways(const char* value) {
    return value != nullptr && std::strcmp(value, "always") == 0;
}

// Writes the three channels as decimal numbers separated by spaces; for example (255, 0, 0) gives
// "255 0 0".
void appendRgb(std::string& out, const Color& color) {
    out += std::to_string(color.r);
    out += ' ';
    out += std::to_string(color.g);
    out += ' ';
    out += std::to_string(color.b);
}

// The colour is a child element with empty text and a Value attribute. Nothing is written when the
// child cannot be made.
void writeColor(XmlElement element, const char* name, const Color& color) {
    const XmlElement node = createChild(element, name, "");
    if (node != nullptr)
        addProperty(node, "Value", [&color](std::string& out) { appendRgb(out, color); });
}

// Builds Goto > Dest, stopping quietly at the first element that cannot be made. The destination
// is always of type XYZ at zoom 1, placed at the target's left and top on its page ID; pageIndex
// is not used.
void writeDest(XmlElement action, const ActionTarget& target) {
    const XmlElement gotoNode = createChild(action, "Goto", "");
    if (gotoNode == nullptr) return;
    const XmlElement dest = createChild(gotoNode, "Dest", "");
    if (dest == nullptr) return;
    addProperty(dest, "Left", [&target](std::string& out) { appendNumber(out, target.left); });
    addProperty(dest, "Top", [&target](std::string& out) { appendNumber(out, target.top); });
    addProperty(dest, "PageID", std::to_string(target.pageId));
    addProperty(dest, "Type", "XYZ");
    addProperty(dest, "Zoom", "1");
}

// True for the kinds of destination an action element is written for.
bool hasActionBody(int kind) {
    // Any kind outside these five returns false, so writeAction writes no Actions at all for it.
    switch (kind) {
        case ACTION_GOTO:
        case ACTION_ENGINEERING:
        case ACTION_GOTOA:
        case ACTION_MOVIE:
        case ACTION_SOUND:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The after declaration is applied first and the before declaration then overwrites it. When both
// are "always", the result is breakAfter false, pageBreak true, and the before element. When
// neither is, the request keeps its defaults.
PageBreakRequest pageBreakRequest(const DOMNode* node) {
    PageBreakRequest request;
    Declared after;
    Declared before;
    nearestBreakDeclarations(node, after, before);
    if (isAlways(after.firstValue)) {
        request.breakAfter = true;
        request.pageBreak = true;
        request.element = after.element;
    }
    if (isAlways(before.firstValue)) {  // a break before wins over one after
        request.breakAfter = false;
        request.pageBreak = true;
        request.element = before.element;
    }
    return request;
}

BaseObject::BaseObject(const DOMNode* node) {
    // A null node leaves the boundary, the layout box and the break fields at their defaults.
    if (node == nullptr) return;
    boundary = node->box;
    layoutBox = node->box;
    const PageBreakRequest request = pageBreakRequest(node);
    breakAfter = request.breakAfter;
    pageBreak = request.pageBreak;
    breakElement = request.element;
}

BaseObject::~BaseObject() = default;

// Sets a pure scale matrix [a 0 0 d 0 0], replacing any earlier CTM, translation included.
void BaseObject::setScaleCTM(const float& a, const float& d) {
    ctm[0] = a;
    ctm[1] = 0;
    ctm[2] = 0;
    ctm[3] = d;
    ctm[4] = 0;
    ctm[5] = 0;
    hasCtm = true;
}

bool BaseObject::hasFiniteNumbers() const {
    // lineWidth and dashOffset are checked even when writeAttributes would leave them out.
    if (!isFiniteBox(boundary) || !std::isfinite(lineWidth) || !std::isfinite(dashOffset)) {
        return false;
    }
    if (hasCtm) {
        for (float value : ctm) {
            if (!std::isfinite(value)) return false;
        }
    }
    for (float value : dashPattern) {
        if (!std::isfinite(value)) return false;
    }
    return true;
}

// The base kind ignores the page and writes the same boundary on every page.
Box BaseObject::writtenBoundary(const Page*) const {
    return boundary;
}

XmlElement BaseObject::startElement(XmlElement parent, const Page* page, const char* name,
                                    const char* kind) const {
    // The check runs before the element is created, so a refused object leaves nothing under the
    // parent. kind is used only in the log line.
    if (!hasFiniteNumbers()) {
        logErrorFormat("%s object %d has a number that is not finite; left out", kind, id);
        return nullptr;
    }
    const XmlElement element = createChild(parent, name, "");
    if (element != nullptr) writeAttributes(element, page);
    return element;
}

void BaseObject::writeAttributes(XmlElement element, const Page* page) const {
    if (element == nullptr) return;
    // With a page, the page gives the ID written for this object; without one, the object's own id
    // is used. A result of 0 writes no ID attribute.
    const int writtenId = page != nullptr ? page->writtenId(this) : id;
    if (writtenId != 0) addProperty(element, "ID", std::to_string(writtenId));
    // Boundary is required on every graphic unit, so it is written also when
    // all four values are 0.
    const Box shown = writtenBoundary(page);
    addProperty(element, "Boundary", [&shown](std::string& out) { appendBox(out, shown); });
    // A width whose magnitude is at most 1e-6 counts as absent, so 0.0000005 is not written.
    if (std::fabs(lineWidth) > 1e-6f) {
        addProperty(element, "LineWidth",
                    [this](std::string& out) { appendNumber(out, lineWidth); });
    }
    if (hasCtm)
        addProperty(element, "CTM", [this](std::string& out) { appendFloats(out, ctm, 6); });
    // 255 is the default, fully opaque alpha, so only other values are written.
    if (alpha != 255) addProperty(element, "Alpha", std::to_string(alpha));
    // Fill and Stroke are written only when explicitly set, as "true" or "false".
    if (fillSet) addProperty(element, "Fill", fill ? "true" : "false");
    if (strokeSet) addProperty(element, "Stroke", stroke ? "true" : "false");
    if (!dashPattern.empty()) {
        addProperty(element, "DashPattern", [this](std::string& out) {
            appendFloats(out, dashPattern.data(), dashPattern.size());
        });
    }
    // DashOffset follows the hasDashOffset flag rather than its value, so an offset of 0 can still
    // be written.
    if (hasDashOffset) {
        addProperty(element, "DashOffset",
                    [this](std::string& out) { appendNumber(out, dashOffset); });
    }
}

void BaseObject::writeChildren(XmlElement element, const Page* page, bool strokeColorFirst) const {
    if (element == nullptr) return;
    // Children in the order of the schema: Actions and Clips of every graphic
    // unit, then the colours of the element's own type.
    if (!linkHref.empty()) writeAction(element);
    if (clip != nullptr) {
        const XmlElement clips = createChild(element, "Clips", "");
        if (clips != nullptr) {
            // TransFlag is not an attribute of Clips in the schema; the clip
            // area is drawn in the object's own space, which is the default.
            const XmlElement clipNode = createChild(clips, "Clip", "");
            const XmlElement area =
                clipNode != nullptr ? createChild(clipNode, "Area", "") : XmlElement();
            // The clip writes its shape into Area, inside Clips > Clip.
            if (area != nullptr) clip->write(area, page);
        }
    }
    // A colour is written only when its flag is both set and true. A fill set to false gives
    // Fill="false" among the attributes and no FillColor child.
    const bool writeFill = fillSet && fill;
    const bool writeStroke = strokeSet && stroke;
    if (strokeColorFirst) {
        if (writeStroke) writeColor(element, "StrokeColor", strokeColor);
        if (writeFill) writeColor(element, "FillColor", fillColor);
    } else {
        if (writeFill) writeColor(element, "FillColor", fillColor);
        if (writeStroke) writeColor(element, "StrokeColor", strokeColor);
    }
}

void BaseObject::writeAction(XmlElement element) const {
    // The schema wants at least one Action in Actions, and one action element
    // in each Action: nothing is written unless the link leads somewhere.
    const std::string& href = linkHref;
    const ActionTarget* target = nullptr;
    // Only an href longer than "#" that starts with '#' is looked up by name. A lone "#" and every
    // other href fall through to the URI branch.
    if (href.size() > 1 && href[0] == '#') {
        // "#name" or "#name@suffix": every destination is reached by its
        // name; what follows an at sign selects nothing.
        const std::string name = href.substr(0, href.find('@'));
        // Every early return comes before Actions is created, so an unresolved name leaves no
        // element behind.
        if (document == nullptr) return;
        const auto found = document->namedDestinations.find(name);
        if (found == document->namedDestinations.end()) return;
        target = &found->second;
        if (!hasActionBody(target->kind)) return;
    }
    const XmlElement actions = createChild(element, "Actions", "");
    if (actions == nullptr) return;
    const XmlElement action = createChild(actions, "Action", "");
    if (action == nullptr) return;
    addProperty(action, "Event", "CLICK");
    if (target != nullptr) {
        writeActionBody(action, *target);
    } else {
        // Any href not resolved as a named destination is written unchanged as the URI of a URI
        // action.
        const XmlElement body = createChild(action, "URI", "");
        if (body != nullptr) addProperty(body, "URI", href);
    }
}

void BaseObject::writeActionBody(XmlElement action, const ActionTarget& target) const {
    // This is reached only from writeAction, after hasActionBody has accepted the kind, so the
    // default branch is never taken from there.
    switch (target.kind) {
        case ACTION_GOTO:
        // The format has no action of its own for an engineering object: a
        // link to one goes to its page and position.
        case ACTION_ENGINEERING:
            writeDest(action, target);
            return;
        case ACTION_GOTOA: {
            const XmlElement node = createChild(action, "GotoA", "");
            if (node == nullptr) return;
            addProperty(node, "AttachID", std::to_string(target.id));
            // An attachment link always asks to open in a new window.
            addProperty(node, "NewWindow", "true");
            return;
        }
        case ACTION_MOVIE:
        case ACTION_SOUND: {
            const XmlElement node =
                createChild(action, target.kind == ACTION_MOVIE ? "Movie" : "Sound", "");
            if (node != nullptr) addProperty(node, "ResourceID", std::to_string(target.id));
            return;
        }
        default:
            return;
    }
}

ImageObject::ImageObject(const DOMNode* node) : BaseObject(node) {}

ImageObject::~ImageObject() = default;

int ImageObject::write(XmlElement parent, const Page* page) {
    // ResourceID must follow the common attributes and precede writeChildren, because the writer
    // emits parts as they are made. The result is 0 even when the object is left out.
    const XmlElement element = startElement(parent, page, "ImageObject", "image");
    if (element == nullptr) return 0;
    addProperty(element, "ResourceID", std::to_string(resourceId));
    writeChildren(element, page, false);
    return 0;
}

ScrollObject::ScrollObject(const DOMNode* node) : BaseObject(node) {}

ScrollObject::~ScrollObject() = default;

int ScrollObject::write(XmlElement parent, const Page* page) {
    // Unlike other objects, this does not go through startElement: the block itself gets no
    // finiteness check and no Boundary. Its children are checked one by one when written.
    const XmlElement element = createChild(parent, "PageBlock", "");
    if (element == nullptr) return 0;
    // A page block has nothing but its ID in the schema: no boundary, colours
    // or scroll flag can be written on it, only its children.
    const int writtenId = page != nullptr ? page->writtenId(this) : id;
    if (writtenId != 0) addProperty(element, "ID", std::to_string(writtenId));
    // The multimap yields the children in ascending draw order, equal orders in the order they
    // were filed. Each child is written or rolled back on its own.
    for (auto& [order, child] : children) writePageObject(element, *child, page);
    return 0;
}

void writePageObject(XmlElement parent, BaseObject& object, const Page* page) {
    // Without a writer there is nowhere to mark or roll back, so nothing is written.
    if (parent.writer == nullptr) return;
    XmlWriter& writer = *parent.writer;
    const XmlWriter::Mark place = writer.mark(parent);
    object.write(parent, page);
    // Everything the object wrote since the mark is undone together, so no partial element of it
    // stays in the page.
    if (!writer.overlongSince(place)) return;
    writer.rollBack(place);
    const int writtenId = page != nullptr ? page->writtenId(&object) : object.id;
    logErrorFormat("page object %d is left out: a value of it is too long for a reader", writtenId);
}

// Only the position moves; width and height stay. For example, layoutBox.x 10, boundary.x 110 and
// a child at x 30 give a placed x of 130.
Box ScrollObject::placedBox(const Box& layout) const {
    Box placed = layout;
    placed.x += boundary.x - layoutBox.x;
    placed.y += boundary.y - layoutBox.y;
    return placed;
}

// From this call the block owns every non-null child, filed or not.
void ScrollObject::addChild(const int& drawOrder, BaseObject* child) {
    if (child == nullptr) return;
    child->breakElement = nullptr;  // not paginated; the node tree goes first
    child->boundary = placedBox(child->boundary);
    if (document == nullptr) {
        // Without a document the child keeps its current id and gets no document. It is still
        // stored, so it is still written with the block.
        logErrorFormat("scroll block %d is not filed yet; its child takes no ID", id);
    } else {
        child->document = document;
        // IDs come from the same counter as addObject, so they never collide with page objects of
        // that document.
        child->id = document->maxUnitId++;
        // The content of a header or footer block is repeated with it.
        child->repeated = repeated;
        child->fromFooter = fromFooter;
        document->countObject(*child);
    }
    // A multimap inserts after existing equal keys, which keeps children of one draw order in the
    // order they were added.
    children.emplace(drawOrder, std::unique_ptr<BaseObject>(child));
}

void copyAnchorLink(const DOMNode* element, BaseObject* object) {
    if (element == nullptr || object == nullptr) return;
    // The search starts at the parent, so the element itself is never taken as the anchor. It
    // stops at body or at the first a element.
    for (const DOMNode* node = element->parent; node != nullptr; node = node->parent) {
        if (node->type == TAG_BODY) return;
        if (node->type == TAG_A) {
            const char* href = findAttribute(node, "href", false);
            const char* value = findAttribute(node, "value", false);
            // An a element without a writable href still ends the search and may set only
            // linkValue.
            if (href != nullptr && hasWritableTarget(href)) object->linkHref = href;
            if (value != nullptr) object->linkValue = value;
            return;
        }
    }
}

bool hasWritableTarget(std::string_view href) {
    // True when the href has no forbidden characters (an empty href included), or when stripping
    // them leaves something. An href made only of forbidden characters gives false.
    return !hasXmlForbidden(href) || !stripXmlForbidden(href).empty();
}
