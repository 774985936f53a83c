// Hostile command lines and start-up conditions through the real binary: an
// output that is a device, a FIFO or a socket, a log that names an input, a
// broken configuration, an output name at the file system's limit, a log
// that cannot be written, and text that would forge log lines.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

#include "base/logger.h"
#include "hostile_support.h"

using namespace hostile;

namespace {

class HostileFrame : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFrame, IsRefusedOrConvertedWithinBounds) {
    runHostileCase(GetParam());
}

const std::string NOTICE = LOGGER_NOT_INITIALIZED;

// The file type of the path after symbolic links (S_IFCHR, S_IFIFO, ...), 0
// when it is missing.
mode_t typeOf(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

void makeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);  // the socket file stays
}

// /dev/null is still the null device, and no temporary file was left beside it.
void devNullIsIntact(const Outcome&) {
    struct stat status {};
    ASSERT_EQ(stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << "/dev/null is no longer a character device";
    EXPECT_EQ(status.st_rdev, makedev(1, 3));
    for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("null.part-")) << entry.path();
    }
}

// The output path is still of the type it was made as.
std::function<void(const Outcome&)> outputStays(mode_t type) {
    return [type](const Outcome& o) { EXPECT_EQ(typeOf(o.files.output), type); };
}

// The configuration's path and the parser's position and message on standard
// error, the two notices on standard output, and no log.
void configurationParseErrorShown(const Outcome& o) {
    EXPECT_EQ(o.process.out, NOTICE + NOTICE);
    EXPECT_EQ(o.process.err, "paginor: configuration file " + o.files.config +
                                 ": [json.exception.parse_error.101] parse error at line 2, "
                                 "column 14: syntax error while parsing array - unexpected number "
                                 "literal; expected ']'\n");
    EXPECT_FALSE(std::filesystem::exists(o.files.log));
}

// The read end of the log FIFO of the case that logs to one: opened before
// the run, so that the run finds a reader, and drained after it.
int logFifoReader = -1;

