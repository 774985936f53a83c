// Hostile input to the resource loader through the real binary: servers that
// never finish, files swapped for links while the run goes on, files that
// would fill the memory, and data URLs that are not what they claim.
#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "base/run_limits.h"
#include "hostile_support.h"
#include "http_server.h"

using namespace hostile;
using testsupport::countOf;

namespace {

// Shared by the rows of the table; its threads end with the process.
loadertest::HttpServer& server() {
    static loadertest::HttpServer instance;
    return instance;
}

std::string image(const std::string& source) {
    return "<img src=\"" + source + "\" style=\"width:5mm;height:5mm\"/>";
}

std::string imagePage(const std::string& images) {
    return "<html><body><p>hello</p>" + images + "</body></html>";
}

// Every image resource in the package (entries under Doc_0/Res/ that are not fonts).
std::vector<std::string> imageEntries(const testsupport::OfdPackage& package) {
    std::vector<std::string> names;
    for (const std::string& name : package.entryNames()) {
        if (name.starts_with("Doc_0/Res/") && !name.ends_with(".ttf")) names.push_back(name);
    }
    return names;
}

// The "ResourceID" values of the image objects of the first page.
std::vector<std::string> imageResourceIds(const testsupport::OfdPackage& package) {
    std::vector<std::string> ids;
    const std::string& xml = package.pages.at(0).xml;
    const std::string attribute = "ResourceID=\"";
    for (size_t at = xml.find(attribute); at != std::string::npos;
         at = xml.find(attribute, at + 1)) {
        const size_t start = at + attribute.size();
        ids.push_back(xml.substr(start, xml.find('"', start) - start));
    }
    return ids;
}

// A PNG of one pixel, as base64.
const std::string PIXEL =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg"
    "==";

class HostileFetching : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFetching, IsRefusedOrConvertedWithinBounds) {
    runHostileCase(GetParam());
}

constexpr size_t MIB = size_t{1} << 20;

INSTANTIATE_TEST_SUITE_P(
    Table, HostileFetching,
    ::testing::Values(
        // One local file named many ways is one file, stored once: 40 copies
        // of it would pass the run's memory limit.
        HostileCase{"local_file_named_40_ways",
                    [](Files& run) {
                        run.dir.write("site/x.png", std::string(60 * MIB, '\0'));
                        std::string images;
                        for (int i = 0; i < 40; ++i) images += image(repeat("./", i) + "x.png");
                        run.dir.write("site/t.html", imagePage(images));
                    },
                    0,
                    {},
                    true,
                    [](const testsupport::OfdPackage& package) {
                        const auto entries = imageEntries(package);
                        ASSERT_EQ(entries.size(), 1u);
                        EXPECT_EQ(package.part(entries[0]).size(), 60 * MIB);
                        const auto ids = imageResourceIds(package);
                        ASSERT_EQ(ids.size(), 40u);
                        for (const std::string& id : ids) EXPECT_EQ(id, ids[0]);
                    }},
        // Large downloads pass the budget of fetched bytes: the first is
        // kept, the others fail, and the memory stays bounded.
        HostileCase{"downloads_past_fetched_bytes",
                    [](Files& run) {
                        run.limits({{"fetched_bytes", 150 * MIB}});
                        std::string images;
                        for (int i = 0; i < 20; ++i) {
                            images += image(server().url("/bytes/" + std::to_string(100 * MIB) +
                                                         "?n=" + std::to_string(i)));
                        }
                        run.dir.write("site/t.html", imagePage(images));
                    },
                    0,
                    {"/bytes/104857600: the files fetched by this run would pass their limit "
                     "of 157286400 bytes (limits.fetched_bytes)",
                     "[LOG_ERROR] resource not in the package:http://127.0.0.1:"},
                    true,
                    [](const testsupport::OfdPackage& package) {
                        const auto entries = imageEntries(package);
                        ASSERT_EQ(entries.size(), 1u);
                        EXPECT_EQ(package.part(entries[0]).size(), 100 * MIB);
                        EXPECT_EQ(imageResourceIds(package).size(), 1u);
                    }},
        // Padding inside the payload: not a picture cut short, a failed fetch.
        HostileCase{"data_url_padding_inside",
                    [](Files& run) {
                        run.dir.write("site/t.html", imagePage(image("data:image/png;base64," +
                                                                     PIXEL.substr(0, 40) +
                                                                     "====" + PIXEL.substr(40))));
                    },
                    0,
                    {"[LOG_WARN] inline data is not valid base64:data:image/png;base64,...",
                     "[LOG_ERROR] resource not in the package:data:image/png;base64,..."},
                    true,
                    [](const testsupport::OfdPackage& package) {
                        EXPECT_TRUE(imageEntries(package).empty());
                        EXPECT_TRUE(imageResourceIds(package).empty());
                    }},
        HostileCase{
            "data_url_of_html_as_image",
            [](Files& run) {
                run.dir.write("site/t.html", imagePage(image("data:text/html;base64," +
                                                             repeat("PGgxPkhJPC9oMT4=", 1) +
                                                             repeat("AAAA", 2000)) +
                                                       image("data:image/png;base64," + PIXEL)));
            },
            0,
            {"[LOG_WARN] inline data that is not an image refused:data:text/html;base64,...",
             "[LOG_ERROR] resource not in the package:data:text/html;base64,..."},
            true,
            [](const testsupport::OfdPackage& package) {
                // The real picture beside it is kept.
                EXPECT_EQ(imageEntries(package).size(), 1u);
                EXPECT_EQ(imageResourceIds(package).size(), 1u);
            }},
        HostileCase{"fetched_bytes_zero",
                    [](Files& run) {
                        run.limits({{"fetched_bytes", 0}});
                    },
                    1,
                    {"limits.fetched_bytes must be a positive integer, but is 0"}},
        // A misspelt limit sets nothing: the run goes on, and the log names
        // the key and every known limit.
        HostileCase{"download_seconds_misspelt",
                    [](Files& run) {
                        run.limits({{"download_second", 5}});
                    },
                    0,
                    {"[LOG_WARN] limits.download_second is not a known limit and is ignored; "
                     "the known limits are: rendered_text_bytes, pages, "},
                    true,
                    {},
                    {},
                    {},
                    [](const Outcome& run) {
                        const size_t at = run.log.find("limits.download_second is not");
                        ASSERT_NE(at, std::string::npos);
                        const std::string line = run.log.substr(at, run.log.find('\n', at) - at);
                        for (const char* known : {"threads", "download_seconds", "fetched_bytes"}) {
                            EXPECT_NE(line.find(std::string(" ") + known), std::string::npos)
                                << known << " not in: " << line;
                        }
                        EXPECT_EQ(countOf(run.log, "is not a known limit"), 1);
                    }},
        HostileCase{"download_seconds_negative",
                    [](Files& run) {
                        run.limits({{"download_seconds", -5}});
                    },
                    1,
                    {"limits.download_seconds must be a positive integer, but is -5"}}),
    caseName);

