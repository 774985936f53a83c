/*
 * Encodes straight RGBA pixels as a PNG in memory: an IHDR chunk, then the filtered rows deflated
 * into IDAT chunks, then IEND. encode drops alpha when allowed and every pixel is opaque. It
 * filters each row against the row above, with one fixed filter or the best per row. Each filtered
 * row streams through a single Deflater, which writes an IDAT each time its 64 KiB buffer fills
 * and flushes on the last row. encodePng checks its arguments and copies the result into a malloc
 * buffer.
 */
#include "svg/png.h"

#include <zlib.h>

#include <array>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace svg {

// The header gives the default strategy as the number 3; this ties that number to zlib's Z_RLE at
// compile time.
static_assert(PngSettings{}.strategy == Z_RLE);

namespace {

using Bytes = std::vector<unsigned char>;

// PNG integers are big-endian: 266 is written as 00 00 01 0A.
void putBig32(Bytes& out, uint32_t value) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(value >> 24),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value)};
    out.insert(out.end(), bytes, bytes + 4);
}

// A chunk: length, type, data, and the CRC of type and data.
void putChunk(Bytes& out, const char* type, const unsigned char* data, size_t size) {
    putBig32(out, static_cast<uint32_t>(size));
    // The CRC covers the 4 type bytes plus the data, read back from out starting at typeAt, hence
    // size + 4.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    putBig32(out, static_cast<uint32_t>(
                      crc32(0, out.data() + typeAt, static_cast<uInt>(size + 4))));
}

bool everyPixelOpaque(const uint8_t* rgba, int width, int height, size_t stride) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgba + static_cast<size_t>(y) * stride;
        // ANDing a row's alpha bytes stays 0xFF only if each one is 0xFF. The scan stops at the
        // first row with a translucent pixel.
        unsigned char all = 0xFF;
        for (int x = 0; x < width; ++x) all &= row[x * 4 + 3];
        if (all != 0xFF) return false;
    }
    return true;
}

// The Paeth predictor of the left, upper and upper-left bytes, in the form
// without branches the compiler can vectorise: pa = |p - a| = |b - c| and so on.
unsigned char paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - c - c);
    const int nearest = pb <= pc ? b : c;
    return static_cast<unsigned char>(pa <= pb && pa <= pc ? a : nearest);
}

// Writes the row filtered with filter (its type byte first) to out; prior is
// the row above, all zero for the first.
void filterRow(PngFilter filter, const unsigned char* row, const unsigned char* prior, size_t size,
               size_t bpp, unsigned char* out) {
    // The differences below wrap modulo 256 through the unsigned char store.
    out[0] = static_cast<unsigned char>(filter);
    unsigned char* to = out + 1;
    switch (filter) {
        case PngFilter::None:
            std::memcpy(to, row, size);
            break;
        case PngFilter::Sub:
            for (size_t i = 0; i < bpp; ++i) to[i] = row[i];
            for (size_t i = bpp; i < size; ++i) to[i] = row[i] - row[i - bpp];
            break;
        case PngFilter::Up:
            for (size_t i = 0; i < size; ++i) to[i] = row[i] - prior[i];
            break;
        case PngFilter::Average:
            for (size_t i = 0; i < bpp; ++i) to[i] = row[i] - (prior[i] >> 1);
            for (size_t i = bpp; i < size; ++i) {
                to[i] = row[i] - ((row[i - bpp] + prior[i]) >> 1);
            }
            break;
        case PngFilter::Paeth:
        case PngFilter::Adaptive:  // not a filter of its own: the caller tries each
            out[0] = static_cast<unsigned char>(PngFilter::Paeth);
            // For the first pixel, the left and upper-left bytes count as zero, and Paeth of (0,
            // b, 0) is b, so this is the Up difference.
            for (size_t i = 0; i < bpp; ++i) to[i] = row[i] - prior[i];
            for (size_t i = bpp; i < size; ++i) {
                to[i] = row[i] - paeth(row[i - bpp], prior[i], prior[i - bpp]);
            }
            break;
    }
}

// The sum of the filtered bytes read as signed: small when the filter
// predicted the row well.
unsigned long long cost(const unsigned char* filtered, size_t size) {
    unsigned long long sum = 0;
    // A filtered byte counts as its distance from zero modulo 256: 0x02 and 0xFE both cost 2.
    for (size_t i = 0; i < size; ++i) sum += filtered[i] < 128 ? filtered[i] : 256 - filtered[i];
    return sum;
}

class Deflater {
  public:
    Deflater() = default;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() {
        if (open) deflateEnd(&stream);
    }

    bool start(int level, int strategy) {
        // open records success, so the destructor ends only a stream that was started.
        open = deflateInit2(&stream, level, Z_DEFLATED, 15, 8, strategy) == Z_OK;
        return open;
    }

