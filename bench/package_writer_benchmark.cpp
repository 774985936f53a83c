// Placing and writing a long document: pagination of every line, then the
// XML parts of every page into a real archive; and the page parts' text alone.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <filesystem>
#include <string>

#include "layout/fonts.h"
#include "ofd/model/text_object.h"
#include "ofd/parts/package_writer.h"
#include "ofd/xml/xml_writer.h"

namespace {

constexpr int LINES_PER_PAGE = 50;

// A report of the given number of pages: 50 lines of 40 characters on each,
// a header line repeated on every page.
std::unique_ptr<OFDRoot> buildReport(int pages, FontRecord& font) {
    clearPagination();
    auto root = std::make_unique<OFDRoot>();
    root->createDocument(210, 297);
    root->setPageMargins(PageMargins{10, 10, 10, 10});
    font.resourceId = root->document->maxUnitId++;
    TextLine line;
    line.text = std::string(40, 'x');
    line.advances.assign(40, 2.1f);
    line.advances[7] = 1.3f;
    line.glyphIds.assign(40, 91);
    line.font = &font;
    line.fontHeight = 5.0f;
    line.ascent = 4.0f;
    line.width = 84;
    for (int i = -1; i < pages * LINES_PER_PAGE; ++i) {
        auto* text = new TextObject(nullptr);
        text->boundary = Box{10, 10.5f + 5.5f * static_cast<float>(i), 84, 5};
        text->fontSize = 3.5f;
        text->fontId = font.resourceId;
        text->assignGlyphRun(line);
        PlacementInfo placement;
        placement.documentWide = i < 0;
        if (i < 0) text->boundary.y = 2;
        root->addObject(DRAW_ORDER_FRONT, text, placement);
    }
    auto res = std::make_unique<FontRes>();
    res->id = font.resourceId;
    res->fontName = "WenQuanYi Zen Hei";
    root->document->fonts.push_back(std::move(res));
    return root;
}

// range(0) pages; range(1) 1 to close the archive (compressing every part),
// 0 to discard it, which leaves the cost of placing and writing the parts.
void BM_PlaceAndWritePages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const bool close = state.range(1) != 0;
    const std::string path =
        (std::filesystem::temp_directory_path() / "paginor-bench-pages.ofd").string();
    FontRecord font;
    for (auto _ : state) {
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
        PackageWriter job(buildReport(pages, font));
        int failures = job.writeOfdXml(archive) + job.writeDocumentXml(archive);
        const int last = job.root->document->pages.rbegin()->first;
        for (int index = 0; index <= last; ++index) failures += job.writePage(archive, index);
        failures += job.writePublicRes(archive);
        if (close ? zip_close(archive) != 0 : (zip_discard(archive), false)) failures++;
        if (failures != 0) state.SkipWithError("writing failed");
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_PlaceAndWritePages)
    ->ArgsProduct({{10, 100}, {0, 1}})
    ->ArgNames({"pages", "close"})
    ->Unit(benchmark::kMillisecond);

// The page parts' text alone: every page written into its part by
// Page::writeContent, with nothing placed, deflated or archived (the part
// writers' own cost, which the threads that write pages share).
void BM_WritePageContent(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    FontRecord font;
    const std::unique_ptr<OFDRoot> root = buildReport(pages, font);
    Document& document = *root->document;
    document.assignCopyIds();
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const auto& [index, page] : document.pages) {
            XmlWriter writer("Page");
            page->writeContent(writer.root());
            std::string text;
            if (!writer.finish(text)) state.SkipWithError("writing failed");
            bytes += static_cast<int64_t>(text.size());
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * pages);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WritePageContent)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
