// The documents of the user's guide, converted as a user converts them:
// every recipe of the cookbook (docs/examples/<name>/<name>.html with its
// data) and every bundled example (examples/<name>/...) writes a package
// that passes every check, logs no error or warning, and has a picture of
// each of its pages in docs/images (drawn by scripts/docs-images.sh). The
// cookbook shows each recipe with its picture, and the excerpts it quotes
// are in the recipe's template; the README opens with the invoice's picture
// and links every page of the guide.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

using e2e::readSource;
using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

const std::string SOURCE = PAGINOR_SOURCE_DIR;

// The folders of a documents folder ("examples", "docs/examples"), by name.
std::vector<std::string> documentNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(SOURCE + "/" + folder)) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> loggedProblems(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[LOG_ERROR]", 0) == 0 || line.rfind("[LOG_WARN]", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

bool isPng(const std::string& path) {
    const std::string bytes = testsupport::readFile(path);
    return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

// Converts <folder>/<name>/<name>.html with <name>.json and checks the
// package and its pictures.
void checkDocument(const std::string& folder, const std::string& name) {
    SCOPED_TRACE(folder + "/" + name);
    const std::string base = SOURCE + "/" + folder + "/" + name + "/" + name;
    ASSERT_TRUE(fs::is_regular_file(base + ".html")) << "each folder holds <name>.html";
    ASSERT_TRUE(fs::is_regular_file(base + ".json")) << "each folder holds <name>.json";
    TempDir dir;
    const auto c = e2e::convertOk(dir, base + ".html", base + ".json");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(loggedProblems(c.log), std::vector<std::string>{}) << c.log;
    const testsupport::OfdPackage& package = c.package;
    ASSERT_FALSE(package.pages.empty());

    // One picture a page, counted from 1, and none past the last page: run
    // scripts/docs-images.sh after changing a template or its data.
    const std::string images = SOURCE + "/docs/images/" + name + "-";
    for (size_t page = 1; page <= package.pages.size(); ++page) {
        const std::string picture = images + std::to_string(page) + ".png";
        EXPECT_TRUE(fs::is_regular_file(picture) && isPng(picture))
            << picture << " is missing: run scripts/docs-images.sh";
    }
    EXPECT_FALSE(fs::exists(images + std::to_string(package.pages.size() + 1) + ".png"))
        << "docs/images has more pages of " << name << " than it converts to";
}

TEST(GuidePackages, EveryRecipeConvertsCleanlyAndHasItsPictures) {
    const std::vector<std::string> recipes = documentNames("docs/examples");
    EXPECT_FALSE(recipes.empty());
    for (const std::string& name : recipes) checkDocument("docs/examples", name);
}

TEST(GuidePackages, EveryExampleConvertsCleanlyAndHasItsPictures) {
    const std::vector<std::string> examples = documentNames("examples");
    EXPECT_FALSE(examples.empty());
    for (const std::string& name : examples) checkDocument("examples", name);
}

TEST(GuidePackages, TheCookbookShowsEveryRecipeWithItsPicture) {
    const std::string cookbook = readSource("docs/cookbook.md");
    for (const std::string& name : documentNames("docs/examples")) {
        EXPECT_NE(cookbook.find("(examples/" + name + "/)"), std::string::npos)
            << "docs/cookbook.md does not link docs/examples/" << name;
        EXPECT_NE(cookbook.find("images/" + name + "-1.png"), std::string::npos)
            << "docs/cookbook.md does not show the picture of " << name;
    }
}

// A fence "```jinja docs/examples/x/x.html" quotes that file: its lines are
// lines of the file, in the same order, one after the other.
TEST(GuidePackages, CookbookExcerptsAreInTheirTemplates) {
    std::istringstream in(readSource("docs/cookbook.md"));
    std::string line;
    int number = 0;
    int excerpts = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("```", 0) != 0) continue;
        std::istringstream info(line.substr(3));
        std::string language;
        std::string file;
        info >> language >> file;
        std::string body;
        while (std::getline(in, line) && line.rfind("```", 0) != 0) body += line + "\n";
        const int opened = number;
        number += static_cast<int>(std::count(body.begin(), body.end(), '\n')) + 1;
        if (file.empty()) continue;
        ++excerpts;
        EXPECT_NE(readSource(file).find(body), std::string::npos)
            << "the excerpt at docs/cookbook.md:" << opened << " is not in " << file << ":\n"
            << body;
    }
    EXPECT_GT(excerpts, 0);
}

TEST(GuidePackages, TheReadmeOpensWithTheInvoiceAndLinksTheGuide) {
    const std::string readme = readSource("README.md");
    const size_t picture = readme.find("![");
    ASSERT_NE(picture, std::string::npos);
    EXPECT_LT(picture, readme.find("\n## ")) << "the picture comes before the first section";
    const std::string invoice = "](docs/images/invoice-1.png)";
    EXPECT_EQ(readme.compare(readme.find("](", picture), invoice.size(), invoice), 0)
        << readme.substr(picture, 200);
    for (const auto& entry : fs::directory_iterator(SOURCE + "/docs")) {
        if (entry.path().extension() != ".md") continue;
        const std::string page = "docs/" + entry.path().filename().string();
        EXPECT_NE(readme.find("](" + page + ")"), std::string::npos)
            << "README does not link " << page;
    }
}

}  // namespace