    // Deflates data, writing each full buffer of output as an IDAT chunk;
    // finish flushes the rest.
    bool write(Bytes& png, const unsigned char* data, size_t size, bool finish) {
        stream.next_in = const_cast<unsigned char*>(data);
        stream.avail_in = static_cast<uInt>(size);
        for (;;) {
            stream.next_out = buffer.data() + used;
            stream.avail_out = static_cast<uInt>(buffer.size() - used);
            const int status = deflate(&stream, finish ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR) return false;
            // used carries over between calls, so several rows accumulate into one full 64 KiB
            // IDAT before it is written.
            used = buffer.size() - stream.avail_out;
            if (used == buffer.size() || (finish && used > 0)) {
                putChunk(png, "IDAT", buffer.data(), used);
                used = 0;
            }
            // Without finish, a call returns once all input is taken and zlib left output space
            // free. With finish, it returns only at stream end.
            if (finish ? status == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out > 0) {
                return true;
            }
        }
    }

  private:
    z_stream stream{};
    bool open = false;
    std::array<unsigned char, 1 << 16> buffer{};
    size_t used = 0;
};

Bytes encode(const uint8_t* rgba, int width, int height, size_t stride,
             const PngSettings& settings) {
    const bool opaque = settings.dropOpaqueAlpha && everyPixelOpaque(rgba, width, height, stride);
    const size_t bpp = opaque ? 3 : 4;
    const size_t rowSize = static_cast<size_t>(width) * bpp;

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    putBig32(header, static_cast<uint32_t>(width));
    putBig32(header, static_cast<uint32_t>(height));
    // 8 bits a sample, RGB or RGBA, deflate, a filter type on each row, no interlace.
    header.insert(header.end(), {8, static_cast<unsigned char>(opaque ? 2 : 6), 0, 0, 0});
    putChunk(png, "IHDR", header.data(), header.size());

    Deflater deflater;
    if (!deflater.start(settings.level, settings.strategy)) return {};
    // Rows as the PNG holds them (RGB rows are packed here), the row above
    // the current one, and the filtered candidates.
    Bytes packed(opaque ? rowSize * 2 : 0);
    const Bytes zeros(rowSize, 0);
    const bool adaptive = settings.filter == PngFilter::Adaptive;
    // Adaptive keeps one buffer per filter, so best can point at the winner. The loop index 0..4
    // casts to None..Paeth in enum order.
    std::vector<Bytes> candidates(adaptive ? 5 : 1, Bytes(rowSize + 1));
    const unsigned char* prior = zeros.data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = rgba + static_cast<size_t>(y) * stride;
        const unsigned char* row = source;
        if (opaque) {
            // Packed rows alternate between two halves, so prior, the previous packed row, stays
            // intact while this row is written.
            unsigned char* to = packed.data() + (y % 2) * rowSize;
            for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
                to[x * 3] = source[x * 4];
                to[x * 3 + 1] = source[x * 4 + 1];
                to[x * 3 + 2] = source[x * 4 + 2];
            }
            row = to;
        }
        const Bytes* best = &candidates[0];
        if (adaptive) {
            unsigned long long lowest = ULLONG_MAX;
            for (int filter = 0; filter < 5; ++filter) {
                Bytes& out = candidates[static_cast<size_t>(filter)];
                filterRow(static_cast<PngFilter>(filter), row, prior, rowSize, bpp, out.data());
                const unsigned long long c = cost(out.data() + 1, rowSize);
                // Strict less-than keeps the earlier filter on ties, so None wins a tie.
                if (c < lowest) {
                    lowest = c;
                    best = &out;
                }
            }
        } else {
            filterRow(settings.filter, row, prior, rowSize, bpp, candidates[0].data());
        }
        // Only the last row passes finish. encodePng guarantees height is at least 1, so the
        // stream always ends.
        if (!deflater.write(png, best->data(), best->size(), y + 1 == height)) return {};
        // prior points at the caller's pixels or the packed buffer, never at a candidate, so it is
        // the unfiltered row above.
        prior = row;
    }
    putChunk(png, "IEND", nullptr, 0);
    return png;
}

}  // namespace

PngBytes encodePng(const uint8_t* rgba, int width, int height, int stride,
                   const PngSettings& settings) {
    PngBytes png;
    // Checking width against INT_MAX / 4 first keeps width * 4 from overflowing in the stride
    // test. Each failure returns null data with size 0.
    if (rgba == nullptr || width < 1 || height < 1 || width > INT_MAX / 4 || stride < width * 4) {
        return png;
    }
    try {
        const Bytes bytes = encode(rgba, width, height, static_cast<size_t>(stride), settings);
        if (bytes.empty()) return png;
        // The bytes are copied into malloc memory so that FreeBytes's std::free matches the
        // allocation.
        png.data.reset(static_cast<unsigned char*>(std::malloc(bytes.size())));
        if (!png.data) return png;
        std::memcpy(png.data.get(), bytes.data(), bytes.size());
        png.size = bytes.size();
    } catch (const std::bad_alloc&) {
        // Running out of memory in any vector gives an empty result instead of an exception.
        return {};
    }
    return png;
}

}  // namespace svg
