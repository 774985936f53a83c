/*
 * Opens a written OFD package from its ZIP file, loads its entries into memory, and follows
 * OFD.xml's DocRoot to the document part, whose CommonData gives the unit ID ceiling and the page
 * size. Each Page's BaseLoc is resolved against the document part's folder, and one recursive walk
 * over each page part gathers IDs, boundaries, text objects with their glyph transforms and link
 * targets, and path objects. IDs are also collected from the document part and from any
 * PublicRes.xml and DocumentRes.xml beside it. Separate checks report XML parts that libxml2 or
 * expat refuse, and helpers order a page's texts for reading and expand DeltaX runs.
 */
#include "support/ofd_package.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

#include "support/process.h"

namespace testsupport {

namespace {

using XmlDoc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Parses the text as UTF-8 with no network access and with blank text nodes dropped; the result is
// null when libxml2 cannot parse it, which callers treat as a failed open.
XmlDoc parseXml(const std::string& text) {
    return XmlDoc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOBLANKS),
                  &xmlFreeDoc);
}

// True only for element nodes whose name matches exactly, so text and comment nodes never match.
bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// An absent attribute and an empty one both give "", so callers treat an empty result as "not
// written".
std::string attr(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// The text of the node and all its descendants; a null result from libxml2 becomes "".
std::string content(const xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// Reads whitespace-separated numbers up to the first token that is not one, e.g. "0 0 210 297"
// gives {0, 0, 210, 297}, and "" gives an empty vector.
std::vector<double> numbers(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> out;
    double v = 0;
    while (in >> v) out.push_back(v);
    return out;
}

// Only direct children are searched, and the first match wins.
const xmlNode* child(const xmlNode* node, const char* name) {
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (named(c, name)) return c;
    }
    return nullptr;
}

// The box fields stay 0 unless Boundary holds exactly four numbers; children records the name of
// every element child in order, while FillColor, StrokeColor and AbbreviatedData also fill their
// own fields.
PathItem pathItem(const xmlNode* n, const std::string& id, const std::string& boundary) {
    PathItem item;
    item.id = id.empty() ? 0 : std::stoi(id);
    const auto box = numbers(boundary);
    if (box.size() == 4) {
        item.x = box[0];
        item.y = box[1];
        item.w = box[2];
        item.h = box[3];
    }
    item.fill = attr(n, "Fill");
    item.stroke = attr(n, "Stroke");
    item.lineWidth = attr(n, "LineWidth");
    item.alpha = attr(n, "Alpha");
    item.dashPattern = attr(n, "DashPattern");
    item.ctm = attr(n, "CTM");
    for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        item.children.emplace_back(reinterpret_cast<const char*>(c->name));
        if (named(c, "FillColor")) item.fillColor = attr(c, "Value");
        if (named(c, "StrokeColor")) item.strokeColor = attr(c, "Value");
        if (named(c, "AbbreviatedData")) item.data = content(c);
    }
    return item;
}

// Every ID attribute in the subtree, and the graphic units of a page.
void collect(const xmlNode* node, std::vector<int>& ids, PageView* page) {
    // Walks the sibling chain starting at node and recurses into each element's children, so
    // passing a parent's children covers its whole subtree; every ID met, on any element, is
    // recorded.
    for (const xmlNode* n = node; n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        const std::string id = attr(n, "ID");
        if (!id.empty()) ids.push_back(std::stoi(id));
        if (page != nullptr) {
            const std::string boundary = attr(n, "Boundary");
            // Any element with a Boundary adds an entry, not only text and path objects, so nested
            // units add their own.
            if (!boundary.empty()) page->boundaries.push_back(numbers(boundary));
            if (named(n, "TextObject")) {
                TextItem item;
                item.id = id.empty() ? 0 : std::stoi(id);
                const auto box = numbers(boundary);
                if (box.size() == 4) {
                    item.x = box[0];
                    item.y = box[1];
                    item.w = box[2];
                    item.h = box[3];
                }
                // atof and atoi give 0 when the attribute is absent.
                item.size = std::atof(attr(n, "Size").c_str());
                item.font = std::atoi(attr(n, "Font").c_str());
                if (const xmlNode* code = child(n, "TextCode")) {
                    item.text = content(code);
                    item.codeX = std::atof(attr(code, "X").c_str());
                    item.deltaX = attr(code, "DeltaX");
                }
                for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
                    if (c->type != XML_ELEMENT_NODE || !named(c, "CGTransform")) continue;
                    GlyphTransform transform;
                    transform.codePosition = std::atoi(attr(c, "CodePosition").c_str());
                    // CodeCount and GlyphCount keep their default of 1 when the attribute is
                    // absent.
                    if (!attr(c, "CodeCount").empty())
                        transform.codeCount = std::atoi(attr(c, "CodeCount").c_str());
                    if (!attr(c, "GlyphCount").empty())
                        transform.glyphCount = std::atoi(attr(c, "GlyphCount").c_str());
                    if (const xmlNode* glyphs = child(c, "Glyphs"))
                        transform.glyphs = content(glyphs);
                    // Successive transforms' glyphs are joined by one blank, e.g. "12 13" then
                    // "40" give "12 13 40".
                    if (!item.transforms.empty()) item.glyphs += ' ';
                    item.glyphs += transform.glyphs;
                    item.transforms.push_back(transform);
                }
                // Descends Actions, Action, Goto, Dest one level at a time through the first child
                // of each name; a missing step leaves dest null and the link fields at 0.
                const xmlNode* dest = n;
                for (const char* step : {"Actions", "Action", "Goto", "Dest"}) {
                    dest = dest != nullptr ? child(dest, step) : nullptr;
                }
                if (dest != nullptr) {
                    item.gotoPageId = std::atoi(attr(dest, "PageID").c_str());
                    item.gotoTop = std::atof(attr(dest, "Top").c_str());
                }
                page->texts.push_back(item);
            }
            // Paths are appended as the walk meets them, which is document order.
            if (named(n, "PathObject")) page->paths.push_back(pathItem(n, id, boundary));
        }
        // Recursion happens under every element, text and path objects included, so IDs nested
        // inside them are collected too.
        collect(n->children, ids, page);
    }
}

