// The environment's settings, registered functions and template storage, as
// the parser and the renderer see them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "tmpl/ast.h"
#include "tmpl/config.h"
#include "tmpl/error.h"
#include "tmpl/types.h"

namespace tmpl::detail {

struct EnvironmentState {
    LexerConfig lexer;
    bool searchIncludedTemplatesInFiles = true;
    bool throwAtMissingIncludes = true;
    bool htmlAutoescape = false;
    IncludeCallback includeCallback;
    ErrorHandler errorHandler;
    std::map<std::pair<std::string, int>, std::shared_ptr<const CallbackEntry>> callbacks;
    // Registered templates under their names, files under their paths.
    std::unordered_map<std::string, std::shared_ptr<const TemplateData>> storage;
};

// Parses text into a new template; included and extended templates are
// parsed into the storage on the way. Throws TemplateException; JSON errors
// of literals are raised through the JSON library.
std::shared_ptr<const TemplateData> parseTemplate(EnvironmentState& env, std::string text,
                                                  std::string path);

// Reads a whole template file; nullopt when it cannot be read.
std::optional<std::string> readTemplateFile(const std::string& path);

// Renders a parsed template with data, appending to out. Throws TemplateException.
void renderTemplate(const EnvironmentState& env, const TemplateData& root, const Json& data,
                    std::string& out);

}  // namespace tmpl::detail
