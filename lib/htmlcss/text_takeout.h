// Long texts taken out of the HTML while gumbo parses it, and put back into
// the tree after.
//
// The tokenizer hands text to the tree builder one character at a time, which
// made it most of the parse of text-heavy documents. A stretch of text that
// it would pass on unchanged (no markup or reference characters, no carriage
// return, none of the characters it replaces) and that starts with a
// character other than white space is replaced by a short mark of the same
// kind: TEXT_MARK_OPEN, the stretch's number in decimal, TEXT_MARK_CLOSE.
// Whatever mode the tree builder is in, such a mark goes where the stretch
// would have gone. Putting the texts back checks that every mark came back
// once, in a text node; otherwise the HTML is to be parsed as written (a
// frameset drops text that is not white space).
//
// The scanner of nesting_guard.h, which knows where markup ends and text
// begins, finds the stretches and asks TextTakeOut to take them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace htmlcss {

// The marks of a text taken out: U+F0000 and U+F0001, from a private-use
// plane. Texts are taken out only of documents without either character.
inline constexpr std::string_view TEXT_MARK_OPEN = "\xF3\xB0\x80\x80";
inline constexpr std::string_view TEXT_MARK_CLOSE = "\xF3\xB0\x80\x81";
// What the two marks begin with.
inline constexpr std::string_view TEXT_MARK_PREFIX = "\xF3\xB0\x80";
// Shorter stretches are left in place: their mark would save little.
inline constexpr size_t MIN_TAKEN_TEXT = 24;

class TextTakeOut {
  public:
    // Takes texts out of this HTML when asked to, and it holds no mark.
    TextTakeOut(std::string_view html, bool wanted);

    bool active() const { return on; }
    // What to take out of the text html[from, to) that lies between one piece
    // of markup and the next "<": the stretch from its first character other
    // than white space, or an empty view when it stays.
    std::string_view stretch(size_t from, size_t to) const;
    // Takes the stretch out, appending the mark that stands for it to out.
    void take(std::string_view stretch, std::string& out);

    // The texts taken out, by the number in their mark. Views into the HTML.
    std::vector<std::string_view> texts;

  private:
    std::string_view html;
    bool on;
};

// Puts taken texts back into the text values of a parsed tree.
class TextPutBack {
  public:
    explicit TextPutBack(const std::vector<std::string_view>& texts)
        : texts(texts), restored(texts.size(), false) {}

    // Appends the value to into with every mark replaced by its text.
    void restore(std::string_view value, std::string& into);
    // Notes a value that is not text (a comment, the document type): a mark
    // there means the tokenizer did not see its text as text.
    void checkNoMark(std::string_view value);
    // Whether every text came back exactly once, in text: when not, the tree
    // is not the one of the HTML as written.
    bool allRestored() const { return intact && restoredCount == texts.size(); }

  private:
    const std::vector<std::string_view>& texts;
    std::vector<bool> restored;
    size_t restoredCount = 0;
    bool intact = true;
};

}  // namespace htmlcss