// ---- No secret in the log ----
//
// Every element that takes a source, given URLs that hold a user name, a
// password and a query (the scheme in any case), over every path that names
// its source in the log: fetched, failed (an error status, a TLS failure, a
// URL the loader takes for a local name), used again by the same kind of
// element, and used by another kind. The lines are written, with each URL
// as the log may show it, and neither the log nor standard error nor
// standard output holds the user name, the password or the query.

const char* const SECRETS[] = {"alice", "PASSWORD", "QUERY"};

// Port 1 of 127.0.0.1: nothing listens there, a connection is refused at once.
constexpr int REFUSING_PORT = 1;

// A source of the test server (or another port), with its secrets, the
// scheme spelled as given.
std::string secretUrl(const std::string& scheme, const std::string& path,
                      int port = server().port()) {
    return scheme + "://alice:PASSWORD@127.0.0.1:" + std::to_string(port) + path +
           "?token=QUERY#frag";
}

// The same source as the log shows it.
std::string shownUrl(const std::string& scheme, const std::string& path,
                     int port = server().port()) {
    return scheme + "://127.0.0.1:" + std::to_string(port) + path;
}

struct SourceElement {
    const char* tag;
    const char* extension;  // of its file name, which tells audio from video
};

std::string element(const SourceElement& kind, const std::string& source) {
    const std::string tag = kind.tag;
    if (tag == "img") return image(source);
    if (tag == "object") {
        return "<object type=\"handwrite\" src=\"" + source +
               "\" style=\"width:5mm;height:5mm\"></object>";
    }
    return "<" + tag + " src=\"" + source + "\"></" + tag + ">";
}

// Checks the run's outputs: no secret anywhere, and every expected line.
void expectNoSecret(const Outcome& run, const std::vector<std::string>& lines) {
    for (const char* secret : SECRETS) {
        EXPECT_EQ(run.log.find(secret), std::string::npos) << secret << " in the log:\n" << run.log;
        EXPECT_EQ(run.process.err.find(secret), std::string::npos) << secret << " on stderr";
        EXPECT_EQ(run.process.out.find(secret), std::string::npos) << secret << " on stdout";
    }
    for (const std::string& line : lines) {
        EXPECT_NE(run.log.find(line), std::string::npos)
            << "missing \"" << line << "\" in the log:\n"
            << run.log;
    }
}

