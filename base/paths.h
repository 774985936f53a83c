// Where things are: the executable's directory and the template's directory.
#pragma once

#include <string>

// Directory of the template file as the command line spells it ("" when the
// path has none). Local resources are resolved against it. Written once by
// setTemplateDir before any worker thread exists, read-only afterwards.
extern std::string templateDir;

void setTemplateDir(const std::string& templatePath);

// Directory of the running executable, from /proc/self/exe; "" when unknown
// or when the executable lies in the root directory.
std::string executableDir();