// A location starting with "/" is taken from the package root without the slash; otherwise it is
// appended to base, e.g. "Doc_0/" and "Pages/Page_0/Content.xml" give
// "Doc_0/Pages/Page_0/Content.xml".
std::string joinPath(const std::string& base, const std::string& loc) {
    return loc.starts_with("/") ? loc.substr(1) : base + loc;
}

}  // namespace

std::optional<OfdPackage> OfdPackage::open(const std::string& path, std::string* error) {
    // Every failure returns through here, and the reason is stored only when the caller passed an
    // error string.
    auto fail = [&](const std::string& why) -> std::optional<OfdPackage> {
        if (error != nullptr) *error = why;
        return std::nullopt;
    };
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (zip == nullptr) return fail("not a readable ZIP: " + path);
    OfdPackage package;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // An entry whose stat or open fails is skipped, while a short read fails the whole open.
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        std::string bytes(st.size, '\0');
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        if (file == nullptr) continue;
        const zip_int64_t n = zip_fread(file, bytes.data(), st.size);
        zip_fclose(file);
        if (n != static_cast<zip_int64_t>(st.size))
            return fail(std::string("short entry ") + st.name);
        package.entries[st.name] = std::move(bytes);
    }
    zip_close(zip);

    if (!package.has("OFD.xml")) return fail("no OFD.xml");
    const XmlDoc ofd = parseXml(package.part("OFD.xml"));
    if (!ofd) return fail("OFD.xml is not XML");
    const xmlNode* body = child(xmlDocGetRootElement(ofd.get()), "DocBody");
    const xmlNode* docRoot = body != nullptr ? child(body, "DocRoot") : nullptr;
    if (docRoot == nullptr) return fail("no DocRoot");
    const std::string documentPath = content(docRoot);
    if (!package.has(documentPath)) return fail("DocRoot names a missing entry");
    // Keeps everything up to and including the last slash, e.g. "Doc_0/Document.xml" gives
    // "Doc_0/"; with no slash, rfind gives npos, npos + 1 wraps to 0, and the base is "".
    const std::string docBase = documentPath.substr(0, documentPath.rfind('/') + 1);

    const XmlDoc document = parseXml(package.part(documentPath));
    if (!document) return fail("Document.xml is not XML");
    const xmlNode* root = xmlDocGetRootElement(document.get());
    if (const xmlNode* common = child(root, "CommonData")) {
        if (const xmlNode* max = child(common, "MaxUnitID"))
            package.maxUnitId = std::stoi(content(max));
        if (const xmlNode* area = child(common, "PageArea")) {
            // Width and height are PhysicalBox's third and fourth numbers; with any other count
            // they stay 0.
            const auto box = numbers(content(child(area, "PhysicalBox")));
            if (box.size() == 4) {
                package.pageWidth = box[2];
                package.pageHeight = box[3];
            }
        }
    }
    // With no page, this pass only gathers IDs from the document part, including each Page
    // element's own ID.
    collect(root->children, package.ids, nullptr);
    if (const xmlNode* pages = child(root, "Pages")) {
        for (const xmlNode* p = pages->children; p != nullptr; p = p->next) {
            if (!named(p, "Page")) continue;
            PageView page;
            // std::stoi throws when a Page has no numeric ID.
            page.id = std::stoi(attr(p, "ID"));
            page.baseLoc = attr(p, "BaseLoc");
            const std::string entry = joinPath(docBase, page.baseLoc);
            if (!package.has(entry)) return fail("page part missing: " + entry);
            page.xml = package.part(entry);
            const XmlDoc pageDoc = parseXml(page.xml);
            if (!pageDoc) return fail("page part is not XML: " + entry);
            // The page part's root element is passed itself rather than its children, so the
            // root's ID is recorded as well.
            collect(xmlDocGetRootElement(pageDoc.get()), package.ids, &page);
            package.pages.push_back(std::move(page));
        }
    }
    // An absent resource part is skipped, and one that does not parse adds no IDs without failing
    // the open.
    for (const char* res : {"PublicRes.xml", "DocumentRes.xml"}) {
        const std::string entry = docBase + res;
        if (!package.has(entry)) continue;
        const XmlDoc resDoc = parseXml(package.part(entry));
        if (resDoc) collect(xmlDocGetRootElement(resDoc.get()), package.ids, nullptr);
    }
    return package;
}

