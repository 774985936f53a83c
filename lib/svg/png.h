// Encoding RGBA pixels as PNG in memory, with stb_image_write.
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

// The PNG of width by height straight-RGBA pixels, rows stride bytes apart;
// empty when the encoder gives nothing (a size below 1, no memory).
PngBytes encodePng(const uint8_t* rgba, int width, int height, int stride);

}  // namespace svg
