// A long conversion stopped by SIGTERM, SIGINT or SIGHUP while it lays out,
// while it writes the package parts and while it closes the archive: the
// output folder holds nothing new (no package, no temporary file), an earlier
// output file is byte-identical, the status is 128 + the signal, and the log
// says so. Every wait has a time limit, so that a hang fails the test.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

using testsupport::TempDir;

namespace {

// Only tells a hang: a run here takes seconds, a few times that on a busy machine.
constexpr auto TIME_LIMIT = std::chrono::seconds(120);
const std::string EARLIER_OUTPUT = "the bytes of an earlier package";

// A few hundred pages (a page break after every block of four lines): each
// phase lasts long enough to be caught, yet the whole run takes seconds. The
// pages are made and compressed on several threads before the archive
// closes, so closing alone would be over in moments: the attached file is
// compressed while the archive closes and keeps that phase long enough.
std::string longDocument() {
    std::string html = "<html><body><embed src=\"filler.txt\" name=\"filler.txt\">";
    for (int page = 0; page < 400; ++page) {
        html += "<div style=\"page-break-after: always\">";
        for (int line = 0; line < 4; ++line) {
            html += "<div><span>Page " + std::to_string(page) + " line " + std::to_string(line) +
                    ": 发票 amount " + std::to_string(page * 7 + line) +
                    " paid in full.</span></div>";
        }
        html += "</div>";
    }
    return html + "</body></html>";
}

// About 24 MiB of numbered lines: deflate has real work with them.
std::string fillerText() {
    std::string text;
    text.reserve(24u << 20);
    for (long long line = 0; text.size() < (24u << 20); ++line) {
        text += "filler line " + std::to_string(line) + " of the attachment, " +
                std::to_string(line * 7919 % 104729) + "\n";
    }
    return text;
}

enum class Phase { Layout, PartWriting, ArchiveClose };

struct InterruptCase {
    const char* name;
    Phase phase;
    std::vector<int> signals;  // sent one right after the other
};

void PrintTo(const InterruptCase& c, std::ostream* os) {
    *os << c.name;
}

bool hasTemporaryFile(const std::filesystem::path& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with("out.ofd.part-")) return true;
    }
    return false;
}

// Polls until the phase has begun; false when the run ended first or the
// time limit passed.
bool waitForPhase(testsupport::BackgroundProcess& run, Phase phase, const std::string& logPath,
                  const std::filesystem::path& outputDir) {
    const auto deadline = std::chrono::steady_clock::now() + TIME_LIMIT;
    while (std::chrono::steady_clock::now() < deadline && !run.ended()) {
        switch (phase) {
            case Phase::Layout:
                if (testsupport::readFile(logPath).find("begin calculate layout tree") !=
                    std::string::npos)
                    return true;
                break;
            case Phase::PartWriting:
                if (testsupport::readFile(logPath).find("build document struct is complete") !=
                    std::string::npos)
                    return true;
                break;
            case Phase::ArchiveClose:
                // The temporary file appears when the archive starts closing;
                // the log line is waited for too, because the log is written
                // by its own thread and a line still queued when the signal
                // comes is not written.
                if (hasTemporaryFile(outputDir) &&
                    testsupport::readFile(logPath).find("build font is complete") !=
                        std::string::npos)
                    return true;
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

const char* signalName(int signalNumber) {
    switch (signalNumber) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "SIGHUP";
    }
}

class Interrupted : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(Interrupted, LeavesNothingBehind) {
    const auto& p = GetParam();
    TempDir dir;
    const std::string templ = dir.write("t.html", longDocument());
    const std::string data = dir.write("d.json", "{}");
    dir.write("filler.txt", fillerText());
    const std::string logPath = dir.file("run.log");
    const std::filesystem::path outputDir = dir.path() / "out";
    const std::string output = dir.write("out/out.ofd", EARLIER_OUTPUT);

    testsupport::BackgroundProcess run(PAGINOR_BINARY, {"-t", templ, "-d", data, "-o", output, "-l",
                                                        logPath, "-c", e2e::defaultConfig()});
    ASSERT_TRUE(waitForPhase(run, p.phase, logPath, outputDir)) << "the phase was not reached\n"
                                                                << testsupport::readFile(logPath);
    for (const int signalNumber : p.signals) run.signal(signalNumber);
    const auto status = run.wait(TIME_LIMIT);
    ASSERT_TRUE(status.has_value()) << "still running after the time limit";

    // Whichever of the signals was taken first ends the run.
    std::set<int> expected;
    for (const int signalNumber : p.signals) expected.insert(128 + signalNumber);
    EXPECT_EQ(expected.count(*status), 1u) << *status;
    const std::string log = testsupport::readFile(logPath);
    EXPECT_NE(log.find(std::string("[LOG_ERROR] interrupted by ") + signalName(*status - 128) +
                       ", nothing written\n"),
              std::string::npos)
        << log;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(outputDir))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"out.ofd"});
    EXPECT_EQ(testsupport::readFile(output), EARLIER_OUTPUT);

    // The signal came in the phase it was meant for.
    switch (p.phase) {
        case Phase::Layout:
            EXPECT_EQ(log.find("calculate layout tree is complete"), std::string::npos) << log;
            break;
        case Phase::PartWriting:
            EXPECT_EQ(log.find("build font is complete"), std::string::npos) << log;
            break;
        case Phase::ArchiveClose:
            EXPECT_NE(log.find("build font is complete"), std::string::npos) << log;
            EXPECT_EQ(log.find("Total time spent"), std::string::npos) << log;
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Phases, Interrupted,
    ::testing::Values(
        InterruptCase{"layout_sigterm", Phase::Layout, {SIGTERM}},
        InterruptCase{"layout_sigint", Phase::Layout, {SIGINT}},
        InterruptCase{"part_writing_sigterm", Phase::PartWriting, {SIGTERM}},
        InterruptCase{"part_writing_sigint", Phase::PartWriting, {SIGINT}},
        InterruptCase{"archive_close_sigterm", Phase::ArchiveClose, {SIGTERM}},
        InterruptCase{"archive_close_sigint", Phase::ArchiveClose, {SIGINT}},
        InterruptCase{"archive_close_sighup", Phase::ArchiveClose, {SIGHUP}},
        InterruptCase{"archive_close_sigterm_then_sigint", Phase::ArchiveClose, {SIGTERM, SIGINT}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
