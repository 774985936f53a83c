// Included files are opened beneath the include root: a name checked while
// it was a file inside cannot be read once it has become a link out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "tmpl/state.h"

namespace {

using testsupport::TempDir;
using tmpl::detail::FileStatus;

TEST(TmplIncludeOpen, ReadsOnlyWhatLiesBeneathTheRoot) {
    TempDir dir;
    dir.write("secret.txt", "SECRET");
    dir.write("site/part.html", "PART");
    const std::string root = std::filesystem::canonical(dir.file("site")).string();
    const std::string checked = tmpl::detail::confinedPath(root + "/part.html", root);
    ASSERT_EQ(checked, root + "/part.html");
    std::string text;
    EXPECT_EQ(tmpl::detail::readTemplateFileBeneath(root, checked, 0, text), FileStatus::Ok);
    EXPECT_EQ(text, "PART");
    // Swapped for a link out of the folder after the check.
    std::filesystem::remove(checked);
    std::filesystem::create_symlink("../secret.txt", checked);
    EXPECT_EQ(tmpl::detail::readTemplateFileBeneath(root, checked, 0, text), FileStatus::Outside);
    EXPECT_EQ(text, "");
    EXPECT_EQ(tmpl::detail::readTemplateFileBeneath(root, dir.file("secret.txt"), 0, text),
              FileStatus::Outside);
    EXPECT_EQ(tmpl::detail::readTemplateFileBeneath(root, root + "/none.html", 0, text),
              FileStatus::Missing);
    EXPECT_EQ(tmpl::detail::readTemplateFileBeneath(root, root, 0, text), FileStatus::NotRegular);
}

}  // namespace
