// A Jinja-like template engine on JSON values.
//
// An Environment holds the syntax settings, the registered callbacks and the
// templates met so far. Templates are parsed once into a tree and rendered
// any number of times; templates they include are parsed with them and never
// read again. Nothing is thrown out of the engine: every error goes to the
// error handler, and the call that met it returns nullopt (or an invalid
// Template). JSON library errors raised inside callbacks or literals go to
// the application's JSON error handler when one is installed (see
// jsonhook/json.h); otherwise they are reported here as template errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tmpl/config.h"
#include "tmpl/error.h"
#include "tmpl/types.h"

namespace tmpl {

namespace detail {
struct TemplateData;
struct EnvironmentState;
}  // namespace detail

// A parsed template; cheap to copy, immutable.
class Template {
  public:
    Template() = default;
    bool valid() const { return data != nullptr; }

  private:
    friend class Environment;
    explicit Template(std::shared_ptr<const detail::TemplateData> parsed)
        : data(std::move(parsed)) {}
    std::shared_ptr<const detail::TemplateData> data;
};

class Environment {
  public:
    Environment();
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // Delimiters; each setter also sets the derived forms ("{{-", "-}}",
    // "{%+", ...). Empty opening delimiters are refused (the call does nothing).
    void setExpression(const std::string& open, const std::string& close);
    void setStatement(const std::string& open, const std::string& close);
    void setComment(const std::string& open, const std::string& close);
    // Empty turns line statements off.
    void setLineStatement(const std::string& open);
    void setTrimBlocks(bool trim);
    void setLstripBlocks(bool lstrip);

    // Look for included templates as files relative to the including one (default on).
    void setSearchIncludedTemplatesInFiles(bool search);
    // An include that names no template is a render error (default on); else it renders nothing.
    void setThrowAtMissingIncludes(bool throwError);
    // Escape & " ' < > in strings written by expressions (default off).
    void setHtmlAutoescape(bool escape);
    void setIncludeCallback(IncludeCallback callback);

    // Included and extended template files must lie inside this folder once
    // "." and ".." and symbolic links are resolved: an absolute name, or one
    // that leaves the folder, is refused as a "file_error" at the include.
    // Empty (the default): files are looked for anywhere.
    void setIncludeRoot(const std::string& directory);
    // A template file larger than this is refused (0, the default: no cap).
    void setMaxTemplateBytes(size_t bytes);
    // Rendered text growing past this is a render error (0, the default: no cap).
    void setMaxOutputBytes(size_t bytes);
    // range(n) of more items than this is a render error (0, the default: no cap).
    void setMaxRangeItems(uint64_t items);
    // The values that a render builds and holds at once (strings, arrays and
    // objects that expressions make, set variables and the copies they keep;
    // a variable set to data or a literal refers to it and holds nothing)
    // may not take more bytes than this, counted near the memory they take: a
    // string its length, an array or object its elements and keys with what
    // holding each costs. Passing it is a render error at the expression,
    // before the value is made (0, the default: no cap).
    void setMaxValueBytes(size_t bytes);
    // Loops of one render taking more steps than this, all loops together,
    // is a render error (0, the default: no cap).
    void setMaxLoopSteps(uint64_t steps);
    // The work of one render's functions, operators and copies, all together,
    // in units of about a byte: what each reads of its arguments (a string
    // its length, an array or object the bytes the value cap counts for it)
    // and what it makes, and the work a callback reports beyond that.
    // Passing it is a render error (0, the default: no cap).
    void setMaxWork(uint64_t units);
    // Data, and values that the template builds, nested deeper than this are
    // a render error (default DEFAULT_MAX_VALUE_DEPTH): values are printed,
    // compared and copied by code that recurses over them.
    void setMaxValueDepth(size_t depth);
    // Template text that is not valid UTF-8 is refused as a "file_error"
    // naming the template and the byte offset (default off).
    void setRequireUtf8(bool require);
    void setErrorHandler(ErrorHandler handler);

    // A function is known by its name and its number of arguments (VARIADIC:
    // any number). Register before parsing the templates that call it.
    void addCallback(const std::string& name, int argc, Callback callback);
    void addVoidCallback(const std::string& name, int argc, VoidCallback callback);

    // Makes a parsed template available to include and extends under a name.
    void includeTemplate(const std::string& name, const Template& tmpl);

    // `path` names the text's file, if any: includes are relative to its directory.
    Template parse(std::string_view text, const std::string& path = "");
    // An unreadable file is a "file_error": "failed accessing file at '<path>'".
    Template parseFile(const std::string& path);

    std::optional<std::string> render(const Template& tmpl, const Json& data);
    std::optional<std::string> renderString(std::string_view text, const Json& data);
    std::optional<std::string> renderFile(const std::string& path, const Json& data);

  private:
    template <typename Body>
    bool guarded(const char* kind, Body body);

    std::unique_ptr<detail::EnvironmentState> state;
};

}  // namespace tmpl
