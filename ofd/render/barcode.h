// Barcodes drawn with zint: the symbology names that an element's "type"
// attribute may use, encoding a text into a symbol of vector shapes, and
// those shapes as the commands of one path.
#pragma once

#include <zint.h>

#include <map>
#include <memory>
#include <string>

class Path;

// Symbology number of each type name: zint's constant names without their
// "BARCODE_" prefix, legacy aliases included. Names are matched exactly.
extern const std::map<std::string, int> barcodeTypes;
std::map<std::string, int> initBarcodeTypes();
// The symbology of an element without a "type" (or with an unknown one).
inline constexpr int DEFAULT_BARCODE_TYPE = BARCODE_QRCODE;
inline constexpr const char* DEFAULT_BARCODE_TYPE_NAME = "QRCODE";

struct ZintSymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using ZintSymbol = std::unique_ptr<zint_symbol, ZintSymbolDeleter>;

enum class BarcodeStatus {
    ENCODED,        // the symbol has vector shapes and a size above 0
    CREATE_FAILED,  // zint could not make a symbol
    ENCODE_FAILED,  // zint refused the text (an error, not a warning)
    VECTOR_FAILED,  // zint could not lay the symbol out as vectors
    VECTOR_EMPTY,   // no vector output, or one without a size
};

struct EncodedBarcode {
    BarcodeStatus status = BarcodeStatus::CREATE_FAILED;
    ZintSymbol symbol;    // kept with its vector output when ENCODED
    std::string message;  // zint's error, or its warning for a drawn symbol
};

// Encodes the text (up to its first NUL) in the symbology at half scale,
// without human-readable text, and lays it out as vector shapes.
EncodedBarcode encodeBarcode(const char* text, int symbology);

// Appends the symbol's vector shapes to the path in zint's coordinates (0 to
// the vector's width and height): every foreground rectangle and every
// hexagon as a closed subpath, every circle as a closed disc of Bezier
// curves, or as a ring of two turning opposite ways when it has a line
// width. Shapes in the background colour and texts are left out. True when a
// ring was drawn. Nothing happens without a symbol, vector output or path.
bool barcodeToPath(const zint_symbol* symbol, Path* path);
