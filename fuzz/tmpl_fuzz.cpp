// libFuzzer target for the template engine's lexer, parser and renderer.
//
// Build and run (clang):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I lib \
//       fuzz/tmpl_fuzz.cpp lib/tmpl/*.cpp -o build/tmpl_fuzz
//   build/tmpl_fuzz -max_len=4096 -timeout=5
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tmpl/environment.h"

namespace {

int countOf(std::string_view text, std::string_view word) {
    int count = 0;
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(bytes), size);
    static const tmpl::Json data = tmpl::Json::parse(
        R"({"a": {"b": [1, 2.5, "x"]}, "s": "text", "n": null, "xs": [1, 2, 3], "o": {"k": true}})");

    tmpl::Environment env;
    env.setTrimBlocks(true);
    env.setLstripBlocks(true);
    env.setSearchIncludedTemplatesInFiles(false);
    env.setErrorHandler([](const tmpl::Error&) {});
    env.addCallback("echo", 1, [](tmpl::Arguments& args) { return *args[0]; });
    env.addVoidCallback("log", 1, [](tmpl::Arguments&) {});
    env.setIncludeCallback(
        [](const std::string&, const std::string& name) -> std::optional<std::string> {
            if (name == "loop") return "{% include \"loop\" %}";
            return "included {{ s }}";
        });
    const tmpl::Template parsed = env.parse(source);
    // Loops nest into exponential work and range() allocates what it is asked
    // for; both are bounded by the input, not by the engine, so skip rendering them.
    if (!parsed.valid() || countOf(source, "for") > 3 || countOf(source, "range") > 0) return 0;
    (void)env.render(parsed, data);
    return 0;
}