// One element kind over every path of one source: fetched, fetched again,
// failed with a status (the scheme in upper case), failed to connect (in
// mixed case), and a URL of another scheme, which is a local name that is
// not there.
HostileCase everyPathOf(const char* name, SourceElement kind) {
    return HostileCase{
        name,
        [kind](Files& run) {
            const std::string ext = kind.extension;
            run.dir.write(
                "site/t.html",
                imagePage(element(kind, secretUrl("http", "/bytes/100/a" + ext)) +
                          element(kind, secretUrl("http", "/bytes/100/a" + ext)) +
                          element(kind, secretUrl("HTTP", "/status/404/b" + ext)) +
                          element(kind, secretUrl("Https", "/c" + ext, REFUSING_PORT)) +
                          element(kind, "ftp://alice:PASSWORD@nowhere/d" + ext + "?token=QUERY")));
        },
        0,
        {},
        true,
        {},
        {},
        {},
        [kind](const Outcome& run) {
            const std::string ext = kind.extension;
            const std::string fetched = shownUrl("http", "/bytes/100/a" + ext);
            const std::string status = shownUrl("HTTP", "/status/404/b" + ext);
            const std::string refused = shownUrl("Https", "/c" + ext, REFUSING_PORT);
            std::vector<std::string> lines = {
                "[LOG_INFO] download image :" + fetched,
                "[LOG_WARN] download error:" + status + ": HTTP status 404",
                "[LOG_ERROR] resource not in the package:" + status,
                "[LOG_WARN] download image fail:" + refused,
                "[LOG_ERROR] resource not in the package:" + refused,
                "[LOG_ERROR] LOCAL_FILE error ftp://nowhere/d" + ext + "\n",
                "[LOG_ERROR] resource not in the package:ftp://nowhere/d" + ext + "\n",
            };
            const std::string tag = kind.tag;
            if (tag == "embed") {
                lines.push_back("[LOG_WARN] embed src '" + fetched + "' is already attached");
                lines.push_back("[LOG_WARN] embed src '" + status + "' could not be fetched");
            } else if (tag == "audio" || tag == "video") {
                lines.push_back("[LOG_WARN] audio/video src '" + fetched + "' already exists");
            }
            expectNoSecret(run, lines);
            EXPECT_EQ(countOf(run.log, "download image :" + fetched), 1) << "fetched once";
        }};
}

// One source used by two kinds of element: the second is refused, its line
// naming the source.
HostileCase usedByTwoKinds(const char* name, SourceElement first, SourceElement second,
                           const char* line) {
    return HostileCase{name,
                       [first, second](Files& run) {
                           const std::string source = secretUrl("http", "/bytes/100/a.mp4");
                           run.dir.write("site/t.html", imagePage(element(first, source) +
                                                                  element(second, source)));
                       },
                       0,
                       {},
                       true,
                       {},
                       {},
                       {},
                       [line](const Outcome& run) {
                           const std::string shown = shownUrl("http", "/bytes/100/a.mp4");
                           expectNoSecret(run, {std::string(line) + "'" + shown + "'"});
                       }};
}

class HostileFetchingSecrets : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFetchingSecrets, NeverReachTheLog) {
    runHostileCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFetchingSecrets,
                         ::testing::Values(everyPathOf("img", {"img", ".png"}),
                                           everyPathOf("embed", {"embed", ".bin"}),
                                           everyPathOf("audio", {"audio", ".mp3"}),
                                           everyPathOf("video", {"video", ".mp4"}),
                                           everyPathOf("object", {"object", ".dat"}),
                                           usedByTwoKinds("embed_then_video", {"embed", ""},
                                                          {"video", ""},
                                                          "[LOG_ERROR] audio/video src "),
                                           usedByTwoKinds("video_then_embed", {"video", ""},
                                                          {"embed", ""}, "[LOG_WARN] embed src ")),
                         caseName);

// A run under the limits of the table, with its package read back when written.
struct TimedRun {
    testsupport::ProcessResult process;
    std::chrono::steady_clock::duration took{};
    std::string log;
};

TimedRun convert(const Files& files, unsigned seconds = 120) {
    const auto start = std::chrono::steady_clock::now();
    TimedRun run;
    run.process =
        testsupport::runPaginorLimited({"-t", files.templ, "-d", files.data, "-o", files.output,
                                        "-l", files.log, "-c", files.config},
                                       {seconds, 2048});
    run.took = std::chrono::steady_clock::now() - start;
    run.log = testsupport::readFile(files.log);
    return run;
}

