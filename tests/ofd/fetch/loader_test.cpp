/*
 * Tests the Loader end to end. Each test queues resource tasks whose sources are loopback URLs
 * served by HttpServer, data URLs, or paths under a temporary template directory, then stops the
 * loader and checks what reached the archive and the log. Remote tests cover redirects, error
 * statuses, time and size limits, the shared deadline, parallel downloads and entry order. The
 * other groups cover base64 decoding and refused media types, confinement to the template
 * directory, stopping, missing entries, the fetched-bytes budget and an archive given by a
 * callback. LogCapture slices the shared log, so its lines hold only what was logged after it was
 * made.
 */
#include "ofd/fetch/loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "http_server.h"
#include "loader_fixture.h"
#include "support/temp_dir.h"
#include "support/thread_signals.h"

using loadertest::countContaining;
using loadertest::HttpServer;
using loadertest::LogCapture;
using loadertest::patternBytes;
using loadertest::resourceTask;
using loadertest::runTasks;
using loadertest::TemplateDirScope;
using loadertest::TestArchive;
using testsupport::TempDir;

namespace {

using Entries = std::map<std::string, std::string>;

TEST(LoaderRemote, StoresTheBodyUnderTheEntryName) {
    HttpServer server;
    LogCapture log;
    // A scheme is the same in any case.
    const std::string upperCase = "HTTP" + server.url("/bytes/40").substr(4);
    // The redirect is followed to /bytes/20, and the HTML body of the 404 response is not stored,
    // so only three entries reach the archive.
    const Entries entries = runTasks({
        resourceTask(server.url("/bytes/3000"), "Doc_0/Res/Image_1.png"),
        resourceTask(server.url("/redirect/bytes/20"), "Doc_0/Attachs/a.bin"),
        resourceTask(server.url("/status/404"), "Doc_0/Res/Image_2.png"),
        resourceTask(upperCase, "Doc_0/Res/Image_3.png"),
    });
    EXPECT_EQ(entries, (Entries{{"Doc_0/Res/Image_1.png", patternBytes(3000)},
                                {"Doc_0/Attachs/a.bin", patternBytes(20)},
                                {"Doc_0/Res/Image_3.png", patternBytes(40)}}));
    // The failure is logged once, with the full URL of the 404 route.
    EXPECT_EQ(countContaining(log.lines(), "download image fail:" + server.url("/status/404")), 1);
}

TEST(LoaderRemote, TimeLimitAndSizeCapAreSettings) {
    HttpServer server;
    LoaderSettings settings;
    settings.lowSpeedTime = std::chrono::seconds(1);
    settings.maxResourceBytes = 1000;
    // /slow announces 10 bytes and sends none, so the one-second low-speed time ends it. 1001
    // bytes exceed the cap of 1000 whether the length is announced or only seen while streaming,
    // and exactly 1000 still fits.
    const Entries entries = runTasks({resourceTask(server.url("/slow"), "slow.png"),
                                      resourceTask(server.url("/bytes/1001"), "big.png"),
                                      resourceTask(server.url("/stream/1001"), "big2.png"),
                                      resourceTask(server.url("/bytes/1000"), "fits.png")},
                                     settings);
    EXPECT_EQ(entries, (Entries{{"fits.png", patternBytes(1000)}}));
}

// The downloads share one deadline, counted from the first one's start:
// those still running end at it, and those after it fail at once, without a
// request. Two run at a time, so only two of the servers that never finish
// are asked.
TEST(LoaderRemote, DownloadsShareOneDeadline) {
    HttpServer server;
    LoaderSettings settings;
    settings.downloadTime = std::chrono::milliseconds(1500);
    LogCapture log;
    TestArchive archive;
    std::chrono::steady_clock::duration took{};
    {
        Loader loader(archive.handle(), archive.mutex(), 2, settings);
        // Not yet counting: no download has begun.
        std::this_thread::sleep_for(std::chrono::milliseconds(1600));
        // Timing starts at the first addTask, 1.6 s after the loader was built. With a 1.5 s
        // deadline, stop can only take about that long if the clock starts with the first
        // download.
        const auto start = std::chrono::steady_clock::now();
        loader.addTask(resourceTask(server.url("/bytes/10"), "first"));
        for (int i = 0; i < 6; ++i) {
            loader.addTask(resourceTask(server.url("/trickle/" + std::to_string(i)),
                                        "trickle" + std::to_string(i)));
        }
        loader.addTask(resourceTask(server.url("/bytes/11"), "late"));
        loader.stop();
        took = std::chrono::steady_clock::now() - start;
        // Seven entries are missing: the six trickles, which cannot finish within 1.5 s at one
        // byte a second, and late, which comes after the deadline.
        EXPECT_EQ(loader.missingEntries().size(), 7u);
    }
    // Not counted from the loader's start, but from the first download's.
    EXPECT_GE(took, std::chrono::milliseconds(1400));
    EXPECT_EQ(archive.close(), (Entries{{"first", patternBytes(10)}}));
    // late is refused without ever reaching the server.
    EXPECT_EQ(server.requests("/bytes/11"), 0);
    int asked = 0;
    for (int i = 0; i < 6; ++i) asked += server.requests("/trickle/" + std::to_string(i));
    EXPECT_LE(asked, 2);
    const auto lines = log.lines();
    // All lines are joined so they can be printed if the next count is wrong.
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    EXPECT_EQ(countContaining(lines, "the time for this run's downloads ran out"), 7) << all;
    // Each of the seven failures logs both the deadline reason and the missing-entry error.
    EXPECT_EQ(countContaining(lines, "[LOG_ERROR] resource not in the package:"), 7);
}

TEST(LoaderRemote, TwoTasksRunAtTheSameTime) {
    HttpServer server;
    // Each request is answered only once the other one has arrived too.
    const Entries entries = runTasks({resourceTask(server.url("/together"), "one.png"),
                                      resourceTask(server.url("/together"), "two.png")});
    // Downloaded one after the other, the first request would wait 5 s and get 503, so its body
    // would not be stored and one.png would be absent.
    EXPECT_EQ(entries, (Entries{{"one.png", "together"}, {"two.png", "together"}}));
}

TEST(LoaderRemote, FilesJoinTheArchiveInTaskOrderWhateverOrderTheyFinishIn) {
    HttpServer server;
    TestArchive archive;
    {
        // The data URL finishes first; the two downloads wait for each other.
        Loader loader(archive.handle(), archive.mutex(), 2);
        loader.addTask(resourceTask(server.url("/together"), "Doc_0/Res/Image_1.png"));
        // This task finishes at once while the two downloads around it wait for each other, yet
        // names() must still list the entries in the order they were added.
        loader.addTask(resourceTask("data:image/png;base64,QUJD", "Doc_0/Res/Image_2.png"));
        loader.addTask(resourceTask(server.url("/together"), "Doc_0/Res/Image_3.png"));
        loader.stop();
    }
    const Entries entries = archive.close();
    EXPECT_EQ(entries.at("Doc_0/Res/Image_2.png"), "ABC");
    EXPECT_EQ(archive.names(), (std::vector<std::string>{
                                   "Doc_0/Res/Image_1.png",
                                   "Doc_0/Res/Image_2.png",
                                   "Doc_0/Res/Image_3.png",
                               }));
}

TEST(LoaderInline, DecodesDataUrls) {
    const struct {
        const char* source;
        const char* stored;  // nullptr: no entry
    } cases[] = {
        {"data:image/png;base64,QQ==", "A"},
        {"data:image/png;base64,QUI=", "AB"},
        {"data:image/jpeg;base64,QUJD", "ABC"},  // stored whatever the media type
        {"data:image/png,QUJD", "ABC"},          // the word base64 is not needed
        // Padding anywhere but at the end, or characters outside the alphabet.
        {"data:image/png,QUJD=XYZ", nullptr},
        {"data:image/png;base64,QUJD====QUJD", nullptr},
        {"data:image/png;base64,QQ==QUJD", nullptr},
        {"data:image/png;base64,QU\nJD", nullptr},
        {"data:image/png;base64,QU-D", nullptr},
        {"data:image/png;base64,QU_D", nullptr},
        {"data:image/png;base64,QUJ", nullptr},
        {"data:image/png;base64,QUJDR", nullptr},
    };
    std::vector<Task> tasks;
    Entries expected;
    // Each entry name holds its case index; refused cases add nothing to expected.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string entry = "Doc_0/Res/Image_" + std::to_string(i) + ".png";
        tasks.push_back(resourceTask(cases[i].source, entry));
        if (cases[i].stored != nullptr) expected[entry] = cases[i].stored;
    }
    LogCapture log;
    // Standard output is captured to check that no case prints anything.
    testing::internal::CaptureStdout();
    const Entries entries = runTasks(tasks);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(entries, expected);
    // Each refused payload is named, without its data: why, then that it is missing.
    const auto lines = log.lines();
    // Eight cases are refused, and each logs one warning and one error, which makes the 16 log
    // lines. No line may contain QUJD, so a payload never appears in the log.
    EXPECT_EQ(countContaining(lines, "[LOG_WARN] inline data is not valid base64:data:image/png"),
              8);
    EXPECT_EQ(countContaining(lines, "[LOG_ERROR] resource not in the package:data:image/png"), 8);
    EXPECT_EQ(countContaining(lines, "[LOG_"), 16);
    EXPECT_EQ(countContaining(lines, "QUJD"), 0);
}

