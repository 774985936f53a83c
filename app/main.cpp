// paginor: renders an HTML template with JSON data into one OFD document.
#include "app/command_line.h"
#include "base/config.h"
#include "base/error_policy.h"
#include "base/interrupt.h"
#include "base/logger.h"
#include "base/paths.h"
#include "ofd/archive/output_archive.h"
#include "run/container.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
    // Before any thread exists: only this thread takes SIGINT, SIGTERM, SIGHUP.
    installInterruptHandlers();
    installJsonErrorPolicy();
    const auto options = parseCommandLine(argc, argv);
    if (!options) return 1;
    if (const auto input = outputNamesAnInput(*options)) {
        std::fprintf(stderr, "output file %s is the %s file: refused\n",
                     options->outputPath.c_str(), input->c_str());
        return 1;
    }
    if (const auto input = logNamesAnInput(*options)) {
        std::fprintf(stderr, "log file %s is the %s file: refused\n", options->logPath.c_str(),
                     input->c_str());
        return 1;
    }
    // A device, FIFO or socket is never replaced by the package.
    if (const auto kind = outputPathRefusal(options->outputPath)) {
        std::fprintf(stderr, "output file %s is %s, not a regular file: refused\n",
                     options->outputPath.c_str(), kind->c_str());
        return 1;
    }
    // The package is written in the output's folder at the very end: a
    // folder that is not there fails the run now, not after all the work.
    if (const auto reason = outputFolderRefusal(options->outputPath)) {
        std::fprintf(stderr, "output file %s: its folder %s: refused\n",
                     options->outputPath.c_str(), reason->c_str());
        return 1;
    }

    setTemplateDir(options->templatePath);
    Config::init(options->configPath);
    if (!Logger::init(options->logPath, LOG_DEBUG)) {
        // Nothing is converted without a log to report to.
        const int error = Logger::getInstance()->openError();
        std::fprintf(stderr, "paginor: cannot open the log file %s: %s\n", options->logPath.c_str(),
                     error == ENXIO ? "no process reads it" : std::strerror(error));
        return 1;
    }
    logInterruptsTo(Logger::getInstance()->fileDescriptor());

    int result = 1;
    try {
        OFDContainer job(options->templatePath, options->dataPath, options->outputPath);
        result = job.run(true);
    } catch (const std::exception& error) {
        // The package is whole and in place: what failed after it (its last
        // log line) does not undo it.
        if (resultIsInPlace()) return 0;
        // Out of memory, or a fault no part of the run expected: the job has
        // been unwound (its archive discarded), so no output is left behind.
        // The job's memory is free again, so the line can most likely be
        // logged; when it cannot, the status still says the run failed.
        try {
            logErrorFormat("conversion failed: %s", error.what());
        } catch (const std::exception&) {
        }
        result = 1;
    }
    // Only a written package counts as success.
    return result == 0 ? 0 : 1;
}