// What a run that ran out of time had done: the end of its log and its
// standard error.
std::string lastWords(const TimedRun& run) {
    const size_t keep = 3000;
    const std::string tail =
        run.log.size() > keep ? run.log.substr(run.log.size() - keep) : run.log;
    return "log ends:\n" + tail + "\nstandard error:\n" + run.process.err;
}

// Servers that never answer, or send a byte a second: every download of the
// run shares one deadline, and the run ends soon after it, with the package
// written without them. Were each download to wait for its own slow-transfer
// limit instead, the forty would take 200 s: the time bound tells that (and
// a hang) from a run on a busy machine, which may take 25 s.
TEST(HostileFetchingTime, DownloadsThatNeverEndStopAtTheRunsDeadline) {
    TempDir dir;
    Files files(dir);
    files.limits({{"download_seconds", 3}});
    std::string images;
    for (int i = 0; i < 20; ++i) images += image(server().url("/silent/" + std::to_string(i)));
    for (int i = 0; i < 20; ++i) images += image(server().url("/trickle/" + std::to_string(i)));
    dir.write("site/t.html", imagePage(images));
    const TimedRun run = convert(files, 120);
    ASSERT_FALSE(run.process.timedOut) << lastWords(run);
    ASSERT_EQ(run.process.exitStatus, 0) << run.log.substr(0, 3000);
    EXPECT_EQ(countOf(run.log, "[LOG_ERROR] resource not in the package:"), 40);
    EXPECT_EQ(countOf(run.log,
                      ": the time for this run's downloads ran out "
                      "(limits.download_seconds)"),
              40);
    const testsupport::OfdPackage package = e2e::checkedPackage(files.output);
    EXPECT_TRUE(imageEntries(package).empty());
    EXPECT_EQ(package.textsInReadingOrder(0), (std::vector<std::string>{"hello"}));
}

// Without limits in the configuration: a server that sends nothing or a
// byte a second is dropped after 10 s, and one that never takes the
// connection after 10 s, long before the time all downloads share. The
// reasons say which limit ended each; the time bound only tells a hang (or
// a server waited for: 120 s for the silent one) from a busy machine.
TEST(HostileFetchingTime, DefaultLimitsDropSlowServersAfterTenSeconds) {
    TempDir dir;
    Files files(dir);
    const loadertest::FullQueue full;
    dir.write("site/t.html",
              imagePage(image(server().url("/silent/default")) +
                        image(server().url("/trickle/default")) + image(full.url())));
    const TimedRun run = convert(files, 110);
    ASSERT_FALSE(run.process.timedOut) << lastWords(run);
    ASSERT_EQ(run.process.exitStatus, 0) << run.log.substr(0, 3000);
    // Two at a time: 10 s, then 10 s more for the third.
    EXPECT_GE(run.took, std::chrono::seconds(19));
    EXPECT_EQ(countOf(run.log, ": slower than 1024 bytes a second for 10 s"), 2) << run.log;
    EXPECT_EQ(countOf(run.log, "download error:" + full.url() + ": no connection within 10 s"), 1)
        << run.log;
    EXPECT_TRUE(imageEntries(e2e::checkedPackage(files.output)).empty());
}

// The default deadline holds a catalogue of 500 pictures from a server that
// takes 1 s to answer each, two at a time. Scaled down: ten pictures of
// 400 ms each under the default scaled by the same measure (4 s of answers
// against the 500 s of the catalogue) are all stored. Under a deadline of
// 1 s the same pictures do not all arrive: the catalogue would pass a small
// deadline, so the first run shows the default's room, not a lax test.
TEST(HostileFetchingTime, ASlowCatalogueArrivesWholeWithinTheDefaultDeadlinesMeasure) {
    constexpr uint64_t PICTURES = 10;
    constexpr uint64_t ANSWER_MS = 400;
    constexpr uint64_t CATALOGUE_MS = 500 * 1000;
    const uint64_t scaled =
        (RunLimits{}.downloadSeconds * PICTURES * ANSWER_MS + CATALOGUE_MS - 1) / CATALOGUE_MS;
    for (const uint64_t deadline : {scaled, uint64_t{1}}) {
        SCOPED_TRACE("download_seconds " + std::to_string(deadline));
        TempDir dir;
        Files files(dir);
        files.limits({{"download_seconds", deadline}});
        std::string images;
        for (uint64_t i = 0; i < PICTURES; ++i) {
            images += image(server().url("/late/" + std::to_string(ANSWER_MS) + "?run=" +
                                         std::to_string(deadline) + "-" + std::to_string(i)));
        }
        dir.write("site/t.html", imagePage(images));
        const TimedRun run = convert(files);
        ASSERT_FALSE(run.process.timedOut) << lastWords(run);
        ASSERT_EQ(run.process.exitStatus, 0) << run.log.substr(0, 3000);
        const size_t stored = imageEntries(e2e::checkedPackage(files.output)).size();
        const auto ranOut = static_cast<size_t>(countOf(run.log, "(limits.download_seconds)"));
        if (deadline == scaled) {
            EXPECT_EQ(stored, PICTURES) << run.log.substr(0, 3000);
            EXPECT_EQ(ranOut, 0U);
        } else {
            EXPECT_LT(stored, PICTURES);
            EXPECT_EQ(stored + ranOut, PICTURES) << run.log.substr(0, 3000);
        }
    }
}

