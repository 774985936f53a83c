// Images through the real binary: local PNG and JPEG files, a data URL, a
// picture from the test's own HTTP server, and sources that cannot be
// fetched, which leave neither a MultiMedia nor an image object behind; and a
// long report of inline SVG charts drawn as pictures.
#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "http_server.h"
#include "jsonhook/json.h"
#include "stb_image_write.h"

using testsupport::countOf;
using testsupport::TempDir;

namespace {

// Callback for the stb writers: each call appends the bytes it is handed to the std::string that
// context points at, so a whole encoded file builds up in memory in one string.
void collect(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
}

// A small picture: a red square on white with a blue stripe.
std::vector<unsigned char> picture(int side) {
    // Starts all white: side * side pixels of three bytes, each 255; for side 24 that is 1,728
    // bytes.
    std::vector<unsigned char> rgb(static_cast<size_t>(side) * side * 3, 255);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            unsigned char* p = &rgb[(static_cast<size_t>(y) * side + x) * 3];
            // The bounds are strict, so for side 24 the square covers x and y from 7 to 17;
            // zeroing green and blue leaves those pixels red.
            if (x > side / 4 && x < side * 3 / 4 && y > side / 4 && y < side * 3 / 4) {
                p[1] = p[2] = 0;
            }
            // The top rows (y below side / 8, rows 0 to 2 for side 24) lose red and green and stay
            // blue; they never meet the square, which starts below side / 4.
            if (y < side / 8) p[0] = p[1] = 0;
        }
    }
    return rgb;
}

std::string pngFile(int side) {
    std::string out;
    const auto rgb = picture(side);
    // The stride is side * 3 bytes because rows are packed RGB with no padding.
    stbi_write_png_to_func(collect, &out, side, side, 3, rgb.data(), side * 3);
    return out;
}

std::string jpegFile(int side) {
    std::string out;
    const auto rgb = picture(side);
    // Quality 90; the test compares the JPEG file's bytes, not decoded pixels, so lossy encoding
    // does not matter.
    stbi_write_jpg_to_func(collect, &out, side, side, 3, rgb.data(), 90);
    return out;
}

// Standard base64 with '=' padding, for the data URL; an empty input gives an empty string.
std::string base64(const std::string& bytes) {
    static const char* const ALPHABET =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Each whole group of three bytes becomes four characters, six bits at a time from the top:
    // "Man" is 0x4D616E and gives "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int k = 18; k >= 0; k -= 6) out += ALPHABET[(v >> k) & 63];
    }
    // One or two bytes are left over: one byte gives two characters and "==" ("M" gives "TQ=="),
    // two give three characters and "=".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? ALPHABET[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// One MultiMedia entry: its ID, its Format and the text of its MediaFile.
struct Media {
    std::string id, format, file;
};

std::vector<Media> multiMedias(const testsupport::OfdPackage& package) {
    std::vector<Media> found;
    // A package without a resource part yields no entries, so the test where nothing is fetched
    // can call this too.
    if (!package.has("Doc_0/DocumentRes.xml")) return found;
    const std::string& xml = package.part("Doc_0/DocumentRes.xml");
    // Matches only entries whose attributes come in the order ID, Format, Type="Image" with
    // MediaFile right after, so the counts below also hold the entries to that layout.
    const std::regex media(
        R"re(<ofd:MultiMedia ID="(\d+)" Format="([^"]*)" Type="Image">\s*<ofd:MediaFile>([^<]*)<)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), media);
         it != std::sregex_iterator(); ++it) {
        found.push_back({(*it)[1], (*it)[2], (*it)[3]});
    }
    return found;
}

// The ResourceID of each image object on the page, in document order.
std::vector<std::string> imageResources(const testsupport::PageView& page) {
    std::vector<std::string> ids;
    // ResourceID may stand anywhere in the start tag after the element name, since [^>]* skips the
    // other attributes.
    const std::regex image(R"re(<ofd:ImageObject [^>]*ResourceID="(\d+)")re");
    for (auto it = std::sregex_iterator(page.xml.begin(), page.xml.end(), image);
         it != std::sregex_iterator(); ++it) {
        ids.push_back((*it)[1]);
    }
    return ids;
}