// A data URL of another media type is no picture: refused in a short line
// that does not repeat its payload.
TEST(LoaderInline, DataUrlsThatAreNotImagesAreRefused) {
    // 3000 characters, far beyond the 160-character line bound checked at the end, so a line that
    // repeated the payload would fail it.
    const std::string payload(3000, 'A');
    LogCapture log;
    // b has an upper-case DATA scheme and c a 200-character media type. All three end as missing
    // entries, and the checks below require that neither the payload nor the long type appears in
    // full.
    const Entries entries = runTasks({
        resourceTask("data:text/html;base64," + payload, "Doc_0/Res/a.png"),
        resourceTask("DATA:image/png;base64," + payload, "Doc_0/Res/b.png"),
        resourceTask("data:" + std::string(200, 'x') + "," + payload, "Doc_0/Res/c.png"),
    });
    EXPECT_TRUE(entries.empty());
    const auto lines = log.lines();
    EXPECT_EQ(countContaining(lines,
                              "[LOG_WARN] inline data that is not an image "
                              "refused:data:text/html;base64,..."),
              1);
    EXPECT_EQ(countContaining(lines,
                              "[LOG_ERROR] resource not in the package:DATA:image/png;"
                              "base64,..."),
              1);
    EXPECT_EQ(countContaining(lines, "[LOG_ERROR] resource not in the package:"), 3);
    EXPECT_EQ(countContaining(lines, "AAAA"), 0);
    EXPECT_EQ(countContaining(lines, std::string(70, 'x')), 0);
    // Every captured line, warnings and errors alike, stays under 160 characters.
    for (const std::string& line : lines) EXPECT_LT(line.size(), 160u) << line;
}

