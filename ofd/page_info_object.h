// Page-number and page-count objects: the "pagenum" and "pagecount"
// placeholders, whose number is only known when each page is written. The
// placeholder was measured as the ten digits "0123456789"; the number is
// composed from those measured digits, and the text after it on its line
// closes up by the room the number leaves unused.
#pragma once

#include <string>
#include <vector>

#include "ofd/text_object.h"

class OFDRoot;

// Stored and written like any page object (header and footer copies too), so
// its base class is public.
class PageInfoObject : public TextObject {
  public:
    // kind: PAGE_NUMBER or PAGE_COUNT.
    PageInfoObject(const DOMNode* node, int kind);
    ~PageInfoObject() override;

    // Writes the number for this page (the page's number, or the document's
    // page count) as a text object with this object's ID, colours and link,
    // and moves its followers left by the room the number leaves unused.
    int write(xmlNode* parent, const Page* page) override;

    // The number shown on the page: "" for a kind other than the two.
    std::string numberText(const Page* page) const;

    // A later text object on the placeholder's line (same layout y, starting
    // at or right of its right edge) inside the placeholder's block.
    struct Follower {
        TextObject* object;  // not owned
        float placedX;       // its x as placement left it
    };

    int kind;
    std::vector<Follower> followers;
    // Filled by the text builder as the object is made and placed.
    float placedX = 0;               // x as placement left it
    float layoutY = 0;               // y in the laid-out strip: identifies its line
    float layoutRight = 0;           // layout x of its right edge
    const DOMNode* block = nullptr;  // the element holding the placeholder element

  private:
    bool warnedMissingDigit = false;
};

// Follower bookkeeping of the render walk. A text object just made and
// handed over (layoutX and layoutY: its place in the laid-out strip before
// placement) becomes a follower of every open placeholder whose line it
// starts on; a placeholder opens when it is made. Objects outside a
// placeholder's block never follow it: the block closes when the walk leaves
// it (closePageInfoBlock).
void trackPageInfoFollowers(OFDRoot* root, TextObject* object, float layoutX, float layoutY);
void closePageInfoBlock(OFDRoot* root, const DOMNode* element);
