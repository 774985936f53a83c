// The media registry feeding a real Loader: registered sources end up in the
// package under the names the document resource part lists.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/paths.h"
#include "beneath/beneath.h"
#include "ofd/parts/package_writer.h"
#include "support/process.h"
#include "support/temp_dir.h"

using testsupport::TempDir;

namespace {

const char PNG_BYTES[] = "\x89PNG\r\n\x1a\nnot really an image";

TEST(MediaRegistry, RegisteredSourcesAreFetchedIntoThePackage) {
    TempDir dir;
    dir.write("img/logo.png", PNG_BYTES);
    const std::string savedTemplateDir = templateDir;
    templateDir = dir.path().string();
    const std::string path = dir.file("media.ofd");
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    ASSERT_NE(archive, nullptr);
    {
        clearPagination();
        PackageWriter job(std::make_unique<OFDRoot>());
        OFDRoot& root = *job.root;
        root.loader = std::make_unique<Loader>(archive, &job.zipMutex, 2);
        ASSERT_EQ(root.createDocument(210, 297), 0);
        // The same source twice: one record, one task.
        const int logo = root.getOrAddMedia("img/logo.png", "png", "Image");
        EXPECT_EQ(root.getOrAddMedia("img/logo.png", "png", "Image"), logo);
        for (float y : {20.0f, 320.0f}) {
            auto* image = new ImageObject(nullptr);
            image->boundary = Box{10, y, 20, 20};
            image->setScaleCTM(20, 20);
            image->resourceId = logo;
            PlacementInfo placed;
            ASSERT_EQ(root.addObject(DRAW_ORDER_FRONT, image, placed), 0);
        }
        root.loader->stop();
        int failures = job.writeOfdXml(archive) + job.writeDocumentXml(archive);
        for (const auto& [index, page] : root.document->pages) {
            failures += job.writePage(archive, index);
        }
        failures += job.writeDocumentRes(archive);
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(root.document->multiMedias.size(), 1u);
    }
    ASSERT_EQ(zip_close(archive), 0);
    templateDir = savedTemplateDir;

    archive = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
    ASSERT_NE(archive, nullptr);
    zip_stat_t stat;
    ASSERT_EQ(zip_stat(archive, "Doc_0/Res/Image_1.png", 0, &stat), 0);
    EXPECT_EQ(stat.size, std::strlen(PNG_BYTES));
    zip_close(archive);
    if (testsupport::sharedDir().empty()) GTEST_SKIP() << "../shared is not present here";
    const auto result = testsupport::runOfdCheck(path);
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
}

// A local file is one resource however its path is spelled; it is read once,
// from where registration found it.
TEST(MediaRegistry, SpellingsOfOneLocalFileShareOneResource) {
    TempDir dir;
    dir.write("site/img/logo.png", PNG_BYTES);
    dir.write("site/other.png", "other");
    std::filesystem::create_symlink("img/logo.png", dir.path() / "site/link.png");
    const std::string savedTemplateDir = templateDir;
    templateDir = dir.file("site");
    const std::string path = dir.file("media.ofd");
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    ASSERT_NE(archive, nullptr);
    {
        PackageWriter job(std::make_unique<OFDRoot>());
        OFDRoot& root = *job.root;
        root.loader = std::make_unique<Loader>(archive, &job.zipMutex, 2);
        ASSERT_EQ(root.createDocument(210, 297), 0);
        const int logo = root.getOrAddMedia("img/logo.png", "png", "Image");
        for (const char* spelling :
             {"./img/logo.png", "/img/logo.png", "img//logo.png", "img/../img/./logo.png"}) {
            EXPECT_EQ(root.getOrAddMedia(spelling, "png", "Image"), logo) << spelling;
        }
        if (beneath::kernelWalkOffered()) {
            EXPECT_EQ(root.getOrAddMedia("link.png", "png", "Image"), logo);
        }
        EXPECT_NE(root.getOrAddMedia("other.png", "png", "Image"), logo);
        // Another kind of resource from the same file is another resource.
        EXPECT_NE(root.getOrAddMedia("./img/logo.png", "pdv", "3DModel"), logo);
        // Files that are not there are told apart by their text only.
        const int gone = root.getOrAddMedia("gone.png", "png", "Image");
        EXPECT_NE(root.getOrAddMedia("./gone.png", "png", "Image"), gone);
        root.loader->stop();
        EXPECT_EQ(root.loader->missingEntries().size(), 2u);
    }
    ASSERT_EQ(zip_close(archive), 0);
    templateDir = savedTemplateDir;

    archive = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
    ASSERT_NE(archive, nullptr);
    // The logo, the other file and the logo as a model.
    EXPECT_EQ(zip_get_num_entries(archive, 0), 3);
    zip_close(archive);
}

}  // namespace
