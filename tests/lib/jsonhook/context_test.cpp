// The thread's context ends the text of the library's errors.
#include <gtest/gtest.h>

#include <string>

#include "jsonhook/json.h"

namespace {

// Takes the context's data as a C string and gives the text appended to an error.
std::string describeWord(const void* data) {
    return std::string("; at ") + static_cast<const char*>(data);
}

// Parses the text, then asks for an int. It returns the message of whatever is thrown, or "" when
// nothing is. For "\"x\"" the parse succeeds and the conversion raises type_error 302.
std::string errorOf(const std::string& text) {
    try {
        (void)nlohmann::json::parse(text).get<int>();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

TEST(JsonContext, EndsTheTextOfErrorsRaisedWhileSet) {
    const jsonhook::Context context{&describeWord, "the call"};
    {
        const jsonhook::ScopedContext scoped(&context);
        EXPECT_EQ(
            errorOf("\"x\""),
            "[json.exception.type_error.302] type must be number, but is string; at the call");
        EXPECT_EQ(jsonhook::contextText(), "; at the call");
        {
            // A null context in an inner scope turns the suffix off for that scope.
            const jsonhook::ScopedContext none(nullptr);
            EXPECT_EQ(errorOf("\"x\""),
                      "[json.exception.type_error.302] type must be number, but is string");
        }
    }
    // Once every scope has ended, errors carry no suffix and contextText is empty.
    EXPECT_EQ(errorOf("\"x\""),
              "[json.exception.type_error.302] type must be number, but is string");
    EXPECT_EQ(jsonhook::contextText(), "");
}

TEST(JsonContext, LeavesParseErrorsAsTheyAre) {
    const jsonhook::Context context{&describeWord, "the call"};
    const jsonhook::ScopedContext scoped(&context);
    // "[1," fails while parsing, and that error's text is expected without the context.
    const std::string what = errorOf("[1,");
    EXPECT_NE(what.find("parse error at line 1, column 4"), std::string::npos) << what;
    EXPECT_EQ(what.find("the call"), std::string::npos) << what;
}

}  // namespace
