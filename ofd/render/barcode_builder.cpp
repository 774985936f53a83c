// Barcodes: an element with a "barcode" attribute draws that text, encoded in
// the symbology its "type" names, as one filled path scaled into its box.
#include <cstdio>
#include <string>

#include "base/logger.h"
#include "layout/css_property_ids.h"
#include "layout/css_values.h"
#include "layout/dom.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/path_object.h"
#include "ofd/render/barcode.h"
#include "ofd/render/builders.h"
#include "ofd/render/log_excerpt.h"

namespace {

// Logs why no symbol was drawn, using a shortened excerpt of the text so a long value does not
// flood the log.
void logRefusal(const std::string& text, const std::string& type, const std::string& reason) {
    logMessage(LOG_ERROR, "Barcode not drawn (type " + type + ", text \"" + logExcerpt(text) +
                              "\"): " + reason);
}

}  // namespace

void buildBarcode(DOMNode* node, OFDRoot* root, PlacementInfo& placement) {
    if (node == nullptr || root == nullptr) return;
    const char* text = findAttribute(node, "barcode", false);
    // An element without the attribute draws nothing. An empty value is still handed to zint,
    // which decides whether it can be encoded.
    if (text == nullptr) return;

    int symbology = DEFAULT_BARCODE_TYPE;
    std::string typeName = DEFAULT_BARCODE_TYPE_NAME;
    // An unknown type is logged and the QRCODE default is kept; typeName stays in step with the
    // symbology actually used, so later messages name the right one.
    if (const char* type = findAttribute(node, "type", false)) {
        const auto found = barcodeTypes.find(type);
        if (found == barcodeTypes.end()) {
            logErrorFormat("Unknown barcode type: %s", type);
        } else {
            symbology = found->second;
            typeName = type;
        }
    }
    Color color;
    // If the colour cannot be parsed, color keeps its default value.
    if (const TokenList* tokens = findStyleById(node, CSS_COLOR, true)) parseColor(tokens, color);

    // encoded owns the zint symbol, and its deleter frees the symbol when the function returns, on
    // every path.
    const EncodedBarcode encoded = encodeBarcode(text, symbology);
    switch (encoded.status) {
        case BarcodeStatus::CREATE_FAILED:
            logMessage(LOG_ERROR, "Failed to create Zint symbol.");
            return;
        case BarcodeStatus::ENCODE_FAILED:
            logRefusal(text, typeName, encoded.message);
            return;
        case BarcodeStatus::VECTOR_FAILED:
            // The two layout failures are also written to stderr as well as logged.
            std::fputs("Failed to print barcode to memory.\n", stderr);
            logRefusal(text, typeName, encoded.message);
            return;
        case BarcodeStatus::VECTOR_EMPTY:
            std::fputs("Vector data is empty.\n", stderr);
            logRefusal(text, typeName, "the symbol has no size");
            return;
        // A warning from zint does not stop drawing; it is only logged.
        case BarcodeStatus::ENCODED:
            if (!encoded.message.empty()) {
                logMessage(LOG_WARN, "Barcode drawn with a warning (type " + typeName +
                                         ", text \"" + logExcerpt(text) +
                                         "\"): " + encoded.message);
            }
            break;
    }

    auto* path = new PathObject(node);
    copyAnchorLink(node, path);
    path->fill = true;
    path->fillSet = true;
    path->stroke = false;
    path->strokeSet = true;
    path->fillColor = color;
    path->alpha = 255;  // the colour's own alpha is not applied
    // The symbol's own size includes its quiet zones, guard bars and bearers:
    // scaled from it, every shape stays inside the box.
    const zint_vector& vector = *encoded.symbol->vector;
    // Each axis is scaled on its own: a box 100 wide over a vector 50 wide gives an x scale of 2.
    // ENCODED guarantees a width and height above 0, so this never divides by zero.
    path->setScaleCTM(node->box.width / vector.width, node->box.height / vector.height);
    // The even-odd rule is switched on only when rings were drawn; other shapes keep the path's
    // default rule.
    if (barcodeToPath(encoded.symbol.get(), path)) path->evenOdd = true;

    // Inside a scroll block the path becomes a child of the block; otherwise the root places it
    // and fills in placement.
    if (ScrollObject* scroll = findEnclosingScroll(node, *root)) {
        scroll->addChild(DRAW_ORDER_BACK, path);
    } else {
        root->addObject(DRAW_ORDER_BACK, path, placement);
    }
}
