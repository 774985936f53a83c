// Page-number and page-count objects: the "pagenum" and "pagecount"
// placeholders, whose number is only known when each page is written. The
// placeholder was measured as the ten digits "0123456789"; the number is
// composed from those measured digits, and the text after it on its line
// closes up by the room the number leaves unused.
#pragma once

#include <atomic>
#include <string>

#include "ofd/text_object.h"

class OFDRoot;

// Stored and written like any page object (header and footer copies too), so
// its base class is public. Writing a page changes no object: the number, its
// width and the place of the text after it are computed for the page at hand.
class PageInfoObject : public TextObject {
  public:
    // kind: PAGE_NUMBER or PAGE_COUNT.
    PageInfoObject(const DOMNode* node, int kind);
    ~PageInfoObject() override;

    // Writes the number for this page (the page's number, or the document's
    // page count) as a text object with this object's ID, colours and link,
    // as wide as its digits.
    int write(XmlElement parent, const Page* page) override;

    // The number shown on the page: "" for a kind other than the two.
    std::string numberText(const Page* page) const;

    // The placeholder's width less the width of the number shown on the page:
    // how far the text after it on its line moves left there.
    double unusedRoom(const Page* page) const;

    int kind;
    // Filled by the text builder as the object is made and placed.
    float layoutY = 0;               // y in the laid-out strip: identifies its line
    float layoutRight = 0;           // layout x of its right edge
    const DOMNode* block = nullptr;  // the element holding the placeholder element

  protected:
    Box writtenBoundary(const Page* page) const override;

  private:
    // The line shown on the page: the number, with the measured advance and
    // glyph of each of its digits found in the placeholder's line.
    TextLine shownLine(const Page* page) const;

    mutable std::atomic<bool> warnedMissingDigit{false};
};

// Follower bookkeeping of the render walk. A text object just made and
// handed over (layoutX and layoutY: its place in the laid-out strip before
// placement) closes up on every open placeholder whose line it starts on; a
// placeholder opens when it is made. Objects outside a placeholder's block
// never follow it: the block closes when the walk leaves it
// (closePageInfoBlock).
void trackPageInfoFollowers(OFDRoot* root, TextObject* object, float layoutX, float layoutY);
void closePageInfoBlock(OFDRoot* root, const DOMNode* element);
