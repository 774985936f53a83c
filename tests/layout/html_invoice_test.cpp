// A real-world page: an invoice styled with a bootstrap-like sheet (utility
// classes, components, ids, inline styles), checked on a sample of elements.
#include <gtest/gtest.h>

#include <string>

#include "layout/html_parser.h"
#include "layout_fixture.h"

using layouttest::elementById;

namespace {

// Spacing, display, flex, text and colour utilities in the style of the
// common CSS frameworks, then component rules.
std::string frameworkSheet() {
    // The literal block holds the base and component rules, and the loops below append utilities
    // that are all !important, so on #title the generated .mb-3 (4mm) wins over the h1 rule's
    // margin-bottom of 2mm in the expected declarations.
    std::string css = R"(
:root{--bs-primary:#0d6efd;--bs-body-font-size:10pt}
*,::before,::after{box-sizing:border-box}
html{width:210mm;height:297mm}
body{margin:0;font-family:"Noto Sans CJK SC","WenQuanYi Zen Hei",sans-serif;font-size:10pt;line-height:1.5;color:#212529}
h1,h2,h3{margin-top:0;margin-bottom:2mm;font-weight:500;line-height:1.2}
h1{font-size:20pt} h2{font-size:16pt} h3{font-size:13pt}
p{margin-top:0;margin-bottom:3mm}
a{color:var(--bs-primary);text-decoration:underline}
a:hover{color:#0a58ca}
table{border-collapse:collapse;width:100%}
th{text-align:inherit}
.container{width:100%;padding-right:6mm;padding-left:6mm;margin-right:auto;margin-left:auto}
.row{display:flex;flex-wrap:wrap;margin-right:-3mm;margin-left:-3mm}
.row>*{flex-shrink:0;width:100%;max-width:100%;padding-right:3mm;padding-left:3mm}
.col{flex:1 0 0%}
.table{width:100%;margin-bottom:4mm;color:#212529;vertical-align:top;border-color:#dee2e6}
.table>:not(caption)>*>*{padding:2mm 2mm;border-bottom:1px solid #dee2e6}
.table-striped>tbody>tr:nth-of-type(odd)>*{background-color:rgba(0,0,0,.05)}
.table-sm>:not(caption)>*>*{padding:1mm 1mm}
.card{position:relative;display:flex;flex-direction:column;border:1px solid rgba(0,0,0,.125);border-radius:1mm}
.card-header{padding:2mm 4mm;margin-bottom:0;background-color:rgba(0,0,0,.03)}
.card-body{flex:1 1 auto;padding:4mm 4mm}
.badge{display:inline-block;padding:1mm 2mm;font-size:8pt;font-weight:700;color:#fff;border-radius:1mm}
.btn{display:inline-block;font-weight:400;text-align:center;border:1px solid transparent;padding:1.5mm 3mm}
.btn:disabled{opacity:.65}
.list-unstyled{padding-left:0}
.lead{font-size:12.5pt;font-weight:300}
.small,small{font-size:.875em}
.invoice-title{letter-spacing:.5mm;text-transform:uppercase}
#totals td:last-child{font-weight:bold;text-align:right}
#totals tr.grand td{border-top:2px solid #000;font-size:12pt}
.stamp{position:absolute;right:10mm;top:12mm;width:30mm;height:30mm;opacity:.8}
header.page-header{height:15mm;border-bottom:1px solid #ccc}
footer .page-no{text-align:center;font-size:8pt}
.seller [data-field]{white-space:nowrap}
.note::before{content:"*"}
@media print{.no-print{display:none}}
@page{size:A4;margin:10mm}
)";
    // Index i picks both the class suffix and the length: i = 3 gives ".m-3{margin:4mm!important}"
    // and i = 4 gives ".mt-4{margin-top:6mm!important}", the 6 mm that #items-card is expected to
    // get.
    const char* sizes[] = {"0", "1mm", "2mm", "4mm", "6mm", "12mm"};
    // Each pair is the class letter and the property suffix; the empty first pair yields the
    // all-sides form such as ".p-0{padding:0!important}", which the card body uses.
    const char* sides[][2] = {
        {"", ""}, {"t", "-top"}, {"b", "-bottom"}, {"s", "-left"}, {"e", "-right"}};
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        for (const auto& side : sides) {
            css += ".m" + std::string(side[0]) + "-" + n + "{margin" + side[1] + ":" + sizes[i] +
                   "!important}\n";
            css += ".p" + std::string(side[0]) + "-" + n + "{padding" + side[1] + ":" + sizes[i] +
                   "!important}\n";
        }
        css += ".mx-" + n + "{margin-right:" + sizes[i] + "!important;margin-left:" + sizes[i] +
               "!important}\n";
        css += ".py-" + n + "{padding-top:" + sizes[i] + "!important;padding-bottom:" + sizes[i] +
               "!important}\n";
        css += ".gap-" + n + "{gap:" + sizes[i] + "!important}\n";
    }
    // The width is i/12 of 100 percent, cut to seven characters of std::to_string: i = 1 gives
    // "8.33333%" and i = 6 gives "50.0000%", which #buyer is expected to carry as "50 %".
    for (int i = 1; i <= 12; ++i) {
        const std::string n = std::to_string(i);
        css += ".col-" + n + "{flex:0 0 auto;width:" + std::to_string(i * 100.0 / 12).substr(0, 7) +
               "%}\n";
    }
    // Sizes fall by 2pt per step, so ".fs-1" is 20pt and ".fs-4", on the header's company name, is
    // 14pt.
    for (int i = 1; i <= 6; ++i) {
        css += ".fs-" + std::to_string(i) + "{font-size:" + std::to_string(22 - 2 * i) +
               "pt!important}\n";
    }
    const char* displays[] = {"none", "inline", "inline-block", "block", "flex", "inline-flex"};
    for (const char* d : displays)
        css += std::string(".d-") + d + "{display:" + d + "!important}\n";
    // One table of short name and value feeds both justify-content and align-items, so the
    // header's "justify-content-between" and "align-items-center" come out as space-between and
    // center.
    const char* justify[][2] = {{"start", "flex-start"},    {"end", "flex-end"},
                                {"center", "center"},       {"between", "space-between"},
                                {"around", "space-around"}, {"evenly", "space-evenly"}};
    for (const auto& j : justify) {
        css +=
            std::string(".justify-content-") + j[0] + "{justify-content:" + j[1] + "!important}\n";
        css += std::string(".align-items-") + j[0] + "{align-items:" + j[1] + "!important}\n";
    }
    // Each colour gives three classes, text-, bg- and border-; there is no "muted" entry, so the
    // note's text-muted class matches nothing in this sheet.
    const char* colors[][2] = {{"primary", "#0d6efd"}, {"secondary", "#6c757d"},
                               {"success", "#198754"}, {"danger", "#dc3545"},
                               {"warning", "#ffc107"}, {"info", "#0dcaf0"},
                               {"light", "#f8f9fa"},   {"dark", "#212529"}};
    for (const auto& c : colors) {
        css += std::string(".text-") + c[0] + "{color:" + c[1] + "!important}\n";
        css += std::string(".bg-") + c[0] + "{background-color:" + c[1] + "!important}\n";
        css += std::string(".border-") + c[0] + "{border-color:" + c[1] + "!important}\n";
    }
    css +=
        ".text-start{text-align:left!important}.text-end{text-align:right!important}"
        ".text-center{text-align:center!important}.fw-bold{font-weight:700!important}"
        ".fw-normal{font-weight:400!important}.flex-column{flex-direction:column!important}"
        ".flex-row{flex-direction:row!important}.w-50{width:50%!important}"
        ".w-100{width:100%!important}.h-100{height:100%!important}"
        ".border{border:1px solid #dee2e6!important}.border-0{border:0!important}"
        ".rounded{border-radius:1mm!important}.overflow-hidden{overflow:hidden!important}"
        ".w-25{width:25%!important}.w-75{width:75%!important}.h-50{height:50%!important}"
        ".position-relative{position:relative!important}.position-absolute{position:absolute!"
        "important}"
        ".top-0{top:0!important}.start-0{left:0!important}.end-0{right:0!important}"
        ".bottom-0{bottom:0!important}.text-wrap{white-space:normal!important}"
        ".text-nowrap{white-space:nowrap!important}.fst-italic{font-style:italic!important}"
        ".text-decoration-none{text-decoration:none!important}.lh-1{line-height:1!important}\n";
    return css;
}

// Each element the tests look up carries an id. Whitespace between tags leaves no text node, so
// the header is the body's first child, as DocumentLevelRules relies on.
const char* const BODY = R"HTML(
<header class="page-header d-flex justify-content-between align-items-center">
  <div class="fs-4 fw-bold text-primary">ACME 有限公司</div><div class="small">No. <span id="no">2024-00017</span></div>
</header>
<div class="container" id="main">
  <h1 class="invoice-title mb-3" id="title">Invoice / 发票</h1>
  <div class="row" id="parties">
    <div class="col-6 seller" id="seller"><p class="lead"><span data-field="name" id="seller-name">ACME Ltd.</span></p></div>
    <div class="col-6 text-end" id="buyer" style="font-size:9pt; color: rgb(108, 117, 125)">Buyer Co.</div>
  </div>
  <div class="card mt-4" id="items-card">
    <div class="card-header fw-bold">Items</div>
    <div class="card-body p-0">
      <table class="table table-striped table-sm" id="items"><tbody>
        <tr><td id="c11">Widget</td><td class="text-end" id="c12">2</td></tr>
        <tr><td id="c21" style="padding:0">Gadget</td><td class="text-end" id="c22">5</td></tr>
      </tbody></table>
    </div>
  </div>
  <table id="totals"><tbody>
    <tr><td>Subtotal</td><td id="sub">¥ 100.00</td></tr>
    <tr class="grand"><td>Total</td><td id="grand" style="text-align:left">¥ 113.00</td></tr>
  </tbody></table>
  <img class="stamp" id="stamp" src="stamp.png">
  <p class="note small text-muted no-print" id="note">Payment due in 30 days.</p>
</div>
<footer><div class="page-no">Page <pagenum></pagenum> / <pagecount></pagecount></div></footer>
)HTML";

// Declarations of the node in list order as "name:token token", joined by "; ".
std::string styles(const DOMNode* node) {
    // Empty tokens are skipped and the rest joined by spaces, so {"flex", ""} prints
    // "display:flex" and {"0", "5", "mm"} prints "margin:0 5 mm".
    std::string out;
    for (const StyleAttribute* s = node->styles; s != nullptr; s = s->next) {
        if (!out.empty()) out += "; ";
        out += s->name;
        out += ':';
        for (int32_t i = 0; i < s->values->count; ++i) {
            if (s->values->tokens[i][0] == 0) continue;  // padding
            out += (i > 0 ? " " : "");
            out += s->values->tokens[i];
        }
    }
    return out;
}

// Each test parses a whole document built from the generated sheet in a style element and BODY in
// the body; the fixture owns the tree and TearDown frees it.
class InvoicePage : public ::testing::Test {
  protected:
    void SetUp() override {
        sheet = frameworkSheet();
        const std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>" +
                                 sheet + "</style></head><body>" + BODY + "</body></html>";
        ::testing::internal::CaptureStdout();  // the " !important" lines
        // No limit is passed here. The stdout captured around the call, one " !important" line per
        // such declaration, is kept for DocumentLevelRules.
        root = parseHTML(html.data(), html.size());
        importantLines = ::testing::internal::GetCapturedStdout();
    }
    void TearDown() override { freeDOMTree(root); }

    // An unknown id returns "<missing>", so a lost element shows up as a readable mismatch instead
    // of a null pointer reaching styles.
    std::string of(const char* id) {
        const DOMNode* node = elementById(root, id);
        return node == nullptr ? "<missing>" : styles(node);
    }

    std::string sheet;
    DOMNode* root = nullptr;
    std::string importantLines;
};

// The loops add 166 closing braces and the literal block 41 (the @media rule closes twice), so the
// count is 207 and passes the bound.
TEST_F(InvoicePage, TheSheetIsFrameworkSized) {
    size_t rules = 0;
    for (char c : sheet) rules += c == '}' ? 1 : 0;
    EXPECT_GT(rules, 200u);
}

TEST_F(InvoicePage, SampleOfElements) {
    // Custom and unknown properties come first, numbered in the order met:
    // --bs-primary, --bs-body-font-size, border-collapse, border-color,
    // border-radius, gap, overflow.
    EXPECT_EQ(of("title"),
              "text-transform:uppercase; margin-top:0; margin-bottom:4 mm; line-height:1.2; "
              "letter-spacing:0.5 mm; font-weight:500; font-size:20 pt; box-sizing:border-box");
    // ".row>*" is for the row's children, not the row.
    EXPECT_EQ(of("parties"),
              "margin-right:-3 mm; margin-left:-3 mm; flex-wrap:wrap; display:flex; "
              "box-sizing:border-box");
    // The inline font-size and colour replace the sheet's. ".col-6" comes after ".row>*" with
    // equal specificity, so width is 50% rather than 100%, while padding and max-width from
    // ".row>*" remain.
    EXPECT_EQ(of("buyer"),
              "width:50 %; text-align:right; padding-right:3 mm; padding-left:3 mm; "
              "max-width:100 %; font-size:9 pt; flex-shrink:0; flex:0 0 auto; "
              "color:rgb( 108 117 125 ); box-sizing:border-box");
    // Unknown properties such as border-radius keep their value as one token ("1mm"), while known
    // ones are split into number and unit ("6 mm" from .mt-4).
    EXPECT_EQ(of("items-card"),
              "border-radius:1mm; position:relative; margin-top:6 mm; flex-direction:column; "
              "display:flex; box-sizing:border-box; border:1 px solid rgba( 0 0 0 0.125 )");
    // The same split shows in colours: border-color stays "#dee2e6", while the known color
    // property becomes "# 21 25 29".
    EXPECT_EQ(of("items"),
              "border-color:#dee2e6; border-collapse:collapse; width:100 %; vertical-align:top; "
              "margin-bottom:4 mm; color:# 21 25 29; box-sizing:border-box");
    // Striped odd rows, the smaller table padding, and an inline padding.
    EXPECT_EQ(of("c11"),
              "padding:1 mm 1 mm; box-sizing:border-box; border-bottom:1 px solid # de e2 e6; "
              "background-color:rgba( 0 0 0 0.05 )");
    // The second row is even, so it has no stripe, and the inline padding:0 replaces the table
    // padding.
    EXPECT_EQ(of("c21"), "padding:0; box-sizing:border-box; border-bottom:1 px solid # de e2 e6");
    EXPECT_EQ(of("c22"),
              "text-align:right; padding:1 mm 1 mm; box-sizing:border-box; "
              "border-bottom:1 px solid # de e2 e6");
    // An id rule against an inline style.
    EXPECT_EQ(of("sub"), "text-align:right; font-weight:bold; box-sizing:border-box");
    // The inline text-align:left on #grand beats "#totals td:last-child", while the bold weight,
    // the 12pt size and the top border from the id rules stay.
    EXPECT_EQ(of("grand"),
              "text-align:left; font-weight:bold; font-size:12 pt; box-sizing:border-box; "
              "border-top:2 px solid # 0 0 0");
    EXPECT_EQ(of("stamp"),
              "width:30 mm; top:12 mm; right:10 mm; position:absolute; opacity:0.8; "
              "height:30 mm; box-sizing:border-box");
    // The attribute selector below a class; no declarations from pseudo-elements or @media.
    EXPECT_EQ(of("seller-name"), "white-space:nowrap; box-sizing:border-box");
    // The note gets the p margins and .small's 0.875em. .no-print sits inside @media print and is
    // not applied, and text-muted has no rule here.
    EXPECT_EQ(of("note"),
              "margin-top:0; margin-bottom:3 mm; font-size:0.875 em; box-sizing:border-box");
    EXPECT_EQ(of("no"), "box-sizing:border-box");
}

TEST_F(InvoicePage, DocumentLevelRules) {
    const DOMNode* html = root->firstChild;
    ASSERT_EQ(html->type, TAG_HTML);
    // ":root" matches the html element, so the two custom properties sit on it alongside the page
    // size from the html rule.
    EXPECT_EQ(styles(html),
              "--bs-body-font-size:10pt; --bs-primary:#0d6efd; width:210 mm; height:297 mm; "
              "box-sizing:border-box");
    const DOMNode* body = html->firstChild->nextSibling;
    ASSERT_EQ(body->type, TAG_BODY);
    // The family list loses its quotes and commas, leaving the names as space-separated tokens.
    EXPECT_EQ(styles(body),
              "margin:0; line-height:1.5; font-size:10 pt; "
              "font-family:Noto Sans CJK SC WenQuanYi Zen Hei sans-serif; color:# 21 25 29; "
              "box-sizing:border-box");
    // The page header: framework utilities over the built-in sheet.
    const DOMNode* header = body->firstChild;
    ASSERT_EQ(header->type, TAG_HEADER);
    // width:100% and position:absolute come from the parser's built-in header rules, the height
    // and bottom border from "header.page-header", and the flex alignment from the utilities.
    EXPECT_EQ(styles(header),
              "width:100 %; position:absolute; justify-content:space-between; height:15 mm; "
              "display:flex; box-sizing:border-box; border-bottom:1 px solid # c c c; "
              "align-items:center");
    // This is non-empty because every generated utility declaration is !important.
    EXPECT_FALSE(importantLines.empty());
}

}  // namespace
