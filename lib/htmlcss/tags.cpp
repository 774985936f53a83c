/*
 * Maps element names to fixed numbers and back, and gives numbers to other names per registry.
 * Known names sit in a table indexed by number minus FIRST_KNOWN_TAG, with a name-to-number hash
 * map built once on first use. TagRegistry checks the known names first and only then numbers a
 * new name from TAG_FIRST_UNKNOWN, keeping a map for lookup and a vector for the reverse
 * direction.
 */
#include "htmlcss/tags.h"

#include <array>

namespace htmlcss {

namespace {

// No name here gets a number below this one, so knownTagName returns "" for them; "a" gets 6,
// "abbr" 7, and so on down the list.
constexpr uint32_t FIRST_KNOWN_TAG = 6;

// Known element names in the order of their numbers, from FIRST_KNOWN_TAG on.
// Other code compares these numbers: never reorder, only append (and then move
// TAG_FIRST_UNKNOWN).
constexpr std::array KNOWN_TAGS = {
    "a",
    "abbr",
    "acronym",
    "address",
    "altglyph",
    "altglyphdef",
    "altglyphitem",
    "animatecolor",
    "animatemotion",
    "animatetransform",
    "annotation-xml",
    "applet",
    "area",
    "article",
    "aside",
    "audio",
    "b",
    "base",
    "basefont",
    "bdi",
    "bdo",
    "bgsound",
    "big",
    "blink",
    "blockquote",
    "body",
    "br",
    "button",
    "canvas",
    "caption",
    "center",
    "cite",
    "clippath",
    "code",
    "col",
    "colgroup",
    "data",
    "datalist",
    "dd",
    "del",
    "desc",
    "details",
    "dfn",
    "dialog",
    "dir",
    "div",
    "dl",
    "dt",
    "em",
    "embed",
    "feblend",
    "fecolormatrix",
    "fecomponenttransfer",
    "fecomposite",
    "feconvolvematrix",
    "fediffuselighting",
    "fedisplacementmap",
    "fedistantlight",
    "fedropshadow",
    "feflood",
    "fefunca",
    "fefuncb",
    "fefuncg",
    "fefuncr",
    "fegaussianblur",
    "feimage",
    "femerge",
    "femergenode",
    "femorphology",
    "feoffset",
    "fepointlight",
    "fespecularlighting",
    "fespotlight",
    "fetile",
    "feturbulence",
    "fieldset",
    "figcaption",
    "figure",
    "font",
    "footer",
    "foreignobject",
    "form",
    "frame",
    "frameset",
    "glyphref",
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
    "i",
    "iframe",
    "image",
    "img",
    "input",
    "ins",
    "isindex",
    "kbd",
    "keygen",
    "label",
    "legend",
    "li",
    "lineargradient",
    "link",
    "listing",
    "main",
    "malignmark",
    "map",
    "mark",
    "marquee",
    "math",
    "menu",
    "meta",
    "meter",
    "mfenced",
    "mglyph",
    "mi",
    "mn",
    "mo",
    "ms",
    "mtext",
    "multicol",
    "nav",
    "nextid",
    "nobr",
    "noembed",
    "noframes",
    "noscript",
    "object",
    "ol",
    "optgroup",
    "option",
    "output",
    "p",
    "param",
    "path",
    "picture",
    "plaintext",
    "pre",
    "progress",
    "q",
    "radialgradient",
    "rb",
    "rp",
    "rt",
    "rtc",
    "ruby",
    "s",
    "samp",
    "script",
    "section",
    "select",
    "slot",
    "small",
    "source",
    "spacer",
    "span",
    "strike",
    "strong",
    "style",
    "sub",
    "summary",
    "sup",
    "svg",
    "table",
    "tbody",
    "td",
    "template",
    "textarea",
    "textpath",
    "tfoot",
    "th",
    "thead",
    "time",
    "title",
    "tr",
    "track",
    "tt",
    "u",
    "ul",
    "var",
    "video",
    "wbr",
    "xmp",
};
// Keeps the list length and TAG_FIRST_UNKNOWN in step: appending a name without raising that
// constant, or the reverse, fails to compile.
static_assert(FIRST_KNOWN_TAG + KNOWN_TAGS.size() == TAG_FIRST_UNKNOWN);

const std::unordered_map<std::string_view, uint32_t>& knownNumbers() {
    // Built on the first call only; the keys are views of the string literals in KNOWN_TAGS, which
    // last for the whole program, so the views stay valid.
    static const std::unordered_map<std::string_view, uint32_t> numbers = [] {
        std::unordered_map<std::string_view, uint32_t> map;
        for (size_t i = 0; i < KNOWN_TAGS.size(); ++i) {
            map.emplace(KNOWN_TAGS[i], FIRST_KNOWN_TAG + static_cast<uint32_t>(i));
        }
        return map;
    }();
    return numbers;
}

}  // namespace

uint32_t knownTagNumber(std::string_view lowerName) {
    auto found = knownNumbers().find(lowerName);
    // The lookup is exact, so the name must already be lower case: "DIV" gives TAG_NONE.
    return found == knownNumbers().end() ? TAG_NONE : found->second;
}

std::string_view knownTagName(uint32_t number) {
    // Rejects TAG_NONE, the other numbers below FIRST_KNOWN_TAG and every unknown-name number
    // before indexing the table.
    if (number < FIRST_KNOWN_TAG || number >= TAG_FIRST_UNKNOWN) return {};
    return KNOWN_TAGS[number - FIRST_KNOWN_TAG];
}

uint32_t TagRegistry::numberOf(std::string_view lowerName) {
    // A known name never enters the registry, so its number is the same in every document.
    if (uint32_t known = knownTagNumber(lowerName); known != TAG_NONE) return known;
    auto found = unknownNumbers.find(std::string(lowerName));
    if (found != unknownNumbers.end()) return found->second;
    // The next number is TAG_FIRST_UNKNOWN plus the count handed out so far: the first new name
    // gets 196, the second 197; a name met again returns its earlier number above.
    const auto number = TAG_FIRST_UNKNOWN + static_cast<uint32_t>(unknownNames.size());
    unknownNames.emplace_back(lowerName);
    unknownNumbers.emplace(std::string(lowerName), number);
    return number;
}

std::string_view TagRegistry::nameOf(uint32_t number) const {
    // Numbers below TAG_FIRST_UNKNOWN are answered from the fixed table, whether or not this
    // registry was ever asked for them.
    if (number < TAG_FIRST_UNKNOWN) return knownTagName(number);
    const size_t index = number - TAG_FIRST_UNKNOWN;
    // A number above any this registry has handed out yields an empty view.
    return index < unknownNames.size() ? std::string_view(unknownNames[index]) : std::string_view();
}

}  // namespace htmlcss
