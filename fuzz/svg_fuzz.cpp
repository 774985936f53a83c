// libFuzzer target for the SVG library: the input is parsed as SVG text; a
// parsed image's drawing work is counted, and it is rasterised into a small
// buffer and encoded as PNG.
//
// Build with -DPAGINOR_FUZZ=ON (clang), then for example:
//   build/fuzz/fuzz/svg_fuzz -max_len=8192 -timeout=5 -dict=fuzz/svg_fuzz.dict
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "svg/parser.h"
#include "svg/png.h"
#include "svg/rasterizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const svg::ParseResult parsed = svg::parse(text);
    if (!parsed.ok()) {
        if (!parsed.image.shapes.empty()) __builtin_trap();  // an error makes nothing
        return 0;
    }
    constexpr int SIDE = 48;
    svg::Placement placement;
    if (parsed.image.width >= 1 && parsed.image.height >= 1) {
        placement.scaleX = SIDE / parsed.image.width;
        placement.scaleY = SIDE / parsed.image.height;
    }
    // Each shape's fill and stroke span at most the whole picture.
    if (svg::rasterWork(parsed.image, placement, SIDE, SIDE) >
        uint64_t{SIDE} * SIDE * 2 * parsed.image.shapes.size()) {
        __builtin_trap();
    }
    static svg::Rasterizer rasterizer;
    std::vector<uint8_t> pixels(SIDE * SIDE * 4, 0);
    if (!rasterizer.rasterize(parsed.image, placement, pixels.data(), SIDE, SIDE, SIDE * 4)) {
        __builtin_trap();
    }
    const svg::PngBytes png = svg::encodePng(pixels.data(), SIDE, SIDE, SIDE * 4);
    if (png.size == 0) __builtin_trap();
    return 0;
}