TEST(LoaderInline, EmptyPayloadIsPrinted) {
    LogCapture log;  // the failure is logged too
    testing::internal::CaptureStdout();
    const Entries entries = runTasks({resourceTask("data:image/png;base64,", "Doc_0/Res/a.png")});
    const std::string first = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    runTasks({resourceTask("data:image/png", "Doc_0/Res/b.png")});
    const std::string second = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(first, "base64Data error Doc_0/Res/a.png\n");
    EXPECT_EQ(second, "base64Data error Doc_0/Res/b.png\n");
    // An empty payload after the comma and a source with no comma each print one message naming
    // the entry. Only one log line shows a source shortened to "data:image/png...".
    EXPECT_EQ(
        countContaining(log.lines(), "[LOG_ERROR] resource not in the package:data:image/png..."),
        1);
}

// Each test gets a fresh tree. It holds a regular file, an empty file, a directory and a FIFO
// named like pictures, plus symbolic links that point outside the templates directory, inside it,
// and up to the root.
class LoaderLocal : public ::testing::Test {
  protected:
    void SetUp() override {
        templates = root.path() / "templates";
        std::filesystem::create_directories(templates / "img");
        root.write("templates/img/a.png", "PNG-A");
        root.write("templates/b.png", "PNG-B");
        root.write("templates/empty.png", "");
        root.write("secret.txt", "outside the template directory");
        std::filesystem::create_directory(templates / "dir.png");
        // ASSERT stops the test if the FIFO cannot be made, because the refusal test depends on
        // it.
        ASSERT_EQ(mkfifo((templates / "fifo.png").c_str(), 0600), 0);
        std::filesystem::create_symlink(root.path() / "secret.txt", templates / "escape.png");
        // A relative link target, resolved from the link's own directory to templates/img/a.png.
        std::filesystem::create_symlink("img/a.png", templates / "inside.png");
        std::filesystem::create_symlink(root.path(), templates / "up");
    }