TEST(Images, LocalRemoteAndInlinePicturesAreEmbeddedAndUnfetchableOnesLeftOut) {
    loadertest::HttpServer server;
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "site" / "img");
    const std::string png = pngFile(24);
    const std::string jpeg = jpegFile(32);
    dir.write("site/img/logo.png", png);
    dir.write("site/img/photo.JPG", jpeg);
    dir.write("secret.png", png);  // outside the template's folder
    // The server answers this path with 700 bytes that loadertest::patternBytes(700) reproduces,
    // which is what the fourth resource is compared with.
    const std::string remote = server.url("/bytes/700");
    const std::string broken = server.url("/status/404");
    const std::string brokenWithSecrets =
        "http://reader:pa55@" + broken.substr(std::string("http://").size()) + "?key=abc";
    auto img = [](const std::string& source, int size) {
        const std::string side = std::to_string(size) + "mm";
        return "<img src=\"" + source + "\" style=\"width: " + side + "; height: " + side + "\">";
    };
    // Ten pictures in this order: logo, photo, photo again, data URL, remote, missing,
    // ../secret.png (outside site), the broken URL and logo again, then text.
    const std::string templ =
        dir.write("site/t.html", "<html style=\"padding: 10mm\"><body>" + img("img/logo.png", 30) +
                                     img("img/photo.JPG", 40) + img("img/photo.JPG", 20) +
                                     img("data:image/png;base64," + base64(png), 20) +
                                     img(remote, 10) + img("img/missing.png", 10) +
                                     img("../secret.png", 10) + img(brokenWithSecrets, 10) +
                                     img("img/logo.png", 15) + "<p>end</p></body></html>");
    const auto c = e2e::convertOk(dir, templ, dir.write("d.json", "{}"), {.pages = 1});
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;

    // One resource per fetched source, each in the format its source names,
    // with the bytes of its source.
    const auto medias = multiMedias(package);
    // Four resources, in the order their sources first appear: the repeated logo and photo add
    // none, while the data URL gets its own even though its bytes equal the logo's.
    ASSERT_EQ(medias.size(), 4u) << package.part("Doc_0/DocumentRes.xml");
    const struct {
        const char* format;
        std::string bytes;
    } expected[] = {
        {"png", png}, {"jpg", jpeg}, {"png", png}, {"png", loadertest::patternBytes(700)}};
    for (size_t i = 0; i < medias.size(); ++i) {
        EXPECT_EQ(medias[i].format, expected[i].format) << i;
        // The file name is "Image_" + ID + "." + format, and the source photo.JPG is expected as
        // format "jpg".
        EXPECT_EQ(medias[i].file, "Image_" + medias[i].id + "." + expected[i].format);
        ASSERT_TRUE(package.has("Doc_0/Res/" + medias[i].file)) << medias[i].file;
        // Compared as a bool, so a failure reports only the index and not the binary contents.
        EXPECT_TRUE(package.part("Doc_0/Res/" + medias[i].file) == expected[i].bytes) << i;
    }
    // The image objects that remain use them, and only them.
    EXPECT_EQ(imageResources(package.pages[0]),
              (std::vector<std::string>{medias[0].id, medias[1].id, medias[1].id, medias[2].id,
                                        medias[3].id, medias[0].id}));
    EXPECT_TRUE(e2e::contains(package.textsInReadingOrder(0), "end"));

    // What could not be fetched is named in the log, without user-info or query.
    const std::string brokenShown = "http://" + broken.substr(std::string("http://").size());
    for (const std::string& line : std::vector<std::string>{
             "[LOG_ERROR] resource not in the package:img/missing.png\n",
             "[LOG_ERROR] resource not in the package:../secret.png\n",
             "[LOG_ERROR] resource not in the package:" + brokenShown + "\n"}) {
        EXPECT_NE(c.log.find(line), std::string::npos) << line << "\n" << c.log;
    }
    EXPECT_EQ(c.log.find("key=abc"), std::string::npos) << c.log;
    EXPECT_EQ(c.log.find("pa55"), std::string::npos) << c.log;
}

// Pictures placed on the page, in a header and in a scroll block all fail to load, so every one is
// missing.
TEST(Images, WhenNoPictureCanBeFetchedThePackageHasNoResourcePart) {
    TempDir dir;
    // On the page, in a header repeated on every page, and in a scroll block.
    const std::string templ = dir.write(
        "t.html",
        "<html style=\"padding: 20mm 10mm\"><body>"
        "<header style=\"top: 5mm; left: 10mm; width: 50mm\"><img src=\"head.png\" "
        "style=\"width: 5mm; height: 5mm\"></header>"
        "<img src=\"none.png\" style=\"width: 5mm; height: 5mm\">"
        "<div style=\"height: 20mm; overflow: hidden\"><img src=\"block.png\" style=\"width: "
        "5mm; height: 5mm\"></div><p>text</p></body></html>");
    const auto c = e2e::convertOk(dir, templ, dir.write("d.json", "{}"));
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    // Without any picture the resource part is neither written nor named in Document.xml.
    EXPECT_FALSE(package.has("Doc_0/DocumentRes.xml"));
    EXPECT_EQ(package.part("Doc_0/Document.xml").find("DocumentRes"), std::string::npos);
    ASSERT_EQ(package.pages.size(), 1u);
    EXPECT_TRUE(imageResources(package.pages[0]).empty()) << package.pages[0].xml;
    // The scroll block is still written even though its only picture was left out.
    EXPECT_NE(package.pages[0].xml.find("PageBlock"), std::string::npos);
    EXPECT_TRUE(e2e::contains(package.textsInReadingOrder(0), "text"));
    for (const char* source : {"none.png", "head.png", "block.png"}) {
        EXPECT_NE(c.log.find(std::string("[LOG_ERROR] resource not in the package:") + source),
                  std::string::npos)
            << source << "\n"
            << c.log;
    }
}

