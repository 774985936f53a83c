// A realistic invoice: a header include, line items in a loop with
// conditions, running totals, grouped numbers and money words.
#include "stage_harness.h"
#include "template/render.h"

namespace {

using testsupport::TempDir;

// Included by INVOICE, and it reads seller and invoice from the same data.
constexpr const char* HEADER = R"(<header>
  <h1>{{ seller.name }}</h1>
  <p>发票号码：{{ invoice.number }}　开票日期：{{ invoice.date }}</p>
</header>
)";

// Totals traced: 2 × 5999.5 = 11999, 3 × 49.9 = 149.7 and 1 × 1000 sum to 13148.7, above 10000, so
// the notice shows; loop.index1 is even only on the second row, which gets the even class.
constexpr const char* INVOICE = R"(<html>
<head><title>{{ invoice.title }}</title></head>
<body>
{% include "parts/header.html" %}
{% set total = 0 %}
<table>
  <tr><th>序号</th><th>项目</th><th>数量</th><th>单价</th><th>金额</th></tr>
  {% for item in items %}
  <tr{% if loop.index1 % 2 == 0 %} class="even"{% endif %}>
    <td>{{ loop.index1 }}</td>
    <td>{{ item.name }}{% if existsIn(item, "note") %}（{{ item.note }}）{% endif %}</td>
    <td>{{ item.qty }}</td>
    <td>{{ dgroup(item.price) }}</td>
    <td>{{ dgroup(item.qty * item.price) }}</td>
  </tr>
  {% set total = total + item.qty * item.price %}
  {% endfor %}
</table>
## if total > 10000
<p class="notice">大额发票，请核对。</p>
## endif
<p>合计：¥{{ dgroup(total) }}</p>
<p>大写：{{ rmb(total) }}</p>
{# the buyer: a company with a tax number, or a person #}
{% if existsIn(buyer, "taxId") %}
<p>购买方：{{ buyer.name }}（{{ buyer.taxId }}）</p>
{% else %}
<p>购买方：{{ buyer.name }}（个人）</p>
{% endif %}
<footer>{% for k, v in invoice.extra %}{{ k }}={{ v }}{% if not loop.is_last %}; {% endif %}{% endfor %}</footer>
</body>
</html>
)";

// The buyer has a taxId, so the company line is chosen; invoice.extra comes out in the order
// written here (region, checker, copy), not sorted.
constexpr const char* DATA = R"({
  "invoice": {"title": "增值税普通发票", "number": "No.00012345", "date": "2024-05-06",
              "extra": {"region": "上海", "checker": "王", "copy": 2}},
  "seller": {"name": "示例科技有限公司"},
  "buyer": {"name": "某某贸易公司", "taxId": "91310000MA1FL0000X"},
  "items": [
    {"name": "笔记本电脑", "qty": 2, "price": 5999.5},
    {"name": "鼠标", "qty": 3, "price": 49.9, "note": "无线"},
    {"name": "上门服务", "qty": 1, "price": 1000}
  ]
})";

// Lines holding only a tag or a ## line statement leave nothing behind, and 13148.7 appears as
// 13,148.70 and 壹万叁仟壹佰肆拾捌元柒角.
constexpr const char* EXPECTED = R"(<html>
<head><title>增值税普通发票</title></head>
<body>
<header>
  <h1>示例科技有限公司</h1>
  <p>发票号码：No.00012345　开票日期：2024-05-06</p>
</header>
<table>
  <tr><th>序号</th><th>项目</th><th>数量</th><th>单价</th><th>金额</th></tr>
  <tr>
    <td>1</td>
    <td>笔记本电脑</td>
    <td>2</td>
    <td>5,999.50</td>
    <td>11,999.00</td>
  </tr>
  <tr class="even">
    <td>2</td>
    <td>鼠标（无线）</td>
    <td>3</td>
    <td>49.90</td>
    <td>149.70</td>
  </tr>
  <tr>
    <td>3</td>
    <td>上门服务</td>
    <td>1</td>
    <td>1,000.00</td>
    <td>1,000.00</td>
  </tr>
</table>
<p class="notice">大额发票，请核对。</p>
<p>合计：¥13,148.70</p>
<p>大写：壹万叁仟壹佰肆拾捌元柒角</p>
<p>购买方：某某贸易公司（91310000MA1FL0000X）</p>
<footer>region=上海; checker=王; copy=2</footer>
</body>
</html>
)";

TEST(InvoiceTemplate, RendersToTheExpectedHtml) {
    TempDir dir;
    // The header is written at the path the include names, under the same folder as invoice.html.
    dir.write("parts/header.html", HEADER);
    const std::string path = dir.write("invoice.html", INVOICE);
    EXPECT_EQ(renderTemplateFile(path, FifoJson::parse(DATA)), EXPECTED);
}

TEST(InvoiceTemplate, RendersAPersonAsBuyerWithoutTheNotice) {
    TempDir dir;
    dir.write("parts/header.html", HEADER);
    const std::string path = dir.write("invoice.html", INVOICE);
    FifoJson data = FifoJson::parse(DATA);
    // A buyer without taxId takes the else branch and shows as a person.
    data["buyer"] = {{"name", "张三"}};
    // One item of 100.01 keeps the total under 10000, so there is no notice, and its zero jiao
    // makes rmb write 零 before 壹分.
    data["items"] = FifoJson::parse(R"([{"name": "咨询", "qty": 1, "price": 100.01}])");
    const std::string html = renderTemplateFile(path, data);
    EXPECT_NE(html.find("<p>购买方：张三（个人）</p>\n"), std::string::npos) << html;
    EXPECT_NE(html.find("<p>合计：¥100.01</p>\n<p>大写：壹佰元零壹分</p>\n"), std::string::npos)
        << html;
    EXPECT_EQ(html.find("notice"), std::string::npos);
}

}  // namespace
