// Inputs a hostile or careless user gives the binary: fonts that cannot be
// embedded, log paths that are no regular file, text sizes out of range, an
// output folder that runs full.
// Every run has a time limit, so that a hang fails the test.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/font_files.h"

using testsupport::CHARTER_TYPE1;
using testsupport::DEJAVU_SANS;
using testsupport::TempDir;
using testsupport::WQY_ZENHEI;

namespace {

// Only tells a hang: the deepest documents here take 13 s beside other
// suites under the sanitizers, a few times that with every core taken.
constexpr auto TIME_LIMIT = std::chrono::seconds(180);

e2e::Conversion convertWithin(const std::string& templ, const std::string& data,
                              const std::string& output, const std::string& logPath,
                              const std::string& config) {
    e2e::Conversion run;
    run.output = output;
    run.process = testsupport::runPaginorWithin(
        TIME_LIMIT, {"-t", templ, "-d", data, "-o", output, "-l", logPath, "-c", config});
    EXPECT_FALSE(run.process.timedOut) << "still running after the time limit";
    run.log = testsupport::readFile(logPath);
    return run;
}

std::string fontConfig(const std::string& family, const std::string& path) {
    return R"({"font":{"default":"WenQuanYi Zen Hei","list":[)"
           R"({"name":"WenQuanYi Zen Hei","path":")" +
           WQY_ZENHEI + R"("},{"name":")" + family + R"(","path":")" + path + R"("}]}})";
}

// The FontFile of every font resource, by family name ("" when it has none).
std::map<std::string, std::string> fontFiles(const testsupport::OfdPackage& package) {
    std::map<std::string, std::string> files;
    const std::string& res = package.part("Doc_0/PublicRes.xml");
    for (size_t at = res.find("<ofd:Font "); at != std::string::npos;
         at = res.find("<ofd:Font ", at + 1)) {
        const size_t nameAt = res.find("FontName=\"", at) + 10;
        const std::string name = res.substr(nameAt, res.find('"', nameAt) - nameAt);
        const size_t end = res.find("</ofd:Font>", at);
        const size_t fileAt = res.find("<ofd:FontFile>", at);
        std::string file;
        if (fileAt != std::string::npos && fileAt < end) {
            file = res.substr(fileAt + 14, res.find('<', fileAt + 14) - fileAt - 14);
        }
        files[name] = file;
    }
    return files;
}

std::string glyphsOf(const testsupport::OfdPackage& package, const std::string& text) {
    for (const auto& item : package.pages.at(0).texts) {
        if (item.text == text) return item.glyphs;
    }
    ADD_FAILURE() << "no text object \"" << text << "\"";
    return {};
}

// A font file that can be measured with but not subset: the package is still
// written, the font is named by its family only (no FontFile: a reader falls
// back to the font of that name), its text keeps its glyph IDs, and an ERROR
// line names the font file.
struct FontCase {
    const char* name;
    // Puts the font in the folder and returns its path; "" skips the row.
    std::string (*prepare)(const TempDir& dir);
    const char* errorLine;  // followed by the font's path
};

void PrintTo(const FontCase& c, std::ostream* os) {
    *os << c.name;
}

class FontThatCannotBeEmbedded : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontThatCannotBeEmbedded, IsNamedOnlyAndThePackageStaysValid) {
    const auto& p = GetParam();
    TempDir dir;
    const std::string fontPath = p.prepare(dir);
    if (fontPath.empty()) GTEST_SKIP() << "the font of this row is not installed";
    const std::string body =
        "<body><div><span>Hello 你好</span>"
        "<span style=\"font-family: Odd\">Odd text</span></div></body></html>";
    const std::string config = dir.write("config.json", fontConfig("Odd", fontPath));
    const std::string data = dir.write("d.json", "{}");
    // Opening the package runs ofd-check, which finds every named file (LOC-EXIST).
    const auto embedded =
        e2e::openOk(convertWithin(dir.write("t.html", "<html style=\"subfonts: true\">" + body),
                                  data, dir.file("out.ofd"), dir.file("run.log"), config));
    ASSERT_TRUE(embedded.ok);
    EXPECT_NE(embedded.log.find(std::string("[LOG_ERROR] ") + p.errorLine + fontPath),
              std::string::npos)
        << embedded.log;
    const auto& package = embedded.package;
    const auto files = fontFiles(package);
    ASSERT_EQ(files.count("Odd"), 1u);
    EXPECT_EQ(files.at("Odd"), "");
    // The other font is embedded as before, and every named file is there.
    EXPECT_NE(files.at("WenQuanYi Zen Hei"), "");
    for (const auto& [family, file] : files) {
        if (!file.empty()) {
            EXPECT_TRUE(package.has("Doc_0/Res/" + file)) << family;
        }
    }

