// Whole runs of the paginor binary, as a user starts them: a report of `p`
// paragraphs of mixed Chinese and Latin text at 10, 100 and 300 pages, and the
// example invoice. Each run is its own process, so the figures include start-up,
// configuration and font loading, and the peak resident memory of the run can
// be read from the kernel (wait4). Reported per run: pages, milliseconds per
// page and peak RSS in MiB; time grows with the pages when the cost per page is
// steady, and the peak should stay nearly flat.
//
// The binary is the one built beside this benchmark; PAGINOR_BENCH_BINARY
// names another (an older build, to compare against).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jsonhook/json.h"
#include "report_paragraphs.h"

extern char** environ;

namespace {

const std::string source = PAGINOR_SOURCE_DIR;

std::filesystem::path scratch() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() /
                 ("paginor-report-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

std::string binary() {
    const char* other = std::getenv("PAGINOR_BENCH_BINARY");
    return other != nullptr && other[0] != 0 ? other : PAGINOR_BENCH_DEFAULT_BINARY;
}

struct RunResult {
    bool ok = false;
    double seconds = 0;
    long peakRssKiB = 0;
};

RunResult runConversion(const std::string& templ, const std::string& data,
                        const std::string& output) {
    const std::string log = (scratch() / "run.log").string();
    const std::string config = source + "/config/config.json";
    const std::string program = binary();
    std::vector<std::string> args = {program, "-t", templ, "-d", data,  "-o",
                                     output,  "-l", log,   "-c", config};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return result;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return result;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakRssKiB = usage.ru_maxrss;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// The number of page parts in a written package.
int countPages(const std::string& path) {
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
    if (archive == nullptr) return 0;
    int pages = 0;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const std::string name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (name.starts_with("Doc_0/Pages/") && name.ends_with("/Content.xml")) ++pages;
    }
    zip_discard(archive);
    return pages;
}

void measure(benchmark::State& state, const std::string& templ, const std::string& data) {
    const std::string output = (scratch() / "out.ofd").string();
    double seconds = 0;
    long peakKiB = 0;
    for (auto _ : state) {
        const RunResult run = runConversion(templ, data, output);
        if (!run.ok) {
            state.SkipWithError("conversion failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        seconds += run.seconds;
        peakKiB = std::max(peakKiB, run.peakRssKiB);
    }
    const int pages = countPages(output);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = pages > 0 ? seconds * 1000 / iterations / pages : 0;
    state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024;
}

// About 26 paragraphs fill an A4 page (the 100-page report has 2,600).
constexpr int PARAGRAPHS_PER_PAGE = 26;

void BM_ReportRun(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const int paragraphs = pages * PARAGRAPHS_PER_PAGE;
    const std::string dataPath =
        (scratch() / ("paragraphs-" + std::to_string(paragraphs) + ".json")).string();
    if (!std::filesystem::exists(dataPath)) {
        jsonhook::OrderedJson data;
        data["title"] = "年度经营报告 Annual report";
        data["paragraphs"] = jsonhook::OrderedJson::array();
        for (int i = 0; i < paragraphs; ++i)
            data["paragraphs"].push_back(reportbench::paragraph(i));
        std::ofstream(dataPath) << data.dump();
    }
    measure(state, source + "/bench/templates/paragraphs.html", dataPath);
}

void BM_InvoiceRun(benchmark::State& state) {
    measure(state, source + "/examples/invoice/invoice.html",
            source + "/examples/invoice/invoice.json");
}

double minimum(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

BENCHMARK(BM_InvoiceRun)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK(BM_ReportRun)
    ->Arg(10)
    ->Arg(100)
    ->Arg(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);

}  // namespace
