// PNG encoding: the file decodes to exactly the pixels given, whatever the
// size, the transparency and the row filter, and its chunks are well formed.
#include "svg/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "stb_image.h"
#include "svg/parser.h"
#include "svg/rasterizer.h"

namespace {

// stride is bytes per row and may exceed width * 4; rgba holds stride * height bytes.
struct Raster {
    std::string name;
    int width, height, stride;
    std::vector<uint8_t> rgba;
};

// PNG stores integers big-endian, most significant byte first.
uint32_t readBig32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Every pixel from a function of its position; the bytes between rows (the
// stride beyond width * 4) are noise the encoder must leave out.
template <typename Pixel>
Raster make(std::string name, int width, int height, int stride, Pixel pixel) {
    // Every byte starts as 0xA5, so the padding is nonzero and would show if it leaked into the
    // image.
    Raster raster{std::move(name), width, height, stride,
                  std::vector<uint8_t>(static_cast<size_t>(stride) * height, 0xA5)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t value = pixel(x, y);
            uint8_t* at = &raster.rgba[static_cast<size_t>(y) * stride + x * 4];
            // Bytes go out lowest first, so red is bits 0-7 and alpha bits 24-31. For example,
            // 0xFF102030 is red 0x30, green 0x20, blue 0x10, fully opaque.
            for (int byte = 0; byte < 4; ++byte) at[byte] = static_cast<uint8_t>(value >> byte * 8);
        }
    }
    return raster;
}

// A fixed hash of the position, so every run encodes the same pixels. Its top byte varies too,
// which mixes the alpha values.
uint32_t noise(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
    h ^= h >> 13;
    return h * 2246822519u;
}

// The bar chart of a report, on white or on nothing, drawn by the rasterizer.
Raster chart(bool background, int scale) {
    std::string text = R"(<svg width="170" height="100">)";
    if (background) text += R"(<rect width="170" height="100" fill="#fff"/>)";
    text += R"(<line x1="15" y1="30" x2="165" y2="30" stroke="#ddd" stroke-width="0.3"/>
               <path d="M15 10 V90 H165" fill="none" stroke="#333" stroke-width="0.5"/>
               <rect x="20" y="40" width="8" height="50" fill="#36c"/>
               <rect x="32" y="25.5" width="8" height="64.5" fill="#36c" fill-opacity="0.5"/>
               <circle cx="120" cy="50" r="20.3" fill="#c63"/></svg>)";
    const auto parsed = svg::parse(text);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    // The 170 by 100 image is drawn at scale times that size into a zeroed, tightly packed buffer.
    // Without the background, uncovered pixels stay fully transparent.
    const int width = 170 * scale;
    const int height = 100 * scale;
    Raster raster{background ? "chart on white" : "chart on nothing", width, height, width * 4,
                  std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0)};
    svg::Placement placement;
    placement.scaleX = placement.scaleY = static_cast<float>(scale);
    svg::Rasterizer rasterizer;
    EXPECT_TRUE(rasterizer.rasterize(parsed.image, placement, raster.rgba.data(), width, height,
                                     width * 4));
    return raster;
}

std::vector<Raster> rasters() {
    // Forces alpha to 255, so the noise gives an opaque image.
    const auto opaque = [](int x, int y) { return noise(x, y) | 0xFF000000u; };
    // Covers single pixels, padded strides (8 for a 4-byte row, 40 for 28 bytes), odd widths, a
    // lone row and a lone column, zero alpha with nonzero colour, and rendered content.
    return {
        make("1x1 opaque", 1, 1, 4, [](int, int) { return 0xFF102030u; }),
        make("1x1 transparent", 1, 1, 4, [](int, int) { return 0u; }),
        make("1x1 half", 1, 1, 8, [](int, int) { return 0x80FFFFFFu; }),
        make("3x2 odd width", 3, 2, 12, noise),
        make("7x5 odd width, padded rows", 7, 5, 40, noise),
        make("31x9 opaque noise", 31, 9, 31 * 4, opaque),
        make("33x17 fully transparent", 33, 17, 33 * 4, [](int, int) { return 0u; }),
        make("33x17 transparent with colour", 33, 17, 33 * 4,
             [](int x, int y) { return noise(x, y) & 0x00FFFFFFu; }),
        make("1x300 column", 1, 300, 4, noise),
        make("301x1 row", 301, 1, 301 * 4, opaque),
        // Incompressible: several IDAT chunks.
        make("300x200 noise", 300, 200, 300 * 4, noise),
        chart(true, 3),
        chart(false, 3),
    };
}

