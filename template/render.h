// The template stage's entry for the conversion job.
#pragma once

#include <string>

#include "base/run_limits.h"
#include "template/functions.h"

// Renders the template file with the data through an environment set up by
// bind_fun. The template is read like every file named on the command line
// (a pipe too, at most 64 MiB); included templates must be regular files
// inside the template's folder. Every template error (a file that cannot be
// read, text that is not UTF-8, a syntax error, a render error, a limit
// reached) ends the run through templateErrorExit; JSON errors of the
// template functions end it through the JSON error policy.
// Sets up an environment for the template at templatePath: bind_fun, the
// template's folder as the only place for included files, the caps on
// template files, rendered text, the values the template builds, range() and
// loop steps, and UTF-8 text only. The error handler stays the caller's.
void configureTemplateStage(tmpl::Environment& env, const std::string& templatePath,
                            const RunLimits& limits);

std::string renderTemplateFile(const std::string& templatePath, const FifoJson& data,
                               const RunLimits& limits = {});