    TempDir root;
    std::filesystem::path templates;
};

TEST_F(LoaderLocal, ReadsFilesInsideTheTemplateDirectory) {
    TemplateDirScope scope(templates.string());
    LogCapture log;
    const Entries entries = runTasks({
        resourceTask("img/a.png", "e1"),
        resourceTask("./b.png", "e2"),
        resourceTask("/img/a.png", "e3"),  // appended: stays under the directory
        resourceTask("inside.png", "e4"),  // a symbolic link that stays inside
        resourceTask("img/../b.png", "e5"),
    });
    EXPECT_EQ(
        entries,
        (Entries{
            {"e1", "PNG-A"}, {"e2", "PNG-B"}, {"e3", "PNG-A"}, {"e4", "PNG-A"}, {"e5", "PNG-B"}}));
    // Successful local reads log nothing at all.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(LoaderLocal, RefusesWhatIsNotAReadableFileInside) {
    const struct {
        const char* source;
        const char* warning;  // nullptr: only the error line
    } cases[] = {
        {"missing.png", nullptr},
        {"empty.png", nullptr},
        {"dir.png", "is not a regular file"},
        {"fifo.png", "is not a regular file"},
        {"../secret.txt", "outside the template directory"},
        {"escape.png", "outside the template directory"},
        {"up/secret.txt", "outside the template directory"},
        {"/../secret.txt", "outside the template directory"},
    };
    TemplateDirScope scope(templates.string());
    std::vector<Task> tasks;
    // The "e/" prefix gives each case its own entry name.
    for (const auto& c : cases)
        tasks.push_back(resourceTask(c.source, std::string("e/") + c.source));
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(runTasks(tasks).empty());
    // A wait on the FIFO would never end; anything short of a hang is fine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    const auto lines = log.lines();
    for (const auto& c : cases) {
        // Every case logs one error with its source as given. The six with a reason also log a
        // warning whose path is templateDir and the source joined by a slash.
        EXPECT_EQ(countContaining(lines, std::string("[LOG_ERROR] LOCAL_FILE error ") + c.source),
                  1)
            << c.source;
        if (c.warning != nullptr) {
            const std::string path = templates.string() + "/" + c.source;
            EXPECT_EQ(countContaining(
                          lines, std::string("[LOG_WARN] local file ") + c.warning + ":" + path),
                      1)
                << c.source;
        }
    }
    // missing.png and empty.png log no warning, which leaves exactly six.
    EXPECT_EQ(countContaining(lines, "[LOG_WARN]"), 6);
}

