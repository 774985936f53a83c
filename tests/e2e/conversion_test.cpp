// Real templates through the real binary; the package is read back and checked
// the way a reader would see it.
#include <string>
#include <vector>

#include "e2e_support.h"

using testsupport::TempDir;

namespace {

std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const auto& t : texts) all += t;
    return all;
}

const testsupport::TextItem* findText(const testsupport::PageView& page, const std::string& text) {
    for (const auto& item : page.texts) {
        if (item.text == text) return &item;
    }
    return nullptr;
}

TEST(Conversion, BundledInvoiceExample) {
    TempDir dir;
    const auto c = e2e::convertExampleOk(dir, "invoice", {.pages = 1});
    ASSERT_TRUE(c.ok);
    EXPECT_NE(c.log.find("[LOG_INFO] Total time spent: "), std::string::npos) << c.log;
    const auto& package = c.package;
    EXPECT_EQ(package.pageWidth, 210);
    EXPECT_EQ(package.pageHeight, 297);

    const auto texts = package.textsInReadingOrder(0);
    for (const char* expected :
         {"电子发票（普通发票）", "上海云帆信息科技有限公司", "杭州青禾办公用品有限公司",
          "*纸制品*A4 复印纸 70g", "2,654.87", "价税合计（大写）　陆仟零陆拾捌元整",
          "（小写）¥6,068.00", "订单号 PO-2026-1187，货到付款", "收款人：林晓",
          "销售方：杭州青禾办公用品有限公司（章）"}) {
        EXPECT_TRUE(e2e::contains(texts, expected)) << expected;
    }
    // Line items come in data order, evenly spaced (identical rows are
    // identically tall: no rounding to a grid).
    const auto& page = package.pages[0];
    std::vector<double> rowTops;
    for (const char* item :
         {"*纸制品*A4 复印纸 70g", "*办公用品*中性笔 0.5mm", "*计算机配套产品*无线鼠标",
          "*办公用品*文件收纳盒", "*信息技术服务*设备安装调试"}) {
        const auto* text = findText(page, item);
        ASSERT_NE(text, nullptr) << item;
        EXPECT_DOUBLE_EQ(text->x, 14 + 2);  // the page's left margin and the row's padding
        rowTops.push_back(text->y);
    }
    const double spacing = rowTops[1] - rowTops[0];
    EXPECT_GT(spacing, 0);
    for (size_t i = 1; i < rowTops.size(); ++i)
        EXPECT_NEAR(rowTops[i] - rowTops[i - 1], spacing, 0.001);
    // Right-aligned amounts end at their column's right edge.
    const auto* amount = findText(page, "2,654.87");
    const auto* otherAmount = findText(page, "732.74");
    ASSERT_NE(amount, nullptr);
    ASSERT_NE(otherAmount, nullptr);
    EXPECT_NEAR(amount->x + amount->w, otherAmount->x + otherAmount->w, 0.01);

    // The document information comes from the title and meta elements.
    const std::string& ofd = package.part("OFD.xml");
    EXPECT_NE(ofd.find("<ofd:Title>电子发票（普通发票） 20261213000381</ofd:Title>"),
              std::string::npos);
    EXPECT_NE(ofd.find("<ofd:Author>杭州青禾办公用品有限公司</ofd:Author>"), std::string::npos);
}

