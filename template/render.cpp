/*
 * Reads the template file, sets up an environment and renders the file with the data.
 * configureTemplateStage calls bind_fun before setting the include root and the caps, so the
 * delimiters are fixed before parsing. A failed read ends the run through templateErrorExit
 * directly, and errors reported by the environment end it through its handler.
 */
#include "template/render.h"

#include <filesystem>

#include "base/error_policy.h"
#include "base/file_read.h"
#include "base/logger.h"

void configureTemplateStage(tmpl::Environment& env, const std::string& templatePath,
                            const RunLimits& limits) {
    bind_fun(env);
    const std::string folder = std::filesystem::path(templatePath).parent_path().string();
    // A bare file name has an empty parent, so includes are then looked for in the working
    // directory.
    env.setIncludeRoot(folder.empty() ? "." : folder);
    env.setMaxTemplateBytes(MAX_TEMPLATE_FILE_BYTES);
    env.setMaxOutputBytes(limits.renderedTextBytes);
    env.setMaxValueBytes(limits.renderedTextBytes);
    env.setMaxRangeItems(limits.rangeItems);
    env.setMaxLoopSteps(limits.loopSteps);
    env.setMaxWork(limits.templateWork);
    env.setRequireUtf8(true);
}

std::string renderTemplateFile(const std::string& templatePath, const FifoJson& data,
                               const RunLimits& limits) {
    std::string text;
    const FileReadResult read = readCommandLineFile(templatePath, MAX_TEMPLATE_FILE_BYTES, text);
    if (read != FileReadResult::Ok) {
        std::string message = "failed accessing file at '" + templatePath + "'";
        if (read != FileReadResult::CannotOpen)
            message += std::string(": ") + describeFileRead(read);
        templateErrorExit(message, 0, 0);
    }

    tmpl::Environment env;
    // Installed before parsing, so parse and render errors reach it; a file_error with a line and
    // a name other than the template's own belongs to an include and is logged by name first.
    env.setErrorHandler([&templatePath](const tmpl::Error& error) {
        // An include that was refused or cannot be used names itself first.
        if (error.kind == "file_error" && error.line != 0 && error.name != templatePath) {
            // Built whole: a name may hold a NUL, which a format would stop at.
            logMessage(LOG_ERROR, "template include error:" + error.name);
        }
        templateErrorExit(error.message, error.line, error.column);
    });
    configureTemplateStage(env, templatePath, limits);

    const tmpl::Template parsed = env.parse(text, templatePath);
    if (!parsed.valid()) return {};  // not reached: the handler ends the run
    std::optional<std::string> html = env.render(parsed, data);
    return html ? std::move(*html) : std::string();
}