// A data URL that is not an image is named in a short line, without its payload.
TEST(HostileFetchingLog, ADataUrlThatIsNoImageIsNotRepeatedInTheLog) {
    TempDir dir;
    Files files(dir);
    const std::string payload = repeat("PHA+c2VjcmV0PC9wPg==", 1) + repeat("QUJD", 3000);
    dir.write("site/t.html", imagePage(image("data:text/html;base64," + payload)));
    const TimedRun run = convert(files);
    EXPECT_EQ(run.process.exitStatus, 0) << run.log.substr(0, 3000);
    EXPECT_EQ(run.log.find("QUJDQUJD"), std::string::npos) << run.log.substr(0, 3000);
    EXPECT_EQ(run.log.find("PHA+"), std::string::npos);
    size_t start = 0;
    for (size_t end = run.log.find('\n'); end != std::string::npos;
         start = end + 1, end = run.log.find('\n', start)) {
        EXPECT_LT(end - start, 200u) << run.log.substr(start, 300);
    }
}

// Swaps two names in the template folder again and again: one a regular
// file, the other a link to the secret beside the folder.
class Swapper {
  public:
    Swapper(const std::string& a, const std::string& b)
        : thread([this, a, b] {
              while (!stopping.load()) {
                  for (int i = 0; i < 1000; ++i) {
                      renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
                  }
              }
          }) {}
    ~Swapper() {
        stopping.store(true);
        thread.join();
    }
    Swapper(const Swapper&) = delete;
    Swapper& operator=(const Swapper&) = delete;

  private:
    std::atomic<bool> stopping{false};
    std::thread thread;
};

// Runs go on while a file the template names is swapped between a regular
// file and a link out of the folder: the secret never reaches a package,
// whether the file is an image or an included template.
TEST(HostileFetchingRace, AFileSwappedForALinkOutOfTheFolderIsNeverRead) {
    const std::string SECRET = "TOP-SECRET-CONTENT";
    for (const bool include : {false, true}) {
        TempDir dir;
        Files files(dir);
        dir.write("secret.txt", SECRET);
        dir.write("site/x.png", include ? "included text" : "REGULAR-PNG");
        std::filesystem::create_symlink("../secret.txt", dir.path() / "site/y.png");
        dir.write("site/t.html", include
                                     ? "<html><body><p>{% include \"x.png\" %}</p></body></html>"
                                     : imagePage(image("x.png")));
        int packages = 0;
        {
            const Swapper swapper(dir.file("site/x.png"), dir.file("site/y.png"));
            for (int i = 0; i < 20; ++i) {
                std::filesystem::remove(files.output);
                const TimedRun run = convert(files);
                ASSERT_FALSE(run.process.timedOut) << lastWords(run);
                if (!std::filesystem::exists(files.output)) {
                    // Only an include can fail the run: it is refused, with its reason.
                    EXPECT_TRUE(include);
                    EXPECT_NE(run.log.find("outside the template folder"), std::string::npos)
                        << run.log.substr(0, 2000);
                    continue;
                }
                ++packages;
                std::string why;
                const auto package = testsupport::OfdPackage::open(files.output, &why);
                ASSERT_TRUE(package.has_value()) << why;
                for (const auto& [name, bytes] : package->entries) {
                    EXPECT_EQ(bytes.find(SECRET), std::string::npos) << name << " in run " << i;
                }
                for (const auto& text : package->textsInReadingOrder(0)) {
                    EXPECT_EQ(text.find("TOP"), std::string::npos) << text;
                }
            }
        }
        // The image never fails the run; the include does whenever it meets the link.
        if (!include) {
            EXPECT_EQ(packages, 20);
        }
    }
}

}  // namespace
