/*
 * Maps a byte offset in template text to a line and column, and raises a TemplateException
 * carrying them.
 */
#include "tmpl/error.h"

namespace tmpl::detail {

void locate(std::string_view source, uint32_t offset, unsigned& line, unsigned& column) {
    if (offset > source.size()) offset = static_cast<uint32_t>(source.size());
    line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (source[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    column = static_cast<unsigned>(offset - lineStart + 1);
}

void throwError(const char* kind, std::string message, std::string_view source, uint32_t offset) {
    TemplateException error{{kind, std::move(message), 0, 0}};
    locate(source, offset, error.error.line, error.error.column);
    throw error;
}

}  // namespace tmpl::detail
