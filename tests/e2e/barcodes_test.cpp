// Barcodes through the binary: a template with the symbols of invoices and
// shipping labels from data values. Each symbol lies inside its element's
// box, and a real decoder reads the drawn page back to the data's texts.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <cmath>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using testsupport::TempDir;

namespace {

struct DrawnSymbol {
    std::vector<double> boundary;  // x, y, width, height on the page
    std::vector<double> ctm;
    std::vector<double> numbers;  // every number of the path data, in order
};

std::vector<double> numbersOf(const std::string& text) {
    std::vector<double> numbers;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        if (token != "M" && token != "L" && token != "B" && token != "C") {
            numbers.push_back(std::strtod(token.c_str(), nullptr));
        }
    }
    return numbers;
}

std::string attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    if (value == nullptr) return "";
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// Path objects with a CTM: the barcodes (backgrounds and borders have none).
void collectSymbols(xmlNode* node, std::vector<DrawnSymbol>& out) {
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (std::string(reinterpret_cast<const char*>(node->name)) == "PathObject" &&
            !attribute(node, "CTM").empty()) {
            DrawnSymbol symbol;
            symbol.boundary = numbersOf(attribute(node, "Boundary"));
            symbol.ctm = numbersOf(attribute(node, "CTM"));
            for (xmlNode* child = node->children; child != nullptr; child = child->next) {
                if (child->type == XML_ELEMENT_NODE &&
                    std::string(reinterpret_cast<const char*>(child->name)) == "AbbreviatedData") {
                    xmlChar* data = xmlNodeGetContent(child);
                    symbol.numbers = numbersOf(reinterpret_cast<const char*>(data));
                    xmlFree(data);
                }
            }
            out.push_back(symbol);
        }
        collectSymbols(node->children, out);
    }
}

std::vector<DrawnSymbol> symbolsOf(const std::string& pageXml) {
    std::vector<DrawnSymbol> symbols;
    xmlDocPtr doc = xmlReadMemory(pageXml.data(), static_cast<int>(pageXml.size()), "page.xml",
                                  nullptr, XML_PARSE_NONET);
    if (doc == nullptr) return symbols;
    collectSymbols(xmlDocGetRootElement(doc), symbols);
    xmlFreeDoc(doc);
    return symbols;
}

// Draws the first page with the preview tool and returns what zbarimg reads
// from it, one "TYPE:text" line per symbol.
std::string decodedPage(const TempDir& dir, const std::string& package, int dpi) {
    const std::string prefix = dir.file("page");
    const auto preview = testsupport::runProcess(
        "/usr/bin/python3", {std::string(PAGINOR_SOURCE_DIR) + "/tools/ofd_preview.py", package,
                             e2e::defaultConfig(), prefix, std::to_string(dpi), "--no-boundaries"});
    EXPECT_EQ(preview.exitStatus, 0) << preview.err;
    const auto scan = testsupport::runProcess("/usr/bin/zbarimg", {"-q", prefix + "0.png"});
    EXPECT_EQ(scan.exitStatus, 0) << "zbarimg read nothing: " << scan.err;
    return scan.out;
}

TEST(Barcodes, SymbolsFromDataLieInTheirBoxesAndScanBackToTheData) {
    TempDir dir;
    const auto c = e2e::convertTemplateOk(dir, "barcodes", {.pages = 1});
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.log.find("[LOG_ERROR]"), std::string::npos) << c.log;
    const auto& package = c.package;

    // In document order: QR code, EAN-13, Code 128, PDF417, Data Matrix, at
    // the boxes the template gives them (page margins of 10).
    const std::vector<std::vector<double>> boxes = {
        {10, 10, 30, 30}, {55, 10, 50, 30}, {10, 50, 80, 20}, {10, 80, 60, 20}, {85, 80, 20, 20}};
    const auto symbols = symbolsOf(package.pages[0].xml);
    ASSERT_EQ(symbols.size(), boxes.size());
    for (size_t i = 0; i < symbols.size(); ++i) {
        const DrawnSymbol& symbol = symbols[i];
        ASSERT_EQ(symbol.boundary.size(), 4u);
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(symbol.boundary[k], boxes[i][k], 0.01) << i;
        ASSERT_EQ(symbol.ctm.size(), 6u);
        ASSERT_FALSE(symbol.numbers.empty()) << i;
        ASSERT_EQ(symbol.numbers.size() % 2, 0u);
        double right = 0;
        double bottom = 0;
        for (size_t k = 0; k < symbol.numbers.size(); k += 2) {
            const double x = symbol.numbers[k] * symbol.ctm[0] + symbol.ctm[4];
            const double y = symbol.numbers[k + 1] * symbol.ctm[3] + symbol.ctm[5];
            EXPECT_TRUE(x >= -0.001 && x <= symbol.boundary[2] + 0.001 && y >= -0.001 &&
                        y <= symbol.boundary[3] + 0.001)
                << "symbol " << i << " point " << x << ", " << y;
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
        EXPECT_GT(right, symbol.boundary[2] * 0.8) << i;
        EXPECT_GT(bottom, symbol.boundary[3] * 0.8) << i;
    }

    const std::string decoded = decodedPage(dir, c.output, 200);
    for (const char* line : {"QR-Code:01,10,044002300111,20261213000381,5399.14,20261213,"
                             "61438295701184603725,\n",
                             "EAN-13:6901234567892\n", "CODE-128:PO-2026-1187\n"}) {
        EXPECT_NE(decoded.find(line), std::string::npos) << line << "in:\n" << decoded;
    }
}

TEST(Barcodes, BundledInvoiceCarriesAQrCodeThatScans) {
    TempDir dir;
    const auto c = e2e::convertExampleOk(dir, "invoice", {.pages = 1});
    ASSERT_TRUE(c.ok);
    const auto& package = c.package;
    // The seller's seal is drawn with path objects that have a CTM too: the
    // QR code is the one at the top left, inside the page margins (14 and 12).
    std::vector<DrawnSymbol> symbols;
    for (const DrawnSymbol& symbol : symbolsOf(package.pages[0].xml)) {
        if (symbol.boundary.size() == 4 && std::fabs(symbol.boundary[0] - 14) < 0.01 &&
            std::fabs(symbol.boundary[1] - 12) < 0.01) {
            symbols.push_back(symbol);
        }
    }
    ASSERT_EQ(symbols.size(), 1u);
    const std::string decoded = decodedPage(dir, c.output, 150);
    EXPECT_EQ(
        decoded,
        "QR-Code:01,10,044002300111,20261213000381,5399.14,20261213,61438295701184603725,7A2C,\n");
}

}  // namespace
