// The package parts deflated on worker threads, and the page parts made on
// them: the archive holds the same bytes as when it deflates them itself, and
// a package written with several threads is the one written with one.
#include <gtest/gtest.h>
#include <zip.h>

#include <random>
#include <string>
#include <vector>

#include "ofd/archive/part_deflater.h"
#include "package_writer.h"
#include "render/render_fixture.h"
#include "support/temp_dir.h"

namespace {

// One entry as stored: its name, compression method, deflated bytes and text.
struct StoredEntry {
    std::string name;
    int method = 0;
    std::string compressed;
    std::string text;
    bool operator==(const StoredEntry&) const = default;
};

std::string readEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t size, zip_flags_t flags) {
    std::string bytes(size, '\0');
    zip_file_t* file = zip_fopen_index(archive, index, flags);
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return "";
    EXPECT_EQ(zip_fread(file, bytes.data(), size), static_cast<zip_int64_t>(size));
    zip_fclose(file);
    return bytes;
}

std::vector<StoredEntry> storedEntries(const std::string& path) {
    std::vector<StoredEntry> entries;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
    EXPECT_NE(archive, nullptr) << path;
    if (archive == nullptr) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_index(archive, index, 0, &stat);
        entries.push_back({stat.name, stat.comp_method,
                           readEntry(archive, index, stat.comp_size, ZIP_FL_COMPRESSED),
                           readEntry(archive, index, stat.size, 0)});
    }
    zip_discard(archive);
    return entries;
}

// Texts as the archive would take them: tiny ones deflate does not shrink,
// incompressible ones below and above the size up to which the archive stores
// such text plain, and long markup.
std::vector<std::string> sampleTexts() {
    std::mt19937 random(7);
    auto noise = [&random](size_t size) {
        std::string text(size, '\0');
        for (char& c : text) c = static_cast<char>(random());
        return text;
    };
    std::string markup;
    for (int i = 0; i < 5000; ++i) {
        markup += "<ofd:TextObject ID=\"" + std::to_string(i) + "\" Boundary=\"1 " +
                  std::to_string(i % 97) + " 30 4\"><ofd:TextCode>第" + std::to_string(i) +
                  "段 text</ofd:TextCode></ofd:TextObject>\n";
    }
    return {"x", "<a/>", noise(300), noise(8192), noise(8193), noise(40000), markup};
}

TEST(PartDeflater, ArchiveHoldsWhatItWouldHaveDeflatedItself) {
    const testsupport::TempDir dir;
    const std::vector<std::string> texts = sampleTexts();
    auto write = [&texts](const std::string& path, unsigned threads) {
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
        ASSERT_NE(archive, nullptr);
        {
            WorkerPool pool(threads > 1 ? threads : 0);
            PartDeflater deflater(&pool);
            for (size_t i = 0; i < texts.size(); ++i) {
                zip_source_t* source =
                    threads == 0 ? zip_source_buffer(archive, texts[i].data(), texts[i].size(), 0)
                                 : deflater.source(archive, texts[i]);
                ASSERT_NE(source, nullptr);
                ASSERT_GE(zip_file_add(archive, ("part" + std::to_string(i)).c_str(), source, 0),
                          0);
            }
        }  // the deflater finishes every part before the archive is closed
        ASSERT_EQ(zip_close(archive), 0) << path;
    };
    write(dir.file("own.zip"), 0);  // 0 here: the archive deflates the texts itself
    write(dir.file("one.zip"), 1);
    write(dir.file("three.zip"), 3);
    const std::vector<StoredEntry> own = storedEntries(dir.file("own.zip"));
    ASSERT_EQ(own.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(own[i].text, texts[i]);
    EXPECT_EQ(own.front().method, ZIP_CM_STORE);  // the forms the archive chooses are both met
    EXPECT_EQ(own.back().method, ZIP_CM_DEFLATE);
    EXPECT_TRUE(storedEntries(dir.file("one.zip")) == own);
    EXPECT_TRUE(storedEntries(dir.file("three.zip")) == own);
}

// A report long enough for many pages, with what pages share when they are
// written: a running page number and page count in the footer (repeated
// objects with an ID of their own on every page), a link in the header, a
// table of contents and links to named places.
std::string multiPageReport() {
    std::string html =
        "<html style=\"padding: 15mm\"><body style=\"font-size: 3.5mm; line-height: 1.5\">"
        "<header style=\"left: 15mm; top: 5mm; width: 180mm\"><a href=\"#p120\">第120段</a>"
        "</header>"
        "<footer style=\"left: 15mm; top: 285mm; width: 180mm; flex-direction: row\">第"
        "<pagenum></pagenum> 页 共<pagecount></pagecount> 页</footer>"
        "<nav id=\"toc\" style=\"width: 150mm\"></nav>";
    for (int i = 0; i < 300; ++i) {
        const std::string number = std::to_string(i + 1);
        html += "<p id=\"p" + number + "\" style=\"margin-bottom: 1.5mm\"" +
                (i % 60 == 0 ? " outline=\"第" + number + "段\"" : std::string()) + ">第" + number +
                "段 本年度营业收入较上年同期增长百分之十二， net revenue grew in every region, "
                "主要得益于新产品线的推出和渠道的拓展。<a href=\"#p" +
                std::to_string(300 - i) + "\">see</a></p>";
    }
    return html + "</body></html>";
}

// With one thread every part is made and deflated on the calling thread;
// with more, the pages are made side by side.
TEST(PartDeflater, SeveralThreadsWriteTheSamePackageAsOne) {
    const testsupport::TempDir dir;
    const std::string html = multiPageReport();
    std::vector<std::vector<StoredEntry>> packages;
    for (const unsigned threads : {1U, 2U, 4U}) {
        rendertest::Rendered rendered = rendertest::render(html);
        ASSERT_NE(rendered.layout, nullptr);
        // What differs from run to run by design: the document's ID and date.
        rendered.root->docInfo.docId = "0123456789abcdef0123456789abcdef";
        rendered.root->docInfo.creationDate = "2026-01-01";
        const std::string path = dir.file("threads" + std::to_string(threads) + ".ofd");
        EXPECT_EQ(ofdtest::writeWholePackage(std::move(rendered.root), path, {}, threads), 0);
        packages.push_back(storedEntries(path));
    }
    // The shared things are there to be compared: page numbers on each page,
    // links that jump to pages, and contents entries with dots and numbers.
    int pages = 0;
    int pagesWithLinks = 0;
    bool contents = false;
    for (const StoredEntry& entry : packages[0]) {  // the pages come in order
        if (!entry.name.ends_with("/Content.xml")) continue;
        ++pages;
        pagesWithLinks += entry.text.find("<ofd:Goto>") != std::string::npos ? 1 : 0;
        contents = contents || entry.text.find("........") != std::string::npos;
        const std::string number = std::to_string(pages) + "</ofd:TextCode>";
        EXPECT_NE(entry.text.find(">" + number), std::string::npos) << entry.name;
    }
    EXPECT_GE(pages, 5);
    EXPECT_EQ(pagesWithLinks, pages);
    EXPECT_TRUE(contents);
    for (size_t k = 1; k < packages.size(); ++k) {
        ASSERT_EQ(packages[k].size(), packages[0].size());
        for (size_t i = 0; i < packages[0].size(); ++i) {
            EXPECT_TRUE(packages[k][i] == packages[0][i]) << packages[0][i].name;
        }
    }
}

}  // namespace
