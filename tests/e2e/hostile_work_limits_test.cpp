// Small templates that ask for a great deal of work: content repeated on
// every page, many raster pictures or one picture of many shapes, more
// elements than a document may have, page numbers by the ten thousand in
// one block, and a package larger than its limit. Each is refused or bounded
// by a limit of the run (or converted in time linear in its size), most with
// the limit lowered through the configuration so that the case stays fast;
// the rows marked "default" show the bound as users meet it.
#include <algorithm>
#include <string>
#include <vector>

#include "hostile_support.h"

using namespace hostile;

namespace {

class HostileWorkLimits : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileWorkLimits, IsRefusedOrConvertedWithinBounds) {
    runHostileCase(GetParam());
}

// A footer of `spans` page numbers on each of `pages` pages.
void footerOnPages(Files& run, int spans, int pages) {
    run.dir.write("site/t.html",
                  "<html><body><footer style=\"top:5mm\">{% for i in range(spans) %}"
                  "<span><pagenum></pagenum></span>{% endfor %}</footer>"
                  "{% for i in range(pages) %}<div style=\"page-break-after:always\">x</div>"
                  "{% endfor %}</body></html>");
    run.dir.write("data.json", "{\"spans\": " + std::to_string(spans) +
                                   ", \"pages\": " + std::to_string(pages) + "}");
}

// svgs of the given type, each over a square box of the given side in millimetres.
void svgs(Files& run, const std::vector<int>& sides, const std::string& type) {
    run.dir.write("site/t.html",
                  "<html><body>{% for side in sides %}<div style=\"width:{{ side }}mm;"
                  "height:{{ side }}mm\"><svg id=\"chart{{ loop.index1 }}\" type=\"" +
                      type +
                      "\" width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\" "
                      "fill=\"#36c\"/></svg></div>{% endfor %}</body></html>");
    run.dir.write("data.json", nlohmann::json{{"sides", sides}}.dump());
}

void elements(Files& run, const std::string& perItem, int count) {
    run.dir.write("site/t.html", "<html><body>{% for i in range(count) %}" + perItem +
                                     "{% endfor %}</body></html>");
    run.dir.write("data.json", "{\"count\": " + std::to_string(count) + "}");
}

// Five QR codes of 2,000 characters in the header, repeated on each of
// `pages` pages: about 900 KB of path data a page, from a 300-byte template.
void qrHeaderOnPages(Files& run, int pages) {
    run.dir.write("site/t.html",
                  "<html><body><header style=\"height:30mm\">{% for i in range(5) %}"
                  "<div barcode=\"{{ text }}{{ i }}\" style=\"width:25mm;height:25mm\"></div>"
                  "{% endfor %}</header>{% for i in range(pages) %}"
                  "<div style=\"page-break-after:always\">x</div>{% endfor %}</body></html>");
    std::string text;
    for (int i = 0; i < 1999; ++i) text += "QRSTUVWXYZqrstuvwxyz0123456789"[i * 7 % 30];
    run.dir.write("data.json",
                  "{\"text\": \"" + text + "\", \"pages\": " + std::to_string(pages) + "}");
}

// count items holding a page number in one block (its opening tag given).
// In a block of text each wrapped line of them is a line of page numbers,
// all open until the walk leaves the block; in a flex row each item is a
// block of its own, placed among all the others.
void pageNumbersInOneBlock(Files& run, int count, const std::string& block,
                           const std::string& item) {
    run.dir.write("site/t.html", "<html><body>" + block + "{% for i in range(count) %}" + item +
                                     "{% endfor %}</div></body></html>");
    run.dir.write("data.json", "{\"count\": " + std::to_string(count) + "}");
}

// Every text of the first page is a page number showing 1.
void firstPageNumbered(const testsupport::OfdPackage& package) {
    ASSERT_GT(package.pages.size(), 10u);
    const auto texts = package.textsInReadingOrder(0);
    ASSERT_GT(texts.size(), 50u);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "1"), static_cast<long>(texts.size()));
}

size_t entriesStartingWith(const testsupport::OfdPackage& package, const std::string& prefix) {
    size_t count = 0;
    for (const std::string& name : package.entryNames()) count += name.rfind(prefix, 0) == 0;
    return count;
}

