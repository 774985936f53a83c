// Drawing an Image into RGBA pixels with FreeType's anti-aliasing outline
// renderer (non-zero and even-odd fills) and its stroker (joins and caps).
#pragma once

#include <cstdint>
#include <string>

#include "svg/image.h"

struct FT_LibraryRec_;
struct FT_StrokerRec_;

namespace svg {

// Where the image lands in the pixel buffer: image point (x, y) goes to
// pixel position (x * scaleX + offsetX, y * scaleY + offsetY).
struct Placement {
    float scaleX = 1;
    float scaleY = 1;
    float offsetX = 0;
    float offsetY = 0;
};

// The work of drawing the image into a buffer of width by height pixels: for
// each fill and each stroke that Rasterizer::rasterize would draw, the pixels
// of its bounding box within the buffer (a stroke's box widened by its width
// and miter). The rasteriser's time grows with the pixels each shape spans, so
// many shapes over a large picture take long although the picture is small;
// counted from the points alone, before anything is drawn.
uint64_t rasterWork(const Image& image, const Placement& placement, int width, int height);

class Rasterizer {
  public:
    Rasterizer();
    ~Rasterizer();
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    // False when FreeType could not be set up; rasterize then fails.
    bool ready() const { return library != nullptr && stroker != nullptr; }

    // Composites the visible shapes, in order, over the buffer of width by
    // height pixels (4 bytes each, straight RGBA, rows stride bytes apart),
    // which the caller clears first. Shapes FreeType cannot render (too many
    // points, coordinates out of its range) are left out; error says so.
    // False, with the buffer untouched, for a size below 1 or a stride too
    // small, or when the rasterizer is not ready.
    bool rasterize(const Image& image, const Placement& placement, uint8_t* rgba, int width,
                   int height, int stride, std::string* error = nullptr);

  private:
    FT_LibraryRec_* library = nullptr;
    FT_StrokerRec_* stroker = nullptr;
};

}  // namespace svg
