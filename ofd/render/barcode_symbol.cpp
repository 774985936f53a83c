// Driving zint: one text into one symbol of vector shapes, or the reason why not.
#include <cstring>

#include "ofd/render/barcode.h"

namespace {

// zint's error codes start here; lower non-zero codes are warnings on a
// symbol that was made all the same.
constexpr int FIRST_ZINT_ERROR = ZINT_ERROR;

std::string zintText(const zint_symbol& symbol) {
    return std::string(symbol.errtxt, strnlen(symbol.errtxt, sizeof symbol.errtxt));
}

}  // namespace

EncodedBarcode encodeBarcode(const char* text, int symbology) {
    EncodedBarcode result;
    result.symbol.reset(ZBarcode_Create());
    if (result.symbol == nullptr) return result;
    zint_symbol& symbol = *result.symbol;
    symbol.symbology = symbology;
    symbol.scale = 0.5f;
    // The text under linear symbols is never drawn; with it on, zint adds
    // its height to the symbol's.
    symbol.show_hrt = 0;

    const int encoded = ZBarcode_Encode(&symbol, reinterpret_cast<const unsigned char*>(text), 0);
    if (encoded >= FIRST_ZINT_ERROR) {
        result.status = BarcodeStatus::ENCODE_FAILED;
        result.message = zintText(symbol);
        return result;
    }
    if (encoded != 0) result.message = zintText(symbol);

    const int laidOut = ZBarcode_Buffer_Vector(&symbol, 0);
    if (laidOut >= FIRST_ZINT_ERROR) {
        result.status = BarcodeStatus::VECTOR_FAILED;
        result.message = zintText(symbol);
        return result;
    }
    if (laidOut != 0 && result.message.empty()) result.message = zintText(symbol);

    // A symbol without a size would make the scale to its box infinite.
    const zint_vector* vector = symbol.vector;
    if (vector == nullptr || !(vector->width > 0) || !(vector->height > 0)) {
        result.status = BarcodeStatus::VECTOR_EMPTY;
        return result;
    }
    result.status = BarcodeStatus::ENCODED;
    return result;
}
