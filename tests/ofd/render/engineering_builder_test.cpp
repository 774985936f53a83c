// object elements through the render walk: engineering objects with their
// page, box, kind, source resource and thumbnail.
#include <gtest/gtest.h>

#include <string>

#include "layout/layout_fixture.h"
#include "ofd/model/engineering_object.h"
#include "render/render_fixture.h"

using rendertest::logHas;
using rendertest::render;

namespace {

std::string at(float top, const std::string& attributes, const std::string& style = "") {
    return "<object " + attributes +
           " style=\"position: absolute; left: 20mm; top: " + std::to_string(top) +
           "mm; width: 40mm; height: 30mm" + style + "\"></object>";
}

TEST(EngineeringBuilder, ObjectsKeepTheirPageAndOwnBox) {
    // Pages of 297 mm: the objects land on pages 2, 0 and 2. Their box is
    // the element's own, not that of the last border drawn for it.
    const auto r = render(
        "<html><body>" +
        at(650, "id=\"e1\" type=\"handwrite\" src=\"a.pdv\"", "; border: 1mm solid #000000") +
        at(10, "type=\"camera\" src=\"b.pdv\"") + at(620, "type=\"textbox\" src=\"c.pdv\"") +
        "</body></html>");
    const Document& doc = r.document();
    ASSERT_EQ(doc.engineeringObjects.size(), 3u);
    const int pages[] = {2, 0, 2};
    const float tops[] = {650 - 2 * 297, 10, 620 - 2 * 297};
    for (size_t i = 0; i < 3; ++i) {
        const EngineeringObject& object = *doc.engineeringObjects[i];
        EXPECT_EQ(object.pageIndex, pages[i]) << i;
        EXPECT_EQ(object.pageId, doc.pages.at(pages[i])->id) << i;
        EXPECT_FLOAT_EQ(object.boundary.x, 20) << i;
        EXPECT_NEAR(object.boundary.y, tops[i], 1e-3) << i;
        EXPECT_FLOAT_EQ(object.boundary.width, 40) << i;
        EXPECT_FLOAT_EQ(object.boundary.height, 30) << i;
        EXPECT_EQ(object.imageId, object.id + 1) << i;
    }
    EXPECT_EQ(doc.engineeringObjects[1]->fileLoc(), "Page_0/EngineeringObject.xml");
    // A link to the object leads to its page and position.
    const ActionTarget& target = doc.namedDestinations.at("#e1");
    EXPECT_EQ(target.kind, ACTION_ENGINEERING);
    EXPECT_EQ(target.id, doc.engineeringObjects[0]->id);
    EXPECT_EQ(target.pageId, doc.pages.at(2)->id);
    EXPECT_FLOAT_EQ(target.left, 20);
    EXPECT_NEAR(target.top, tops[0], 1e-3);
}

TEST(EngineeringBuilder, KindsSourcesAndThumbnails) {
    const struct {
        const char* attributes;
        int type;  // -1: no object
        const char* message;
    } cases[] = {
        {"type=\"model\" src=\"m.pdv\" thumb=\"m.png\"", ENGINEERING_MODEL, nullptr},
        {"type=\"handwrite\" src=\"h.pdv\"", ENGINEERING_HANDWRITE, nullptr},
        {"type=\"camera\" src=\"c.pdv\"", ENGINEERING_CAMERA, nullptr},
        {"type=\"textbox\" src=\"t.pdv\"", ENGINEERING_TEXTBOX, nullptr},
        {"type=\"Model\" src=\"m.pdv\" thumb=\"m.png\"", -1,
         "[LOG_ERROR] engineering type Model not supported!"},
        {"type=\"model\" src=\"m.pdv\"", -1, "[LOG_ERROR] engineering object thumb is null!"},
        {"type=\"model\" src=\"\" thumb=\"m.png\"", -1,
         "[LOG_ERROR] engineering object src is null!"},
        {"src=\"m.pdv\"", -1, "[LOG_ERROR] engineering object type is null!"},
    };
    for (const auto& c : cases) {
        const auto r = render("<html><body>" + at(10, c.attributes) + "</body></html>");
        const Document& doc = r.document();
        if (c.type < 0) {
            EXPECT_TRUE(doc.engineeringObjects.empty()) << c.attributes;
            EXPECT_TRUE(doc.multiMedias.empty()) << c.attributes;
            EXPECT_TRUE(doc.engineeringResources.empty()) << c.attributes;
            EXPECT_EQ(doc.maxUnitId, 3) << c.attributes;  // the page and its layer only
            EXPECT_TRUE(logHas(c.message)) << c.message;
            continue;
        }
        ASSERT_EQ(doc.engineeringObjects.size(), 1u) << c.attributes;
        const EngineeringObject& object = *doc.engineeringObjects[0];
        EXPECT_EQ(object.type, c.type);
        // Every kind's source is a "3DModel" file in "pdv" format, not a MultiMedia.
        ASSERT_EQ(doc.engineeringResources.size(), 1u);
        EXPECT_EQ(object.resourceId, doc.engineeringResources[0]->id);
        EXPECT_EQ(doc.engineeringResources[0]->mediaFile,
                  "3DModel_" + std::to_string(object.resourceId) + ".pdv");
        if (c.type == ENGINEERING_MODEL) {
            ASSERT_EQ(doc.multiMedias.size(), 1u);
            EXPECT_EQ(doc.multiMedias[0]->type, "Image");
            EXPECT_EQ(object.thumbResourceId, doc.multiMedias[0]->id);
            EXPECT_LT(object.thumbResourceId, object.resourceId);  // the thumbnail first
        } else {
            EXPECT_TRUE(doc.multiMedias.empty());
            EXPECT_EQ(object.thumbResourceId, 0);
        }
        EXPECT_EQ(object.id + 2, doc.maxUnitId);  // the object and its image take two IDs
    }
}

TEST(EngineeringBuilder, AttributesComeFromTheNearestAncestorThatHasThem) {
    const auto r = render(
        "<html><body><div type=\"model\" src=\"outer.pdv\" thumb=\"outer.png\">"
        "<div src=\"inner.pdv\">" +
        at(10, "") + at(50, "type=\"camera\"") + "</div></div></body></html>");
    const Document& doc = r.document();
    ASSERT_EQ(doc.engineeringObjects.size(), 2u);
    EXPECT_EQ(doc.engineeringObjects[0]->type, ENGINEERING_MODEL);
    EXPECT_EQ(doc.engineeringObjects[1]->type, ENGINEERING_CAMERA);
    // Both take the nearer "src": one resource for the two.
    ASSERT_EQ(doc.engineeringResources.size(), 1u);
    EXPECT_EQ(doc.engineeringObjects[1]->resourceId, doc.engineeringObjects[0]->resourceId);
    ASSERT_EQ(doc.multiMedias.size(), 1u);
    EXPECT_EQ(doc.multiMedias[0]->mediaFile,
              "Image_" + std::to_string(doc.multiMedias[0]->id) + ".png");
}

TEST(EngineeringBuilder, ASourceSharedWithAnImageStaysTwoResources) {
    // The same file as an img, a model's source and its thumbnail: the image
    // stays an image, shared with the thumbnail; the source is its own.
    const auto r =
        render("<html><body><img src=\"same.png\" style=\"width: 10mm; height: 10mm\">" +
               at(10, "type=\"model\" src=\"same.png\" thumb=\"same.png\"") +
               at(50, "type=\"model\" src=\"same.png\" thumb=\"same.png\"") + "</body></html>");
    const Document& doc = r.document();
    ASSERT_EQ(doc.multiMedias.size(), 1u);
    EXPECT_EQ(doc.multiMedias[0]->type, "Image");
    ASSERT_EQ(doc.engineeringResources.size(), 1u);
    EXPECT_NE(doc.engineeringResources[0]->id, doc.multiMedias[0]->id);
    EXPECT_EQ(r.root->getOrAddMedia("same.png", "png", "Image"), doc.multiMedias[0]->id);
    int images = 0;
    for (const auto& [order, object] : doc.pages.at(0)->objects) {
        if (const auto* image = dynamic_cast<const ImageObject*>(object.get())) {
            EXPECT_EQ(image->resourceId, doc.multiMedias[0]->id);
            ++images;
        }
    }
    EXPECT_EQ(images, 1);
}

}  // namespace
