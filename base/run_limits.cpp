#include "base/run_limits.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>

#include "base/error_policy.h"
#include "base/logger.h"

namespace {

// Every limit a configuration may set, in the order they are read; the
// warning for an unknown key lists their names.
struct NamedLimit {
    const char* name;
    uint64_t RunLimits::*limit;
};
constexpr NamedLimit kNamedLimits[] = {
    {"rendered_text_bytes", &RunLimits::renderedTextBytes},
    {"pages", &RunLimits::pages},
    {"range_items", &RunLimits::rangeItems},
    {"loop_steps", &RunLimits::loopSteps},
    {"template_work", &RunLimits::templateWork},
    {"layout_work_per_node", &RunLimits::layoutWorkPerNode},
    {"page_objects", &RunLimits::pageObjects},
    {"package_bytes", &RunLimits::packageBytes},
    {"raster_pixels", &RunLimits::rasterPixels},
    {"raster_pixels_per_picture", &RunLimits::rasterPixelsPerPicture},
    {"raster_work_per_picture", &RunLimits::rasterWorkPerPicture},
    {"elements", &RunLimits::elements},
    {"threads", &RunLimits::threads},
    {"download_seconds", &RunLimits::downloadSeconds},
    {"fetched_bytes", &RunLimits::fetchedBytes},
};

void readLimit(const nlohmann::json& limits, const char* name, uint64_t& limit) {
    const auto found = limits.find(name);
    if (found == limits.end()) return;
    if (!found->is_number_unsigned() || found->get<uint64_t>() == 0) {
        jsonValueErrorExit(std::string("limits.") + name + " must be a positive integer, but is " +
                           found->dump());
    }
    limit = found->get<uint64_t>();
}

// A key of the section that names no limit (a misspelt one, as
// "download_second") sets nothing: the user is told, with the names that do.
void warnOfUnknownLimits(const nlohmann::json& limits) {
    std::string names;
    for (const NamedLimit& known : kNamedLimits) {
        names += (names.empty() ? "" : ", ") + std::string(known.name);
    }
    for (const auto& item : limits.items()) {
        // A plain name for the key: clang before 16 cannot capture a structured binding.
        const std::string& key = item.key();
        const auto isKey = [&key](const NamedLimit& known) { return key == known.name; };
        if (std::any_of(std::begin(kNamedLimits), std::end(kNamedLimits), isKey)) continue;
        logWarnFormat("limits.%s is not a known limit and is ignored; the known limits are: %s",
                      key.c_str(), names.c_str());
    }
}

}  // namespace

RunLimits readRunLimits(const nlohmann::json& config) {
    RunLimits limits;
    if (!config.is_object()) return limits;
    const auto section = config.find("limits");
    if (section == config.end()) return limits;
    if (!section->is_object()) {
        jsonValueErrorExit("limits must be an object, but is " + section->dump());
    }
    for (const NamedLimit& known : kNamedLimits)
        readLimit(*section, known.name, limits.*known.limit);
    warnOfUnknownLimits(*section);
    return limits;
}

unsigned defaultWorkThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
}

unsigned workThreads(const RunLimits& limits) {
    if (limits.threads == 0) return defaultWorkThreads();
    return static_cast<unsigned>(std::min<uint64_t>(limits.threads, MAX_WORK_THREADS));
}