TEST(Conversion, ReportRunsOverPagesAndBreaksBeforeChapters) {
    TempDir dir;
    const auto c = e2e::convertTemplateOk(dir, "report");
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    ASSERT_GE(package.pages.size(), 5u);

    // The cover stands alone; each chapter starts at the top of a new page.
    EXPECT_EQ(package.textsInReadingOrder(0), std::vector<std::string>{"Quarterly report"});
    for (const std::string chapter : {"A", "B", "C"}) {
        bool found = false;
        for (size_t p = 0; p < package.pages.size() && !found; ++p) {
            const auto texts = package.textsInReadingOrder(p);
            if (!texts.empty() && texts.front() == chapter) {
                found = true;
                const auto* heading = findText(package.pages[p], chapter);
                EXPECT_NEAR(heading->y, 15, 0.01) << chapter;  // the top margin
            }
        }
        EXPECT_TRUE(found) << "chapter " << chapter << " does not open a page";
    }
    // Every row appears exactly once, in order, and none below the bottom margin.
    std::vector<std::string> rows;
    for (size_t p = 0; p < package.pages.size(); ++p) {
        for (const auto& item : package.pages[p].texts) {
            if (item.text.find('-') != std::string::npos && item.text.size() <= 4)
                rows.push_back(item.text);
            if (item.text != "tall block") {
                EXPECT_LE(item.y + item.h, 297 - 15 + 0.01) << item.text;
            }
        }
    }
    ASSERT_EQ(rows.size(), 45u);
    EXPECT_EQ(rows.front(), "A-0");
    EXPECT_EQ(rows[3], "B-0");
    EXPECT_EQ(rows.back(), "C-1");
    // The block taller than a page is followed by the text after it.
    const auto& last = package.pages.back();
    EXPECT_NE(findText(last, "after the tall block"), nullptr);
}

TEST(Conversion, NestedFlexBoxesLandWhereFlexboxPutsThem) {
    TempDir dir;
    const auto c = e2e::convertTemplateOk(dir, "flex", {.pages = 1});
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    const auto& page = package.pages[0];
    struct Expected {
        const char* text;
        double x, y;
    };
    // Page 200 x 100 with 10 of padding: content box from (10, 10), 180 wide.
    const Expected boxes[] = {
        {"left", 15, 15},        // 60 wide with 5 of padding
        {"inner1", 80, 10},      // after the 60 box and a 10 margin
        {"inner2", 110, 10},     // after inner1's 30
        {"below", 80, 16.3},     // under the inner row: one line of the 5 font (6.3 high)
        {"end", 190 - 7.5, 50},  // pushed to the right end of the second row
    };
    for (const auto& e : boxes) {
        const auto* item = findText(page, e.text);
        ASSERT_NE(item, nullptr) << e.text;
        if (std::string(e.text) == "end") {
            // Right-aligned by the row: the text ends at the content box's right edge.
            EXPECT_NEAR(item->x + item->w, 190, 0.25);
        } else {
            EXPECT_NEAR(item->x, e.x, 0.01) << e.text;
        }
        EXPECT_NEAR(item->y, e.y, 0.5) << e.text;
    }
}

TEST(Conversion, AlignedAndMixedScriptText) {
    TempDir dir;
    const auto c = e2e::convertTemplateOk(dir, "align", {.pages = 1});
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    const auto& page = package.pages[0];

    const auto* right = findText(page, "Total 100");
    ASSERT_NE(right, nullptr);
    EXPECT_NEAR(right->x + right->w, 90, 0.01);  // right edge of the 80 wide box at 10
    const auto* center = findText(page, "居中 title");
    ASSERT_NE(center, nullptr);
    EXPECT_NEAR((center->x - 10) - (90 - center->x - center->w), 0, 0.01);

    // Wrapped mixed text keeps every character, line after line.
    const std::string mixed =
        "中文与 Latin 混排的一段文字，宽度有限时应当自动换行 and keep every character.";
    std::vector<std::string> lines;
    double lastY = 0;
    for (const auto& item : page.texts) {
        if (mixed.find(item.text) == std::string::npos || item.y <= lastY) continue;
        lines.push_back(item.text);
        lastY = item.y;
        EXPECT_LE(item.x + item.w, 90.01) << item.text;
    }
    EXPECT_GE(lines.size(), 2u);
    EXPECT_EQ(joined(lines), mixed);
}

}  // namespace

