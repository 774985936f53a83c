// Page numbers in a centred or end-aligned header or footer line, through the
// binary: a number narrower than its placeholder leaves the line where its
// container aligns it, on every page. Each line's extent is what a reader
// draws: from the start of its first object to the end of its last
// (e2e::extentOf).
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"

using testsupport::TempDir;
using testsupport::TextItem;

namespace {

struct Extent {
    double left = 0, right = 0;
    std::vector<std::string> texts;
};

// The text objects whose Boundary starts at y, left to right as written.
Extent lineAt(const testsupport::PageView& page, double y) {
    Extent line;
    bool first = true;
    for (const TextItem& text : page.texts) {
        if (std::abs(text.y - y) > 0.01) continue;
        const e2e::TextExtent drawn = e2e::extentOf(text);
        line.left = first ? drawn.left : std::min(line.left, drawn.left);
        line.right = first ? drawn.right : std::max(line.right, drawn.right);
        first = false;
        line.texts.push_back(text.text);
    }
    return line;
}

enum class Align { Start, Centre, End };

struct LineCase {
    const char* name;
    const char* element;  // header or footer
    const char* style;    // of the header or footer, whose box is x 20 to 190
    const char* content;
    Align align;
};

// Twelve pages of body text under a header or footer 170 mm wide at x 20.
std::string twelvePages(const LineCase& c, double top) {
    std::ostringstream html;
    html << "<html style=\"width: 210mm; height: 297mm; padding: 20mm\">"
         << "<body style=\"font-size: 4mm\"><" << c.element << " style=\"top: " << top
         << "mm; left: 20mm; width: 170mm; " << c.style << "\">" << c.content << "</" << c.element
         << ">";
    for (int page = 1; page <= 12; ++page) {
        html << "<div" << (page > 1 ? " style=\"page-break-before: always\"" : "") << ">第" << page
             << "页正文</div>";
    }
    html << "</body></html>";
    return html.str();
}

TEST(PageNumberLine, KeepsItsAlignmentOnEveryPage) {
    const LineCase cases[] = {
        {"a centred row in a centred footer", "footer",
         "flex-direction: row; justify-content: center",
         "<div style=\"flex-direction: row\"><span>—</span><pagenum></pagenum><span>—</span></div>",
         Align::Centre},
        {"a centred header of two numbers", "header",
         "flex-direction: row; justify-content: center",
         "<span>第 </span><pagenum></pagenum><span> 页 共 </span><pagecount></pagecount>"
         "<span> 页</span>",
         Align::Centre},
        {"a row centred in a column", "footer", "align-items: center",
         "<div style=\"flex-direction: row\"><span>页码</span><pagenum></pagenum></div>",
         Align::Centre},
        {"one text, text-align: center", "footer", "text-align: center", "<pagenum></pagenum>",
         Align::Centre},
        {"a row at the end", "footer", "flex-direction: row; justify-content: flex-end",
         "<span>第</span><pagenum></pagenum><span>页/共</span><pagecount></pagecount>"
         "<span>页</span>",
         Align::End},
        {"one text, text-align: right", "footer", "text-align: right", "<pagenum></pagenum>",
         Align::End},
        {"the last of two spaced-between items", "footer",
         "flex-direction: row; justify-content: space-between",
         "<span>机密</span><div style=\"flex-direction: row\"><span>第</span><pagenum></pagenum>"
         "<span>页</span></div>",
         Align::End},
        {"a left-aligned row", "footer", "flex-direction: row",
         "<span>第</span><pagenum></pagenum><span>页 共</span><pagecount></pagecount><span>页"
         "</span>",
         Align::Start},
        {"a row stretched over a wider centred note", "footer", "align-items: center",
         "<div><div style=\"flex-direction: row\"><span>第</span><pagenum></pagenum><span>页"
         "</span></div><div>一个比页码行更宽的附注</div></div>",
         Align::Start},
        {"a row that grows in a centred footer", "footer",
         "flex-direction: row; justify-content: center",
         "<div style=\"flex-direction: row; flex-grow: 1\"><span>第</span><pagenum></pagenum>"
         "<span>页</span></div><span>机密</span>",
         Align::Start},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double top = std::string(c.element) == "header" ? 8 : 280;
        TempDir dir;
        const auto conversion = e2e::convertOk(dir, dir.write("t.html", twelvePages(c, top)),
                                               dir.write("d.json", "{}"), {.pages = 12});
        ASSERT_TRUE(conversion.ok);
        const auto& package = conversion.package;
        // A line at the start stays where it starts on page 1.
        const double start = lineAt(package.pages[0], top).left;
        for (int page : {1, 9, 10, 12}) {
            const Extent line = lineAt(package.pages[static_cast<size_t>(page - 1)], top);
            EXPECT_TRUE(e2e::contains(line.texts, std::to_string(page))) << "page " << page;
            switch (c.align) {
                case Align::Start:
                    EXPECT_NEAR(line.left, start, 0.01) << "page " << page;
                    break;
                case Align::Centre:
                    EXPECT_NEAR((line.left + line.right) / 2, 105, 0.2) << "page " << page;
                    break;
                case Align::End:
                    EXPECT_NEAR(line.right, 190, 0.2) << "page " << page;
                    break;
            }
        }
    }
}

TEST(PageNumberLine, TextAfterTheNumberStillClosesUp) {
    // The centred header of two numbers: each object starts where the one
    // before it ends, on pages with numbers of one and of two digits.
    const LineCase c{"", "header", "flex-direction: row; justify-content: center",
                     "<span>第</span><pagenum></pagenum><span>页 共</span><pagecount></pagecount>"
                     "<span>页</span>",
                     Align::Centre};
    TempDir dir;
    const auto conversion = e2e::convertOk(dir, dir.write("t.html", twelvePages(c, 8)),
                                           dir.write("d.json", "{}"), {.pages = 12});
    ASSERT_TRUE(conversion.ok);
    const auto& package = conversion.package;
    for (int page : {1, 12}) {
        std::vector<std::pair<double, double>> spans;
        for (const TextItem& text : package.pages[static_cast<size_t>(page - 1)].texts) {
            if (std::abs(text.y - 8) > 0.01) continue;
            const e2e::TextExtent drawn = e2e::extentOf(text);
            spans.emplace_back(drawn.left, drawn.right);
        }
        ASSERT_EQ(spans.size(), 5u) << "page " << page;
        for (size_t i = 1; i < spans.size(); ++i) {
            EXPECT_NEAR(spans[i].first, spans[i - 1].second, 0.01) << "page " << page;
        }
    }
}

TEST(PageNumberLine, OfficialNoticeFooterIsCentredUnderItsText) {
    // "— 1 —" in a footer 156 mm wide at x 28 that centres it.
    TempDir dir;
    const auto conversion = e2e::convertTemplateOk(dir, "official/official");
    ASSERT_TRUE(conversion.ok);
    const auto& package = conversion.package;
    ASSERT_FALSE(package.pages.empty());
    for (size_t page = 0; page < package.pages.size(); ++page) {
        const Extent line = lineAt(package.pages[page], 276);
        EXPECT_EQ(line.texts, (std::vector<std::string>{"—", std::to_string(page + 1), "—"}));
        EXPECT_NEAR((line.left + line.right) / 2, 28 + 156 / 2.0, 0.2) << "page " << page + 1;
    }
}

}  // namespace
