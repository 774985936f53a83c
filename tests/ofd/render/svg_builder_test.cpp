// Inline svg through the render walk: a raster picture over the parent's box
// at 12 pixels per unit within the raster bounds, or one path object per
// visible shape.
#include <gtest/gtest.h>

#include <string>

#include "layout/dom.h"
#include "ofd/model/document.h"
#include "ofd/model/objects.h"
#include "ofd/model/ofd_root.h"
#include "ofd/model/path_object.h"
#include "render/builder_objects.h"
#include "render/render_fixture.h"

using rendertest::objectsOf;
using rendertest::render;

namespace {

// The svg sits in a div with the given style, inside html padding of 10 mm.
std::string page(const std::string& parentStyle, const std::string& svg) {
    return "<html style=\"padding: 10mm\"><body><div style=\"" + parentStyle + "\">" + svg +
           "</div></body></html>";
}

// A 10 by 10 svg filled entirely by one red rectangle.
const char* const RED_SQUARE =
    "<svg width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\" fill=\"red\"/></svg>";

// Width and height of a PNG, from its header.
std::pair<int, int> pngSize(const MultiMedia& media) {
    EXPECT_GT(media.size, 24u);
    const unsigned char* b = media.data;
    auto be32 = [b](int at) { return b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]; };
    return {be32(16), be32(20)};
}

TEST(SvgBuilder, RasterFillsTheParentsBoxAtTwelvePixelsPerUnit) {
    // The div lies at x 10 + 5 = 15, y 10, 40 by 20 mm; the image's ctm scales by that box, and at
    // 12 pixels per unit the raster is 40 × 12 = 480 by 20 × 12 = 240 pixels.
    const auto r = render(page("margin-left: 5mm; width: 40mm; height: 20mm", RED_SQUARE));
    const auto images = objectsOf<ImageObject>(r.document());
    ASSERT_EQ(images.size(), 1u);
    EXPECT_TRUE(rendertest::boxIs(images[0]->boundary, 15, 10, 40, 20));
    EXPECT_FLOAT_EQ(images[0]->ctm[0], 40);
    EXPECT_FLOAT_EQ(images[0]->ctm[3], 20);
    ASSERT_EQ(r.document().multiMedias.size(), 1u);
    const MultiMedia& media = *r.document().multiMedias[0];
    EXPECT_EQ(media.id, images[0]->resourceId);
    EXPECT_EQ(media.format, "png");
    EXPECT_EQ(media.mediaFile, "img_" + std::to_string(media.id) + ".png");
    EXPECT_EQ(pngSize(media), (std::pair<int, int>{480, 240}));
}

TEST(SvgBuilder, IdenticalSvgsGetTwoResourcesAndTheLinkOfTheirAnchor) {
    // Two byte-identical svgs still get one resource each with distinct IDs; only the image inside
    // the anchor takes its href.
    const auto r = render(
        "<html><body><a href=\"https://example.com/seal\"><div style=\"width: "
        "5mm; height: 5mm\">" +
        std::string(RED_SQUARE) + "</div></a><div style=\"width: 5mm; height: 5mm\">" + RED_SQUARE +
        "</div></body></html>");
    const auto images = objectsOf<ImageObject>(r.document());
    ASSERT_EQ(images.size(), 2u);
    ASSERT_EQ(r.document().multiMedias.size(), 2u);
    EXPECT_NE(r.document().multiMedias[0]->id, r.document().multiMedias[1]->id);
    EXPECT_NE(images[0]->resourceId, images[1]->resourceId);
    EXPECT_EQ(images[0]->linkHref, "https://example.com/seal");
    EXPECT_EQ(images[1]->linkHref, "");
}

TEST(SvgBuilder, SizesBelowOneMakeNothingAndLargeOnesAreBounded) {
    // A side below 1, a negative one or a zero one makes no image and no resource; the warnings
    // give the size as written.
    for (const char* size : {"width=\"0.5\" height=\"10\"", "width=\"-5\" height=\"10\"",
                             "width=\"10\" height=\"0\""}) {
        const auto r = render(page("width: 10mm; height: 10mm", std::string("<svg ") + size +
                                                                    "><rect width=\"1\" "
                                                                    "height=\"1\"/></svg>"));
        EXPECT_TRUE(objectsOf<ImageObject>(r.document()).empty()) << size;
        EXPECT_TRUE(r.document().multiMedias.empty()) << size;
    }
    EXPECT_TRUE(rendertest::logHas("[LOG_WARN] inline svg of size 0.5 x 10 makes nothing"));
    EXPECT_TRUE(rendertest::logHas("[LOG_WARN] inline svg of size -5 x 10 makes nothing"));

    // A huge drawing in a small box: pixels for the box, not for the drawing.
    const auto huge = render(page("width: 50mm; height: 50mm",
                                  "<svg width=\"50000\" height=\"50000\"><circle cx=\"25000\" "
                                  "cy=\"25000\" r=\"20000\"/></svg>"));
    ASSERT_EQ(huge.document().multiMedias.size(), 1u);
    EXPECT_EQ(pngSize(*huge.document().multiMedias[0]), (std::pair<int, int>{600, 600}));

    // A box too large for the bounds: scaled down to 16 megapixels and 8192 a side.
    const auto big = render(page("width: 1000mm; height: 100mm", RED_SQUARE));
    ASSERT_EQ(big.document().multiMedias.size(), 1u);
    const auto [w, h] = pngSize(*big.document().multiMedias[0]);
    EXPECT_EQ(w, 8192);
    EXPECT_EQ(h, 819);
    EXPECT_TRUE(rendertest::logHas(
        "[LOG_WARN] svg raster of 12000 x 1200 pixels scaled down to 8192 x 819"));
}

