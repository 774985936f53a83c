// One barcode from text to written path data: zint's encoding and layout,
// the shapes as path commands, and the AbbreviatedData text.
#include <benchmark/benchmark.h>

#include <string>

#include "ofd/model/path_object.h"
#include "ofd/render/barcode.h"

namespace {

void encodeAndDraw(benchmark::State& state, int symbology, const std::string& text) {
    size_t bytes = 0;
    for (auto _ : state) {
        const EncodedBarcode encoded = encodeBarcode(text.c_str(), symbology);
        PathObject path(nullptr);
        barcodeToPath(encoded.symbol.get(), &path);
        std::string data;
        path.joinCommands(data);
        bytes = data.size();
        benchmark::DoNotOptimize(data);
    }
    state.counters["data_bytes"] = static_cast<double>(bytes);
}

// The QR code of a Chinese e-invoice.
void BM_InvoiceQrCode(benchmark::State& state) {
    encodeAndDraw(state, BARCODE_QRCODE,
                  "01,10,044002300111,20261213000381,5399.14,20261213,61438295701184603725,7A2C,");
}
BENCHMARK(BM_InvoiceQrCode);

// A shipping label's Code 128.
void BM_Code128(benchmark::State& state) {
    encodeAndDraw(state, BARCODE_CODE128, "PO-2026-1187");
}
BENCHMARK(BM_Code128);

// A QR code near its capacity: thousands of modules.
void BM_LargeQrCode(benchmark::State& state) {
    encodeAndDraw(state, BARCODE_QRCODE, std::string(2000, 'x'));
}
BENCHMARK(BM_LargeQrCode);

// Hexagons and rings.
void BM_MaxiCode(benchmark::State& state) {
    encodeAndDraw(state, BARCODE_MAXICODE, "Paginor MaxiCode");
}
BENCHMARK(BM_MaxiCode);

}  // namespace
