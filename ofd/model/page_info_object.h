// Page-number and page-count objects: the "pagenum" and "pagecount"
// placeholders, whose number is only known when each page is written. The
// placeholder was measured as the ten digits "0123456789"; the number is
// composed from those measured digits, and its line (ofd/model/number_lines.h)
// closes up and keeps its alignment.
#pragma once

#include <atomic>
#include <string>

#include "ofd/model/text_object.h"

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
    // the room the number leaves unused on its line there.
    double unusedRoom(const Page* page) const;

    int kind;

  protected:
    Box writtenBoundary(const Page* page) const override;

  private:
    // Where the digit is in the placeholder's line, drawn by a glyph of its
    // own (with its advance); npos when it is not there.
    size_t digitAt(char digit) const;
    // The line shown on the page: the number, with the measured advance and
    // glyph of each of its digits found in the placeholder's line.
    TextLine shownLine(const Page* page) const;

    mutable std::atomic<bool> warnedMissingDigit{false};
};
