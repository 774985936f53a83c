// paginor: renders an HTML template with JSON data into one OFD document.
#include "app/command_line.h"
#include "app/config.h"
#include "app/error_policy.h"
#include "app/logger.h"
#include "app/paths.h"
#include "ofd/container.h"

int main(int argc, char** argv) {
    installJsonErrorPolicy();
    const auto options = parseCommandLine(argc, argv);
    if (!options) return 1;

    setTemplateDir(options->templatePath);
    Config::init(options->configPath);
    Logger::init(options->logPath, LOG_DEBUG);

    int result = 0;
    {
        OFDContainer job(options->templatePath, options->dataPath, options->outputPath);
        result = job.run(true);
    }
    // Only a written package counts as success.
    return result == 0 ? 0 : 1;
}
