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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(bytes), size);
    static const tmpl::Json data = tmpl::Json::parse(
        R"({"a": {"b": [1, 2.5, "x"]}, "s": "text", "n": null, "xs": [1, 2, 3], "o": {"k": true}})");

    tmpl::Environment env;
    env.setTrimBlocks(true);
    env.setLstripBlocks(true);
    env.setSearchIncludedTemplatesInFiles(false);
    env.setErrorHandler([](const tmpl::Error&) {});
    // Small caps, so that every input renders quickly: loops, range() and
    // the values a template builds are bounded by the engine.
    env.setMaxOutputBytes(1 << 16);
    env.setMaxValueBytes(1 << 16);
    env.setMaxRangeItems(1000);
    env.setMaxLoopSteps(20000);
    env.addCallback("echo", 1, [](tmpl::Arguments& args) { return *args[0]; });
    env.addVoidCallback("log", 1, [](tmpl::Arguments&) {});
    env.setIncludeCallback(
        [](const std::string&, const std::string& name) -> std::optional<std::string> {
            if (name == "loop") return "{% include \"loop\" %}";
            return "included {{ s }}";
        });
    const tmpl::Template parsed = env.parse(source);
    if (parsed.valid()) (void)env.render(parsed, data);
    return 0;
}
