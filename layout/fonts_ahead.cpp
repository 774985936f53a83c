/*
 * Copies the configuration's "font" section and has a worker open the default font from it; take()
 * waits for that work and passes the opened record to createFontManager, and the destructor
 * releases a record nobody took.
 */
#include "layout/fonts_ahead.h"

#include <utility>

#include "app/config.h"

FontsAhead::FontsAhead(WorkerPool* pool) : group(pool) {
    const Config* config = Config::getInstance();
    if (config == nullptr) return;
    // Copied here, read-only: the configuration stays the conversion's thread's.
    const nlohmann::json& data = config->data;
    const auto section = data.is_object() ? data.find("font") : data.end();
    if (section == data.end()) return;
    fontSection = *section;
    group.post([this] { opened = openDefaultFont(fontSection); });
}

FontsAhead::~FontsAhead() {
    group.runAndWait();
    releaseFonts(opened);
}

FontRecord* FontsAhead::take() {
    group.runAndWait();
    // Nulling opened as it is handed over keeps the destructor from releasing a record the caller
    // now holds.
    return createFontManager(std::exchange(opened, nullptr));
}
