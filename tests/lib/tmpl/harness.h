// An environment that collects its errors, and table runners for the suites.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tmpl/environment.h"

namespace tmpltest {

// The text written count times over.
inline std::string repeat(const std::string& text, int count) {
    // With a count of zero or below, the loop never runs and an empty string comes back.
    std::string all;
    for (int i = 0; i < count; ++i) all += text;
    return all;
}

struct RenderCase {
    const char* source;
    const char* data;  // JSON text
    const char* expected;
};

struct ErrorCase {
    const char* source;
    const char* data;
    const char* kind;
    const char* message;
    unsigned line;
    unsigned column;
};

class Harness {
  public:
    // The handler captures this, so every error raised by env lands in this object's errors list.
    Harness() {
        env.setErrorHandler([this](const tmpl::Error& error) { errors.push_back(error); });
    }

    std::optional<std::string> render(std::string_view source, std::string_view data = "{}") {
        // The data text goes through Json::parse before the engine sees it, so each case's data
        // must be valid JSON.
        return env.renderString(source, tmpl::Json::parse(data));
    }

    // Renders each case in a fresh error list; expects no error.
    void expectAll(const std::vector<RenderCase>& cases) {
        for (const RenderCase& c : cases) {
            SCOPED_TRACE(c.source);
            errors.clear();
            const std::optional<std::string> out = render(c.source, c.data);
            // A failed render aborts the remaining cases and prints the first collected error to
            // show why.
            ASSERT_TRUE(out.has_value()) << (errors.empty() ? "" : errors.front().message);
            EXPECT_EQ(*out, c.expected);
            EXPECT_TRUE(errors.empty());
        }
    }

    // Each case starts from an empty list and must produce no output and exactly one error whose
    // kind, message, line and column all match.
    void expectErrors(const std::vector<ErrorCase>& cases) {
        for (const ErrorCase& c : cases) {
            SCOPED_TRACE(c.source);
            errors.clear();
            EXPECT_FALSE(render(c.source, c.data).has_value());
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].kind, c.kind);
            EXPECT_EQ(errors[0].message, c.message);
            EXPECT_EQ(errors[0].line, c.line);
            EXPECT_EQ(errors[0].column, c.column);
        }
    }

    tmpl::Environment env;
    // Errors pile up across calls to render and the env methods; only expectAll, expectErrors and
    // explicit clear() calls empty the list.
    std::vector<tmpl::Error> errors;
};

}  // namespace tmpltest