// Walks the chunks: each with a right CRC, IHDR first and IEND last.
void expectWellFormed(const svg::PngBytes& png, const std::string& name) {
    // Each chunk is a 4-byte length, a 4-byte type, the data, and a 4-byte CRC over type and data,
    // hence 12 + length bytes per chunk.
    const unsigned char* bytes = png.data.get();
    ASSERT_GE(png.size, 8u) << name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 8), "\x89PNG\r\n\x1A\n") << name;
    std::vector<std::string> types;
    size_t at = 8;
    while (at + 12 <= png.size) {
        const uint32_t length = readBig32(bytes + at);
        ASSERT_LE(at + 12 + length, png.size) << name;
        types.emplace_back(reinterpret_cast<const char*>(bytes + at + 4), 4);
        EXPECT_EQ(readBig32(bytes + at + 8 + length), crc32(0, bytes + at + 4, length + 4))
            << name << " " << types.back();
        at += 12 + length;
    }
    // The chunks must end exactly at the end of the buffer, with no trailing bytes.
    EXPECT_EQ(at, png.size) << name;
    ASSERT_GE(types.size(), 3u) << name;
    EXPECT_EQ(types.front(), "IHDR") << name;
    EXPECT_EQ(types.back(), "IEND") << name;
}

TEST(SvgPng, DecodesToTheSamePixelsWithEveryFilter) {
    for (const Raster& raster : rasters()) {
        // Finds the expected colour type by scanning every alpha byte, skipping the padding.
        const bool opaque = [&] {
            for (int y = 0; y < raster.height; ++y) {
                for (int x = 0; x < raster.width; ++x) {
                    if (raster.rgba[static_cast<size_t>(y) * raster.stride + x * 4 + 3] != 255) {
                        return false;
                    }
                }
            }
            return true;
        }();
        // Encodes with each filter value, taken as an integer from 0 through Adaptive.
        for (int filter = 0; filter <= static_cast<int>(svg::PngFilter::Adaptive); ++filter) {
            svg::PngSettings settings;
            settings.filter = static_cast<svg::PngFilter>(filter);
            const std::string name = raster.name + ", filter " + std::to_string(filter);
            const svg::PngBytes png = svg::encodePng(raster.rgba.data(), raster.width,
                                                     raster.height, raster.stride, settings);
            expectWellFormed(png, name);
            // An ASSERT inside expectWellFormed returns only from that function, so a buffer too
            // short for the IHDR fields is skipped here before they are read.
            if (png.size < 26) continue;
            // IHDR data begins at offset 16, after the 8-byte signature, its length and its type.
            // Width is at 16, height at 20 and colour type at 25.
            EXPECT_EQ(readBig32(png.data.get() + 16), static_cast<uint32_t>(raster.width)) << name;
            EXPECT_EQ(readBig32(png.data.get() + 20), static_cast<uint32_t>(raster.height))
                << name;
            // Colour type: RGB when nothing shows through, RGBA otherwise.
            EXPECT_EQ(png.data.get()[25], opaque ? 2 : 6) << name;

            int width = 0, height = 0, channels = 0;
            // Asks for four channels, so an RGB file decodes with alpha 255 and matches the opaque
            // source byte for byte.
            stbi_uc* decoded = stbi_load_from_memory(png.data.get(), static_cast<int>(png.size),
                                                     &width, &height, &channels, 4);
            ASSERT_NE(decoded, nullptr) << name << ": " << stbi_failure_reason();
            ASSERT_EQ(width, raster.width) << name;
            ASSERT_EQ(height, raster.height) << name;
            int wrongRows = 0;
            for (int y = 0; y < height; ++y) {
                // Compares each decoded row with the source row at its stride offset, so padding
                // is never compared. Because memcmp is exact, the colour of fully transparent
                // pixels must survive too.
                wrongRows += std::memcmp(decoded + static_cast<size_t>(y) * width * 4,
                                         raster.rgba.data() + static_cast<size_t>(y) * raster.stride,
                                         static_cast<size_t>(width) * 4) != 0;
            }
            EXPECT_EQ(wrongRows, 0) << name;
            stbi_image_free(decoded);
        }
    }
}

TEST(SvgPng, GivesNothingForNoPixels) {
    std::vector<uint8_t> rgba(3 * 2 * 4, 200);
    // A null buffer, a zero width or height, and a stride of 8 below the 12 bytes a 3-pixel row
    // needs each give an empty result.
    EXPECT_EQ(svg::encodePng(nullptr, 3, 2, 12).size, 0u);
    EXPECT_EQ(svg::encodePng(rgba.data(), 0, 2, 12).size, 0u);
    EXPECT_EQ(svg::encodePng(rgba.data(), 3, 0, 12).size, 0u);
    EXPECT_EQ(svg::encodePng(rgba.data(), 3, 2, 8).size, 0u);  // rows overlap
}

}  // namespace
