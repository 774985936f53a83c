// img and image elements through the render walk: one resource per source,
// the format taken from the source, the box and CTM of the picture.
#include <gtest/gtest.h>

#include <string>

#include "layout/dom.h"
#include "layout/layout_fixture.h"
#include "ofd/model/document.h"
#include "ofd/model/objects.h"
#include "ofd/model/ofd_root.h"
#include "render/builder_objects.h"
#include "render/render_fixture.h"

using rendertest::objectsOf;
using rendertest::render;

namespace {

const MultiMedia* mediaById(const Document& document, int id) {
    for (const auto& media : document.multiMedias) {
        if (media->id == id) return media.get();
    }
    return nullptr;
}

TEST(ImageBuilder, OneResourcePerSourceWithTheElementsBoxAndLink) {
    const auto r = render(
        "<html style=\"padding: 10mm\"><body>"
        "<img src=\"img/logo.png\" style=\"width: 30mm; height: 15mm\">"
        "<a href=\"https://example.com/x\"><img src=\"img/logo.png\" style=\"width: 20mm; "
        "height: 10mm\"></a>"
        "<image src=\"img/other.png\" style=\"width: 5mm; height: 5mm\"></image></body></html>");
    const auto images = objectsOf<ImageObject>(r.document());
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(r.document().multiMedias.size(), 2u);
    EXPECT_EQ(images[0]->resourceId, images[1]->resourceId);
    EXPECT_NE(images[0]->resourceId, images[2]->resourceId);
    EXPECT_TRUE(rendertest::boxIs(images[0]->boundary, 10, 10, 30, 15));
    EXPECT_TRUE(rendertest::boxIs(images[1]->boundary, 10, 25, 20, 10));
    EXPECT_TRUE(images[0]->hasCtm);
    EXPECT_FLOAT_EQ(images[0]->ctm[0], 30);
    EXPECT_FLOAT_EQ(images[0]->ctm[3], 15);
    EXPECT_EQ(images[0]->linkHref, "");
    EXPECT_EQ(images[1]->linkHref, "https://example.com/x");
    const MultiMedia* logo = mediaById(r.document(), images[0]->resourceId);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->type, "Image");
    EXPECT_EQ(logo->mediaFile, "Image_" + std::to_string(logo->id) + ".png");
    EXPECT_EQ(logo->data, nullptr);  // fetched by the loader
}

TEST(ImageBuilder, FormatComesFromTheSource) {
    const struct {
        const char* source;
        const char* format;
    } cases[] = {
        {"a.PNG", "png"},
        {"photo.jpg?v=2", "jpg"},
        {"scan.jpeg#page", "jpeg"},
        {"old.bmp", "bmp"},
        {"http://h.example/p/pic.gif?name=x.png", "gif"},
        {"https://h.example/fax.tif", "tif"},
        {"fax.tiff", "tiff"},
        {"https://h.example.png/noext", "png"},
        {"dir.v2/file", "png"},
        {"pic.webp", "png"},
        {"data:image/jpeg;base64,QUJD", "jpeg"},
        {"data:image/GIF,QUJD", "gif"},
        {"data:image/svg+xml;base64,QUJD", "png"},
    };
    for (const auto& c : cases) {
        const auto r = render(std::string("<html><body><img src=\"") + c.source +
                              "\" style=\"width: 5mm; height: 5mm\"></body></html>");
        ASSERT_EQ(r.document().multiMedias.size(), 1u) << c.source;
        const MultiMedia& media = *r.document().multiMedias[0];
        EXPECT_EQ(media.format, c.format) << c.source;
        EXPECT_EQ(media.mediaFile, "Image_" + std::to_string(media.id) + "." + c.format);
    }
}

TEST(ImageBuilder, SourceFromAnAncestor) {
    const auto r = render(
        "<html><body><div src=\"inherited.png\"><img style=\"width: 5mm; height: 5mm\"></div>"
        "</body></html>");
    ASSERT_EQ(r.document().multiMedias.size(), 1u);
    EXPECT_EQ(r.root->mediaBySource.count({"Image", "inherited.png"}), 1u);
    EXPECT_EQ(objectsOf<ImageObject>(r.document()).size(), 1u);
}

TEST(ImageBuilder, WithoutSourceOrSizeNothingIsMade) {
    const auto r = render(
        "<html><body><img style=\"width: 5mm; height: 5mm\">"
        "<img src=\"https://user:secret@h.example/sizeless.png?token=1\">"
        "<img src=\"wide.png\" style=\"width: 5mm\"></body></html>");
    EXPECT_TRUE(objectsOf<ImageObject>(r.document()).empty());
    EXPECT_TRUE(r.document().multiMedias.empty());
    EXPECT_TRUE(rendertest::logHas("[LOG_ERROR] img src is null!"));
    EXPECT_TRUE(
        rendertest::logHas("[LOG_WARN] img without width or height in its style has an empty box: "
                           "https://h.example/sizeless.png"));
    EXPECT_TRUE(rendertest::logHas("has an empty box: wide.png"));
}

TEST(ImageBuilder, WithoutASizeButStretchedByTheLayoutItIsDrawnAndNamed) {
    // A column stretches its children across: the height alone gives a box.
    const auto r = render(
        "<html style=\"padding: 10mm\"><body><img src=\"tall.png\" style=\"height: 8mm\">"
        "</body></html>");
    const auto images = objectsOf<ImageObject>(r.document());
    ASSERT_EQ(images.size(), 1u);
    EXPECT_TRUE(rendertest::boxIs(images[0]->boundary, 10, 10, 190, 8));
    EXPECT_TRUE(rendertest::logHas(
        "[LOG_WARN] img without width or height in its style is stretched over 190 x 8: tall.png"));
}

}  // namespace
