#include "htmlcss/document.h"

#include <gumbo.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "htmlcss/css_tokenizer.h"
#include "htmlcss/nesting_guard.h"
#include "htmlcss/text_takeout.h"

namespace htmlcss {

namespace {

// Nesting beyond which the text is rewritten before tree building (see
// nesting_guard.h): above MAX_TREE_DEPTH by a margin, so that the rewriting
// never reaches what survives the cap even where the guard's model of the
// tree builder counts some elements too many; and not much more, since the
// tree builder's cost per element grows with the nesting it is allowed.
constexpr size_t GUARD_LIMIT = MAX_TREE_DEPTH + MAX_TREE_DEPTH / 4;

// Memory for gumbo. It allocates and frees a great many small blocks (every
// token, every name); carving them from large chunks and recycling them by size
// class takes about half of the parse time off what the C library's allocator
// costs. Everything is released with the allocator, after gumbo's output.
//
// It also bounds the parse: gumbo cannot be stopped and cannot fail an
// allocation, so once it has made more elements than allowed, or taken more
// memory, the allocator jumps back to where the parse began (parseBounded):
// gumbo's frames are C, and everything it holds lies here.
class GumboMemory {
  public:
    GumboMemory() = default;
    GumboMemory(const GumboMemory&) = delete;
    GumboMemory& operator=(const GumboMemory&) = delete;
    ~GumboMemory() {
        for (char* chunk : chunks) std::free(chunk);
        for (const auto& [raw, size] : largeBlocks) std::free(raw);
    }

    static void* allocate(void* self, size_t size) {
        auto* memory = static_cast<GumboMemory*>(self);
        void* block = memory->take(size);
        if (block == nullptr) {
            // gumbo has no way to report a failed allocation and would crash:
            // the parse is left as when a bound is passed.
            if (memory->escape != nullptr) memory->stop(ParseStatus::OutOfMemory);
            std::fputs("Out of memory while parsing HTML\n", stderr);
            std::abort();
        }
        return block;
    }
    static void release(void* self, void* block) {
        if (block != nullptr) static_cast<GumboMemory*>(self)->give(block);
    }

    // Bounds for the parse run with escape set (see parseBounded).
    size_t maxElements = SIZE_MAX;
    size_t maxBytes = SIZE_MAX;
    std::jmp_buf* escape = nullptr;
    ParseStatus stoppedBy = ParseStatus::Ok;

  private:
    // Each block is preceded by one header word: its size class, 0 for a block
    // of the C library.
    static constexpr size_t HEADER = sizeof(uint64_t);
    static constexpr size_t GRAIN = 16;
    static constexpr size_t CLASSES = 32;  // blocks up to 512 bytes with their header
    // Below the C library's threshold for mapping blocks of their own: once
    // released, the chunks stay in its heap and serve the node tree.
    static constexpr size_t CHUNK = 64 * 1024;

    void* take(size_t size) {
        if (escape != nullptr) count(size);
        const size_t sizeClass = (size + HEADER + GRAIN - 1) / GRAIN;
        if (sizeClass > CLASSES) {
            auto* raw = static_cast<uint64_t*>(std::malloc(size + HEADER));
            if (raw == nullptr) return nullptr;
            *raw = 0;
            // Kept until freed, so that a parse stopped midway frees it too.
            // Called from gumbo's C code: nothing may be thrown through it.
            try {
                largeBlocks.emplace(raw, size);
            } catch (const std::bad_alloc&) {
                std::free(raw);
                return nullptr;
            }
            largeBytes += size;
            return raw + 1;
        }
        uint64_t* raw = nullptr;
        if (freeBlocks[sizeClass] != nullptr) {
            raw = freeBlocks[sizeClass];
            freeBlocks[sizeClass] = *reinterpret_cast<uint64_t**>(raw + 1);
        } else {
            const size_t bytes = sizeClass * GRAIN;
            if (cursor == nullptr || static_cast<size_t>(end - cursor) < bytes) {
                auto* chunk = static_cast<char*>(std::malloc(CHUNK));
                if (chunk == nullptr) return nullptr;
                try {
                    chunks.push_back(chunk);
                } catch (const std::bad_alloc&) {
                    std::free(chunk);
                    return nullptr;
                }
                cursor = chunk;
                end = chunk + CHUNK;
            }
            raw = reinterpret_cast<uint64_t*>(cursor);
            cursor += bytes;
        }
        *raw = sizeClass;
        if (escape != nullptr && size == sizeof(GumboNode)) pendingNode = raw + 1;
        return raw + 1;
    }

