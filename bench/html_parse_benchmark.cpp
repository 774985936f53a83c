// Parsing throughput: a 1 MB invoice-like document with a 50 KB style sheet
// into the node tree, the 100-page report's text-heavy document, and a
// document nested 100,000 elements deep.
#include <benchmark/benchmark.h>

#include <string>

#include "layout/dom.h"
#include "layout/html_parser.h"
#include "report_paragraphs.h"

namespace {

// About 50 KB of rules in the shapes real sheets use: utility classes,
// component rules with descendant and child combinators, attribute and
// structural selectors, colours, shorthands and !important.
std::string styleSheet() {
    // The loop checks the size only before adding each rule, so the sheet ends at the first rule
    // that reaches 50 * 1024 bytes and runs slightly past it.
    std::string css;
    const char* colors[] = {"#0d6efd", "#6c757d", "rgb(25, 135, 84)",   "rgba(220,53,69,.75)",
                            "#ffc107", "teal",    "hsl(210, 40%, 50%)", "#f8f9fa"};
    for (int i = 0; css.size() < 50 * 1024; ++i) {
        const std::string n = std::to_string(i);
        const char* color = colors[i % 8];
        // Rule shapes cycle every ten rules while colours cycle every eight, so a shape is not
        // tied to one colour: i = 2 takes colors[2] and i = 12 takes colors[4].
        switch (i % 10) {
            case 0:
                // For example i = 10 gives ".m-10{margin:3mm 0mm}".
                css += ".m-" + n + "{margin:" + std::to_string(i % 7) + "mm " +
                       std::to_string(i % 5) + "mm}\n";
                break;
            case 1:
                css += ".p-" + n + "{padding:" + std::to_string(i % 6) + "px}\n";
                break;
            case 2:
                css += ".text-" + n + "{color:" + color +
                       ";font-size:" + std::to_string(8 + i % 9) + "pt;font-weight:bold}\n";
                break;
            case 3:
                css += ".table-" + n +
                       " > tbody > tr:nth-child(odd) > td{background-color:" + color + "}\n";
                break;
            case 4:
                css += ".card-" + n + " .card-body p{line-height:1.5;margin:0 0 2mm}\n";
                break;
            case 5:
                css += "#section-" + n + "{border:1px solid " + std::string(color) +
                       ";border-radius:4px}\n";
                break;
            case 6:
                css += "[data-role=\"cell-" + n +
                       "\"]{text-align:right;width:" + std::to_string(i % 100) + "%}\n";
                break;
            case 7:
                css += ".row-" + n + ":first-child, .row-" + n +
                       ":last-child{display:flex;flex-direction:row}\n";
                break;
            case 8:
                css += "div.col-" + n + " + div{flex:1 1 0%;gap:2mm;overflow:hidden}\n";
                break;
            default:
                css += ".u-" + n + "{color:" + color + ";font-family:\"Noto Sans\", serif}\n";
                break;
        }
    }
    return css;
}

std::string invoice(size_t targetBytes) {
    std::string html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Invoice</title><style>";
    html += styleSheet();
    html +=
        "</style></head><body><header class=\"m-0 text-2\">Invoice 2024-001 "
        "<pagenum></pagenum></header>";
    // The size checked includes the head and the style sheet, so the body adds sections only until
    // the whole string reaches targetBytes; the last section and the footer take it past that.
    for (int section = 0; html.size() < targetBytes; ++section) {
        // Section numbers wrap at 500, so ids such as "section-7" and their class names repeat
        // every 500 sections.
        const std::string s = std::to_string(section % 500);
        html += "<div id=\"section-" + s + "\" class=\"card-" + s + " m-" + s +
                "\"><div class=\"card-body\">";
        html += "<p class=\"text-" + s + "\">Goods and services, section " + s +
                " &amp; notes: 货物或应税劳务、服务名称 规格型号 单位 数量</p>";
        html += "<table class=\"table-" + s + "\"><tbody>";
        // Each table has 8 rows of 5 cells; the first cell holds text and the others a price, for
        // example row 2, column 3 gives "37.00".
        for (int row = 0; row < 8; ++row) {
            html += "<tr class=\"row-" + std::to_string(row) + "\">";
            for (int col = 0; col < 5; ++col) {
                html +=
                    "<td data-role=\"cell-" + std::to_string(col) + "\" style=\"padding:1mm 2mm\">";
                html += col == 0 ? "Item description " + std::to_string(row)
                                 : std::to_string(row * 17 + col) + ".00";
                html += "</td>";
            }
            html += "</tr>";
        }
        html += "</tbody></table>";
        html += "<div class=\"row-1\"><div class=\"col-" + s + "\"><span class=\"u-" + s +
                "\">Total</span></div><div>¥ 1,234.56</div></div>";
        html += "<svg viewBox=\"0 0 10 10\" width=\"10mm\"><path d=\"M0 0L10 10\"/></svg>";
        html += "</div></div>\n";
    }
    html +=
        "<footer class=\"p-1\">Page <pagenum></pagenum> of "
        "<pagecount></pagecount></footer></body></html>";
    return html;
}

void BM_ParseInvoice(benchmark::State& state) {
    // The document is built once, outside the timed loop, so each iteration measures only parsing
    // and freeing the tree.
    const std::string html = invoice(1024 * 1024);
    for (auto _ : state) {
        DOMNode* root = parseHTML(html.data(), html.size());
        benchmark::DoNotOptimize(root);
        // The tree is freed inside the loop, so its teardown is part of the timed cost and memory
        // does not grow across iterations.
        freeDOMTree(root);
    }
    // Reports throughput as input bytes per second: iterations times the size of the document.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_ParseInvoice)->Unit(benchmark::kMillisecond);

// The rendered 100-page report: 2,600 "p" elements of mixed Chinese and Latin
// text, one per line as its template writes them.
void BM_ParseReport(benchmark::State& state) {
    std::string html =
        "<html style=\"width: 210mm; height: 297mm; padding: 15mm\">\n<head>\n  "
        "<title>Annual report</title>\n  <style>\n    body { font-size: 3.5mm; line-height: "
        "1.5; }\n    p { margin-bottom: 1.5mm; }\n  </style>\n</head>\n<body>\n";
    // Each paragraph sits on its own indented line, so whitespace text lies between the 2,600
    // elements as well.
    for (int i = 0; i < 2600; ++i) html += "  <p>" + reportbench::paragraph(i) + "</p>\n";
    html += "</body>\n</html>\n";
    for (auto _ : state) {
        DOMNode* root = parseHTML(html.data(), html.size());
        benchmark::DoNotOptimize(root);
        freeDOMTree(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_ParseReport)->Unit(benchmark::kMillisecond);

std::string nested(int depth, bool close) {
    std::string html = "<html><body>";
    for (int i = 0; i < depth; ++i) {
        // Each div holds the text "x". When close is true it is closed at once, giving depth
        // sibling divs under body.
        html += "<div class=\"c\">x";
        if (close) html += "</div>";
    }
    // When close is false every div stays open until the loop ends, so each div nests inside the
    // one before, depth levels deep.
    if (!close) {
        for (int i = 0; i < depth; ++i) html += "</div>";
    }
    return html;
}

// A document nested 100,000 deep against the same elements side by side.
void BM_ParseNested(benchmark::State& state) {
    // Argument 0 passes close = true and builds the side-by-side document; argument 1 builds the
    // deeply nested one. Both have the same elements and text.
    const std::string html = nested(100000, state.range(0) == 0);
    for (auto _ : state) {
        DOMNode* root = parseHTML(html.data(), html.size());
        benchmark::DoNotOptimize(root);
        freeDOMTree(root);
    }
    // The label names the shape each argument builds.
    state.SetLabel(state.range(0) == 0 ? "flat" : "nested");
}
BENCHMARK(BM_ParseNested)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
