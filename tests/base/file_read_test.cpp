// Reading the files of a run: regular files only where the document names
// them, anything but a directory where the command line does, and caps.
#include "base/file_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "app/command_line.h"
#include "base/utf8.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;

TEST(FileRead, RegularFilesAreReadWhole) {
    TempDir dir;
    FileBytes bytes;
    ASSERT_EQ(readRegularFile(dir.write("a.bin", "abc"), 3, bytes), FileReadResult::Ok);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data.get()), bytes.size), "abc");
    EXPECT_EQ(readRegularFile(dir.file("a.bin"), 2, bytes), FileReadResult::TooLarge);
    EXPECT_EQ(readRegularFile(dir.write("e", ""), 2, bytes), FileReadResult::Empty);
    EXPECT_EQ(readRegularFile(dir.file("missing"), 2, bytes), FileReadResult::CannotOpen);
}

// Checked and read in two steps through one descriptor: what is read is
// the file that was checked, and a file that changed size in between fails.
TEST(FileRead, AnOpenedFileIsCheckedThenRead) {
    TempDir dir;
    const std::string path = dir.write("a.bin", "abcd");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    size_t size = 0;
    ASSERT_EQ(checkOpenedFile(fd, 4, size), FileReadResult::Ok);
    EXPECT_EQ(size, 4u);
    // Renamed away and replaced: the descriptor still reads the checked file.
    std::filesystem::rename(path, dir.file("b.bin"));
    dir.write("a.bin", "other");
    FileBytes bytes;
    ASSERT_EQ(readOpenedFile(fd, size, bytes), FileReadResult::Ok);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data.get()), bytes.size), "abcd");
    // Grown since the check.
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    dir.write("b.bin", "abcdef");
    EXPECT_EQ(readOpenedFile(fd, size, bytes), FileReadResult::ReadFailed);
    close(fd);
    EXPECT_EQ(checkOpenedFile(-1, 4, size), FileReadResult::CannotOpen);
}

// A FIFO without a writer, a directory and devices are refused at once,
// never read or waited on.
TEST(FileRead, FifosDirectoriesAndDevicesAreNotReadWhereTheDocumentNamesThem) {
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("sub"));
    for (const std::string& path :
         {fifo, dir.file("sub"), std::string("/dev/zero"), std::string("/dev/urandom")}) {
        FileBytes bytes;
        EXPECT_EQ(readRegularFile(path, 1 << 20, bytes), FileReadResult::NotRegular) << path;
        EXPECT_EQ(checkRegularFile(path, 1 << 20), FileReadResult::NotRegular) << path;
    }
    EXPECT_EQ(checkRegularFile(dir.write("f.ttf", "x"), 1), FileReadResult::Ok);
    EXPECT_EQ(checkRegularFile(dir.file("f.ttf"), 0), FileReadResult::TooLarge);
}

TEST(FileRead, CommandLineFilesMayBePipesButNotDirectories) {
    TempDir dir;
    std::string text;
    EXPECT_EQ(readCommandLineFile(dir.file("."), 100, text), FileReadResult::IsDirectory);
    EXPECT_EQ(readCommandLineFile(dir.file("missing"), 100, text), FileReadResult::CannotOpen);
    EXPECT_EQ(readCommandLineFile(dir.write("empty", ""), 100, text), FileReadResult::Ok);
    EXPECT_EQ(text, "");
    // A device is read up to the cap, then refused.
    EXPECT_EQ(readCommandLineFile("/dev/zero", 1000, text), FileReadResult::TooLarge);

    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        FILE* out = std::fopen(fifo.c_str(), "w");
        ASSERT_NE(out, nullptr);
        for (int i = 0; i < 1000; ++i) std::fputs("0123456789", out);
        std::fclose(out);
    });
    EXPECT_EQ(readCommandLineFile(fifo, 1 << 20, text), FileReadResult::Ok);
    writer.join();
    EXPECT_EQ(text.size(), 10000u);
}

TEST(Utf8Check, FirstBadSequenceIsFound) {
    const std::pair<std::string, size_t> cases[] = {
        {"plain", std::string::npos},
        {"中文 ok", std::string::npos},
        {"ab\xff", 2},
        {"a\xc3", 1},             // cut short by the end
        {"\xc0\xaf", 0},          // overlong
        {"x\xed\xa0\x80", 1},     // surrogate
        {"\xe4\xb8\xad\x80", 3},  // stray continuation byte
        {"\xf4\x90\x80\x80", 0},  // above U+10FFFF
    };
    for (const auto& [text, offset] : cases) {
        EXPECT_EQ(firstInvalidUtf8(text.data(), text.size()), offset) << text;
    }
}

TEST(OutputPath, NamingAnInputIsFound) {
    TempDir dir;
    CommandLine options;
    options.templatePath = dir.write("t.html", "t");
    options.dataPath = dir.write("d.json", "{}");
    options.configPath = dir.write("c.json", "{}");
    options.logPath = dir.file("run.log");  // not created yet
    options.outputPath = dir.file("out.ofd");
    EXPECT_EQ(outputNamesAnInput(options), std::nullopt);
    options.outputPath = dir.file("./t.html");
    EXPECT_EQ(outputNamesAnInput(options), "template");
    ASSERT_EQ(link(options.dataPath.c_str(), dir.file("hard.json").c_str()), 0);
    options.outputPath = dir.file("hard.json");
    EXPECT_EQ(outputNamesAnInput(options), "data");
    std::filesystem::create_symlink(options.configPath, dir.file("c.link"));
    options.outputPath = dir.file("c.link");
    EXPECT_EQ(outputNamesAnInput(options), "configuration");
    options.outputPath = dir.file("sub/../run.log");
    EXPECT_EQ(outputNamesAnInput(options), "log");
}

}  // namespace