const std::string PAGE_OBJECTS = "[LOG_ERROR] document larger than the limit of ";
const std::string NO_DOCUMENT = "[LOG_ERROR] build failed: no document was written";
const std::string PACKAGE_BYTES = "[LOG_ERROR] package larger than the limit of ";

INSTANTIATE_TEST_SUITE_P(
    Table, HostileWorkLimits,
    ::testing::Values(
        // The footer is written on every page: its objects count once per page.
        HostileCase{"footer_repeated_past_the_limit",
                    [](Files& run) {
                        footerOnPages(run, 200, 300);
                        run.limits({{"page_objects", 10000}});
                    },
                    1,
                    {PAGE_OBJECTS + "10000 page objects: ", NO_DOCUMENT}},
        // default: 2,000 page numbers on 15,000 pages from a 400-byte template
        // stop near page 2,500, before the pages are written.
        HostileCase{"footer_repeated_default",
                    [](Files& run) { footerOnPages(run, 2000, 15000); },
                    1,
                    {PAGE_OBJECTS + "5000000 page objects: ", NO_DOCUMENT}},
        HostileCase{"footer_repeated_within_the_limit",
                    [](Files& run) {
                        footerOnPages(run, 10, 50);
                        run.limits({{"page_objects", 600}});
                    },
                    0,
                    {},
                    true,
                    [](const testsupport::OfdPackage& package) {
                        ASSERT_EQ(package.pages.size(), 50u);
                        const auto texts = package.textsInReadingOrder(49);
                        EXPECT_EQ(std::count(texts.begin(), texts.end(), "50"), 10);
                    }},
        // The lines of page numbers are found in time linear in their count.
        HostileCase{
            "page_numbers_100000_in_one_block",
            [](Files& run) { pageNumbersInOneBlock(run, 100000, "<div>", "<pagenum></pagenum> "); },
            0,
            {},
            true,
            firstPageNumbered},
        HostileCase{"page_numbers_20000_in_one_flex_row",
                    [](Files& run) {
                        pageNumbersInOneBlock(
                            run, 20000,
                            "<div style=\"display:flex; flex-direction:row; flex-wrap:wrap\">",
                            "<span><pagenum></pagenum></span>");
                    },
                    0,
                    {},
                    true,
                    firstPageNumbered},
        // The package's parts are counted as they are made: past the limit
        // no more are made, and no package is written.
        HostileCase{
            "package_past_the_limit",
            [](Files& run) {
                qrHeaderOnPages(run, 20000);
                run.limits({{"package_bytes", 20000000}});
            },
            1,
            {PACKAGE_BYTES + "20000000 bytes (limits.package_bytes): its parts hold more before "
                             "compression",
             NO_DOCUMENT}},
        HostileCase{
            "package_within_the_limit",
            [](Files& run) {
                qrHeaderOnPages(run, 3);
                run.limits({{"package_bytes", 20000000}});
            },
            0,
            {},
            true,
            [](const testsupport::OfdPackage& package) { EXPECT_EQ(package.pages.size(), 3u); }},
        // Past the pixels of a run's pictures the run fails: no document
        // with pictures missing.
        HostileCase{"raster_svgs_past_the_runs_pixels",
                    [](Files& run) {
                        svgs(run, std::vector<int>(5, 50), "raster");  // 600 x 600 pixels each
                        run.limits({{"raster_pixels", 1000000}});
                    },
                    1,
                    {"[LOG_ERROR] inline svg 3 (id \"chart3\") on page 1 takes the run's "
                     "pictures past the limit of 1000000 pixels (limits.raster_pixels): its "
                     "raster of 600 x 600 pixels would bring them to 1080000",
                     NO_DOCUMENT}},
        // A picture larger than one may be is left out, named; the others are drawn.
        HostileCase{"raster_svg_past_the_pixels_of_a_picture",
                    [](Files& run) {
                        svgs(run, {25, 50, 25}, "raster");  // 300, 600 and 300 pixels a side
                        run.limits({{"raster_pixels_per_picture", 100000}});
                    },
                    0,
                    {"[LOG_ERROR] inline svg 2 (id \"chart2\") on page 1 not drawn: its raster "
                     "of 600 x 600 pixels is larger than the limit of 100000 pixels a picture "
                     "(limits.raster_pixels_per_picture)"},
                    true,
                    [](const testsupport::OfdPackage& package) {
                        EXPECT_EQ(entriesStartingWith(package, "Doc_0/Res/img_"), 2u);
                    }},
        // default: 20,000 shapes over one picture of 2040 x 3000 pixels (its
        // drawing took 96 s) are refused before anything is drawn.
        HostileCase{"raster_svg_of_many_covering_shapes_default",
                    [](Files& run) {
                        run.dir.write("site/t.html",
                                      "<html><body><div style=\"width:170mm;height:250mm\"><svg "
                                      "width=\"10\" height=\"10\">{% for i in range(20000) %}<rect "
                                      "width=\"10\" height=\"10\" fill=\"#36c\"/>{% endfor %}</svg>"
                                      "</div><p>after</p></body></html>");
                    },
                    0,
                    {"[LOG_ERROR] inline svg 1 on page 1 not drawn: its shapes span 122400000000 "
                     "pixels, each pixel counted for every shape over it, past the limit of "
                     "1073741824 a picture (limits.raster_work_per_picture)"},
                    true,
                    [](const testsupport::OfdPackage& package) {
                        EXPECT_EQ(entriesStartingWith(package, "Doc_0/Res/img_"), 0u);
                        EXPECT_TRUE(e2e::contains(package.textsInReadingOrder(0), "after"));
                    }},
        HostileCase{"vector_svgs_take_no_raster_budget",
                    [](Files& run) {
                        svgs(run, std::vector<int>(20, 50), "vector");
                        run.limits({{"raster_pixels", 1},
                                    {"raster_pixels_per_picture", 1},
                                    {"raster_work_per_picture", 1}});
                    },
                    0,
                    {},
                    true,
                    [](const testsupport::OfdPackage& package) {
                        size_t shapes = 0;
                        for (const auto& page : package.pages) {
                            for (const auto& path : page.paths) shapes += path.fillColor.size() > 0;
                        }
                        EXPECT_EQ(shapes, 20u);
                        EXPECT_EQ(entriesStartingWith(package, "Doc_0/Res/img_"), 0u);
                    }},
        HostileCase{"flat_elements_past_the_limit",
                    [](Files& run) {
                        elements(run, "<div></div>", 2000);
                        run.limits({{"elements", 1000}});
                    },
                    1,
                    {"[LOG_ERROR] document larger than the limit of 1000 elements: the HTML "
                     "makes more",
                     NO_DOCUMENT}},
        // default: 2.1 million nested div elements, a 10 MB template: a
        // little past the limit, since parsing up to it is most of the run.
        HostileCase{"nested_elements_default",
                    [](Files& run) { elements(run, "<div>", 2100000); },
                    1,
                    {"[LOG_ERROR] document larger than the limit of 2000000 elements: the HTML "
                     "makes more",
                     NO_DOCUMENT}},
        // default: 600 bold elements left open are made again in each of
        // 20,000 blocks: 12 million elements from 250 KB of HTML.
        HostileCase{"reopened_formatting_elements_default",
                    [](Files& run) {
                        std::string bold;
                        for (int i = 0; i < 600; ++i) {
                            bold += "<b id=\"b" + std::to_string(i) + "\">";
                        }
                        run.dir.write("site/t.html", "<html><body><div>" + bold + "</div>" +
                                                         repeat("<div>x</div>", 20000) +
                                                         "</body></html>");
                    },
                    1,
                    {"[LOG_ERROR] document larger than the limit of 2000000 elements: the HTML "
                     "makes more"}},
        // One rule gives every element 1,000 declarations.
        HostileCase{"declarations_of_every_element",
                    [](Files& run) {
                        std::string rule;
                        for (int i = 0; i < 1000; ++i) {
                            rule += "--p" + std::to_string(i) + ":" + std::to_string(i) + "px;";
                        }
                        run.dir.write("site/t.html",
                                      "<html><head><style>div{" + rule +
                                          "}</style></head><body>{% for i in range(2000) "
                                          "%}<div></div>{% endfor %}</body></html>");
                        run.limits({{"elements", 20000}});
                    },
                    1,
                    {"[LOG_ERROR] document larger than the limit of 20000 elements: their "
                     "attributes and styles take more than the 19 MiB that many elements may "
                     "take (1024 bytes an element)",
                     NO_DOCUMENT}}),
    caseName);

}  // namespace