namespace {

// A part handed to the parser in pieces, as from a file or a stream.
struct Pieces {
    // Borrowed, so the bytes must outlive the parse; at counts the bytes already handed out.
    const std::string* bytes;
    size_t at = 0;
};

// Input callback for xmlCtxtReadIO: copies at most length bytes from at onward and advances;
// returning 0 once all are handed out tells libxml2 the input has ended.
int readPiece(void* context, char* buffer, int length) {
    auto* pieces = static_cast<Pieces*>(context);
    const size_t n = std::min(static_cast<size_t>(length), pieces->bytes->size() - pieces->at);
    std::memcpy(buffer, pieces->bytes->data() + pieces->at, n);
    pieces->at += n;
    return static_cast<int>(n);
}

// Why libxml2 with its default options (apart from silence and no network:
// XML_PARSE_HUGE in particular is not given) cannot read the part, held in
// memory or read in pieces; "" when it can. The two ways meet different
// limits: a text node, for one, is measured only as it grows piece by piece.
std::string whyUnreadable(const std::string& name, const std::string& bytes, bool inPieces) {
    // A fresh context per call, so the last error and the well-formed flag describe only this
    // parse.
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(xmlNewParserCtxt(),
                                                                         &xmlFreeParserCtxt);
    if (!context) return "no parser";
    constexpr int OPTIONS = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    Pieces pieces{&bytes};
    const XmlDoc doc(
        inPieces ? xmlCtxtReadIO(context.get(), readPiece, nullptr, &pieces, name.c_str(), nullptr,
                                 OPTIONS)
                 : xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()),
                                     name.c_str(), nullptr, OPTIONS),
        &xmlFreeDoc);
    // Readable only when a document came back and the context also found it well-formed.
    if (doc && context->wellFormed) return "";
    const xmlError* error = xmlCtxtGetLastError(context.get());
    std::string message = error != nullptr && error->message != nullptr
                              ? std::string(error->message)
                              : std::string("not well-formed");
    while (!message.empty() && message.back() == '\n') message.pop_back();
    return message;
}

}  // namespace

std::string OfdPackage::unreadableParts() const {
    std::string report;
    for (const auto& [name, bytes] : entries) {
        if (!name.ends_with(".xml")) continue;
        // Each XML entry is parsed from memory and then in pieces; a part failing both ways
        // appears twice, the second time marked "(read in pieces)".
        for (const bool inPieces : {false, true}) {
            const std::string why = whyUnreadable(name, bytes, inPieces);
            if (!why.empty()) {
                report += name + (inPieces ? " (read in pieces): " : ": ") + why + "\n";
            }
        }
    }
    return report;
}

std::string partsExpatRefuses(const std::string& packagePath) {
    const ProcessResult read = runProcess(
        PYTHON3_EXECUTABLE, {std::string(PAGINOR_SOURCE_DIR) + "/tests/support/expat_parts.py",
                             packagePath});
    // A failing script is reported with its status and stderr, so that it is not mistaken for an
    // empty list of refusals.
    if (read.exitStatus != 0) {
        return "expat_parts.py ended with status " + std::to_string(read.exitStatus) + ": " +
               read.err;
    }
    return read.out;
}

std::vector<std::string> OfdPackage::entryNames() const {
    std::vector<std::string> names;
    // Names come in sorted order, since entries is a std::map.
    for (const auto& [name, bytes] : entries) names.push_back(name);
    return names;
}

std::vector<std::string> OfdPackage::textsInReadingOrder(size_t page) const {
    // Works on a copy; at throws std::out_of_range for a page index past the end.
    std::vector<TextItem> items = pages.at(page).texts;
    std::stable_sort(items.begin(), items.end(), [](const TextItem& a, const TextItem& b) {
        // Texts whose y differ by at most 0.5 count as one line and are ordered by x, e.g. y 10.0
        // and 10.3 share a line; the stable sort keeps written order when both tie.
        if (std::abs(a.y - b.y) > 0.5) return a.y < b.y;
        return a.x < b.x;
    });
    std::vector<std::string> texts;
    for (const auto& item : items) texts.push_back(item.text);
    return texts;
}

std::vector<double> deltaXAdvances(const std::string& deltaX) {
    std::vector<double> out;
    std::istringstream in(deltaX);
    for (std::string token; in >> token;) {
        // A "g" token takes the next two tokens as a count and a value, e.g. "1 g 3 2.5 4" gives
        // {1, 2.5, 2.5, 2.5, 4}.
        if (token == "g") {
            int count = 0;
            double value = 0;
            in >> count >> value;
            out.insert(out.end(), static_cast<size_t>(count), value);
        } else {
            // std::stod throws on a token that is not a number.
            out.push_back(std::stod(token));
        }
    }
    return out;
}

}  // namespace testsupport