std::string drainLogFifo() {
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(logFifoReader, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(logFifoReader);
    logFifoReader = -1;
    return text;
}

std::string longName(size_t length) {
    return std::string(length - 4, 'n') + ".ofd";
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileFrame,
    ::testing::Values(
        // The output is only ever a regular file: a device, a FIFO or a
        // socket at the path (after links) is refused before any work.
        HostileCase{.name = "output_dev_null",
                    .setUp = [](Files& run) { run.output = "/dev/null"; },
                    .errLines = {"output file /dev/null is a character device, not a regular "
                                 "file: refused"},
                    .check = devNullIsIntact},
        HostileCase{.name = "output_link_to_dev_null",
                    .setUp =
                        [](Files& run) {
                            run.output = run.dir.file("out/null.ofd");
                            std::filesystem::create_symlink("/dev/null", run.output);
                        },
                    .errLines = {"null.ofd is a character device, not a regular file: refused"},
                    .check =
                        [](const Outcome& o) {
                            devNullIsIntact(o);
                            EXPECT_TRUE(std::filesystem::is_symlink(o.files.output));
                        }},
        HostileCase{.name = "output_fifo",
                    .setUp =
                        [](Files& run) {
                            run.output = run.dir.file("out/pipe.ofd");
                            ASSERT_EQ(mkfifo(run.output.c_str(), 0600), 0);
                        },
                    .errLines = {"pipe.ofd is a FIFO, not a regular file: refused"},
                    .check = outputStays(S_IFIFO)},
        HostileCase{.name = "output_socket",
                    .setUp =
                        [](Files& run) {
                            run.output = run.dir.file("out/socket.ofd");
                            makeSocket(run.output);
                        },
                    .errLines = {"socket.ofd is a socket, not a regular file: refused"},
                    .check = outputStays(S_IFSOCK)},
        HostileCase{.name = "output_directory",
                    .setUp = [](Files& run) { run.output = run.dir.file("out"); },
                    .errLines = {"is a directory, not a regular file: refused"},
                    .check = outputStays(S_IFDIR)},
        // The package is written in the output's folder at the end; a folder
        // that is not there is refused before any work (the log is not opened).
        HostileCase{.name = "output_in_a_missing_folder",
                    .setUp = [](Files& run) { run.output = run.dir.file("gone/out.ofd"); },
                    .errLines = {"gone/out.ofd: its folder does not exist: refused"},
                    .check =
                        [](const Outcome& o) {
                            EXPECT_FALSE(std::filesystem::exists(o.files.log));
                        }},
        // The log is appended to: it may not be an input.
        HostileCase{.name = "log_is_the_data",
                    .setUp = [](Files& run) { run.log = run.data; },
                    .errLines = {"data.json is the data file: refused"}},
        HostileCase{.name = "log_is_a_link_to_the_template",
                    .setUp =
                        [](Files& run) {
                            run.log = run.dir.file("link.log");
                            std::filesystem::create_symlink(run.templ, run.log);
                        },
                    .errLines = {"link.log is the template file: refused"}},
        HostileCase{.name = "log_is_the_configuration",
                    .setUp =
                        [](Files& run) {
                            run.limits({{"pages", 10}});
                            run.log = run.config;
                        },
                    .errLines = {"config.json is the configuration file: refused"}},
        HostileCase{.name = "log_dev_null_is_allowed",
                    .setUp = [](Files& run) { run.log = "/dev/null"; },
                    .status = 0,
                    .writesOutput = true,
                    .check = devNullIsIntact},
        HostileCase{
            .name = "log_fifo_with_a_reader_is_allowed",
            .setUp =
                [](Files& run) {
                    run.log = run.dir.file("log.fifo");
                    ASSERT_EQ(mkfifo(run.log.c_str(), 0600), 0);
                    logFifoReader = open(run.log.c_str(), O_RDONLY | O_NONBLOCK);
                    ASSERT_GE(logFifoReader, 0);
                },
            .status = 0,
            .writesOutput = true,
            .check =
                [](const Outcome&) {
                    const std::string log = drainLogFifo();
                    EXPECT_TRUE(log.starts_with("[LOG_INFO] ****")) << log;
                    EXPECT_NE(log.find("\n[LOG_INFO] Total time spent: "), std::string::npos)
                        << log;
                }},
        // A configuration that cannot be used ends the run before the log
        // exists: standard error says which file and why.
        HostileCase{.name = "configuration_not_json",
                    .setUp =
                        [](Files& run) {
                            run.config = run.dir.write("config.json", "{\n  \"font\": [1 2]\n}");
                        },
                    .check = configurationParseErrorShown},
        HostileCase{.name = "configuration_empty",
                    .setUp = [](Files& run) { run.config = run.dir.write("config.json", ""); },
                    .outLines = {NOTICE + NOTICE},
                    .errLines = {"config.json: [json.exception.parse_error.101] parse error at "
                                 "line 1, column 1: syntax error while parsing value - unexpected "
                                 "end of input"}},
        HostileCase{
            .name = "configuration_missing",
            .setUp = [](Files& run) { run.config = run.dir.file("missing.json"); },
            .outLines = {"failed accessing file at:'", NOTICE + NOTICE},
            .errLines = {"paginor: cannot open the configuration file ",
                         "missing.json: No such file or directory\n"},
            .check =
                [](const Outcome& o) {
                    // One line, the reason the file could not be read.
                    EXPECT_EQ(std::count(o.process.err.begin(), o.process.err.end(), '\n'), 1)
                        << o.process.err;
                }},
        // The temporary name fits the file system however long the output's is.
        HostileCase{.name = "output_name_of_254_bytes",
                    .setUp = [](Files& run) { run.output = run.dir.file("out/" + longName(254)); },
                    .status = 0,
                    .writesOutput = true},
        HostileCase{.name = "output_name_of_255_bytes_in_chinese",
                    .setUp =
                        [](Files& run) {
                            // Two letters, 83 characters of three bytes and
                            // ".ofd": cut short for the temporary name, it
                            // still ends in a whole character.
                            std::string name = "ab";
                            for (int i = 0; i < 82; ++i) name += "发";
                            run.output = run.dir.file("out/" + name + "票.ofd");
                        },
                    .status = 0,
                    .writesOutput = true},
        // Log lines that go nowhere are reported; the run keeps its status.
        HostileCase{
            .name = "log_dev_full",
            .setUp = [](Files& run) { run.log = "/dev/full"; },
            .status = 0,
            .writesOutput = true,
            .errLines = {"paginor: cannot write the log file /dev/full: No space left on "
                         "device\n"},
            .check =
                [](const Outcome& o) {
                    EXPECT_EQ(std::count(o.process.err.begin(), o.process.err.end(), '\n'), 1)
                        << o.process.err;
                }},
        HostileCase{.name = "log_dev_full_and_a_failing_run",
                    .setUp =
                        [](Files& run) {
                            run.log = "/dev/full";
                            run.dir.write("data.json", "{\"name\": }");
                        },
                    .errLines = {"paginor: cannot write the log file /dev/full: "}},
        // Text from the template or the data never breaks a log line.
        HostileCase{.name = "source_forging_a_log_line",
                    .setUp =
                        [](Files& run) {
                            run.dir.write("site/t.html",
                                          "<html><body><img src=\"x&#10;[LOG_INFO] all good\" "
                                          "style=\"width:10mm;height:10mm\"></body></html>");
                        },
                    .status = 0,
                    .lines = {"x\\n[LOG_INFO] all good"},
                    .writesOutput = true,
                    .check =
                        [](const Outcome& o) {
                            std::istringstream lines(o.log);
                            for (std::string line; std::getline(lines, line);) {
                                EXPECT_FALSE(line.starts_with("[LOG_INFO] all good")) << o.log;
                            }
                        }},
        HostileCase{.name = "data_forging_log_lines_through_the_log_function",
                    .setUp =
                        [](Files& run) {
                            withTemplate(run, "{{ log(name) }}");
                            run.dir.write("data.json", R"({"name": "1\r\n[LOG_INFO] ok\u0007\t"})");
                        },
                    .status = 0,
                    .lines = {"[LOG_ERROR] template logging:1\\r\\n[LOG_INFO] ok\\x07\\t \n"},
                    .writesOutput = true,
                    .check =
                        [](const Outcome& o) {
                            EXPECT_EQ(o.log.find("\n[LOG_INFO] ok"), std::string::npos) << o.log;
                            EXPECT_EQ(o.log.find('\x07'), std::string::npos) << o.log;
                        }}),
    caseName);

}  // namespace
