// What the engine reports when a template cannot be read, parsed or rendered.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tmpl {

struct Error {
    std::string kind;     // "parser_error", "render_error" or "file_error"
    std::string message;  // without the kind
    unsigned line = 0;    // from 1; 0 when the error has no place in a template
    unsigned column = 0;  // bytes from the start of the line, from 1; 0 without a place
    std::string name;     // a file_error's template: the include's name or the file's path
};

using ErrorHandler = std::function<void(const Error&)>;

namespace detail {

// Thrown inside the engine only; the environment catches it at its boundary
// and hands the error to the handler. Deliberately not a std::exception, so
// that handlers for library exceptions never swallow it.
struct TemplateException {
    Error error;
};

// Line and column (both from 1) of a byte offset in a template's text.
void locate(std::string_view source, uint32_t offset, unsigned& line, unsigned& column);

[[noreturn]] void throwError(const char* kind, std::string message, std::string_view source,
                             uint32_t offset);

}  // namespace detail
}  // namespace tmpl
