// Whole conversions in one process: template, layout, render walk, package.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/config.h"
#include "base/error_policy.h"
#include "base/logger.h"
#include "base/paths.h"
#include "jsonhook/json.h"
#include "run/container.h"

namespace {

const std::string source = PAGINOR_SOURCE_DIR;

std::filesystem::path scratch() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / "paginor-bench";
        std::filesystem::create_directories(d);
        installJsonErrorPolicy();
        Config::init(source + "/config/config.json");
        Logger::init((d / "bench.log").string(), LOG_WARN);
        return d;
    }();
    return dir;
}

void convert(benchmark::State& state, const std::string& templ, const std::string& data) {
    const std::string output = (scratch() / "out.ofd").string();
    setTemplateDir(std::filesystem::path(templ).parent_path().string());
    size_t pages = 0;
    for (auto _ : state) {
        OFDContainer job(templ, data, output);
        if (job.run(true) != 0) state.SkipWithError("conversion failed");
        pages = job.root->document->pages.size();
    }
    state.counters["pages"] = static_cast<double>(pages);
}

void BM_InvoiceConversion(benchmark::State& state) {
    convert(state, source + "/examples/invoice/invoice.html",
            source + "/examples/invoice/invoice.json");
}
BENCHMARK(BM_InvoiceConversion)->Unit(benchmark::kMillisecond);

// A report of state.range(0) rows (about 40 to an A4 page).
void BM_ReportConversion(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    jsonhook::OrderedJson data;
    data["title"] = "年度经营报告 Annual report";
    data["rows"] = jsonhook::OrderedJson::array();
    for (int i = 0; i < rows; ++i) {
        data["rows"].push_back({{"text", "第" + std::to_string(i) + "项 营业收入 revenue item " +
                                             std::to_string(i * 7919 % 1000)},
                                {"amount", i * 1234.5}});
    }
    const std::string dataPath =
        (scratch() / ("report-" + std::to_string(rows) + ".json")).string();
    std::ofstream(dataPath) << data.dump();
    convert(state, source + "/bench/templates/report.html", dataPath);
}
BENCHMARK(BM_ReportConversion)
    ->Arg(400)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond);

// state.range(0) "div" elements, each with a line of text, one after the
// other (flat) or each inside the one before (deep: the parser caps the
// nesting at 512 levels and hangs the rest under the deepest allowed one, in
// document order). Both should grow linearly, the deep one staying within
// about twice the flat one's time.
void convertDivs(benchmark::State& state, bool nested) {
    const int count = static_cast<int>(state.range(0));
    std::string html = "<html><body>";
    for (int i = 0; i < count; ++i) html += nested ? "<div>x" : "<div>x</div>";
    if (nested) {
        for (int i = 0; i < count; ++i) html += "</div>";
    }
    html += "</body></html>";
    const std::string name = std::string(nested ? "deep-" : "flat-") + std::to_string(count);
    const std::string templ = (scratch() / (name + ".html")).string();
    const std::string data = (scratch() / "empty.json").string();
    std::ofstream(templ) << html;
    std::ofstream(data) << "{}";
    convert(state, templ, data);
}

// state.range(0) flex rows, each holding an element with a padding of 1% of
// its row, nested, with a line at the bottom. The flexbox engine's work
// doubles with every level: deep ones stop at the layout budget, so the time
// stays bounded (the run fails then, which counts as "refused").
void BM_NestedPaddedRowsConversion(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    std::string html = "<html><body>";
    for (int i = 0; i < depth; ++i)
        html += "<div style=\"display:flex\"><div style=\"padding:1%\">";
    html += "deepest</body></html>";
    const std::string templ = (scratch() / ("padded-" + std::to_string(depth) + ".html")).string();
    const std::string data = (scratch() / "empty.json").string();
    std::ofstream(templ) << html;
    std::ofstream(data) << "{}";
    const std::string output = (scratch() / "out.ofd").string();
    setTemplateDir(scratch().string());
    bool refused = false;
    for (auto _ : state) {
        OFDContainer job(templ, data, output);
        refused = job.run(true) != 0;
    }
    state.counters["refused"] = refused ? 1 : 0;
}
BENCHMARK(BM_NestedPaddedRowsConversion)
    ->Arg(4)
    ->Arg(8)
    ->Arg(12)
    ->Arg(30)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond);

void BM_FlatDocumentConversion(benchmark::State& state) {
    convertDivs(state, false);
}
BENCHMARK(BM_FlatDocumentConversion)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_DeepDocumentConversion(benchmark::State& state) {
    convertDivs(state, true);
}
BENCHMARK(BM_DeepDocumentConversion)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
