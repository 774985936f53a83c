// Work that the loader's threads do for one document: subsetting the fonts
// that an invoice uses, and decoding an inline image.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <set>
#include <string>

#include "ofd/fetch/base64.h"
#include "ofd/fetch/loader.h"

namespace {

// The glyphs of count distinct CJK ideographs spread over the common block,
// about what a one-page invoice uses.
std::set<int> ideographGlyphs(const std::string& fontPath, int count) {
    std::set<int> glyphs;
    FT_Library library;
    FT_Face face;
    FT_Init_FreeType(&library);
    // If the font cannot be opened, the set stays empty and only the library is released. A
    // collection file opens at face 0.
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) == 0) {
        // A step of 37 over U+4E00 to U+9FA4 gives about 565 candidates. Code points the face
        // lacks map to glyph 0 and are skipped, so the set can hold fewer than count glyphs.
        for (char32_t c = 0x4E00; c < 0x9FA5 && static_cast<int>(glyphs.size()) < count; c += 37) {
            if (const FT_UInt glyph = FT_Get_Char_Index(face, c))
                glyphs.insert(static_cast<int>(glyph));
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return glyphs;
}

void subsetFont(benchmark::State& state, const std::string& fontPath) {
    Task task;
    task.type = TASK_FONT_SUBSET;
    task.source = fontPath;
    // The glyph set is found once, outside the timed loop, so font lookup by character is not
    // measured.
    task.glyphIds = ideographGlyphs(fontPath, static_cast<int>(state.range(0)));
    task.entryName = "Doc_0/Res/font_1.ttf";
    std::mutex zipMutex;
    for (auto _ : state) {
        // No archive: the subset is made, then dropped.
        Loader loader(nullptr, &zipMutex, 1);
        loader.addTask(task);
        loader.stop();
    }
}

void BM_SubsetTrueTypeFont(benchmark::State& state) {
    subsetFont(state, "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc");
}
// Real time is measured because the loader's threads do the work, which the calling thread's CPU
// time would not count.
BENCHMARK(BM_SubsetTrueTypeFont)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SubsetCffFont(benchmark::State& state) {
    subsetFont(state, "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
}
BENCHMARK(BM_SubsetCffFont)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Base64Decode(benchmark::State& state) {
    std::string bytes(static_cast<size_t>(state.range(0)), '\0');
    // Bytes follow i * 31 truncated to a char, for example i = 9 gives 279, stored as 23.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
    // The buffer holds four characters per three input bytes, rounded up, plus one. The encoder's
    // returned length then trims it.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    text.resize(base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<unsigned>(bytes.size()), text.data()));
    // For 1 MiB input the text is 1,398,104 characters, so out holds 1,048,578 bytes, enough for
    // the 1,048,576 decoded bytes.
    std::string out(text.size() / 4 * 3, '\0');
    for (auto _ : state) {
        benchmark::DoNotOptimize(base64Decode(text.data(), static_cast<unsigned>(text.size()),
                                              reinterpret_cast<unsigned char*>(out.data())));
    }
    // Throughput is counted in encoded input characters, not in decoded bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Base64Decode)->Arg(1 << 20);

}  // namespace