    void give(void* block) {
        uint64_t* raw = static_cast<uint64_t*>(block) - 1;
        const uint64_t sizeClass = *raw;
        if (sizeClass == 0) {
            const auto found = largeBlocks.find(raw);
            if (found != largeBlocks.end()) {
                largeBytes -= found->second;
                largeBlocks.erase(found);
            }
            std::free(raw);
            return;
        }
        *reinterpret_cast<uint64_t**>(raw + 1) = freeBlocks[sizeClass];
        freeBlocks[sizeClass] = raw;
    }

    // Counts the element gumbo made since the last allocation, if it made
    // one, and the memory in use; jumps out of the parse past a bound.
    void count(size_t size) {
        if (pendingNode != nullptr) {
            // gumbo sets a node's type before it allocates anything else. A
            // block of that size that is no node (a string) or was freed
            // meanwhile (a 16-byte aligned link) never reads as an element.
            std::underlying_type_t<GumboNodeType> type = 0;
            static_assert(offsetof(GumboNode, type) == 0);
            std::memcpy(&type, pendingNode, sizeof type);
            pendingNode = nullptr;
            if (type == GUMBO_NODE_ELEMENT || type == GUMBO_NODE_TEMPLATE) {
                if (++elements > maxElements) stop(ParseStatus::ElementLimit);
            }
        }
        const size_t inUse = chunks.size() * CHUNK + largeBytes;
        if (inUse > maxBytes || size > maxBytes - inUse) stop(ParseStatus::MemoryLimit);
    }

    [[noreturn]] void stop(ParseStatus status) {
        stoppedBy = status;
        std::longjmp(*escape, 1);
    }

