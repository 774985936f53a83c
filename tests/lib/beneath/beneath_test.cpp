/*
 * Tests that open files only beneath one folder. Each test gets a fresh temporary tree: a folder
 * "dir" holding files and links, with a secret file one level above it. Paths are opened relative
 * to the folder's descriptor under each walk, and each result becomes either the file's text or
 * "errno N", so one table can list the expected outcome per walk. Further tests check the path an
 * open descriptor reports, the pure prefix logic of relativeBeneath, and that Descriptor gives up
 * ownership when moved.
 */
#include "beneath/beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A folder "dir" with files and links, and a secret beside it.
class Beneath : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place; canonical then resolves any link in the temporary
        // path, so the paths that descriptorPath reports can be compared with dir as plain
        // strings.
        char name[] = "/tmp/beneath-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = fs::canonical(name);
        dir = root / "dir";
        fs::create_directories(dir / "sub");
        write(dir / "a.txt", "A");
        write(dir / "sub/b.txt", "B");
        write(root / "secret.txt", "SECRET");
        // "inside" and "sublink" are relative and stay beneath the folder, "absolute-inside"
        // points inside but is absolute, and "out" and "up" lead above it.
        fs::create_symlink("sub/b.txt", dir / "inside");
        fs::create_symlink(dir / "a.txt", dir / "absolute-inside");
        fs::create_symlink("../secret.txt", dir / "out");
        fs::create_symlink("..", dir / "up");
        fs::create_symlink("sub", dir / "sublink");
        folder = beneath::openDirectory(dir.string());
        ASSERT_TRUE(folder.valid());
    }
    void TearDown() override { fs::remove_all(root); }

    static void write(const fs::path& path, const std::string& text) {
        std::ofstream(path) << text;
    }

    // What the open gives: the file's text, or "errno N".
    std::string opened(const std::string& path, beneath::Walk walk) const {
        // One read of up to 64 bytes is enough, because the longest file holds six bytes.
        const beneath::Descriptor fd = beneath::openBeneath(folder.get(), path, O_RDONLY, walk);
        if (!fd.valid()) return "errno " + std::to_string(fd.failure());
        char buffer[64];
        const ssize_t n = read(fd.get(), buffer, sizeof buffer);
        return n < 0 ? "unreadable" : std::string(buffer, static_cast<size_t>(n));
    }

    fs::path root;
    fs::path dir;
    beneath::Descriptor folder;
};

// EXDEV marks a path that leaves the folder, ELOOP a link the walk refuses to follow, and ENOENT a
// missing file.
const std::string OUTSIDE = "errno " + std::to_string(EXDEV);
const std::string LINK = "errno " + std::to_string(ELOOP);
const std::string MISSING = "errno " + std::to_string(ENOENT);

TEST_F(Beneath, OpensOnlyWhatLiesBeneathTheFolder) {
    const struct {
        const char* path;
        std::string kernel;   // the kernel's walk: links that stay beneath are followed
        std::string noLinks;  // the walk that follows no link
    } cases[] = {
        {"a.txt", "A", "A"},
        {"/a.txt", "A", "A"},  // taken relative to the folder
        {"./sub/../a.txt", "A", "A"},
        {"sub//b.txt", "B", "B"},
        {"missing.txt", MISSING, MISSING},
        {"../secret.txt", OUTSIDE, OUTSIDE},
        {"sub/../../secret.txt", OUTSIDE, OUTSIDE},
        {"/../secret.txt", OUTSIDE, OUTSIDE},
        {"inside", "B", LINK},
        {"sublink/b.txt", "B", LINK},
        {"absolute-inside", OUTSIDE, LINK},  // an absolute link is never followed
        {"out", OUTSIDE, LINK},
        {"up/secret.txt", OUTSIDE, LINK},
    };
    // Best must behave like the kernel walk when that walk is offered, and like NoLinks otherwise;
    // Kernel itself is only tried when offered.
    const bool kernel = beneath::kernelWalkOffered();
    for (const auto& c : cases) {
        EXPECT_EQ(opened(c.path, beneath::Walk::NoLinks), c.noLinks) << c.path;
        EXPECT_EQ(opened(c.path, beneath::Walk::Best), kernel ? c.kernel : c.noLinks) << c.path;
        if (kernel) {
            EXPECT_EQ(opened(c.path, beneath::Walk::Kernel), c.kernel) << c.path;
        }
    }
}

TEST_F(Beneath, AnOpenPathTellsWhereTheFileLies) {
    // The ".." steps are resolved during the open, so the reported path is the plain one, and
    // relativeBeneath strips the folder's own path from it.
    const beneath::Descriptor file = beneath::openBeneath(folder.get(), "sub/../sub/b.txt", O_PATH);
    ASSERT_TRUE(file.valid());
    const std::string where = beneath::descriptorPath(file.get());
    EXPECT_EQ(where, (dir / "sub/b.txt").string());
    EXPECT_EQ(beneath::relativeBeneath(where, beneath::descriptorPath(folder.get())), "sub/b.txt");
    if (beneath::kernelWalkOffered()) {
        const beneath::Descriptor link = beneath::openBeneath(folder.get(), "inside", O_PATH);
        ASSERT_TRUE(link.valid());
        EXPECT_EQ(beneath::descriptorPath(link.get()), (dir / "sub/b.txt").string());
    }
    // The folder itself.
    const beneath::Descriptor self = beneath::openBeneath(folder.get(), "/", O_PATH);
    ASSERT_TRUE(self.valid());
    EXPECT_EQ(beneath::descriptorPath(self.get()), dir.string());
}

// The prefix must end on a path separator: "/a/bc" is not beneath "/a/b". An empty result means
// the path is not beneath the directory, and the directory itself gives ".".
TEST(RelativeBeneath, OnlyPathsBelowTheDirectory) {
    EXPECT_EQ(beneath::relativeBeneath("/a/b/c", "/a/b"), "c");
    EXPECT_EQ(beneath::relativeBeneath("/a/b", "/a/b"), ".");
    EXPECT_EQ(beneath::relativeBeneath("/a/bc", "/a/b"), "");
    EXPECT_EQ(beneath::relativeBeneath("/a", "/a/b"), "");
    EXPECT_EQ(beneath::relativeBeneath("/x", "/"), "x");
    EXPECT_EQ(beneath::relativeBeneath("", "/a"), "");
}

TEST(Descriptor, ClosesOnceAndMoves) {
    // After the scope closes, F_GETFD fails on fd, so the one remaining owner, third, closed it.
    // The moved-from objects report invalid and hold nothing to close.
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        beneath::Descriptor first(fd);
        beneath::Descriptor second(std::move(first));
        EXPECT_FALSE(first.valid());  // NOLINT(bugprone-use-after-move): moved from on purpose
        EXPECT_EQ(second.get(), fd);
        beneath::Descriptor third;
        third = std::move(second);
        EXPECT_EQ(third.get(), fd);
    }
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    // failure() carries the errno of a failed open.
    EXPECT_EQ(beneath::openDirectory("/no/such/folder").failure(), ENOENT);
}

}  // namespace
