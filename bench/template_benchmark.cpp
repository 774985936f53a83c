// Rendering a 1,000-row table template with the stage's environment: each
// row calls the money and grouping functions and takes a branch.
#include <benchmark/benchmark.h>

#include <string>

#include "base/run_limits.h"
#include "template/functions.h"

namespace {

constexpr const char* TABLE = R"(<table>
  <tr><th>#</th><th>Item</th><th>Qty</th><th>Price</th><th>Amount</th><th>In words</th></tr>
  {% for row in rows %}
  <tr{% if loop.index1 % 2 == 0 %} class="even"{% endif %}>
    <td>{{ loop.index1 }}</td>
    <td>{{ row.name }}{% if existsIn(row, "note") %} ({{ row.note }}){% endif %}</td>
    <td>{{ row.qty }}</td>
    <td>{{ dgroup(row.price) }}</td>
    <td>{{ dgroup(row.qty * row.price) }}</td>
    <td>{{ rmb(row.qty * row.price) }}</td>
  </tr>
  {% endfor %}
</table>
)";

FifoJson tableData(int rows) {
    FifoJson items = FifoJson::array();
    for (int i = 0; i < rows; ++i) {
        FifoJson row = {
            {"name", "商品 " + std::to_string(i)}, {"qty", i % 7 + 1}, {"price", 12.5 + i * 3.25}};
        if (i % 10 == 0) row["note"] = "促销";
        items.push_back(std::move(row));
    }
    return {{"rows", std::move(items)}};
}

void configure(tmpl::Environment& env) {
    env.setErrorHandler([](const tmpl::Error& error) { throw std::runtime_error(error.message); });
    bind_fun(env);
}

// Parsed once, rendered each iteration: the cost of one document's data.
void BM_RenderTable1000Rows(benchmark::State& state) {
    tmpl::Environment env;
    configure(env);
    const tmpl::Template parsed = env.parse(TABLE);
    const FifoJson data = tableData(1000);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::optional<std::string> html = env.render(parsed, data);
        bytes = html->size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderTable1000Rows)->Unit(benchmark::kMillisecond);

// The same with the caps of a run: rendered text, built values, loop steps.
void BM_RenderTable1000RowsWithLimits(benchmark::State& state) {
    tmpl::Environment env;
    configure(env);
    const RunLimits limits;
    env.setMaxOutputBytes(limits.renderedTextBytes);
    env.setMaxValueBytes(limits.renderedTextBytes);
    env.setMaxRangeItems(limits.rangeItems);
    env.setMaxLoopSteps(limits.loopSteps);
    const tmpl::Template parsed = env.parse(TABLE);
    const FifoJson data = tableData(1000);
    for (auto _ : state) {
        const std::optional<std::string> html = env.render(parsed, data);
        benchmark::DoNotOptimize(html->data());
    }
}
BENCHMARK(BM_RenderTable1000RowsWithLimits)->Unit(benchmark::kMillisecond);

// What one conversion pays: setting up the environment, parsing and rendering.
void BM_SetupParseRenderTable1000Rows(benchmark::State& state) {
    const FifoJson data = tableData(1000);
    for (auto _ : state) {
        tmpl::Environment env;
        configure(env);
        const std::optional<std::string> html = env.renderString(TABLE, data);
        benchmark::DoNotOptimize(html->data());
    }
}
BENCHMARK(BM_SetupParseRenderTable1000Rows)->Unit(benchmark::kMillisecond);

}  // namespace