TEST_F(LoaderLocal, FileAboveTheSizeCapIsRefused) {
    // 2049 bytes is one past the cap of 2048, and exactly 2048 is kept.
    root.write("templates/big.png", std::string(2049, 'x'));
    root.write("templates/fits.png", std::string(2048, 'y'));
    TemplateDirScope scope(templates.string());
    LoaderSettings settings;
    settings.maxResourceBytes = 2048;
    LogCapture log;
    const Entries entries =
        runTasks({resourceTask("big.png", "big"), resourceTask("fits.png", "fits")}, settings);
    EXPECT_EQ(entries, (Entries{{"fits", std::string(2048, 'y')}}));
    const auto lines = log.lines();
    // The warning names the cap and the full path of the refused file.
    EXPECT_EQ(countContaining(lines, "[LOG_WARN] local file larger than 2048 bytes:" +
                                         templates.string() + "/big.png"),
              1);
    EXPECT_EQ(countContaining(lines, "[LOG_ERROR] LOCAL_FILE error big.png"), 1);
}

// An empty templateDir falls back to the working directory, which is moved into templates here.
// ../secret.txt and the absolute path both lead out of it and are refused.
TEST_F(LoaderLocal, NoTemplateDirectoryMeansTheWorkingDirectory) {
    TemplateDirScope scope("");
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(templates);
    const Entries entries =
        runTasks({resourceTask("img/a.png", "in"), resourceTask("../secret.txt", "out"),
                  resourceTask((root.path() / "secret.txt").string(), "abs")});
    std::filesystem::current_path(saved);
    EXPECT_EQ(entries, (Entries{{"in", "PNG-A"}}));
}

TEST_F(LoaderLocal, SameSourceTwice) {
    TemplateDirScope scope(templates.string());
    // Two entries for one source: each gets the bytes.
    EXPECT_EQ(runTasks({resourceTask("b.png", "x"), resourceTask("b.png", "y")}),
              (Entries{{"x", "PNG-B"}, {"y", "PNG-B"}}));
    // One entry name twice: the later addition replaces the other.
    const Entries replaced = runTasks({resourceTask("b.png", "z"), resourceTask("img/a.png", "z")});
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_TRUE(replaced.at("z") == "PNG-A" || replaced.at("z") == "PNG-B");
}

TEST(LoaderLifecycle, StopTwiceAndTasksAfterStop) {
    HttpServer server;
    TestArchive archive;
    LogCapture log;
    {
        Loader loader(archive.handle(), archive.mutex(), 2);
        loader.addTask(resourceTask(server.url("/bytes/10"), "a"));
        loader.stop();
        const auto start = std::chrono::steady_clock::now();
        // The second stop has nothing left to wait for.
        loader.stop();
        // Nothing is left to wait for; the bound only tells that from a hang.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        // Added after stop, so it is logged as dropped and never requested.
        loader.addTask(resourceTask(server.url("/bytes/11"), "late"));
    }  // the destructor stops once more
    EXPECT_EQ(archive.close(), (Entries{{"a", patternBytes(10)}}));
    EXPECT_EQ(server.requests("/bytes/11"), 0);
    EXPECT_EQ(countContaining(log.lines(), "[LOG_ERROR] loader stopped, task dropped:late"), 1);
}

TEST(LoaderLifecycle, DestructorFinishesQueuedTasks) {
    HttpServer server;
    TestArchive archive;
    {
        // There is no stop call: leaving the scope must still complete all twenty queued
        // downloads.
        Loader loader(archive.handle(), archive.mutex(), 2);
        for (int i = 0; i < 20; ++i) {
            loader.addTask(resourceTask(server.url("/bytes/" + std::to_string(100 + i)),
                                        "e" + std::to_string(i)));
        }
    }
    const Entries entries = archive.close();
    ASSERT_EQ(entries.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(entries.at("e" + std::to_string(i)), patternBytes(100 + i));
    }
}

TEST(LoaderLifecycle, WithoutWorkersStopDoesTheWork) {
    TestArchive archive;
    {
        // With zero workers, stop still does the queued task.
        Loader loader(archive.handle(), archive.mutex(), 0);
        loader.addTask(resourceTask("data:image/png;base64,QUJD", "a"));
        loader.stop();
    }
    EXPECT_EQ(archive.close(), (Entries{{"a", "ABC"}}));
}