    const auto named =
        e2e::openOk(convertWithin(dir.write("plain.html", "<html>" + body), data,
                                  dir.file("plain.ofd"), dir.file("plain.log"), config));
    ASSERT_TRUE(named.ok);
    const auto& plain = named.package;
    EXPECT_EQ(glyphsOf(package, "Odd text"), glyphsOf(plain, "Odd text"));
    EXPECT_FALSE(glyphsOf(package, "Odd text").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, FontThatCannotBeEmbedded,
                         ::testing::Values(FontCase{
                             "type1_pfb",
                             [](const TempDir&) {
                                 return std::filesystem::exists(CHARTER_TYPE1) ? CHARTER_TYPE1
                                                                               : std::string();
                             },
                             "font cannot be embedded, not a TrueType or OpenType font: "}),
                         [](const auto& info) { return std::string(info.param.name); });

// A font file above the size cap (here a sparse copy that takes no space) is
// refused before it is ever opened for measuring: an ERROR line names it, its
// text falls back to the default font, and the package stays valid.
TEST(FontFile, AboveTheSizeCapIsRefusedByName) {
    TempDir dir;
    const std::string path = dir.file("huge.ttf");
    std::filesystem::copy_file(DEJAVU_SANS, path);
    std::filesystem::resize_file(path, (std::uintmax_t{256} << 20) + 1);
    const auto run = e2e::openOk(convertWithin(
        dir.write("t.html",
                  "<html style=\"subfonts: true\"><body><div><span style=\"font-family: "
                  "Odd\">Odd text</span></div></body></html>"),
        dir.write("d.json", "{}"), dir.file("out.ofd"), dir.file("run.log"),
        dir.write("config.json", fontConfig("Odd", path))));
    ASSERT_TRUE(run.ok);
    EXPECT_NE(run.log.find("[LOG_ERROR] font file too large: " + path), std::string::npos)
        << run.log;
    const auto& package = run.package;
    const auto files = fontFiles(package);
    EXPECT_EQ(files.count("Odd"), 0u);
    EXPECT_FALSE(glyphsOf(package, "Odd text").empty());
}

// The log is opened before any work and without blocking: a path that cannot
// be written at once ends the run with a message and writes no package.
struct LogCase {
    const char* name;
    std::string (*prepare)(const TempDir& dir);  // returns the -l path
    int status;
    const char* message;  // on standard error; null: none
};

void PrintTo(const LogCase& c, std::ostream* os) {
    *os << c.name;
}

class LogPath : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogPath, IsOpenedAtOnceOrEndsTheRun) {
    const auto& p = GetParam();
    TempDir dir;
    const std::string logPath = p.prepare(dir);
    const std::string output = dir.file("out/out.ofd");
    std::filesystem::create_directory(dir.file("out"));
    const auto run = testsupport::runPaginorWithin(
        TIME_LIMIT,
        {"-t", dir.write("t.html", "<html><body><span>x</span></body></html>"), "-d",
         dir.write("d.json", "{}"), "-o", output, "-l", logPath, "-c", e2e::defaultConfig()});
    ASSERT_FALSE(run.timedOut) << "still running after the time limit";
    EXPECT_EQ(run.exitStatus, p.status) << run.err;
    if (p.message != nullptr) {
        EXPECT_NE(run.err.find("paginor: cannot open the log file " + logPath + ": "),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(p.message), std::string::npos) << run.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("out")));
    } else {
        e2e::checkedPackage(output);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogPath,
    ::testing::Values(
        LogCase{"fifo_without_reader",
                [](const TempDir& dir) {
                    const std::string path = dir.file("log.fifo");
                    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
                    return path;
                },
                1, "no process reads it"},
        LogCase{"directory",
                [](const TempDir& dir) {
                    std::filesystem::create_directory(dir.file("logs"));
                    return dir.file("logs");
                },
                1, "Is a directory"},
        LogCase{"missing_folder", [](const TempDir& dir) { return dir.file("no/such/run.log"); }, 1,
                "No such file or directory"},
        LogCase{"dev_null", [](const TempDir&) { return std::string("/dev/null"); }, 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Text whose size is out of range is not measured and so not drawn: one
// warning names the element and the size, and the rest of the page is kept.
struct SizeCase {
    const char* name;
    const char* fontSize;
    const char* warning;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class TextSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TextSize, OutOfRangeIsLeftOutWithOneWarning) {
    const auto& p = GetParam();
    TempDir dir;
    const std::string templ =
        dir.write("t.html", std::string("<html><body><div><span>kept</span>"
                                        "<span id=\"big\" style=\"font-size: ") +
                                p.fontSize + "\">Too big</span></div></body></html>");
    const auto run =
        e2e::openOk(convertWithin(templ, dir.write("d.json", "{}"), dir.file("out.ofd"),
                                  dir.file("run.log"), e2e::defaultConfig()));
    ASSERT_TRUE(run.ok);
    const std::string warning = std::string("[LOG_WARN] font size ") + p.warning +
                                " of <span id=\"big\"> is out of range (0 to 10000): its text "
                                "\"Too big\" is left out\n";
    const size_t at = run.log.find(warning);
    EXPECT_NE(at, std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("[LOG_WARN] font size", at + 1), std::string::npos) << run.log;
    EXPECT_EQ(run.package.textsInReadingOrder(0), std::vector<std::string>{"kept"});
}

INSTANTIATE_TEST_SUITE_P(Cases, TextSize,
                         ::testing::Values(SizeCase{"above_10000", "20000px", "20000"},
                                           SizeCase{"not_finite", "1e39px", "inf"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tmpfs of a few pages, mounted for the test and unmounted after it.
class SmallTmpfs {
  public:
    explicit SmallTmpfs(const std::string& dir) : dir(dir) {
        if (geteuid() != 0) {
            why = "not running as root";
        } else if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") != 0) {
            why = std::string("mount failed: ") + std::strerror(errno);
        } else {
            mounted = true;
        }
    }
    ~SmallTmpfs() {
        if (mounted) umount2(dir.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool ok() const { return mounted; }
    const std::string& reason() const { return why; }

  private:
    std::string dir;
    bool mounted = false;
    std::string why;
};

// The package (forty pages, some 30 KB) does not fit: the failure says why,
// and the folder keeps only what was there.
TEST(FullDisk, FinalizingTheArchiveSaysWhy) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("small"));
    const SmallTmpfs tmpfs(dir.file("small"));
    if (!tmpfs.ok()) GTEST_SKIP() << "no small tmpfs for this test (" << tmpfs.reason() << ")";
    const std::string output = dir.write("small/out.ofd", "an earlier package");
    std::string html = "<html><body>";
    for (int page = 0; page < 40; ++page) {
        html += "<div style=\"page-break-after: always\"><span>Page " + std::to_string(page) +
                ": 发票 full disk</span></div>";
    }
    const std::string templ = dir.write("t.html", html + "</body></html>");
    const auto run = convertWithin(templ, dir.write("d.json", "{}"), output, dir.file("run.log"),
                                   e2e::defaultConfig());
    EXPECT_EQ(run.process.exitStatus, 1);
    EXPECT_NE(run.log.find("[LOG_ERROR] finalizing ZIP file: Write error: No space left on device"),
              std::string::npos)
        << run.log;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("small")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"out.ofd"});
    EXPECT_EQ(testsupport::readFile(output), "an earlier package");
}

// The package is written beside the output under a temporary name and renamed
// into place: a new file gets the usual permissions, an earlier one's are kept.
TEST(OutputFile, ANewFileFollowsTheUmaskAndAReplacedOneKeepsItsPermissions) {
    TempDir dir;
    const std::string templ = dir.write("t.html", "<html><body><span>x</span></body></html>");
    const std::string data = dir.write("d.json", "{}");
    const std::string replaced = dir.write("replaced.ofd", "an earlier package");
    ASSERT_EQ(chmod(replaced.c_str(), 0640), 0);
    const mode_t mask = umask(022);
    for (const std::string& output : {dir.file("new.ofd"), replaced}) {
        const auto run = e2e::openOk(
            convertWithin(templ, data, output, dir.file("run.log"), e2e::defaultConfig()));
        EXPECT_TRUE(run.ok);
    }
    umask(mask);
    struct stat status {};
    ASSERT_EQ(stat(dir.file("new.ofd").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    ASSERT_EQ(stat(replaced.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

}  // namespace
