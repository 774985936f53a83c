// paginor: renders an HTML template with JSON data into one OFD document.
#include "app/command_line.h"
#include "app/config.h"
#include "app/error_policy.h"
#include "app/logger.h"
#include "app/paths.h"

int main(int argc, char** argv) {
    installJsonErrorPolicy();
    const auto options = parseCommandLine(argc, argv);
    if (!options) return 1;

    setTemplateDir(options->templatePath);
    Config::init(options->configPath);
    Logger::init(options->logPath, LOG_DEBUG);

    // The conversion job is not wired in yet: nothing is converted.
    logMessage(LOG_ERROR, "conversion is not available in this build");
    return 1;
}
