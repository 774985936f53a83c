// The font subset task: keeps the glyphs that the document's text uses, with
// their original glyph IDs, so that the glyph IDs written by the text objects
// address the embedded subset directly.
#include <hb-subset.h>
#include <hb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/logger.h"
#include "ofd/fetch/loader.h"

namespace {

template <typename T, void (*Destroy)(T*)>
struct HbDeleter {
    void operator()(T* object) const { Destroy(object); }
};
using BlobPtr = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_t, hb_blob_destroy>>;
using FacePtr = std::unique_ptr<hb_face_t, HbDeleter<hb_face_t, hb_face_destroy>>;
using FontPtr = std::unique_ptr<hb_font_t, HbDeleter<hb_font_t, hb_font_destroy>>;
using SetPtr = std::unique_ptr<hb_set_t, HbDeleter<hb_set_t, hb_set_destroy>>;
using InputPtr =
    std::unique_ptr<hb_subset_input_t, HbDeleter<hb_subset_input_t, hb_subset_input_destroy>>;

// Tables the document has no use for: hinting, layout and justification
// (the text is shaped already), embedded bitmaps, vertical and device
// metrics, the signature, AAT and Graphite. Outlines (glyf/loca, CFF) stay.
constexpr hb_tag_t DROPPED_TABLES[] = {
    HB_TAG('D', 'S', 'I', 'G'), HB_TAG('c', 'v', 't', ' '), HB_TAG('f', 'p', 'g', 'm'),
    HB_TAG('p', 'r', 'e', 'p'), HB_TAG('V', 'O', 'R', 'G'), HB_TAG('E', 'B', 'D', 'T'),
    HB_TAG('E', 'B', 'L', 'C'), HB_TAG('E', 'B', 'S', 'C'), HB_TAG('B', 'A', 'S', 'E'),
    HB_TAG('G', 'D', 'E', 'F'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'S', 'U', 'B'),
    HB_TAG('J', 'S', 'T', 'F'), HB_TAG('g', 'a', 's', 'p'), HB_TAG('h', 'd', 'm', 'x'),
    HB_TAG('k', 'e', 'r', 'n'), HB_TAG('L', 'T', 'S', 'H'), HB_TAG('P', 'C', 'L', 'T'),
    HB_TAG('V', 'D', 'M', 'X'), HB_TAG('v', 'h', 'e', 'a'), HB_TAG('v', 'm', 't', 'x'),
    HB_TAG('b', 's', 'l', 'n'), HB_TAG('f', 'e', 'a', 't'), HB_TAG('l', 'c', 'a', 'r'),
    HB_TAG('m', 'o', 'r', 'x'), HB_TAG('o', 'p', 'b', 'd'), HB_TAG('p', 'r', 'o', 'p'),
    HB_TAG('F', 'e', 'a', 't'), HB_TAG('G', 'l', 'a', 't'), HB_TAG('G', 'l', 'o', 'c'),
    HB_TAG('S', 'i', 'l', 'e'), HB_TAG('S', 'i', 'l', 'f'), HB_TAG('b', 'h', 'e', 'd'),
    HB_TAG('b', 'd', 'a', 't'), HB_TAG('b', 'l', 'o', 'c'),
};

// Keeps the cmap entries of the characters whose glyphs are kept, so that
// the subset still maps those characters to the same glyph IDs.
void keepCharactersOfGlyphs(hb_face_t* face, const hb_set_t* glyphs, hb_set_t* unicodes) {
    FontPtr font(hb_font_create(face));
    SetPtr all(hb_set_create());
    hb_face_collect_unicodes(face, all.get());
    hb_codepoint_t unicode = HB_SET_VALUE_INVALID;
    while (hb_set_next(all.get(), &unicode)) {
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(font.get(), unicode, &glyph) && hb_set_has(glyphs, glyph)) {
            hb_set_add(unicodes, unicode);
        }
    }
}

}  // namespace

void Loader::subsetFont(const Task& task) {
    const std::string& path = task.source;
    FileBytes file;
    const FileReadResult read = readRegularFile(path, MAX_FONT_FILE_BYTES, file);
    if (read == FileReadResult::CannotOpen) {
        logErrorFormat("file not found: %s", path.c_str());
        return;
    }
    if (read != FileReadResult::Ok) {
        logErrorFormat("font file %s: %s", describeFileRead(read), path.c_str());
        return;
    }

    const auto length = static_cast<unsigned>(file.size);
    auto* data = reinterpret_cast<const char*>(file.data.release());
    // The blob frees the bytes, also when it cannot be created.
    BlobPtr blob(hb_blob_create(data, length, HB_MEMORY_MODE_READONLY, const_cast<char*>(data),
                                [](void* bytes) { std::free(bytes); }));
    // Of a collection, the first face.
    FacePtr face(hb_face_create(blob.get(), 0));
    const unsigned glyphCount = hb_face_get_glyph_count(face.get());
    if (glyphCount == 0) {
        // A Type 1 font, for one, measures through FreeType but cannot be subset.
        logErrorFormat("font cannot be embedded, not a TrueType or OpenType font: %s",
                       path.c_str());
        return;
    }

    InputPtr input(hb_subset_input_create_or_fail());
    if (!input) {
        logMessage(LOG_ERROR, "malloc error!");
        return;
    }
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
    if (task.glyphIds.empty()) {
        // No recorded glyphs: the font is embedded whole.
        hb_set_add_range(glyphs, 0, glyphCount - 1);
    } else {
        for (const int glyph : task.glyphIds) {
            if (glyph >= 0 && static_cast<unsigned>(glyph) < glyphCount) hb_set_add(glyphs, glyph);
        }
    }
    keepCharactersOfGlyphs(face.get(), glyphs, hb_subset_input_unicode_set(input.get()));
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const hb_tag_t tag : DROPPED_TABLES) hb_set_add(dropped, tag);
    // Retained IDs: the text objects write the glyph IDs the text was shaped
    // with. The closure adds the components of composite glyphs.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS |
                                               HB_SUBSET_FLAGS_NO_HINTING |
                                               HB_SUBSET_FLAGS_NOTDEF_OUTLINE);

    FacePtr subset(hb_subset_or_fail(face.get(), input.get()));
    BlobPtr output(subset ? hb_face_reference_blob(subset.get()) : nullptr);
    unsigned outputLength = 0;
    const char* outputData = output ? hb_blob_get_data(output.get(), &outputLength) : nullptr;
    if (outputData == nullptr || outputLength == 0) {
        std::printf("LOCAL_FILE error %s\n", path.c_str());
        std::fflush(stdout);
        logErrorFormat("font cannot be embedded, its subset is empty: %s", path.c_str());
        return;
    }
    void* buffer = std::malloc(outputLength);
    if (buffer == nullptr) {
        logMessage(LOG_ERROR, "malloc error!");
        return;
    }
    std::memcpy(buffer, outputData, outputLength);
    addToZip(task.entryName, buffer, outputLength);
}