TEST(LoaderLifecycle, WithoutArchiveEveryTaskStillRuns) {
    HttpServer server;
    LogCapture log;
    {
        std::mutex zipMutex;
        // With a null archive, downloads, decoding and file reads still happen, but nothing is
        // added to a ZIP.
        Loader loader(nullptr, &zipMutex, 2);
        loader.addTask(resourceTask(server.url("/bytes/10"), "a"));
        loader.addTask(resourceTask("data:image/png;base64,QUJD", "b"));
        loader.addTask(resourceTask("missing-file.png", "c"));
        loader.stop();
    }
    // One request on the server shows the download really ran.
    EXPECT_EQ(server.requests("/bytes/10"), 1);
    const auto lines = log.lines();
    EXPECT_EQ(countContaining(lines, "LOCAL_FILE error missing-file.png"), 1);
    EXPECT_EQ(countContaining(lines, "adding file to ZIP"), 0);
}

TEST(LoaderLifecycle, WorkersNeverTakeTheInterruptSignals) {
    const auto before = testsupport::threadsBlockingInterrupts();
    std::mutex zipMutex;
    Loader loader(nullptr, &zipMutex, 2);
    // Compares the threads that block the interrupt signals before and after the loader is built;
    // every new thread must block them.
    const auto started = testsupport::newThreads(before, testsupport::threadsBlockingInterrupts());
    loader.stop();
    // Sanitizer runtimes may start a thread of their own with the first one.
    EXPECT_GE(started.count, 2);
    EXPECT_EQ(started.blocking, started.count);
}

}  // namespace

namespace {

TEST(LoaderMissing, EntriesThatAddedNothingAreKnownAfterStopAndNamedOnce) {
    HttpServer server;
    TempDir dir;
    dir.write("here.png", "PNG");
    dir.write("big.png", std::string(17, 'x'));
    TemplateDirScope scope(dir.path().string());
    LogCapture log;
    TestArchive archive;
    LoaderSettings settings;
    settings.maxResourceBytes = 16;
    Loader loader(archive.handle(), archive.mutex(), 2, settings);
    loader.addTask(resourceTask("here.png", "Doc_0/Res/a.png"));
    loader.addTask(resourceTask("gone.png", "Doc_0/Res/b.png"));
    loader.addTask(resourceTask("data:image/png;base64,QUJ", "Doc_0/Res/c.png"));
    // The URL carries user credentials, and the check below requires that "pw@" never appears in
    // the log.
    loader.addTask(resourceTask(
        "http://user:pw@127.0.0.1:" + std::to_string(server.port()) + "/status/500?q=1",
        "Doc_0/Res/d.png"));
    // Above the size cap, from a file and from the network.
    loader.addTask(resourceTask("big.png", "Doc_0/Res/e.png"));
    loader.addTask(resourceTask(server.url("/bytes/17"), "Doc_0/Res/f.png"));
    Task font = resourceTask("no-font.ttf", "Doc_0/Res/font_9.ttf");
    font.type = TASK_FONT_SUBSET;  // font subsets report their own failures
    loader.addTask(font);
    loader.stop();
    // The font subset is not listed although its file is missing, and here.png succeeded, so five
    // entries remain.
    EXPECT_EQ(loader.missingEntries(),
              (std::set<std::string>{"Doc_0/Res/b.png", "Doc_0/Res/c.png", "Doc_0/Res/d.png",
                                     "Doc_0/Res/e.png", "Doc_0/Res/f.png"}));
    const auto lines = log.lines();
    EXPECT_EQ(countContaining(lines, "[LOG_ERROR] resource not in the package:"), 5);
    EXPECT_EQ(countContaining(lines, "[LOG_ERROR] resource not in the package:big.png"), 1);
    EXPECT_EQ(countContaining(lines, "[LOG_ERROR] resource not in the package:gone.png"), 1);
    EXPECT_EQ(countContaining(lines, "[LOG_ERROR] resource not in the package:http://127.0.0.1:" +
                                         std::to_string(server.port()) + "/status/500"),
              1);
    EXPECT_EQ(countContaining(lines, "pw@"), 0);
    archive.close();
}

}  // namespace

