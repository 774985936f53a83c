// The default font opened on a worker while another thread goes on: the
// manager taken afterwards is the configured one, and a font never taken is
// released.
#include <gtest/gtest.h>

#include <string>

#include "app/config.h"
#include "app/worker_pool.h"
#include "layout/fonts.h"
#include "layout/fonts_ahead.h"
#include "layout_fixture.h"
#include "support/child_log.h"
#include "support/temp_dir.h"

namespace {

using layouttest::WQY_PATH;
using testsupport::logOfChild;
using testsupport::TempDir;

TEST(FontsAhead, TakesTheConfiguredManagerWithOrWithoutWorkers) {
    TempDir dir;
    const nlohmann::json section = {{"default", "Ahead Run"},
                                    {"list", {{{"name", "Ahead Run"}, {"path", WQY_PATH}}}}};
    const std::string config = dir.write("config.json", nlohmann::json{{"font", section}}.dump());
    const std::string log = logOfChild(dir, 0, [&] {
        Config::init(config);
        WorkerPool pool(2);
        bool ok = true;
        for (WorkerPool* workers : {static_cast<WorkerPool*>(nullptr), &pool}) {
            FontsAhead ahead(workers);
            FontRecord* head = ahead.take();
            ok = ok && head != nullptr && head->name == "Ahead Run" && head->path == WQY_PATH;
            releaseFonts(head);
        }
        // Never taken: released with it.
        { const FontsAhead untaken(&pool); }
        return ok ? 0 : 3;
    });
    EXPECT_EQ(log, "");
}

}  // namespace