    std::vector<char*> chunks;
    char* cursor = nullptr;
    char* end = nullptr;
    uint64_t* freeBlocks[CLASSES + 1] = {};
    std::unordered_map<uint64_t*, size_t> largeBlocks;
    size_t largeBytes = 0;
    void* pendingNode = nullptr;  // the last block of a node's size
    size_t elements = 0;
};

// gumbo's parse of the text, or null when the memory's bounds stopped it
// (memory.stoppedBy says which). Nothing here may need destroying when the
// parse is left by the jump.
GumboOutput* parseBounded(const GumboOptions* options, std::string_view text, GumboMemory& memory) {
    std::jmp_buf escape;
    if (setjmp(escape) != 0) {
        memory.escape = nullptr;
        return nullptr;
    }
    memory.escape = &escape;
    GumboOutput* output = gumbo_parse_with_options(options, text.data(), text.size());
    memory.escape = nullptr;
    return output;
}

struct GumboOutputDeleter {
    const GumboOptions* options;
    void operator()(GumboOutput* output) const { gumbo_destroy_output(options, output); }
};

bool isAsciiWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string qualifiedName(const GumboAttribute& attribute) {
    switch (attribute.attr_namespace) {
        case GUMBO_ATTR_NAMESPACE_XLINK:
            return std::string("xlink:") + attribute.name;
        case GUMBO_ATTR_NAMESPACE_XML:
            return std::string("xml:") + attribute.name;
        case GUMBO_ATTR_NAMESPACE_XMLNS:
            if (std::string_view(attribute.name) == "xmlns") return "xmlns";
            return std::string("xmlns:") + attribute.name;
        default:
            return attribute.name;
    }
}

// Decodes attributes taken out of a start tag (character references, the
// case of names, the names and namespaces of foreign content) by letting
// gumbo parse them in groups small enough that its comparison of every name
// with the earlier ones of its tag stays cheap. The first of equal names
// wins, as within one tag.
std::vector<Attribute> decodeTakenAttributes(const std::vector<std::string_view>& raw,
                                             GumboNamespaceEnum ns) {
    constexpr size_t GROUP = 128;
    std::string text = ns == GUMBO_NAMESPACE_SVG      ? "<svg>"
                       : ns == GUMBO_NAMESPACE_MATHML ? "<math>"
                                                      : "";
    for (size_t i = 0; i < raw.size(); i += GROUP) {
        text += "<paginor-attributes";
        for (size_t j = i; j < raw.size() && j < i + GROUP; ++j) {
            text += ' ';
            text += raw[j];
        }
        text += "></paginor-attributes>";
    }
    GumboMemory memory;
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &GumboMemory::allocate;
    options.deallocator = &GumboMemory::release;
    options.userdata = &memory;
    options.max_errors = 0;
    std::unique_ptr<GumboOutput, GumboOutputDeleter> output(
        gumbo_parse_with_options(&options, text.data(), text.size()), GumboOutputDeleter{&options});
    std::vector<Attribute> attributes;
    if (!output || output->document == nullptr) return attributes;
    attributes.reserve(raw.size());
    std::unordered_set<std::string> seen;
    std::vector<const GumboNode*> pending{output->document};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT) {
            children = &node->v.document.children;
        } else if (node->type == GUMBO_NODE_ELEMENT) {
            const GumboElement& element = node->v.element;
            children = &element.children;
            if (element.tag == GUMBO_TAG_UNKNOWN) {
                for (unsigned i = 0; i < element.attributes.length; ++i) {
                    const auto* attribute =
                        static_cast<const GumboAttribute*>(element.attributes.data[i]);
                    if (attribute->name == nullptr) continue;
                    std::string name = qualifiedName(*attribute);
                    if (!seen.insert(name).second) continue;
                    attributes.push_back(
                        {std::move(name), attribute->value != nullptr ? attribute->value : ""});
                }
            }
        }
        if (children == nullptr) continue;
        // Last child first, so that the groups come off the stack in order.
        for (unsigned i = children->length; i > 0; --i) {
            pending.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
        }
    }
    return attributes;
}

size_t saturatingSum(std::initializer_list<size_t> terms) {
    size_t sum = 0;
    for (size_t term : terms) sum = term > SIZE_MAX - sum ? SIZE_MAX : sum + term;
    return sum;
}

// Memory gumbo may take whatever the bounds: its buffers and the first chunks.
constexpr size_t GUMBO_WORKING_BYTES = size_t{1} << 20;

// What the attributes of an element take beyond their names and values.
constexpr size_t ATTRIBUTE_RECORD_BYTES = sizeof(Attribute);

// Thrown when a bound of the parse is passed while the tree is copied.
struct LimitReached {
    ParseStatus status;
};

}  // namespace

// Copies gumbo's tree into the document's nodes, capping the depth, and parses
// the CSS it meets on the way.
class TreeBuilder {
  public:
    TreeBuilder(Document& document, const GuardedHtml& guarded, const char* text)
        : doc(document), guarded(guarded), text(text), putBack(guarded.texts) {}

    // False when a text taken out of the HTML did not come back exactly once,
    // in a text node: the tree is then not the one of the HTML as written.
    bool textsRestored() const { return putBack.allRestored(); }

