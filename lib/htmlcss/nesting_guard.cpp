/*
 * Scans HTML text once with a light model of the tree builder's stack of open elements and builds
 * a rewritten text only when something must change. Guard::run steps from one "<" to the next and
 * hands comments to markup, start tags to startTag (implied end tags, then a push) and end tags to
 * endTag (a pop to the matching entry). Once realDepth, the count of entries not flattened,
 * reaches the limit, each further element is closed right after its start tag and its own end tag
 * is later dropped. Output is built lazily: copied is how far the input has been copied into out,
 * and rewriting says whether out is handed back at all.
 */
#include "htmlcss/nesting_guard.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "htmlcss/tags.h"

namespace htmlcss {

namespace {

// Bits of the tagFlags() table; a tag may carry several, e.g. "hr" is VOID_ELEMENT, CLOSES_P,
// SPECIAL and BREAKOUT at once.
enum TagFlag : uint16_t {
    VOID_ELEMENT = 1 << 0,
    RAW_TEXT = 1 << 1,  // content is text up to the matching end tag
    PLAINTEXT = 1 << 2,
    CLOSES_P = 1 << 3,
    SPECIAL = 1 << 4,       // stops the search for an open li, dd or dt
    BUTTON_SCOPE = 1 << 5,  // bounds the search for an open p or button
    MARKER = 1 << 6,        // bounds the search for an open a
    TABLE_SCOPE = 1 << 7,
    BREAKOUT = 1 << 8,  // ends SVG or MathML content
    IGNORED = 1 << 9,   // html, head, body: merged, never nested
    HEADING = 1 << 10,
    NEVER_FLATTEN = 1 << 11,      // template: its content must stay inert
    INTEGRATION_POINT = 1 << 12,  // SVG or MathML element whose content is HTML
};

// Built once, on the first call, and indexed by tag number; flagsOf gives 0 for numbers at or past
// TAG_FIRST_UNKNOWN, which have no slot here.
const std::array<uint16_t, TAG_FIRST_UNKNOWN>& tagFlags() {
    static const std::array<uint16_t, TAG_FIRST_UNKNOWN> flags = [] {
        std::array<uint16_t, TAG_FIRST_UNKNOWN> table{};
        auto set = [&table](uint16_t flag, std::initializer_list<const char*> names) {
            // Uses |= so that a name may appear in several sets and collect all their bits.
            for (const char* name : names) table[knownTagNumber(name)] |= flag;
        };
        set(VOID_ELEMENT,
            {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image",
             "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
        set(RAW_TEXT,
            {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"});
        set(PLAINTEXT, {"plaintext"});
        set(CLOSES_P,
            {"address", "article", "aside",   "blockquote", "center",     "details", "dialog",
             "dir",     "div",     "dl",      "fieldset",   "figcaption", "figure",  "footer",
             "form",    "header",  "hgroup",  "main",       "menu",       "nav",     "ol",
             "p",       "section", "summary", "ul",         "h1",         "h2",      "h3",
             "h4",      "h5",      "h6",      "pre",        "listing",    "table",   "hr",
             "xmp",     "li",      "dd",      "dt",         "plaintext"});
        set(SPECIAL, {"applet",
                      "area",
                      "article",
                      "aside",
                      "base",
                      "basefont",
                      "bgsound",
                      "blockquote",
                      "body",
                      "br",
                      "button",
                      "caption",
                      "center",
                      "col",
                      "colgroup",
                      "dd",
                      "details",
                      "dir",
                      "dl",
                      "dt",
                      "embed",
                      "fieldset",
                      "figcaption",
                      "figure",
                      "footer",
                      "form",
                      "frame",
                      "frameset",
                      "h1",
                      "h2",
                      "h3",
                      "h4",
                      "h5",
                      "h6",
                      "head",
                      "header",
                      "hgroup",
                      "hr",
                      "html",
                      "iframe",
                      "img",
                      "input",
                      "keygen",
                      "li",
                      "link",
                      "listing",
                      "main",
                      "marquee",
                      "menu",
                      "meta",
                      "nav",
                      "noembed",
                      "noframes",
                      "noscript",
                      "object",
                      "ol",
                      "param",
                      "plaintext",
                      "pre",
                      "script",
                      "section",
                      "select",
                      "source",
                      "style",
                      "summary",
                      "table",
                      "tbody",
                      "td",
                      "template",
                      "textarea",
                      "tfoot",
                      "th",
                      "thead",
                      "title",
                      "tr",
                      "track",
                      "ul",
                      "wbr",
                      "xmp",
                      "mi",
                      "mo",
                      "mn",
                      "ms",
                      "mtext",
                      "annotation-xml",
                      "foreignobject",
                      "desc"});
        set(BUTTON_SCOPE, {"applet", "caption", "html", "table", "td", "th", "marquee", "object",
                           "template", "mi", "mo", "mn", "ms", "mtext", "annotation-xml",
                           "foreignobject", "desc", "title", "button"});
        set(MARKER, {"applet", "object", "marquee", "template", "td", "th", "caption"});
        set(TABLE_SCOPE, {"html", "table", "template"});
        set(BREAKOUT,
            {"b",      "big",  "blockquote", "body",  "br",   "center", "code",    "dd",   "div",
             "dl",     "dt",   "em",         "embed", "h1",   "h2",     "h3",      "h4",   "h5",
             "h6",     "head", "hr",         "i",     "img",  "li",     "listing", "menu", "meta",
             "nobr",   "ol",   "p",          "pre",   "ruby", "s",      "small",   "span", "strong",
             "strike", "sub",  "sup",        "table", "tt",   "u",      "ul",      "var"});
        set(IGNORED, {"html", "head", "body"});
        set(HEADING, {"h1", "h2", "h3", "h4", "h5", "h6"});
        set(NEVER_FLATTEN, {"template"});
        set(INTEGRATION_POINT,
            {"foreignobject", "desc", "title", "mi", "mo", "mn", "ms", "mtext", "annotation-xml"});
        return table;
    }();
    return flags;
}

// Marks "none open or none visible" in Entry's last* fields; stack indices are never negative, so
// it cannot be mistaken for one.
constexpr int32_t NONE = -1;

// One element the model believes open. The last* fields give the stack index
// of the innermost open element of that kind that the tree builder would
// still find from here (NONE when a boundary hides it), so implied end tags
// cost no search.
struct Entry {
    // Tag number from the Guard's own registry, used by counts and by endTag to find the entry to
    // pop to.
    uint32_t tag = 0;
    // A flattened entry stays on the stack so that its end tag can still be matched and dropped,
    // but it is not counted in realDepth.
    bool flattened = false;        // closed at once in the rewritten text
    // Set on svg and math and inherited by their children, except below an integration point,
    // whose children are HTML again.
    bool childrenForeign = false;  // its content is SVG or MathML
    // Copied from the parent entry in push, so each value stays right without a search as long as
    // entries are only pushed and popped.
    int32_t lastP = NONE;
    int32_t lastLi = NONE;
    int32_t lastDdDt = NONE;
    int32_t lastA = NONE;
    int32_t lastButton = NONE;
    int32_t lastTr = NONE;
    int32_t lastCell = NONE;
    int32_t lastSection = NONE;
};

// ASCII only; bytes of UTF-8 sequences are never letters here, and lower leaves them unchanged.
bool isAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Positions are offsets into the whole input text; name is lowered so that it can be compared with
// the lower-case names of the flag table.
struct TagInfo {
    std::string name;
    // Just past the tag name; takeAttributes copies the text up to here to write the tag without
    // its attributes.
    size_t nameEnd = 0;
    size_t end = 0;                            // just past the ">"
    std::vector<std::string_view> attributes;  // each as written
    bool selfClosing = false;
    bool fontAttributes = false;  // color, face or size: a "font" that leaves SVG
};

// Single use: run walks the text once, and its state (pos, stack, out) is not reset afterwards.
class Guard {
  public:
    Guard(std::string_view html, size_t limit, size_t attributeLimit, bool takeOutTexts)
        : s(html), limit(limit), attributeLimit(attributeLimit), takeOut(html, takeOutTexts) {}

    // Text after the last "<" is never passed to markup handling. A "<" followed by anything but
    // "!", "?", "/" or a letter is plain text, so only that one character is skipped, e.g. "a < b"
    // leaves pos just past "<".
    GuardedHtml run() {
        const size_t n = s.size();
        while (pos < n) {
            const size_t lt = s.find('<', pos);
            if (lt == std::string_view::npos) break;
            if (takeOut.active()) takeOutText(pos, lt);
            pos = lt;
            const char next = at(pos + 1);
            if (next == '!') {
                markup();
            } else if (next == '?') {
                skipPast('>');
            } else if (next == '/') {
                if (isAsciiAlpha(at(pos + 2))) {
                    endTag();
                } else if (at(pos + 2) == '>') {
                    // "</>" is dropped by the tokenizer, so all three characters are skipped.
                    pos += 3;
                } else {
                    skipPast('>');
                }
            } else if (isAsciiAlpha(next)) {
                startTag();
            } else {
                ++pos;
            }
        }
        GuardedHtml result;
        result.attributes = std::move(takenAttributes);
        result.texts = std::move(takeOut.texts);
        // rewriting is set by every change to out, so a nullopt text means that the input goes to
        // the parser as it is.
        if (!rewriting) return result;
        // Appends the tail after the last change.
        copyUpTo(s.size());
        result.text = std::move(out);
        return result;
    }

  private:
    // Returns '\0' past the end so that look-ahead needs no bounds checks; none of the characters
    // tested against it is '\0'.
    char at(size_t index) const { return index < s.size() ? s[index] : '\0'; }

    // With no such character the rest of the text is consumed, as an unclosed construct runs to
    // the end.
    void skipPast(char c) {
        const size_t found = s.find(c, pos);
        pos = found == std::string_view::npos ? s.size() : found + 1;
    }

    // copied only moves forward, so a call for an offset already copied does nothing.
    void copyUpTo(size_t end) {
        if (end <= copied) return;
        out.append(s.substr(copied, end - copied));
        copied = end;
    }

    // Replaces the text between the end of one piece of markup and the next
    // "<" by its mark when it is taken out.
    void takeOutText(size_t from, size_t to) {
        // stretch yields a view into s (the offset is its pointer difference from s.data()) or an
        // empty view when nothing is taken out.
        const std::string_view text = takeOut.stretch(from, to);
        if (text.empty()) return;
        copyUpTo(static_cast<size_t>(text.data() - s.data()));
        takeOut.take(text, out);
        // The original text up to the "<" is skipped, as take has written its replacement into
        // out.
        copied = to;
        rewriting = true;
    }

    bool inForeignContent() const { return !stack.empty() && stack.back().childrenForeign; }

    // Comments, the document type, CDATA sections and bogus comments.
    void markup() {
        // "<!-->" and "<!--->" close at once; otherwise the comment ends at "-->" or "--!>".
        if (s.compare(pos, 4, "<!--") == 0) {
            if (at(pos + 4) == '>') {
                pos += 5;
                return;
            }
            if (at(pos + 4) == '-' && at(pos + 5) == '>') {
                pos += 6;
                return;
            }
            size_t from = pos + 4;
            for (;;) {
                const size_t dashes = s.find("--", from);
                if (dashes == std::string_view::npos) {
                    pos = s.size();
                    return;
                }
                if (at(dashes + 2) == '>') {
                    pos = dashes + 3;
                    return;
                }
                if (at(dashes + 2) == '!' && at(dashes + 3) == '>') {
                    pos = dashes + 4;
                    return;
                }
                // Restarts one character on so that runs of dashes are seen: in "x --->" the first
                // "--" is followed by "-", the next one by ">".
                from = dashes + 1;
            }
        }
        // A CDATA section is only recognised in SVG or MathML content; in HTML content it is a
        // bogus comment ending at the first ">".
        if (inForeignContent() && s.compare(pos, 9, "<![CDATA[") == 0) {
            const size_t close = s.find("]]>", pos + 9);
            pos = close == std::string_view::npos ? s.size() : close + 3;
            return;
        }
        skipPast('>');
    }

    // Reads a tag from its name on; false when the text ends inside it (the
    // tokenizer then drops the tag).
    bool readTag(size_t nameStart, TagInfo& tag) {
        // Returns false wherever the text ends before ">" (also inside a quoted value), and the
        // callers then drop the rest of the text.
        const size_t n = s.size();
        size_t i = nameStart;
        while (i < n && !isSpace(s[i]) && s[i] != '/' && s[i] != '>')
            tag.name.push_back(lower(s[i++]));
        tag.nameEnd = i;
        for (;;) {
            while (i < n && isSpace(s[i])) ++i;
            if (i >= n) return false;
            if (s[i] == '>') {
                tag.end = i + 1;
                return true;
            }
            // A "/" not followed by ">" is skipped between attributes.
            if (s[i] == '/') {
                if (at(i + 1) == '>') {
                    tag.selfClosing = true;
                    tag.end = i + 2;
                    return true;
                }
                ++i;
                continue;
            }
            const size_t nameBegin = i++;
            while (i < n && !isSpace(s[i]) && s[i] != '/' && s[i] != '>' && s[i] != '=') ++i;
            const std::string_view attribute = s.substr(nameBegin, i - nameBegin);
            // Only names of five characters or fewer can be color, face or size, so longer ones
            // are not lowered.
            if (attribute.size() <= 5) {
                std::string name;
                for (char c : attribute) name.push_back(lower(c));
                if (name == "color" || name == "face" || name == "size") tag.fontAttributes = true;
            }
            while (i < n && isSpace(s[i])) ++i;
            if (i < n && s[i] == '=') {
                ++i;
                while (i < n && isSpace(s[i])) ++i;
                if (i < n && (s[i] == '"' || s[i] == '\'')) {
                    const size_t close = s.find(s[i], i + 1);
                    if (close == std::string_view::npos) return false;
                    i = close + 1;
                } else {
                    while (i < n && !isSpace(s[i]) && s[i] != '>') ++i;
                }
            }
            // Name and value with its quotes, as written, for takeAttributes.
            tag.attributes.push_back(s.substr(nameBegin, i - nameBegin));
        }
    }

    // A tag with more attributes than the limit is written without them; a
    // start tag's are kept apart under the offset of its "<" in the output.
    void takeAttributes(size_t tagStart, const TagInfo& tag, bool startTag) {
        // At or below the limit the tag stays in the text as written.
        if (tag.attributes.size() <= attributeLimit) return;
        copyUpTo(tagStart);
        // After copyUpTo(tagStart), out.size() is the offset of this tag's "<" in the rewritten
        // text, the key GuardedHtml::attributes is read by.
        if (startTag) takenAttributes.emplace(out.size(), tag.attributes);
        // Writes "<name" and then "/>" or ">" depending on selfClosing, and skips the original tag
        // up to tag.end.
        out.append(s.substr(tagStart, tag.nameEnd - tagStart));
        out += tag.selfClosing ? "/>" : ">";
        copied = tag.end;
        rewriting = true;
    }

    uint16_t flagsOf(uint32_t tag) const { return tag < TAG_FIRST_UNKNOWN ? tagFlags()[tag] : 0; }

    // Pops until the stack holds index entries, so the entry at index goes too: with five entries,
    // popTo(2) removes indices 4, 3 and 2.
    void popTo(int32_t index) {
        while (static_cast<int32_t>(stack.size()) > index) {
            const Entry& top = stack.back();
            --counts[top.tag];
            if (!top.flattened) --realDepth;
            stack.pop_back();
        }
    }

    // The new entry first inherits its parent's last* indices, then its scope flags hide those it
    // bounds, then it records itself. A "td" clears lastP, lastButton and lastA (BUTTON_SCOPE,
    // MARKER) and then sets lastCell to its own index.
    void push(uint32_t tag, uint16_t flags, const TagInfo& info) {
        Entry entry;
        if (!stack.empty()) entry = stack.back();
        entry.tag = tag;
        const auto index = static_cast<int32_t>(stack.size());
        const bool parentForeign = inForeignContent();
        if (flags & BUTTON_SCOPE) entry.lastP = entry.lastButton = NONE;
        if (flags & SPECIAL) entry.lastLi = entry.lastDdDt = NONE;
        if (flags & MARKER) entry.lastA = NONE;
        if (flags & TABLE_SCOPE) entry.lastTr = entry.lastCell = entry.lastSection = NONE;
        // Elements inside SVG or MathML content are never recorded, so an SVG "a" is not closed by
        // a later HTML "a".
        if (!parentForeign) {
            const std::string& name = info.name;
            if (name == "p") entry.lastP = index;
            if (name == "li") entry.lastLi = index;
            if (name == "dd" || name == "dt") entry.lastDdDt = index;
            if (name == "a") entry.lastA = index;
            if (name == "button") entry.lastButton = index;
            if (name == "tr") entry.lastTr = index;
            if (name == "td" || name == "th") entry.lastCell = index;
            if (name == "tbody" || name == "thead" || name == "tfoot") entry.lastSection = index;
        }
        if (info.name == "svg" || info.name == "math") {
            entry.childrenForeign = true;
        } else {
            entry.childrenForeign = parentForeign && (flags & INTEGRATION_POINT) == 0;
        }
        // A template always counts in realDepth. With limit 2 and three nested div elements, the
        // third is written "<div></div>" and what follows it stays in the second.
        entry.flattened = realDepth >= limit && (flags & NEVER_FLATTEN) == 0;
        if (entry.flattened) {
            copyUpTo(info.end);
            out += "</";
            out += info.name;
            out += '>';
            rewriting = true;
        } else {
            ++realDepth;
        }
        // Tag numbers grow as the registry numbers new names, so counts grows with them.
        if (tag >= counts.size()) counts.resize(tag + 1, 0);
        ++counts[tag];
        stack.push_back(entry);
    }

    // Applies, before a start tag is pushed, the end tags the tree builder would imply: an open li
    // or dd/dt, a p in button scope, a heading right on top, option and optgroup on top, and an
    // open element of the same kind for a, button, tr, cells and table sections.
    void impliedEndTags(const std::string& name, uint16_t flags) {
        if (stack.empty()) return;
        const Entry& top = stack.back();
        if (name == "li" && top.lastLi != NONE) popTo(top.lastLi);
        if ((name == "dd" || name == "dt") && stack.back().lastDdDt != NONE) {
            popTo(stack.back().lastDdDt);
        }
        // Each popTo may empty the stack, so it is checked before stack.back() is read again.
        if (stack.empty()) return;
        if ((flags & CLOSES_P) && stack.back().lastP != NONE) popTo(stack.back().lastP);
        if (stack.empty()) return;
        // Only a heading at the very top closes, as for "<h1><h2>"; one further down stays open.
        if ((flags & HEADING) && (flagsOf(stack.back().tag) & HEADING))
            popTo(static_cast<int32_t>(stack.size()) - 1);
        if (stack.empty()) return;
        const uint32_t topTag = stack.back().tag;
        if (name == "option" && topTag == knownTagNumber("option")) {
            popTo(static_cast<int32_t>(stack.size()) - 1);
        }
        if (name == "optgroup") {
            if (topTag == knownTagNumber("option")) popTo(static_cast<int32_t>(stack.size()) - 1);
            if (!stack.empty() && stack.back().tag == knownTagNumber("optgroup")) {
                popTo(static_cast<int32_t>(stack.size()) - 1);
            }
        }
        if (stack.empty()) return;
        const Entry& current = stack.back();
        if (name == "a" && current.lastA != NONE) {
            popTo(current.lastA);
        } else if (name == "button" && current.lastButton != NONE) {
            popTo(current.lastButton);
        } else if (name == "tr" && current.lastTr != NONE) {
            popTo(current.lastTr);
        } else if ((name == "td" || name == "th") && current.lastCell != NONE) {
            popTo(current.lastCell);
        } else if ((name == "tbody" || name == "thead" || name == "tfoot") &&
                   current.lastSection != NONE) {
            popTo(current.lastSection);
        }
    }

    // Content of script, style, textarea and the like: text up to the end tag.
    void skipRawText(const std::string& name) {
        const size_t n = s.size();
        size_t from = pos;
        for (;;) {
            const size_t close = s.find("</", from);
            if (close == std::string_view::npos) {
                pos = n;
                return;
            }
            size_t i = close + 2;
            size_t k = 0;
            while (k < name.size() && i + k < n && lower(s[i + k]) == name[k]) ++k;
            const char after = at(i + k);
            if (k == name.size() && (isSpace(after) || after == '/' || after == '>')) {
                TagInfo ignored;
                // An end tag cut off by the end of the text leaves the element open to the end.
                if (!readTag(i, ignored)) {
                    pos = n;
                    return;
                }
                pos = ignored.end;
                return;
            }
            from = close + 2;
        }
    }

    void startTag() {
        TagInfo info;
        const size_t start = pos;
        if (!readTag(pos + 1, info)) {
            pos = s.size();
            return;
        }
        pos = info.end;
        // Attributes are taken out before the tag is modeled, so even a start tag that ends up
        // ignored loses them when there are too many.
        takeAttributes(start, info, true);
        const uint32_t tag = tags.numberOf(info.name);
        const uint16_t flags = flagsOf(tag);
        if (inForeignContent()) {
            // A breakout tag, or a "font" with color, face or size, pops every foreign entry and
            // is then handled as HTML below.
            if ((flags & BREAKOUT) || (info.name == "font" && info.fontAttributes)) {
                while (inForeignContent()) popTo(static_cast<int32_t>(stack.size()) - 1);
            } else {
                // Any other tag in foreign content is pushed unless self-closing, whatever its
                // HTML flags: an SVG "style" is an element whose content is still scanned as
                // markup.
                if (!info.selfClosing) push(tag, flags, info);
                return;
            }
        }
        // html, head and body start tags are merged by the tree builder, so they are never pushed.
        if (flags & IGNORED) return;
        impliedEndTags(info.name, flags);
        // Everything after "plaintext" is text, so scanning stops.
        if (flags & PLAINTEXT) {
            pos = s.size();
            return;
        }
        // Raw-text elements are never pushed; their content and end tag are skipped here.
        if (flags & RAW_TEXT) {
            skipRawText(info.name);
            return;
        }
        if (flags & VOID_ELEMENT) return;
        push(tag, flags, info);
    }

    void endTag() {
        const size_t start = pos;
        TagInfo info;
        if (!readTag(pos + 2, info)) {
            pos = s.size();
            return;
        }
        pos = info.end;
        const uint32_t tag = tags.numberOf(info.name);
        // An end tag for an element that is not open changes nothing in the model, only loses
        // attributes past the limit.
        if ((flagsOf(tag) & IGNORED) || tag >= counts.size() || counts[tag] == 0) {
            takeAttributes(start, info, false);
            return;
        }
        auto index = static_cast<int32_t>(stack.size()) - 1;
        while (stack[static_cast<size_t>(index)].tag != tag) --index;
        const bool flattened = stack[static_cast<size_t>(index)].flattened;
        // Pops the matching entry and every entry above it.
        popTo(index);
        // Its end tag was already written after the start tag, so this one is cut: copy up to its
        // "<" and skip to past its ">".
        if (flattened) {  // already closed right after its start tag
            copyUpTo(start);
            copied = info.end;
            rewriting = true;
        } else {
            takeAttributes(start, info, false);
        }
    }

    std::string_view s;
    // Nesting limit, compared with realDepth.
    size_t limit;
    size_t attributeLimit;
    TextTakeOut takeOut;
    // Attributes of start tags past the limit, by the offset of the tag's "<" in out.
    std::unordered_map<size_t, std::vector<std::string_view>> takenAttributes;
    // Offset in s of the next text to scan.
    size_t pos = 0;
    std::string out;
    size_t copied = 0;
    bool rewriting = false;
    std::vector<Entry> stack;
    // Lets endTag reject an end tag with no open element without a search of the stack.
    std::vector<uint32_t> counts;  // open entries per tag number
    size_t realDepth = 0;
    // Numbers tag names for this Guard only; the numbers key counts and Entry::tag.
    TagRegistry tags;
};

}  // namespace

GuardedHtml guardHtml(std::string_view html, size_t nestingLimit, size_t attributeLimit,
                      bool takeOutTexts) {
    // One Guard per call, so no state is shared between calls.
    return Guard(html, nestingLimit, attributeLimit, takeOutTexts).run();
}

std::optional<std::string> limitNesting(std::string_view html, size_t limit) {
    // With no attribute limit and no taken-out texts, only the nesting limit can rewrite the text.
    return Guard(html, limit, SIZE_MAX, false).run().text;
}

}  // namespace htmlcss
