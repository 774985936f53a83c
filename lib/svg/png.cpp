#include "svg/png.h"

#include <climits>
#include <cstring>

#include "stb_image_write.h"

namespace svg {

namespace {

void collect(void* context, void* data, int size) {
    auto* out = static_cast<PngBytes*>(context);
    if (size <= 0 || out->data) return;  // the encoder writes the file in one piece
    out->data.reset(static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size))));
    if (!out->data) return;
    std::memcpy(out->data.get(), data, static_cast<size_t>(size));
    out->size = static_cast<size_t>(size);
}

}  // namespace

PngBytes encodePng(const uint8_t* rgba, int width, int height, int stride) {
    PngBytes png;
    if (rgba == nullptr || width < 1 || height < 1 || width > INT_MAX / 4 || stride < width * 4) {
        return png;
    }
    // The encoder works in int: the filtered image must fit.
    if (static_cast<long long>(width * 4LL + 1) * height > INT_MAX / 2) return png;
    if (stbi_write_png_to_func(collect, &png, width, height, 4, rgba, stride) == 0) return {};
    return png;
}

}  // namespace svg
