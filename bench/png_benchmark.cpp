// Encoding a chart raster as PNG: the settings of the zlib encoder (row
// filter, deflate level and strategy, RGB for opaque pictures) against
// stb_image_write, on a bar chart of 170 x 100 units drawn at 12 pixels a
// unit, as a report draws an inline svg. The "bytes" counter is the PNG size.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stb_image_write.h"
#include "svg/parser.h"
#include "svg/png.h"
#include "svg/rasterizer.h"

namespace {

constexpr int WIDTH = 170 * 12;
constexpr int HEIGHT = 100 * 12;

// The chart of the long report: grid lines, axes and twelve bars, on white
// (opaque) or on nothing (transparent around the drawing).
std::string chartSvg(bool background) {
    std::string text = R"(<svg width="170" height="100">)";
    if (background) text += R"(<rect width="170" height="100" fill="#fff"/>)";
    for (int g = 0; g < 5; ++g) {
        const std::string y = std::to_string(10 + g * 20);
        text += R"(<line x1="15" y1=")" + y + R"(" x2="165" y2=")" + y +
                R"(" stroke="#ddd" stroke-width="0.3"/>)";
    }
    text += R"(<path d="M15 10 V90 H165" fill="none" stroke="#333" stroke-width="0.5"/>)";
    for (int month = 0; month < 12; ++month) {
        const int v = 5 + (month * 13) % 70;
        text += R"(<rect x=")" + std::to_string(20 + month * 12) + R"(" y=")" +
                std::to_string(90 - v) + R"(" width="8" height=")" + std::to_string(v) +
                R"(" fill="#36c"/>)";
    }
    return text + "</svg>";
}

const std::vector<uint8_t>& chart(bool background) {
    static std::vector<uint8_t> rasters[2];
    std::vector<uint8_t>& pixels = rasters[background ? 1 : 0];
    if (pixels.empty()) {
        pixels.assign(static_cast<size_t>(WIDTH) * HEIGHT * 4, 0);
        const svg::ParseResult parsed = svg::parse(chartSvg(background));
        svg::Placement placement;
        placement.scaleX = placement.scaleY = 12;
        svg::Rasterizer rasterizer;
        rasterizer.rasterize(parsed.image, placement, pixels.data(), WIDTH, HEIGHT, WIDTH * 4);
    }
    return pixels;
}

// Arguments: filter (svg::PngFilter), zlib level, zlib strategy, RGB when
// opaque (0 or 1), chart on white (0 or 1).
void BM_PngZlib(benchmark::State& state) {
    svg::PngSettings settings;
    settings.filter = static_cast<svg::PngFilter>(state.range(0));
    settings.level = static_cast<int>(state.range(1));
    settings.strategy = static_cast<int>(state.range(2));
    settings.dropOpaqueAlpha = state.range(3) != 0;
    const std::vector<uint8_t>& pixels = chart(state.range(4) != 0);
    size_t bytes = 0;
    for (auto _ : state) {
        const svg::PngBytes png = svg::encodePng(pixels.data(), WIDTH, HEIGHT, WIDTH * 4, settings);
        bytes = png.size;
        benchmark::DoNotOptimize(png.data.get());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void zlibSettings(benchmark::internal::Benchmark* b) {
    b->ArgNames({"filter", "level", "strategy", "rgb", "white"});
    constexpr int SUB = 1;
    constexpr int UP = 2;
    constexpr int PAETH = 4;
    constexpr int ADAPTIVE = 5;
    for (int white : {1, 0}) {
        for (int filter : {0, SUB, UP, PAETH, ADAPTIVE}) {
            for (int level : {1, 3, 6}) {
                for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE}) {
                    b->Args({filter, level, strategy, 1, white});
                }
            }
        }
        b->Args({ADAPTIVE, 6, Z_DEFAULT_STRATEGY, 0, white});
        b->Args({PAETH, 6, Z_RLE, 0, white});
    }
}
BENCHMARK(BM_PngZlib)->Apply(zlibSettings)->Unit(benchmark::kMillisecond);

void collect(void* context, void* data, int size) {
    auto* total = static_cast<size_t*>(context);
    benchmark::DoNotOptimize(data);
    *total += static_cast<size_t>(size);
}

// The encoder used before: stb_image_write at its defaults.
void BM_PngStb(benchmark::State& state) {
    const std::vector<uint8_t>& pixels = chart(state.range(0) != 0);
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        stbi_write_png_to_func(collect, &bytes, WIDTH, HEIGHT, 4, pixels.data(), WIDTH * 4);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PngStb)->ArgName("white")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