namespace {

// Downloads, inline data and local files take from one budget; the fetch that
// would pass it fails and names the setting. Without workers the tasks run in
// order, so which one passes it is known.
TEST(LoaderBudget, FetchedFilesShareOneBudget) {
    HttpServer server;
    TempDir dir;
    dir.write("eight.png", "12345678");
    dir.write("six.png", "123456");
    TemplateDirScope scope(dir.path().string());
    LoaderSettings settings;
    settings.maxFetchedBytes = 20;
    LogCapture log;
    TestArchive archive;
    {
        // Zero workers run the tasks one by one in this order, so the running total is fixed. The
        // 10-byte download would make 24 and is refused, six.png reaches exactly 20, and every
        // later fetch would go past it.
        Loader loader(archive.handle(), archive.mutex(), 0, settings);
        loader.addTask(resourceTask("eight.png", "a"));                       // 8
        loader.addTask(resourceTask("data:image/png;base64,QUJDREVG", "b"));  // 14
        loader.addTask(resourceTask(server.url("/bytes/10"), "c"));           // refused
        loader.addTask(resourceTask("six.png", "d"));                         // 20
        loader.addTask(resourceTask("data:image/png;base64,QQ==", "e"));      // refused
        loader.addTask(resourceTask("eight.png", "f"));                       // refused
        loader.stop();
        EXPECT_EQ(loader.missingEntries(), (std::set<std::string>{"c", "e", "f"}));
    }
    EXPECT_EQ(archive.close(), (Entries{{"a", "12345678"}, {"b", "ABCDEF"}, {"d", "123456"}}));
    const auto lines = log.lines();
    const std::string reason =
        "the files fetched by this run would pass their limit of 20 bytes (limits.fetched_bytes)";
    // Three refusals give three lines with the reason; only the local file's warning is also
    // checked word for word.
    EXPECT_EQ(countContaining(lines, reason), 3);
    EXPECT_EQ(countContaining(lines, "[LOG_WARN] local file refused:" + dir.path().string() +
                                         "/eight.png: " + reason),
              1);
    EXPECT_EQ(countContaining(lines, "[LOG_ERROR] resource not in the package:"), 3);
}

}  // namespace

namespace {

// The archive is asked for once, by the thread that stops the loader, and
// the fetched files join it then.
TEST(LoaderArchiveSource, AskedAtTheStopAndFilled) {
    TestArchive archive;
    std::vector<std::thread::id> askedOn;
    // Records the thread on which the loader asks for the archive.
    const Loader::ArchiveSource source = [&] {
        askedOn.push_back(std::this_thread::get_id());
        return archive.handle();
    };
    {
        Loader loader(source, archive.mutex(), 2);
        loader.addTask(resourceTask("data:image/png;base64,QUJD", "Doc_0/Res/a.png"));
        loader.stop();
        EXPECT_TRUE(loader.missingEntries().empty());
    }
    // Asked exactly once, on the test thread that called stop.
    EXPECT_EQ(askedOn, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(archive.close(), (Entries{{"Doc_0/Res/a.png", "ABC"}}));
}

// An archive that cannot be made (the source gives none) leaves every
// fetched file out, each logged and known as missing.
TEST(LoaderArchiveSource, WithoutAnArchiveTheFetchedFilesAreMissing) {
    LogCapture log;
    std::set<std::string> missing;
    {
        std::mutex zipMutex;
        // The source gives no archive, so both decoded payloads count as missing.
        Loader loader([] { return static_cast<zip_t*>(nullptr); }, &zipMutex, 2);
        loader.addTask(resourceTask("data:image/png;base64,QUJD", "Doc_0/Res/a.png"));
        loader.addTask(resourceTask("data:image/png;base64,REVG", "Doc_0/Res/b.png"));
        loader.stop();
        missing = loader.missingEntries();
    }
    EXPECT_EQ(missing, (std::set<std::string>{"Doc_0/Res/a.png", "Doc_0/Res/b.png"}));
    EXPECT_EQ(countContaining(log.lines(), "resource not in the package:data:image/png;base64,"),
              2);
}

}  // namespace
