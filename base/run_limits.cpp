#include "base/run_limits.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "base/error_policy.h"
#include "base/logger.h"

namespace {

void readLimitValue(const nlohmann::json& limits, const char* name, uint64_t& limit) {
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
void warnOfUnknownLimits(const nlohmann::json& limits, const std::vector<const char*>& known) {
    std::string names;
    for (const char* name : known) names += (names.empty() ? "" : ", ") + std::string(name);
    for (const auto& [key, value] : limits.items()) {
        if (std::find(known.begin(), known.end(), key) != known.end()) continue;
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
    // Every limit read below is a known one: the list the warning gives.
    std::vector<const char*> known;
    const auto readLimit = [&known](const nlohmann::json& from, const char* name, uint64_t& limit) {
        known.push_back(name);
        readLimitValue(from, name, limit);
    };
    readLimit(*section, "rendered_text_bytes", limits.renderedTextBytes);
    readLimit(*section, "pages", limits.pages);
    readLimit(*section, "range_items", limits.rangeItems);
    readLimit(*section, "loop_steps", limits.loopSteps);
    readLimit(*section, "template_work", limits.templateWork);
    readLimit(*section, "layout_work_per_node", limits.layoutWorkPerNode);
    readLimit(*section, "page_objects", limits.pageObjects);
    readLimit(*section, "package_bytes", limits.packageBytes);
    readLimit(*section, "raster_pixels", limits.rasterPixels);
    readLimit(*section, "raster_pixels_per_picture", limits.rasterPixelsPerPicture);
    readLimit(*section, "raster_work_per_picture", limits.rasterWorkPerPicture);
    readLimit(*section, "elements", limits.elements);
    readLimit(*section, "threads", limits.threads);
    readLimit(*section, "download_seconds", limits.downloadSeconds);
    readLimit(*section, "fetched_bytes", limits.fetchedBytes);
    warnOfUnknownLimits(*section, known);
    return limits;
}

unsigned defaultWorkThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
}

unsigned workThreads(const RunLimits& limits) {
    if (limits.threads == 0) return defaultWorkThreads();
    return static_cast<unsigned>(std::min<uint64_t>(limits.threads, MAX_WORK_THREADS));
}