TEST(Images, InlineSvgAsPictureAndAsPaths) {
    TempDir dir;
    // The %s is filled twice below: with nothing, which draws the seal as a picture, and with
    // type="vector", which draws it as paths.
    const std::string seal =
        "<svg width=\"40\" height=\"40\"%s><circle cx=\"20\" cy=\"20\" r=\"18\" fill=\"none\" "
        "stroke=\"red\" stroke-width=\"2\"/><path d=\"M20 8 L27 30 L9 16 H31 L13 30 Z\" "
        "fill=\"red\" fill-rule=\"evenodd\"/></svg>";
    // 512 characters hold the template with either filling.
    char raster[512], vector[512];
    std::snprintf(raster, sizeof raster, seal.c_str(), "");
    std::snprintf(vector, sizeof vector, seal.c_str(), " type=\"vector\"");
    const std::string templ = dir.write(
        "t.html", std::string("<html style=\"padding: 10mm\"><body><div style=\"width: 40mm; "
                              "height: 40mm\">") +
                      raster + "</div><div style=\"width: 40mm; height: 40mm\">" + vector +
                      "</div></body></html>");
    const auto c = e2e::convertOk(dir, templ, dir.write("d.json", "{}"));
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    const auto medias = multiMedias(package);
    ASSERT_EQ(medias.size(), 1u);
    // A rasterized inline svg is named "img_" + ID + ".png", unlike the "Image_" names of fetched
    // files.
    EXPECT_EQ(medias[0].file, "img_" + medias[0].id + ".png");
    const std::string& bytes = package.part("Doc_0/Res/" + medias[0].file);
    ASSERT_GT(bytes.size(), 24u);
    // Bytes 1 to 3 of the PNG signature spell "PNG"; the first byte is 0x89.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // Only the raster seal is an image object; the vector seal becomes paths.
    EXPECT_EQ(imageResources(package.pages[0]), (std::vector<std::string>{medias[0].id}));
    const std::string& page = package.pages[0].xml;
    // fill-rule="evenodd" of the star comes through as the Even-Odd rule.
    EXPECT_NE(page.find("Rule=\"Even-Odd\""), std::string::npos) << page;
    EXPECT_NE(page.find("CTM=\"1 0 0 1 0 0\""), std::string::npos) << page;  // 40 mm / 40
}

// One line for each svg that leaves something out, naming the kinds; the
// rest of it is drawn, as a picture or as paths.
TEST(Images, InlineSvgNamesWhatItLeavesOut) {
    TempDir dir;
    const std::string ring = "<circle cx=\"20\" cy=\"20\" r=\"18\" fill=\"none\" stroke=\"red\"/>";
    const std::string templ =
        dir.write("t.html",
                  "<html style=\"padding: 10mm\"><body><div style=\"width: 40mm; height: 40mm\">"
                  "<svg width=\"40\" height=\"40\"><title>seal</title>" +
                      ring +
                      "<text x=\"5\" y=\"20\">SEAL</text><text x=\"5\" y=\"30\">2026</text>"
                      "<image href=\"x.png\" width=\"5\" height=\"5\"/></svg></div>"
                      "<div style=\"width: 40mm; height: 40mm\"><svg id=\"mark\" type=\"vector\" "
                      "width=\"40\" height=\"40\">" +
                      ring +
                      "<use href=\"#x\"/></svg></div>"
                      "<div style=\"width: 40mm; height: 40mm\"><svg type=\"vector\" width=\"40\" "
                      "height=\"40\">" +
                      ring + "</svg></div></body></html>");
    const auto c = e2e::convertOk(dir, templ, dir.write("d.json", "{}"));
    ASSERT_TRUE(c.ok);
    // Each kind is named once however often it occurs, with two text elements giving one "text",
    // and title is not named.
    EXPECT_EQ(countOf(c.log,
                      "[LOG_WARN] inline svg 1 leaves out the elements it does not draw: "
                      "image, text\n"),
              1)
        << c.log;
    EXPECT_EQ(countOf(c.log,
                      "[LOG_WARN] inline svg 2 (id \"mark\") leaves out the elements it "
                      "does not draw: use\n"),
              1)
        << c.log;
    // The third svg, only a ring, leaves nothing out and writes no line, so two lines in all.
    EXPECT_EQ(countOf(c.log, "leaves out"), 2) << c.log;
    EXPECT_EQ(multiMedias(c.package).size(), 1u);  // the first, as a picture
    // The rings of the vector ones, each after the empty area of its drawing.
    const auto& paths = c.package.pages.at(0).paths;
    // The two red-stroked paths are the rings of the vector svgs; the first svg's ring is inside
    // its picture.
    EXPECT_EQ(std::count_if(paths.begin(), paths.end(),
                            [](const auto& path) { return path.strokeColor == "255 0 0"; }),
              2)
        << c.package.pages[0].xml;
}