TEST(SvgBuilder, VectorModeMakesAnAreaAndOnePathPerVisibleShape) {
    // Three paths result: an area with no commands that carries the anchor's link and the div's
    // box, then one per visible shape; the display="none" rectangle makes none.
    const auto r = render(
        "<html style=\"padding: 10mm\"><body><a href=\"#top\"><div style=\"width: 40mm; "
        "height: 20mm\"><svg type=\"vector\" width=\"20\" height=\"10\">"
        "<rect width=\"10\" height=\"10\" fill=\"none\" stroke=\"#0000ff80\" stroke-width=\"2\"/>"
        "<path d=\"M10 0h10v10h-10z M12 2h6v6h-6z\" fill=\"lime\" fill-rule=\"evenodd\"/>"
        "<rect width=\"5\" height=\"5\" display=\"none\"/></svg></div></a></body></html>");
    const auto paths = objectsOf<PathObject>(r.document());
    ASSERT_EQ(paths.size(), 3u);
    const PathObject& area = *paths[0];
    EXPECT_TRUE(area.commands().empty());
    EXPECT_FALSE(area.hasCtm);
    EXPECT_EQ(area.linkHref, "#top");
    EXPECT_TRUE(rendertest::boxIs(area.boundary, 10, 10, 40, 20));

    // The stroke colour #0000ff80 sets the object's alpha to 0x80 as well as the colour's, and
    // fill="none" leaves the fill set but off.
    const PathObject& outline = *paths[1];  // stroke only: visible through its stroke
    EXPECT_TRUE(outline.strokeSet && outline.stroke);
    EXPECT_TRUE(outline.fillSet);
    EXPECT_FALSE(outline.fill);
    EXPECT_EQ(outline.alpha, 0x80);
    EXPECT_EQ(outline.strokeColor, (Color{0, 0, 255, 0x80}));
    EXPECT_FLOAT_EQ(outline.lineWidth, 2);
    EXPECT_FALSE(outline.evenOdd);
    EXPECT_EQ(outline.linkHref, "");
    EXPECT_TRUE(rendertest::boxIs(outline.boundary, 10, 10, 40, 20));
    const float ctm[6] = {2, 0, 0, 2, 0, 0};  // 40 / 20 and 20 / 10
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(outline.ctm[i], ctm[i]) << i;
    EXPECT_EQ(outline.commands().front(), "M");
    EXPECT_EQ(outline.commands().back(), "C");

    // "lime" gives 0, 255, 0 at full alpha; with fill-rule evenodd the XML carries the Even-Odd
    // rule, and a nonzero shape writes no Rule attribute at all.
    PathObject& holed = const_cast<PathObject&>(*paths[2]);
    EXPECT_TRUE(holed.fill);
    EXPECT_FALSE(holed.stroke);
    EXPECT_EQ(holed.fillColor, (Color{0, 255, 0, 255}));
    EXPECT_EQ(holed.alpha, 255);
    EXPECT_TRUE(holed.evenOdd);
    const std::string xml = rendertest::xmlOf(holed);
    EXPECT_NE(xml.find("Rule=\"Even-Odd\""), std::string::npos) << xml;
    EXPECT_EQ(rendertest::xmlOf(const_cast<PathObject&>(outline)).find("Rule="), std::string::npos);
}

TEST(SvgBuilder, TextThatIsNotSvgIsLoggedAndMakesNothing) {
    // An attribute named a[b] cannot be parsed, so the whole svg is rejected with an error and no
    // image is made.
    const auto r = render(page("width: 10mm; height: 10mm",
                               "<svg width=\"10\" height=\"10\"><rect a[b]=\"1\" width=\"1\" "
                               "height=\"1\"/></svg>"));
    EXPECT_TRUE(objectsOf<ImageObject>(r.document()).empty());
    EXPECT_TRUE(rendertest::logHas("[LOG_ERROR] inline svg cannot be read, nothing drawn:"));
}

// A reader takes no value longer than 10,000,000 bytes: a shape whose path
// data passes 8,000,000 is left out with an error, the others are drawn.
TEST(SvgBuilder, VectorShapeWithPathDataTooLongForAReaderIsLeftOut) {
    // The 250000 points of the polyline make path data past the 8000000-byte limit, while the
    // rectangle's stays small.
    std::string points;
    for (int i = 0; i < 250000; ++i) {
        points += std::to_string(i % 1000) + "," + std::to_string((i * 7) % 997) + " ";
    }
    const auto r =
        render(page("width: 40mm; height: 40mm",
                    "<svg type=\"vector\" width=\"1000\" height=\"1000\">"
                    "<polyline id=\"trace\" fill=\"none\" stroke=\"black\" points=\"" +
                        points + "\"/><rect width=\"10\" height=\"10\" fill=\"red\"/></svg>"));
    const auto paths = objectsOf<PathObject>(r.document());
    ASSERT_EQ(paths.size(), 2u);  // the area and the rectangle
    EXPECT_TRUE(paths[0]->commands().empty());
    EXPECT_EQ(paths[1]->fillColor, (Color{255, 0, 0, 255}));
    // The log numbers shapes from 1, the polyline being the first, and gives its id.
    EXPECT_TRUE(rendertest::logHas(
        "[LOG_ERROR] inline svg shape 1 (id \"trace\") is left out: its path data is longer than "
        "the 8000000 bytes a reader takes; without type=\"vector\" the svg is drawn as a "
        "picture\n"));
}

}  // namespace
