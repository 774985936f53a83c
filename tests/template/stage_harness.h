// The stage's environment with a collecting error handler, and a child
// process runner for the paths that end the run.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/error_policy.h"
#include "base/logger.h"
#include "support/child_log.h"
#include "support/temp_dir.h"
#include "template/functions.h"

namespace stagetest {

using testsupport::logOfChild;

class StageEnv {
  public:
    StageEnv() {
        env.setErrorHandler([this](const tmpl::Error& error) { errors.push_back(error); });
        bind_fun(env);
    }

    // Renders through the engine; an engine error fails the test.
    std::string render(const std::string& source, const std::string& data = "{}") {
        errors.clear();
        const auto out = env.renderString(source, FifoJson::parse(data));
        EXPECT_TRUE(out.has_value())
            << source << ": " << (errors.empty() ? "" : errors.front().message);
        return out.value_or("");
    }

    tmpl::Environment env;
    std::vector<tmpl::Error> errors;
};

struct Row {
    const char* call;      // template expression, e.g. rmb(10)
    const char* expected;  // its output
};

// Each row rendered as "{{ call }}".
inline void expectRows(const std::vector<Row>& rows) {
    StageEnv stage;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        EXPECT_EQ(stage.render(std::string("{{ ") + row.call + " }}"), row.expected);
    }
}

}  // namespace stagetest
