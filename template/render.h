// The template stage's entry for the conversion job.
#pragma once

#include <string>

#include "template/functions.h"

// Renders the template file with the data through an environment set up by
// bind_fun. Every template error (a file that cannot be read, a syntax
// error, a render error) ends the run through templateErrorExit; JSON errors
// of the template functions end it through the JSON error policy.
std::string renderTemplateFile(const std::string& templatePath, const FifoJson& data);
