// Measuring and laying out a long document: 2,000 paragraphs of mixed Chinese
// and Latin text on A4 pages (about 200 pages), from binding the styles to the
// computed layout with every text shaped and broken into lines.
#include <benchmark/benchmark.h>

#include <string>

#include "layout/css_property_ids.h"
#include "layout/layout_fixture.h"

namespace {

constexpr int PARAGRAPHS = 2000;

std::string paragraph(int index) {
    static const char* const pieces[] = {
        "本发票由电子发票服务平台生成，",     "Invoice number ",
        "请妥善保管，如有疑问请联系客服。",   " amount due before the end of the month, ",
        "金额合计人民币壹仟贰佰叁拾肆元整，", "thank you for your business. ",
    };
    std::string text;
    for (int k = 0; k < 14; ++k) text += pieces[(index + k) % 6];
    text += std::to_string(index);
    return text;
}

void BM_LayOutMixedParagraphs(benchmark::State& state) {
    size_t lines = 0;
    float height = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* doc = new layouttest::Document();
        DOMNode* html = doc->element(doc->root(), TAG_HTML);
        DOMNode* body = doc->element(html, TAG_BODY,
                                     {{"padding", CSS_PADDING, {"10", "mm"}},
                                      {"font-size", CSS_FONT_SIZE, {"4", "mm"}},
                                      {"line-height", CSS_LINE_HEIGHT, {"1.2", ""}}});
        std::vector<DOMNode*> texts;
        for (int i = 0; i < PARAGRAPHS; ++i) {
            DOMNode* p =
                doc->element(body, TAG_P, {{"margin-bottom", CSS_MARGIN_BOTTOM, {"2", "mm"}}});
            texts.push_back(doc->text(p, paragraph(i)));
        }
        state.ResumeTiming();

        doc->layOut(210, 297);

        state.PauseTiming();
        height = YGNodeLayoutGetHeight(YGNodeGetChild(YGNodeGetChild(doc->yoga(), 0), 0));
        lines = 0;
        for (const DOMNode* text : texts) lines += text->lines.size();
        delete doc;
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["pages"] = height / 297;  // the body's height in A4 pages
}
BENCHMARK(BM_LayOutMixedParagraphs)->Unit(benchmark::kMillisecond);

}  // namespace