    void build(const GumboNode* gumboDocument) {
        struct Frame {
            const GumboVector* children;
            unsigned next;
            Node* container;
            bool inTemplate;
        };
        std::vector<Frame> frames;
        frames.push_back({&gumboDocument->v.document.children, 0, &doc.rootNode, false});
        while (!frames.empty()) {
            Frame& frame = frames.back();
            if (frame.next >= frame.children->length) {
                frames.pop_back();
                continue;
            }
            const auto* child = static_cast<const GumboNode*>(frame.children->data[frame.next++]);
            Node* container = frame.container;
            const bool inTemplate = frame.inTemplate;
            switch (child->type) {
                case GUMBO_NODE_ELEMENT:
                case GUMBO_NODE_TEMPLATE: {
                    Node& element = addElement(*child, *container, inTemplate);
                    // Below the cap, children go to the capped ancestor instead.
                    Node* childContainer = element.depth <= MAX_TREE_DEPTH ? &element : container;
                    frames.push_back({&child->v.element.children, 0, childContainer,
                                      inTemplate || child->type == GUMBO_NODE_TEMPLATE});
                    break;
                }
                case GUMBO_NODE_TEXT:
                case GUMBO_NODE_WHITESPACE:
                case GUMBO_NODE_CDATA:
                    putBack.restore(child->v.text.text, addNode(NodeKind::Text, *container).data);
                    break;
                case GUMBO_NODE_COMMENT:
                    putBack.checkNoMark(child->v.text.text);
                    addNode(NodeKind::Comment, *container).data = child->v.text.text;
                    break;
                case GUMBO_NODE_DOCUMENT:
                    break;
            }
        }
        numberSiblings(doc.rootNode);
        for (size_t i = 0; i < doc.nodeTotal; ++i) {
            numberSiblings(
                doc.nodeChunks[i / Document::NODES_PER_CHUNK][i % Document::NODES_PER_CHUNK]);
        }
    }

    void checkNoMark(std::string_view value) { putBack.checkNoMark(value); }

  private:
    Node& addNode(NodeKind kind, Node& parent) {
        Node& node = doc.newNode();
        node.kind = kind;
        node.parent = &parent;
        node.depth = parent.depth + 1;
        node.previousSibling = parent.lastChild;
        if (parent.lastChild != nullptr) {
            parent.lastChild->nextSibling = &node;
        } else {
            parent.firstChild = &node;
        }
        parent.lastChild = &node;
        return node;
    }

    // Counts what an element's attributes take; throws past the bound.
    void countAttributeBytes(size_t bytes) {
        attributeBytes += bytes;
        if (attributeBytes > doc.limits.maxBytes) throw LimitReached{ParseStatus::MemoryLimit};
    }

