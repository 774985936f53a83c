/*
 * Implements Environment's calls over one EnvironmentState that every setter writes and that
 * parsing and rendering read. The setters only store values, and the delimiter setters also derive
 * the stripping forms. parse and parseFile hand text to parseTemplate, and render hands a stored
 * tree and the data to renderTemplate. Each of these runs inside guarded, which catches what is
 * thrown, gives one Error to the handler if one is set, and turns failure into an invalid Template
 * or nullopt. renderString and renderFile parse first and render only a valid template.
 */
#include "tmpl/environment.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "tmpl/state.h"

namespace tmpl {

Environment::Environment() : state(std::make_unique<detail::EnvironmentState>()) {}
Environment::~Environment() = default;

// An empty opener leaves every expression delimiter as it was, and the close is taken as given.
// For example, open "<<" and close ">>" give "<<-" for left-stripping and "->>" for
// right-stripping.
void Environment::setExpression(const std::string& open, const std::string& close) {
    if (open.empty()) return;
    LexerConfig& config = state->lexer;
    config.expressionOpen = open;
    config.expressionOpenForceLstrip = open + "-";
    config.expressionClose = close;
    config.expressionCloseForceRstrip = "-" + close;
}

// Beside "-", statements get a "+" form, which the lexer reads as turning lstripBlocks off for
// that block: open "<%" gives "<%+" and "<%-", and close "%>" gives "-%>".
void Environment::setStatement(const std::string& open, const std::string& close) {
    if (open.empty()) return;
    LexerConfig& config = state->lexer;
    config.statementOpen = open;
    config.statementOpenNoLstrip = open + "+";
    config.statementOpenForceLstrip = open + "-";
    config.statementClose = close;
    config.statementCloseForceRstrip = "-" + close;
}

void Environment::setComment(const std::string& open, const std::string& close) {
    if (open.empty()) return;
    LexerConfig& config = state->lexer;
    config.commentOpen = open;
    config.commentOpenForceLstrip = open + "-";
    config.commentClose = close;
    config.commentCloseForceRstrip = "-" + close;
}

// Empty is stored as is; the lexer never matches an empty opener, so line statements stop being
// recognised.
void Environment::setLineStatement(const std::string& open) {
    state->lexer.lineStatement = open;
}
void Environment::setTrimBlocks(bool trim) {
    state->lexer.trimBlocks = trim;
}
void Environment::setLstripBlocks(bool lstrip) {
    state->lexer.lstripBlocks = lstrip;
}

void Environment::setSearchIncludedTemplatesInFiles(bool search) {
    state->searchIncludedTemplatesInFiles = search;
}
void Environment::setThrowAtMissingIncludes(bool throwError) {
    state->throwAtMissingIncludes = throwError;
}
void Environment::setHtmlAutoescape(bool escape) {
    state->htmlAutoescape = escape;
}
void Environment::setIncludeCallback(IncludeCallback callback) {
    state->includeCallback = std::move(callback);
}
void Environment::setErrorHandler(ErrorHandler handler) {
    state->errorHandler = std::move(handler);
}

// The root is stored absolute, with its existing part resolved through weakly_canonical so that
// links and ".." are followed before names are compared with it; an empty name clears it.
void Environment::setIncludeRoot(const std::string& directory) {
    if (directory.empty()) {
        state->includeRoot.clear();
        return;
    }
    std::error_code error;
    std::filesystem::path root =
        std::filesystem::weakly_canonical(std::filesystem::absolute(directory, error), error);
    // If resolving reports an error, the name is only made absolute and normalized lexically, so
    // links in it stay unresolved.
    state->includeRoot =
        error ? std::filesystem::absolute(directory).lexically_normal().string() : root.string();
    // Trailing slashes are dropped so the stored root has one form: "/srv/tpl/" becomes
    // "/srv/tpl", while "/" alone is kept because the size must stay above 1.
    while (state->includeRoot.size() > 1 && state->includeRoot.back() == '/') {
        state->includeRoot.pop_back();
    }
}
void Environment::setMaxTemplateBytes(size_t bytes) {
    state->maxTemplateBytes = bytes;
}
void Environment::setMaxOutputBytes(size_t bytes) {
    state->maxOutputBytes = bytes;
}
void Environment::setMaxRangeItems(uint64_t items) {
    state->maxRangeItems = items;
}
void Environment::setMaxValueBytes(size_t bytes) {
    state->maxValueBytes = bytes;
}
void Environment::setMaxLoopSteps(uint64_t steps) {
    state->maxLoopSteps = steps;
}
void Environment::setMaxWork(uint64_t units) {
    state->maxWork = units;
}
void Environment::setMaxValueDepth(size_t depth) {
    state->maxValueDepth = depth;
}
void Environment::setRequireUtf8(bool require) {
    state->requireUtf8 = require;
}

// Callbacks are keyed by name and argument count, so "f" with 1 and with 2 arguments are two
// entries. Registering the same pair again, value or void, replaces the entry, which holds only
// the one function set here.
void Environment::addCallback(const std::string& name, int argc, Callback callback) {
    auto entry = std::make_shared<detail::CallbackEntry>();
    entry->function = std::move(callback);
    state->callbacks[{name, argc}] = std::move(entry);
}

void Environment::addVoidCallback(const std::string& name, int argc, VoidCallback callback) {
    auto entry = std::make_shared<detail::CallbackEntry>();
    entry->voidFunction = std::move(callback);
    state->callbacks[{name, argc}] = std::move(entry);
}

// A template that failed to parse is ignored. A valid one is stored by sharing its parsed tree and
// replaces any template stored under that name.
void Environment::includeTemplate(const std::string& name, const Template& tmpl) {
    if (tmpl.data) state->storage[name] = tmpl.data;
}

// Runs one entry point, turning everything thrown inside into one report.
template <typename Body>
bool Environment::guarded(const char* kind, Body body) {
    // A TemplateException keeps the kind and place the engine gave it; any std::exception gets
    // this call's kind, its what() text and no place (line and column 0); anything else gets only
    // a fixed message. True means the body finished, false that it threw and was reported.
    Error error;
    try {
        body();
        return true;
    } catch (const detail::TemplateException& thrown) {
        error = thrown.error;
    } catch (const std::exception& thrown) {
        error = {kind, thrown.what(), 0, 0};
    } catch (...) {
        error = {kind, "unknown error", 0, 0};
    }
    if (state->errorHandler) state->errorHandler(error);
    return false;
}

// On a parse failure result stays default-constructed, so the caller sees an invalid Template; the
// view is copied into a string for parseTemplate.
Template Environment::parse(std::string_view text, const std::string& path) {
    Template result;
    guarded("parser_error",
            [&] { result = Template(detail::parseTemplate(*state, std::string(text), path)); });
    return result;
}

Template Environment::parseFile(const std::string& path) {
    std::string text;
    // The file is read before guarded runs, with the template size cap passed to the reader, so
    // read failures are reported here as a file_error that names the path and has no place.
    const detail::FileStatus status = detail::readTemplateFile(path, state->maxTemplateBytes, text);
    if (status != detail::FileStatus::Ok) {
        std::string message = "failed accessing file at '" + path + "'";
        if (status == detail::FileStatus::NotRegular) message += ": not a regular file";
        // For example, a 5000-byte file under a cap of 4096 reports "failed accessing file at
        // 'a.tmpl': larger than 4096 bytes".
        if (status == detail::FileStatus::TooLarge) {
            message += ": larger than " + std::to_string(state->maxTemplateBytes) + " bytes";
        }
        if (state->errorHandler) state->errorHandler({"file_error", message, 0, 0, path});
        return {};
    }
    Template result;
    guarded("parser_error",
            [&] { result = Template(detail::parseTemplate(*state, std::move(text), path)); });
    return result;
}

std::optional<std::string> Environment::render(const Template& tmpl, const Json& data) {
    // An invalid Template never reaches renderTemplate; it is reported here with no place.
    if (!tmpl.valid()) {
        if (state->errorHandler) state->errorHandler({"render_error", "invalid template", 0, 0});
        return std::nullopt;
    }
    std::string out;
    // out is local, so text rendered before a failure is dropped and only nullopt is returned.
    if (!guarded("render_error", [&] { detail::renderTemplate(*state, *tmpl.data, data, out); })) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> Environment::renderString(std::string_view text, const Json& data) {
    // A parse failure has already been reported by parse, so it is not reported again.
    const Template tmpl = parse(text);
    if (!tmpl.valid()) return std::nullopt;
    return render(tmpl, data);
}

std::optional<std::string> Environment::renderFile(const std::string& path, const Json& data) {
    const Template tmpl = parseFile(path);
    if (!tmpl.valid()) return std::nullopt;
    return render(tmpl, data);
}

}  // namespace tmpl