namespace {

TEST(Conversion, SubsetFontsAreEmbedded) {
    TempDir dir;
    const std::string templ =
        dir.write("t.html",
                  "<html style=\"subfonts: true\"><body><span>嵌入字体 subset</span>"
                  "<span style=\"font-family: 'Unlisted Family'\">fallback</span></body></html>");
    const auto c = e2e::convertOk(dir, templ, dir.write("d.json", "{}"));
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    const std::string& res = package.part("Doc_0/PublicRes.xml");
    // One font resource (the unknown family falls back to the default one).
    const size_t at = res.find("<ofd:FontFile>font_");
    ASSERT_NE(at, std::string::npos) << res;
    EXPECT_EQ(res.find("<ofd:FontFile>", at + 1), std::string::npos) << res;
    const std::string file = res.substr(at + 14, res.find('<', at + 14) - at - 14);
    ASSERT_TRUE(package.has("Doc_0/Res/" + file)) << file;
    // A subset of the 16 MB collection: a small font file with the TrueType magic.
    const std::string& font = package.part("Doc_0/Res/" + file);
    EXPECT_LT(font.size(), 200000u);
    ASSERT_GE(font.size(), 4u);
    EXPECT_EQ(font.substr(0, 4), std::string("\0\1\0\0", 4));
    EXPECT_NE(c.log.find("Font file for 'Unlisted Family' not found in mapping"),
              std::string::npos);
}

TEST(Conversion, WithoutSubfontsFontsAreNamedOnly) {
    TempDir dir;
    const std::string templ = dir.write("t.html", "<html><body><span>名字</span></body></html>");
    const auto c = e2e::convertOk(dir, templ, dir.write("d.json", "{}"));
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    const std::string& res = package.part("Doc_0/PublicRes.xml");
    EXPECT_NE(res.find("FontName=\"WenQuanYi Zen Hei\""), std::string::npos) << res;
    EXPECT_EQ(res.find("FontFile"), std::string::npos);
    for (const auto& name : package.entryNames())
        EXPECT_FALSE(name.starts_with("Doc_0/Res/")) << name;
}

}  // namespace

namespace {

TEST(Conversion, HeaderAndFooterRepeatOnEveryPageWithFreshIds) {
    TempDir dir;
    // Opening the package checks its IDs unique across the copies.
    const auto c = e2e::convertTemplateOk(dir, "header_footer", {.pages = 3});
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    EXPECT_EQ(package.pageWidth, 148);
    const std::string header = "Quarterly report — confidential";
    for (size_t p = 0; p < package.pages.size(); ++p) {
        const auto texts = package.textsInReadingOrder(p);
        EXPECT_EQ(e2e::contains(texts, header), p != 0) << "page " << p;  // hide="0"
        EXPECT_EQ(texts.back(), "Paginor") << "page " << p;
        const auto* footer = findText(package.pages[p], "Paginor");
        ASSERT_NE(footer, nullptr);
        EXPECT_NEAR(footer->y, 195, 0.01);
        EXPECT_NEAR(footer->x + footer->w / 2, 74, 0.01);  // centred on the page
    }
    // The body's paragraphs run on in order over the pages.
    EXPECT_EQ(package.textsInReadingOrder(0).front(),
              "段落 0：这是一段用于测试页眉与页脚的正文内容。");
    EXPECT_TRUE(e2e::contains(package.textsInReadingOrder(2),
                              "段落 59：这是一段用于测试页眉与页脚的正文内容。"));
}

}  // namespace

namespace {

// The default configuration with a "limits" section.
std::string configWithLimits(const TempDir& dir, const std::string& limits) {
    std::string config = testsupport::readFile(e2e::defaultConfig());
    const size_t end = config.rfind('}');
    config = config.substr(0, end) + ", \"limits\": " + limits + "}";
    return dir.write("config-" + std::to_string(std::hash<std::string>()(limits)) + ".json",
                     config);
}

// Shaping the texts and making the parts on one thread or on several gives
// the same package, entry for entry and byte for byte (the document's own ID
// aside): a long report, so that both run on helper threads.
TEST(Conversion, OneThreadOrSeveralGiveTheSamePackage) {
    TempDir dir;
    const std::string dataPath = dir.write("d.json", e2e::longReportData());

    std::vector<testsupport::OfdPackage> packages;
    for (const char* threads : {"1", "6"}) {
        SCOPED_TRACE(std::string("threads ") + threads);
        TempDir runDir;
        const auto c = e2e::convertOk(
            runDir, e2e::longReportTemplate(), dataPath,
            {.config = configWithLimits(runDir, std::string("{\"threads\": ") + threads + "}")});
        ASSERT_TRUE(c.ok);
        packages.push_back(c.package);
    }
    ASSERT_GT(packages[0].pages.size(), 20u);
    e2e::expectSamePackage(packages[0], packages[1]);
}

}  // namespace