    Node& addElement(const GumboNode& source, Node& parent, bool inTemplate) {
        const GumboElement& element = source.v.element;
        if (++elements > doc.limits.maxElements) throw LimitReached{ParseStatus::ElementLimit};
        Node& node = addNode(NodeKind::Element, parent);
        switch (element.tag_namespace) {
            case GUMBO_NAMESPACE_SVG:
                node.ns = Namespace::Svg;
                break;
            case GUMBO_NAMESPACE_MATHML:
                node.ns = Namespace::MathMl;
                break;
            default:
                node.ns = Namespace::Html;
                break;
        }
        if (element.tag != GUMBO_TAG_UNKNOWN) {
            node.name = gumbo_normalized_tagname(element.tag);
        } else {
            GumboStringPiece piece = element.original_tag;
            gumbo_tag_from_original_text(&piece);
            node.name = toAsciiLower(std::string_view(piece.data, piece.length));
            checkNoMark(node.name);
        }
        node.localName = node.name;
        if (node.ns == Namespace::Svg) {
            const GumboStringPiece piece{node.name.data(), node.name.size()};
            if (const char* adjusted = gumbo_normalize_svg_tagname(&piece))
                node.localName = adjusted;
        }
        node.tag = doc.tags.numberOf(node.name);

        const auto taken =
            element.original_tag.length == 0 || guarded.attributes.empty()
                ? guarded.attributes.end()
                : guarded.attributes.find(static_cast<size_t>(element.original_tag.data - text));
        if (taken != guarded.attributes.end()) {
            // Every copy gumbo made of the tag takes them again: counted
            // before they are decoded.
            for (std::string_view raw : taken->second) {
                countAttributeBytes(raw.size() + ATTRIBUTE_RECORD_BYTES);
            }
            node.attributes = decodeTakenAttributes(taken->second, element.tag_namespace);
        }
        node.attributes.reserve(element.attributes.length);
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            if (attribute->name == nullptr) continue;
            countAttributeBytes(std::strlen(attribute->name) +
                                (attribute->value != nullptr ? std::strlen(attribute->value) : 0) +
                                ATTRIBUTE_RECORD_BYTES);
            node.attributes.push_back(
                {qualifiedName(*attribute), attribute->value != nullptr ? attribute->value : ""});
            checkNoMark(node.attributes.back().name);
            checkNoMark(node.attributes.back().value);
        }
        for (const Attribute& attribute : node.attributes) {
            if (attribute.name == "id" && node.id.empty()) node.id = attribute.value;
            if (attribute.name == "class") splitClasses(attribute.value, node.classes);
        }
        // Style sheets and style attributes are parsed in document order, which
        // numbers custom property names in the order they are first met.
        if (node.ns == Namespace::Html && node.name == "style" && !inTemplate) {
            std::string css;
            for (unsigned i = 0; i < element.children.length; ++i) {
                const auto* text = static_cast<const GumboNode*>(element.children.data[i]);
                if (text->type == GUMBO_NODE_TEXT || text->type == GUMBO_NODE_WHITESPACE) {
                    checkNoMark(text->v.text.text);  // style sheets are never taken out
                    css += text->v.text.text;
                }
            }
            doc.sheets.push_back(parseStyleSheet(css, doc.properties));
        }
        if (const Attribute* style = node.attribute("style")) {
            // Templates repeat the same style attribute row after row.
            auto [entry, inserted] = doc.inlineStyles.try_emplace(style->value);
            if (inserted) entry->second = parseDeclarationList(style->value, doc.properties);
            node.inlineStyle = &entry->second;
        }
        if (parent.isElement()) {
            node.ancestors = parent.ancestors;
            addOwnHashes(parent, node.ancestors);
        }
        return node;
    }

    static void addOwnHashes(const Node& element, AncestorFilter& filter) {
        filter.add(selectorHash('t', element.name));
        if (!element.id.empty()) filter.add(selectorHash('#', element.id));
        for (std::string_view klass : element.classes) filter.add(selectorHash('.', klass));
    }

    // The distinct class names in their first order. A few are compared in a
    // row; past that a set keeps the work linear in their number.
    static void splitClasses(std::string_view value, std::vector<std::string_view>& classes) {
        constexpr size_t FEW = 16;
        std::unordered_set<std::string_view> seen;
        size_t i = 0;
        while (i < value.size()) {
            while (i < value.size() && isAsciiWhitespace(value[i])) ++i;
            size_t end = i;
            while (end < value.size() && !isAsciiWhitespace(value[end])) ++end;
            if (end > i) {
                const std::string_view name = value.substr(i, end - i);
                bool known = false;
                if (classes.size() < FEW) {
                    known = std::find(classes.begin(), classes.end(), name) != classes.end();
                } else {
                    if (seen.empty()) seen.insert(classes.begin(), classes.end());
                    known = !seen.insert(name).second;
                }
                if (!known) classes.push_back(name);
            }
            i = end;
        }
    }

    void numberSiblings(Node& parent) {
        if (parent.firstChild == nullptr) return;
        typeCounts.clear();
        uint32_t count = 0;
        for (Node* child = parent.firstChild; child != nullptr; child = child->nextSibling) {
            if (!child->isElement()) continue;
            child->elementIndex = ++count;
            child->typeIndex = ++typeCounts[child->tag];
        }
        for (Node* child = parent.firstChild; child != nullptr; child = child->nextSibling) {
            if (!child->isElement()) continue;
            child->elementIndexFromEnd = count - child->elementIndex + 1;
            child->typeIndexFromEnd = typeCounts[child->tag] - child->typeIndex + 1;
        }
    }

    Document& doc;
    const GuardedHtml& guarded;
    const char* text;  // the text gumbo parsed, which original_tag points into
    std::unordered_map<uint32_t, uint32_t> typeCounts;
    TextPutBack putBack;
    size_t elements = 0;
    size_t attributeBytes = 0;
};

