// Page objects: what every graphic unit on an OFD page shares (BaseObject),
// the two simplest kinds (images and scroll blocks), link destinations, and
// the link of an object's enclosing a element.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/box.h"
#include "layout/css_values.h"
#include "ofd/xml/xml_writer.h"

struct DOMNode;
class Document;
class Page;

// Kinds of named destination (the value of Document::namedDestinations).
enum ActionKind : int {
    ACTION_GOTO = 0,         // a position on a page
    ACTION_GOTOA = 1,        // an attachment
    ACTION_MOVIE = 2,        // a video resource
    ACTION_SOUND = 3,        // an audio resource
    ACTION_ENGINEERING = 4,  // an engineering object
};

struct ActionTarget {
    int kind = ACTION_GOTO;
    float left = 0;
    float top = 0;
    int pageId = 0;
    int pageIndex = 0;  // not written
    int id = 0;         // attachment, resource or engineering object ID; 0 for a position
};

// A clipping area of an object; written inside Clips > Clip > Area.
class ClipArea {
  public:
    virtual ~ClipArea() = default;
    virtual int write(XmlElement area, const Page* page) = 0;
};

class BaseObject {
  public:
    // With a node: boundary and layout box from the node's box, and the page
    // break that the node or its nearest declaring ancestor asks for.
    explicit BaseObject(const DOMNode* node);
    virtual ~BaseObject();
    BaseObject(const BaseObject&) = delete;
    BaseObject& operator=(const BaseObject&) = delete;

    // Every kind of object creates its own element under the parent it is
    // given and writes into it, in this order: writeAttributes (those common
    // to all graphic units), its own attributes, writeChildren (the common
    // children), its own children. The part is written as it is made, so no
    // attribute can follow a child.
    virtual int write(XmlElement parent, const Page* page) = 0;

    void setScaleCTM(const float& a, const float& d);

    // False when a number the object would write is NaN or infinite; such an
    // object is a fault of the layout and is left out of the page.
    virtual bool hasFiniteNumbers() const;

    std::unique_ptr<ClipArea> clip;
    Document* document = nullptr;
    Box boundary;
    Box layoutBox;
    float ctm[6] = {1, 0, 0, 1, 0, 0};
    bool hasCtm = false;
    Color fillColor;
    Color strokeColor;
    std::string linkHref;
    std::string linkValue;
    float lineWidth = 0;
    int id = 0;
    int alpha = 255;
    bool stroke = false;
    bool strokeSet = false;
    bool fill = false;
    bool fillSet = false;
    std::vector<float> dashPattern;
    float dashOffset = 0;
    bool hasDashOffset = false;
    bool breakAfter = false;
    bool pageBreak = false;
    // The element whose page-break declaration set the two flags above; a
    // forced break is applied once per such element. Held until the object
    // is filed (OFDRoot::addObject, ScrollObject::addChild), which clears it:
    // the node tree is freed before the package is written.
    const DOMNode* breakElement = nullptr;
    // A document-wide object that came from a footer (else from a header):
    // decides which hide list applies to it.
    bool fromFooter = false;
    // Header or footer content (or the content of such a scroll block),
    // written on every page that shows it.
    bool repeated = false;

  protected:
    // The attributes common to all graphic units.
    void writeAttributes(XmlElement element, const Page* page) const;
    // Makes the object's element, named name, under parent and writes the
    // attributes common to all graphic units into it. Null, with nothing
    // written, when the element cannot be made, or when a number the object
    // would write is not finite: then logged as a fault of "<kind> object".
    XmlElement startElement(XmlElement parent, const Page* page, const char* name,
                            const char* kind) const;
    // The children common to all graphic units, with the colours in the order
    // the element's schema type wants them (path objects: stroke before fill).
    void writeChildren(XmlElement element, const Page* page, bool strokeColorFirst) const;
    // The boundary written on the given page: the object's own, unless its
    // kind places it per page (a page number and the text after it on its
    // line). Writing never changes the object, so a page written twice, or
    // pages written in any order, look the same.
    virtual Box writtenBoundary(const Page* page) const;

  private:
    // "Actions" with the link's one Action, or nothing when the link leads
    // nowhere (an unknown name, or an action element that cannot be made).
    void writeAction(XmlElement element) const;
    // The action element for a named destination.
    void writeActionBody(XmlElement action, const ActionTarget& target) const;
};

class ImageObject : public BaseObject {
  public:
    explicit ImageObject(const DOMNode* node);
    ~ImageObject() override;
    int write(XmlElement parent, const Page* page) override;

    int resourceId = 0;  // MultiMedia ID of the picture
};

// A block whose children are filed in it instead of being paginated. A page
// block has no boundary of its own in the written page, so its children are
// written in page coordinates: the block's placed position plus their
// position inside the block.
class ScrollObject : public BaseObject {
  public:
    explicit ScrollObject(const DOMNode* node);
    ~ScrollObject() override;
    int write(XmlElement parent, const Page* page) override;

    // Takes the child, gives it the next ID of the block's document and files
    // it after the children of the same draw order, without pagination: its
    // boundary (a layout box) is moved with the block (placedBox). The block
    // must have been filed first (that sets its document and its placed
    // boundary). A null child changes nothing.
    void addChild(const int& drawOrder, BaseObject* child);

    // A layout box inside the block where the block's placement puts it:
    // moved by the distance from the block's layout box to its boundary.
    Box placedBox(const Box& layout) const;

    std::multimap<int, std::unique_ptr<BaseObject>> children;
    // The page the block was placed on (that of the outer block for a block
    // inside another); its content takes this page.
    int pageIndex = 0;
    int pageId = 0;
    // The block it lies in (not owned; null for a block placed on a page) and
    // how many blocks deep it lies, itself counted: 1 on a page.
    ScrollObject* outer = nullptr;
    int level = 1;
};

// Blocks lie at most this many deep: a page part holds each in the one it
// lies in, and its objects in it, so deeper ones would make a part too deep
// for a reader (see xml_writer.h).
inline constexpr int MAX_SCROLL_LEVELS = 100;

// Writes a page object under parent (a layer or a scroll block). An object a
// value of which is too long for a reader (xml_writer.h) would draw something
// else without it: nothing of it is written, and the log says which it was.
void writePageObject(XmlElement parent, BaseObject& object, const Page* page);

// The page break a node asks for: from the nearest of the node and its
// ancestors that declares "page-break-after" or "page-break-before" with the
// value "always" (a break before wins). element is the declaring element.
struct PageBreakRequest {
    bool breakAfter = false;
    bool pageBreak = false;
    const DOMNode* element = nullptr;
};
PageBreakRequest pageBreakRequest(const DOMNode* node);

// Gives the object the "href" and "value" of the nearest enclosing a element
// (the element's ancestors up to, not including, body). An href that the
// package cannot hold (hasWritableTarget) makes no link.
void copyAnchorLink(const DOMNode* element, BaseObject* object);

// Whether a link's href can be written as its target: it is empty (no link)
// or holds more than the characters XML forbids, which are dropped.
bool hasWritableTarget(std::string_view href);
