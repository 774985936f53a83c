// libFuzzer target for data JSON through the template stage: the bytes are
// taken as a data file is (UTF-8, the nesting cap, the first JSON value), then
// rendered with the bundled invoice template (its include and template
// functions) and with a template that prints, compares, copies and walks the
// whole data.
//
// Build with scripts/fuzz.sh (clang, libFuzzer, ASan and UBSan); it also
// makes the seed corpus from the examples' and tests' data files.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "base/json_input.h"
#include "base/logger.h"
#include "base/run_limits.h"
#include "base/utf8.h"
#include "template/functions.h"
#include "template/render.h"

namespace {

const char* const WALK_TEMPLATE = R"(<p>{{ d }}</p>{% set copy = d %}{% set pair = [d, copy] %}
{{ pair }}{{ d == copy }}{{ d != 1 }}{{ length(pair) }}{{ exists("d.a.0") }}
{% if isArray(d) %}{% for x in d %}{{ loop.index }}:{{ x }}{{ x in d }}{% endfor %}{{ sort(d) }}{{ first(d) }}{{ max(d) }}{% endif %}
{% if isObject(d) %}{% for k, v in d %}{{ k }}={{ v }}{% set m.a = v %}{{ existsIn(d, k) }}{% endfor %}{% endif %}
{% if isString(d) %}{{ upper(d) }}{{ firststr(d, "a") }}{{ substr(d, 1, 2) }}{{ replace(d, "a", "b") }}{% endif %}
{% if isNumber(d) %}{{ rmb(d) }}{{ dgroup(d) }}{{ d * 2 }}{{ round(d, 2) }}{% endif %})";

struct Stage {
    Stage() {
        Logger::init("/dev/null", LOG_ERROR);
        limits.renderedTextBytes = 1 << 20;
        limits.rangeItems = 10000;
        const std::string invoice =
            std::string(PAGINOR_SOURCE_DIR) + "/examples/invoice/invoice.html";
        invoiceEnv.setErrorHandler([](const tmpl::Error&) {});
        configureTemplateStage(invoiceEnv, invoice, limits);
        invoiceTemplate = invoiceEnv.parseFile(invoice);
        walkEnv.setErrorHandler([](const tmpl::Error&) {});
        configureTemplateStage(walkEnv, "walk.html", limits);
        walkTemplate = walkEnv.parse(WALK_TEMPLATE);
        if (!invoiceTemplate.valid() || !walkTemplate.valid()) __builtin_trap();
    }
    RunLimits limits;
    tmpl::Environment invoiceEnv;
    tmpl::Environment walkEnv;
    tmpl::Template invoiceTemplate;
    tmpl::Template walkTemplate;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static Stage stage;
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    if (firstInvalidUtf8(text.data(), text.size()) != std::string::npos) return 0;
    FifoJson data;
    try {
        data = parseJsonText<FifoJson>(text, false);
    } catch (const nlohmann::json::exception&) {
        return 0;  // the run would end with the JSON error policy
    }
    (void)stage.invoiceEnv.render(stage.invoiceTemplate, data);
    FifoJson wrapped = FifoJson::object();
    wrapped["d"] = std::move(data);
    (void)stage.walkEnv.render(stage.walkTemplate, wrapped);
    return 0;
}
