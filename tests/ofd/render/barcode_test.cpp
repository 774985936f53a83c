// The barcode type names, against the list they were published with and the
// installed zint header; encoding results and zint's reasons; zint's vector
// shapes as path commands.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ofd/model/path_object.h"
#include "ofd/render/barcode.h"

namespace {

// The published names and numbers, legacy aliases included.
const std::pair<const char*, int> publishedTypes[] = {
    {"CODE11", 1},        {"C25STANDARD", 2},
    {"C25MATRIX", 2},     {"C25INTER", 3},
    {"C25IATA", 4},       {"C25LOGIC", 6},
    {"C25IND", 7},        {"CODE39", 8},
    {"EXCODE39", 9},      {"EANX", 13},
    {"EANX_CHK", 14},     {"GS1_128", 16},
    {"EAN128", 16},       {"CODABAR", 18},
    {"CODE128", 20},      {"DPLEIT", 21},
    {"DPIDENT", 22},      {"CODE16K", 23},
    {"CODE49", 24},       {"CODE93", 25},
    {"FLAT", 28},         {"DBAR_OMN", 29},
    {"RSS14", 29},        {"DBAR_LTD", 30},
    {"RSS_LTD", 30},      {"DBAR_EXP", 31},
    {"RSS_EXP", 31},      {"TELEPEN", 32},
    {"UPCA", 34},         {"UPCA_CHK", 35},
    {"UPCE", 37},         {"UPCE_CHK", 38},
    {"POSTNET", 40},      {"MSI_PLESSEY", 47},
    {"FIM", 49},          {"LOGMARS", 50},
    {"PHARMA", 51},       {"PZN", 52},
    {"PHARMA_TWO", 53},   {"PDF417", 55},
    {"PDF417COMP", 56},   {"PDF417TRUNC", 56},
    {"MAXICODE", 57},     {"QRCODE", 58},
    {"CODE128B", 60},     {"AUSPOST", 63},
    {"AUSREPLY", 66},     {"AUSROUTE", 67},
    {"AUSREDIRECT", 68},  {"ISBNX", 69},
    {"RM4SCC", 70},       {"DATAMATRIX", 71},
    {"EAN14", 72},        {"VIN", 73},
    {"CODABLOCKF", 74},   {"NVE18", 75},
    {"JAPANPOST", 76},    {"KOREAPOST", 77},
    {"DBAR_STK", 79},     {"RSS14STACK", 79},
    {"DBAR_OMNSTK", 80},  {"RSS14STACK_OMNI", 80},
    {"DBAR_EXPSTK", 81},  {"RSS_EXPSTACK", 81},
    {"PLANET", 82},       {"MICROPDF417", 84},
    {"USPS_IMAIL", 85},   {"ONECODE", 85},
    {"PLESSEY", 86},      {"TELEPEN_NUM", 87},
    {"ITF14", 89},        {"KIX", 90},
    {"AZTEC", 92},        {"DAFT", 93},
    {"DPD", 96},          {"MICROQR", 97},
    {"HIBC_128", 98},     {"HIBC_39", 99},
    {"HIBC_DM", 102},     {"HIBC_QR", 104},
    {"HIBC_PDF", 106},    {"HIBC_MICPDF", 108},
    {"HIBC_BLOCKF", 110}, {"HIBC_AZTEC", 112},
};

// Every "#define BARCODE_<name> <number>" of the installed header.
std::map<std::string, int> headerConstants() {
    std::ifstream in(ZINT_HEADER);
    std::stringstream text;
    text << in.rdbuf();
    const std::string header = text.str();
    std::map<std::string, int> constants;
    const std::regex define(R"(#define\s+BARCODE_(\w+)\s+(\d+)\b)");
    for (std::sregex_iterator it(header.begin(), header.end(), define), end; it != end; ++it) {
        constants[(*it)[1]] = std::stoi((*it)[2]);
    }
    return constants;
}

TEST(BarcodeTypes, EveryPublishedNameHasItsNumberInTheInstalledHeader) {
    const auto header = headerConstants();
    ASSERT_FALSE(header.empty()) << "cannot read " << ZINT_HEADER;
    EXPECT_EQ(barcodeTypes.size(), std::size(publishedTypes));
    for (const auto& [name, number] : publishedTypes) {
        const auto found = barcodeTypes.find(name);
        ASSERT_NE(found, barcodeTypes.end()) << name;
        EXPECT_EQ(found->second, number) << name;
        ASSERT_EQ(header.count(name), 1u) << name << " is not in " << ZINT_HEADER;
        EXPECT_EQ(header.at(name), number) << name;
    }
    EXPECT_EQ(barcodeTypes.count("qrcode"), 0u);  // case-sensitive
    EXPECT_EQ(DEFAULT_BARCODE_TYPE, barcodeTypes.at(DEFAULT_BARCODE_TYPE_NAME));
}

TEST(BarcodeTypes, EncodingKeepsTheSymbolOrGivesZintsReason) {
    const std::string tooLongForQr(5000, 'x');
    const struct {
        const char* text;
        int type;
        BarcodeStatus status;
        const char* message;  // part of zint's text; "" when none is expected
    } cases[] = {
        {"hello", BARCODE_QRCODE, BarcodeStatus::ENCODED, ""},
        {"690123456789", BARCODE_EANX, BarcodeStatus::ENCODED, ""},
        {"", BARCODE_QRCODE, BarcodeStatus::ENCODE_FAILED, "No input data"},
        {"ABC", BARCODE_EANX, BarcodeStatus::ENCODE_FAILED, "Invalid character"},
        {"6901234567890", BARCODE_EANX, BarcodeStatus::ENCODE_FAILED, "check digit"},
        // A warning: the symbol is made all the same.
        {"123456", BARCODE_POSTNET, BarcodeStatus::ENCODED, "Warning 479: Input length"},
        {tooLongForQr.c_str(), BARCODE_QRCODE, BarcodeStatus::ENCODE_FAILED, "too long"},
    };
    for (const auto& c : cases) {
        const EncodedBarcode result = encodeBarcode(c.text, c.type);
        EXPECT_EQ(result.status, c.status) << c.text;
        EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
        if (c.status == BarcodeStatus::ENCODED) {
            ASSERT_NE(result.symbol->vector, nullptr);
            EXPECT_GT(result.symbol->vector->width, 0);
            EXPECT_EQ(result.symbol->vector->strings, nullptr);  // no human-readable text
        }
    }
}

std::string joined(const std::vector<std::string>& tokens, size_t from, size_t count) {
    std::string text;
    for (size_t i = from; i < from + count && i < tokens.size(); ++i) text += tokens[i] + " ";
    return text;
}

TEST(BarcodeShapes, ForegroundShapesBecomeClosedSubpaths) {
    // Shapes as zint lays them out; those in the background colour are left out.
    zint_vector_rect background{0, 0, 20, 30, 8, nullptr};
    zint_vector_rect bar{1, 2, 4, 3, -1, &background};  // x, y, height, width
    zint_vector_hexagon turned{20, 10, 2, 90, nullptr};
    zint_vector_hexagon hexagon{10, 10, 2, 0, &turned};
    zint_vector_circle hole{5, 5, 1, 0, 1, nullptr};
    zint_vector_circle ring{5, 5, 4, 1, 0, &hole};
    zint_vector_circle disc{25, 5, 2, 0, 0, &ring};
    zint_vector vector{30, 20, &bar, &hexagon, nullptr, &disc};
    auto symbol = std::make_unique<zint_symbol>();
    symbol->vector = &vector;

    PathObject path(nullptr);
    EXPECT_TRUE(barcodeToPath(symbol.get(), &path));
    const auto& c = path.commands();
    EXPECT_EQ(joined(c, 0, 13), "M 1 2 L 4 2 L 4 6 L 1 6 C ");
    // Corners on the circle of the diameter: at top and bottom, or turned.
    EXPECT_EQ(joined(c, 13, 19),
              "M 10 11 L 10.866 10.5 L 10.866 9.5 L 10 9 L 9.13398 9.5 "
              "L 9.13398 10.5 C ");
    EXPECT_EQ(joined(c, 32, 19),
              "M 19 10 L 19.5 10.866 L 20.5 10.866 L 21 10 L 20.5 9.13398 "
              "L 19.5 9.13398 C ");
    // The disc, then the ring: outside the line (radius 2.5) clockwise, inside
    // it (1.5) the other way round, so the hole stays open.
    const size_t circle = 4 * 7 + 4;  // M x y, four B of six numbers, C
    EXPECT_EQ(joined(c, 51, 3), "M 26 5 ");
    EXPECT_EQ(joined(c, 51 + circle, 3), "M 7.5 5 ");
    EXPECT_EQ(joined(c, 51 + circle + 3 + 5, 2), "5 7.5 ");  // first quarter ends at the bottom
    EXPECT_EQ(joined(c, 51 + 2 * circle, 3), "M 6.5 5 ");
    EXPECT_EQ(joined(c, 51 + 2 * circle + 3 + 5, 2), "5 3.5 ");  // ... at the top
    EXPECT_EQ(c.size(), 51 + 3 * circle);
    EXPECT_EQ(c.back(), "C");
    symbol->vector = nullptr;

    // Rectangles alone need no even-odd rule; nothing to draw, nothing drawn.
    zint_vector bars{30, 20, &bar, nullptr, nullptr, nullptr};
    symbol->vector = &bars;
    PathObject plain(nullptr);
    EXPECT_FALSE(barcodeToPath(symbol.get(), &plain));
    EXPECT_EQ(plain.commands().size(), 13u);
    symbol->vector = nullptr;
    EXPECT_FALSE(barcodeToPath(symbol.get(), &plain));
    EXPECT_FALSE(barcodeToPath(nullptr, &plain));
    EXPECT_EQ(plain.commands().size(), 13u);
}

}  // namespace
