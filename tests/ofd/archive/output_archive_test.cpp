#include "ofd/archive/output_archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;

std::string randomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xff);
    return bytes;
}

std::string repeatedText(size_t size) {
    std::string text;
    while (text.size() < size)
        text += "<ofd:TextCode X=\"0\" Y=\"10.5\">发票 invoice</ofd:TextCode>\n";
    text.resize(size);
    return text;
}

std::string readEntry(zip_t* archive, const std::string& name) {
    zip_stat_t stat;
    if (zip_stat(archive, name.c_str(), 0, &stat) != 0) return "(missing)";
    zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
    if (file == nullptr) return "(unreadable)";
    std::string content(stat.size, '\0');
    const zip_int64_t read = zip_fread(file, content.data(), content.size());
    zip_fclose(file);
    if (read != static_cast<zip_int64_t>(stat.size)) return "(short)";
    return content;
}

// Entries of every size the package meets: many small parts, parts that do
// not compress and fill the write buffer in the middle of an entry, and one
// larger than the buffer. libzip goes back to each entry's header after its
// data, so these cross the buffer's edge in every direction.
TEST(OutputArchive, EntriesOfEverySizeReadBackAsWritten) {
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 40; ++i)
        entries.emplace_back("Doc_0/Pages/Page_" + std::to_string(i) + "/Content.xml",
                             repeatedText(200 + 97 * static_cast<size_t>(i)));
    entries.emplace_back("Doc_0/Res/image_1.png", randomBytes(700 * 1024, 1));
    entries.emplace_back("Doc_0/Res/image_2.png", randomBytes(700 * 1024, 2));
    entries.emplace_back("Doc_0/Res/video_3.mp4", randomBytes(3 * 1024 * 1024 + 17, 3));
    entries.emplace_back("Doc_0/Res/empty.txt", "");
    entries.emplace_back("Doc_0/PublicRes.xml", repeatedText(5000));

    const std::string output = dir.file("out.ofd");
    std::string why;
    zip_t* archive = openOutputArchive(output, why);
    ASSERT_NE(archive, nullptr) << why;
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0)
            << zip_strerror(archive);
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);

    // Only the package is left in the folder.
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(dir.path()))
        names.push_back(file.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"out.ofd"});

    int openError = 0;
    zip_t* written = zip_open(output.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &openError);
    ASSERT_NE(written, nullptr) << "libzip error " << openError;
    EXPECT_EQ(zip_get_num_entries(written, 0), static_cast<zip_int64_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_STREQ(zip_get_name(written, i, 0), entries[i].first.c_str());
        EXPECT_TRUE(readEntry(written, entries[i].first) == entries[i].second)
            << entries[i].first << " differs";
    }
    zip_discard(written);
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(folder))
        names.push_back(file.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

zip_t* archiveWithOnePart(const std::string& output) {
    std::string why;
    zip_t* archive = openOutputArchive(output, why);
    EXPECT_NE(archive, nullptr) << why;
    if (archive == nullptr) return nullptr;
    static const char PART[] = "<ofd:OFD/>";
    zip_source_t* source = zip_source_buffer(archive, PART, sizeof PART - 1, 0);
    EXPECT_GE(zip_file_add(archive, "OFD.xml", source, ZIP_FL_OVERWRITE), 0);
    return archive;
}

// The output path is checked before a run starts; what is there when the
// package is renamed into place is checked again.
TEST(OutputArchive, APathThatBecameAFifoMeanwhileIsNotReplaced) {
    TempDir dir;
    const std::string output = dir.file("out.ofd");
    zip_t* archive = archiveWithOnePart(output);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(mkfifo(output.c_str(), 0600), 0);
    EXPECT_NE(zip_close(archive), 0);
    EXPECT_STREQ(zip_strerror(archive), "Renaming temporary file failed: File exists");
    zip_discard(archive);
    struct stat status {};
    ASSERT_EQ(stat(output.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.ofd"});  // no temporary file
}

TEST(OutputArchive, PathsThatAreNotRegularFilesAreNamed) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", dir.file("null"));
    dir.write("regular", "x");
    EXPECT_EQ(outputPathRefusal(dir.file("fifo")), "a FIFO");
    EXPECT_EQ(outputPathRefusal(dir.file("null")), "a character device");
    EXPECT_EQ(outputPathRefusal(dir.path().string()), "a directory");
    EXPECT_EQ(outputPathRefusal(dir.file("regular")), std::nullopt);
    EXPECT_EQ(outputPathRefusal(dir.file("missing")), std::nullopt);
}

// "<output>.part-XXXXXX" would pass the longest name the file system takes:
// the temporary name is cut to fit, and the package still reaches its path.
TEST(OutputArchive, AnOutputNameOfTheLongestLengthIsWritten) {
    TempDir dir;
    const long longest = pathconf(dir.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 12);
    const std::string name = std::string(static_cast<size_t>(longest) - 4, 'n') + ".ofd";
    const std::string output = dir.file(name);
    zip_t* archive = archiveWithOnePart(output);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name});
}

}  // namespace
