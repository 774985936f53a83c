/*
 * Checks small shared helpers: box moves and resizing, the near-zero test, the registry of used
 * names, and the two directory helpers. Paths are compared as spelled, never resolved.
 */
#include <gtest/gtest.h>

#include "base/box.h"
#include "base/names.h"
#include "base/paths.h"

namespace {

TEST(Box, TranslateAndSet) {
    Box box{1, 2, 3, 4};
    // Only the other box's position is added: 1+10 gives 11, 2+20 gives 22, and the width stays 3.
    translateBox(box, Box{10, 20, 99, 99});
    EXPECT_FLOAT_EQ(box.x, 11);
    EXPECT_FLOAT_EQ(box.y, 22);
    EXPECT_FLOAT_EQ(box.width, 3);
    setBoxWidth(box, 7.5f);
    setBoxHeight(box, 8.5f);
    EXPECT_FLOAT_EQ(box.width, 7.5f);
    EXPECT_FLOAT_EQ(box.height, 8.5f);
}

TEST(Box, NearZero) {
    EXPECT_TRUE(isNearZero(0.0f));
    // The limit lies between 5e-7 and 2e-6 in size, and negatives count by their size.
    EXPECT_TRUE(isNearZero(-5e-7f));
    EXPECT_FALSE(isNearZero(2e-6f));
}

TEST(Names, SecondRegistrationIsRefusedAndTheFirstUseKept) {
    UsedNames names;
    EXPECT_EQ(names.registerUniqueName("movie.mp4", {1, 7}), 0);
    // A repeat returns 1 and keeps the first entry. "./movie.mp4" is a different spelling, so it
    // registers anew.
    EXPECT_EQ(names.registerUniqueName("movie.mp4", {2, 9}), 1);
    EXPECT_EQ(names.registerUniqueName("./movie.mp4", {2, 9}), 0);
    ASSERT_NE(names.find("movie.mp4"), nullptr);
    EXPECT_EQ(names.find("movie.mp4")->kind, 1);
    EXPECT_EQ(names.find("movie.mp4")->id, 7);
    EXPECT_EQ(names.find("notes.mp3"), nullptr);
    // Every run has its own registry.
    EXPECT_EQ(UsedNames().registerUniqueName("movie.mp4", {1, 7}), 0);
}

TEST(Paths, TemplateDirIsTheParentAsSpelled) {
    // The parent is the text before the last slash. A root-level file keeps "/", and a bare name
    // gives "".
    const std::pair<const char*, const char*> cases[] = {
        {"a/b/t.html", "a/b"}, {"t.html", ""}, {"/t.html", "/"}, {"../x/t.html", "../x"}};
    for (const auto& [path, dir] : cases) {
        setTemplateDir(path);
        EXPECT_EQ(templateDir, dir) << path;
    }
}

TEST(Paths, ExecutableDirIsAbsolute) {
    const std::string dir = executableDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/');
    EXPECT_NE(dir.back(), '/');
}

}  // namespace
