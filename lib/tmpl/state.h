// The environment's settings, registered functions and template storage, as
// the parser and the renderer see them.
#pragma once

#include <cstddef>
#include <cstdint>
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
    // Canonical folder that included files must lie in; empty: anywhere.
    std::string includeRoot;
    size_t maxTemplateBytes = 0;  // 0: no cap
    size_t maxOutputBytes = 0;    // 0: no cap
    uint64_t maxRangeItems = 0;   // 0: no cap
    size_t maxValueBytes = 0;     // 0: no cap
    uint64_t maxLoopSteps = 0;    // 0: no cap
    uint64_t maxWork = 0;         // 0: no cap
    size_t maxValueDepth = DEFAULT_MAX_VALUE_DEPTH;
    bool requireUtf8 = false;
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

enum class FileStatus {
    Ok,
    Missing,     // cannot be opened
    NotRegular,  // a directory, FIFO, device or socket
    TooLarge,
    Outside,  // the open would leave the include root
};

// Reads a whole template file, only when it is a regular file of at most
// maxBytes (0: any size). A FIFO or a device is never waited on or read.
FileStatus readTemplateFile(const std::string& path, size_t maxBytes, std::string& out);

// The same for a path inside root (both canonical), opened beneath root: the
// open follows no link out of root, whatever the names are by then.
FileStatus readTemplateFileBeneath(const std::string& root, const std::string& path,
                                   size_t maxBytes, std::string& out);

// The include's path made canonical (".." and symbolic links resolved as far
// as the path exists); empty when it lies outside root (canonical, not empty).
std::string confinedPath(const std::string& path, const std::string& root);

// Byte offset of the first sequence that is not well-formed UTF-8; npos when none.
size_t firstInvalidUtf8(std::string_view text);

// Renders a parsed template with data, appending to out. Throws TemplateException.
void renderTemplate(const EnvironmentState& env, const TemplateData& root, const Json& data,
                    std::string& out);

}  // namespace tmpl::detail
