// libFuzzer target for the whole conversion in-process: a template (and,
// after a NUL byte, its data) is rendered by the template stage, laid out,
// rendered into page objects and written as a package into an archive in
// memory, with one font and small limits so that each input runs fast.
// Remote resources go to a proxy on a closed local port: nothing leaves the
// machine.
//
// Build with scripts/fuzz.sh (clang, libFuzzer, ASan and UBSan); it also
// makes the seed corpus from the examples' and tests' templates and data.
#include <stdlib.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "base/config.h"
#include "base/json_input.h"
#include "base/logger.h"
#include "base/paths.h"
#include "base/run_limits.h"
#include "base/utf8.h"
#include "ofd/fetch/loader.h"
#include "ofd/model/ofd_root.h"
#include "run/container.h"
#include "template/render.h"

namespace {

struct Setup {
    Setup() {
        setenv("http_proxy", "http://127.0.0.1:9", 1);
        setenv("https_proxy", "http://127.0.0.1:9", 1);
        setenv("ALL_PROXY", "http://127.0.0.1:9", 1);
        char pattern[] = "/tmp/paginor-conversion-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr) __builtin_trap();
        folder = pattern;
        const std::string config = folder + "/config.json";
        std::ofstream(config) << R"({"font": {"default": "DejaVu Sans", "list": [
            {"name": "DejaVu Sans", "path": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}]},
            "limits": {"rendered_text_bytes": 262144, "pages": 20, "range_items": 200,
                       "loop_steps": 20000, "layout_work_per_node": 200}})";
        std::ofstream(folder + "/pixel.png") << "not really an image";
        Config::init(config);
        Logger::init("/dev/null", LOG_ERROR);
        setTemplateDir(folder + "/t.html");
        limits = readRunLimits(Config::getInstance()->data);
    }
    ~Setup() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    RunLimits limits;
};

// Nested loops multiply: a few are enough to reach every statement.
int countOf(std::string_view text, std::string_view word) {
    int count = 0;
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        ++count;
    }
    return count;
}

void convert(const Setup& setup, std::string_view templateText, std::string_view dataText) {
    FifoJson data = FifoJson::object();
    if (!dataText.empty()) {
        try {
            data = parseJsonText<FifoJson>(dataText, false);
        } catch (const nlohmann::json::exception&) {
            return;  // the run would end with the JSON error policy
        }
    }
    tmpl::Environment env;
    bool failed = false;
    env.setErrorHandler([&failed](const tmpl::Error&) { failed = true; });
    configureTemplateStage(env, setup.folder + "/t.html", setup.limits);
    const tmpl::Template parsed = env.parse(templateText, setup.folder + "/t.html");
    if (failed || !parsed.valid()) return;
    const std::optional<std::string> html = env.render(parsed, data);
    if (failed || !html) return;

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive =
        memory != nullptr ? zip_open_from_source(memory, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (archive == nullptr) {
        if (memory != nullptr) zip_source_free(memory);
        return;
    }
    zip_t* left = nullptr;
    {
        OFDContainer job(archive, std::make_unique<OFDRoot>());
        job.root->maxPages = setup.limits.pages;
        job.root->maxLayoutWorkPerNode = setup.limits.layoutWorkPerNode;
        job.root->loader = std::make_unique<Loader>(archive, &job.zipMutex, 2);
        try {
            (void)job.build(*html);
        } catch (const std::exception&) {
            // What main reports as "conversion failed"; the job is unwound.
        }
        left = job.zip;  // null once the package was closed
    }
    if (left != nullptr) zip_discard(left);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static Setup setup;
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    const size_t nul = input.find('\0');
    const std::string_view templateText = input.substr(0, nul);
    const std::string_view dataText =
        nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    if (countOf(templateText, "for") > 3) return 0;
    if (firstInvalidUtf8(dataText.data(), dataText.size()) != std::string::npos) return 0;
    convert(setup, templateText, dataText);
    return 0;
}
