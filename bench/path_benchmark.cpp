// Path objects with many commands, as barcodes and vector drawings make them:
// appending rectangles and writing the object's XML.
#include <benchmark/benchmark.h>

#include <string>

#include "ofd/model/path_object.h"
#include "ofd/xml/xml_writer.h"

namespace {

// A square symbol of state.range(0) by state.range(0) modules, half of them dark.
void fillSymbol(PathObject& path, int side) {
    for (int row = 0; row < side; ++row) {
        for (int col = 0; col < side; ++col) {
            if ((row * 7 + col * 3) % 2 == 0) {
                path.boxOutline({col * 0.33f, row * 0.33f, 0.33f, 0.33f}, 0);
            }
        }
    }
}

void BM_PathAppendRectangles(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    for (auto _ : state) {
        PathObject path(nullptr);
        fillSymbol(path, side);
        benchmark::DoNotOptimize(path);
    }
    state.SetItemsProcessed(state.iterations() * side * side / 2);
}
BENCHMARK(BM_PathAppendRectangles)->Arg(25)->Arg(177)->Unit(benchmark::kMicrosecond);

void BM_PathWrite(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    PathObject path(nullptr);
    path.id = 1;
    path.fill = path.fillSet = true;
    fillSymbol(path, side);
    for (auto _ : state) {
        XmlWriter writer("Layer");
        path.write(writer.root(), nullptr);
        std::string text;
        writer.finish(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side / 2);
}
BENCHMARK(BM_PathWrite)->Arg(25)->Arg(177)->Unit(benchmark::kMicrosecond);

}  // namespace
