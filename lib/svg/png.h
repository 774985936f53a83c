// Encoding RGBA pixels as PNG in memory, with zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace svg {

struct FreeBytes {
    void operator()(unsigned char* p) const { std::free(p); }
};

// PNG bytes in a malloc buffer (release() hands it on).
struct PngBytes {
    std::unique_ptr<unsigned char, FreeBytes> data;
    size_t size = 0;
};

// How each row is predicted from its neighbours before deflate: one filter
// for every row, or per row the one whose output is smallest in sum of
// absolute (signed) bytes.
enum class PngFilter : uint8_t { None, Sub, Up, Average, Paeth, Adaptive };

// The defaults were chosen on drawn charts (bench/png_benchmark.cpp): flat
// colour with anti-aliased edges. Paeth predicts both flat rows and flat
// runs along a row, leaving runs of zeros; zlib's run-length strategy then
// deflates them faster than its string matching at any level, and to a
// smaller file. RGB for an opaque picture is a quarter fewer bytes to filter
// and deflate: faster and smaller again.
struct PngSettings {
    PngFilter filter = PngFilter::Paeth;
    int level = 6;     // zlib level, 1..9 (zlib's run-length strategy uses none)
    int strategy = 3;  // zlib strategy: Z_RLE; Z_DEFAULT_STRATEGY (0), Z_FILTERED (1)...
    bool dropOpaqueAlpha = true;  // RGB when every pixel is opaque
};

// The PNG of width by height straight-RGBA pixels, rows stride bytes apart;
// empty when the encoder gives nothing (a size below 1, no memory).
PngBytes encodePng(const uint8_t* rgba, int width, int height, int stride,
                   const PngSettings& settings = {});

}  // namespace svg