// A report of 60 pages with two bar charts of 170 x 100 mm on each, drawn as
// pictures: the default limits of pictures draw every chart.
TEST(Images, EveryChartOfALongReportIsDrawn) {
    TempDir dir;
    const std::string templ =
        dir.write("t.html",
                  "<html><body>{% for bars in charts %}<h2>Chart {{ loop.index1 }}</h2>"
                  "<div style=\"width: 170mm; height: 100mm\"><svg id=\"chart{{ loop.index1 }}\" "
                  "width=\"170\" height=\"100\"><rect width=\"170\" height=\"100\" fill=\"#fff\"/>"
                  "{% for g in range(5) %}<line x1=\"15\" y1=\"{{ 10 + g * 20 }}\" x2=\"165\" "
                  "y2=\"{{ 10 + g * 20 }}\" stroke=\"#ddd\" stroke-width=\"0.3\"/>{% endfor %}"
                  "<path d=\"M15 10 V90 H165\" fill=\"none\" stroke=\"#333\" stroke-width=\"0.5\"/>"
                  "{% for v in bars %}<rect x=\"{{ 20 + loop.index * 12 }}\" y=\"{{ 90 - v }}\" "
                  "width=\"8\" height=\"{{ v }}\" fill=\"#36c\"/>{% endfor %}</svg></div>"
                  "<p>Figure {{ loop.index1 }}: sales by month.</p>{% endfor %}</body></html>");
    // 120 charts of 12 bars; a bar is 5 + (chart * 7 + month * 13) % 70 high, so 5 to 74, inside
    // the axis that runs from y 10 to 90: chart 0, month 1 gives 18, drawn from y 72.
    nlohmann::json charts = nlohmann::json::array();
    for (int chart = 0; chart < 120; ++chart) {
        nlohmann::json bars = nlohmann::json::array();
        for (int month = 0; month < 12; ++month) bars.push_back(5 + (chart * 7 + month * 13) % 70);
        charts.push_back(bars);
    }
    const auto c = e2e::convertOk(
        dir, templ, dir.write("d.json", nlohmann::json{{"charts", charts}}.dump()), {.pages = 60});
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.log.find("[LOG_ERROR]"), std::string::npos) << e2e::excerpt(c.log);
    EXPECT_EQ(multiMedias(c.package).size(), 120u);
    // Two charts on each of the 60 pages.
    for (const auto& page : c.package.pages) EXPECT_EQ(imageResources(page).size(), 2u);
}

TEST(Images, BundledInvoiceShowsTheLogoAndTheRedSeal) {
    TempDir dir;
    const auto c = e2e::convertExampleOk(dir, "invoice");
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    const auto medias = multiMedias(package);
    ASSERT_EQ(medias.size(), 1u);
    EXPECT_TRUE(
        package.part("Doc_0/Res/" + medias[0].file) ==
        testsupport::readFile(std::string(PAGINOR_SOURCE_DIR) + "/examples/invoice/logo.png"));
    EXPECT_EQ(imageResources(package.pages[0]), (std::vector<std::string>{medias[0].id}));
    // The seal: red rings and a red star, drawn as paths.
    const std::string& page = package.pages[0].xml;
    size_t red = 0;
    // Counts occurrences of the seal's red fill and stroke value; searching from at + 1 skips the
    // match just found.
    for (size_t at = page.find("Value=\"212 42 42\""); at != std::string::npos;
         at = page.find("Value=\"212 42 42\"", at + 1)) {
        ++red;
    }
    EXPECT_EQ(red, 4u) << page;
}

}  // namespace