Node& Document::newNode() {
    if (nodeTotal == nodeChunks.size() * NODES_PER_CHUNK) {
        nodeChunks.push_back(std::make_unique<Node[]>(NODES_PER_CHUNK));
    }
    Node& node = nodeChunks[nodeTotal / NODES_PER_CHUNK][nodeTotal % NODES_PER_CHUNK];
    ++nodeTotal;
    return node;
}

void Document::reset() {
    rootNode = Node();
    nodeChunks.clear();
    nodeTotal = 0;
    textsTakenOut = 0;
    inlineStyles.clear();
    sheets.clear();
    cascade = Cascade();
    tags = TagRegistry();
    properties = PropertyRegistry();
}

void Document::resolveDeclarations(const Node& element,
                                   std::vector<const Declaration*>& out) const {
    try {
        cascade.resolve(element, out);
    } catch (const std::bad_alloc&) {
        out.clear();
    }
}

ParseStatus Document::parse(std::string_view html, std::string_view builtInSheet,
                            bool takeOutTexts) {
    try {
        // With the long texts taken out first; should one not come back as
        // it went, the HTML is parsed again as written.
        for (;;) {
            reset();
            sheets.push_back(parseStyleSheet(builtInSheet, properties));
            const GuardedHtml guarded =
                guardHtml(html, GUARD_LIMIT, MAX_TAG_ATTRIBUTES, takeOutTexts);
            const std::string_view text = guarded.text ? std::string_view(*guarded.text) : html;
            GumboMemory memory;
            memory.maxElements = limits.maxElements;
            // gumbo keeps copies of the texts besides its tree, and works in
            // memory of its own.
            memory.maxBytes = saturatingSum({limits.maxBytes, GUMBO_WORKING_BYTES, text.size(),
                                             text.size(), text.size(), text.size()});
            GumboOptions options = kGumboDefaultOptions;
            options.allocator = &GumboMemory::allocate;
            options.deallocator = &GumboMemory::release;
            options.userdata = &memory;
            options.max_errors = 0;  // parse errors are normal in HTML; nothing reads them
            std::unique_ptr<GumboOutput, GumboOutputDeleter> output(
                parseBounded(&options, text, memory), GumboOutputDeleter{&options});
            if (memory.stoppedBy != ParseStatus::Ok) {
                reset();
                return memory.stoppedBy;
            }
            if (!output || output->document == nullptr) {
                reset();
                return ParseStatus::ParserFailed;
            }
            TreeBuilder builder(*this, guarded, text.data());
            builder.build(output->document);
            const GumboDocument& doctype = output->document->v.document;
            builder.checkNoMark(doctype.name != nullptr ? doctype.name : "");
            builder.checkNoMark(doctype.public_identifier != nullptr ? doctype.public_identifier
                                                                     : "");
            builder.checkNoMark(doctype.system_identifier != nullptr ? doctype.system_identifier
                                                                     : "");
            if (builder.textsRestored()) {
                textsTakenOut = guarded.texts.size();
                break;
            }
            takeOutTexts = false;
        }
        bool first = true;
        for (const StyleSheet& sheet : sheets) {
            cascade.addStyleSheet(sheet, first ? Origin::BuiltIn : Origin::Document);
            first = false;
        }
        return ParseStatus::Ok;
    } catch (const std::bad_alloc&) {
        reset();
        return ParseStatus::OutOfMemory;
    } catch (const LimitReached& reached) {
        reset();
        return reached.status;
    }
}

}  // namespace htmlcss
