// The user's guide cannot fall behind the code. Every function the template
// engine knows is in docs/templates.md; every CSS property the layout reads,
// and every property the style engine knows, is in docs/layout.md, and so is
// every barcode type name; every ERROR and WARN message of the program is in
// docs/errors.md.
//
// The lists are read from the code, not copied here: the sources are read
// and their tables and calls picked out, and what is picked out is checked
// against the running code where the test can reach it (the template engine
// parses each function; the binary draws each barcode type), so that a table
// written another way fails here instead of passing empty.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "htmlcss/properties.h"
#include "template/render.h"

using e2e::readSource;
using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

const std::string SOURCE = PAGINOR_SOURCE_DIR;

// The first capture of every match of the pattern in the text.
std::vector<std::string> captures(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        found.push_back((*it)[1].str());
    }
    return found;
}

// The text from the first `open` after `start` to the next `close`.
std::string between(const std::string& text, const std::string& start, const std::string& close) {
    const size_t from = text.find(start);
    if (from == std::string::npos) return {};
    const size_t to = text.find(close, from);
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Named in a code span: `name`, a call `name(...)` or a declaration `name: value`.
bool namedInCode(const std::string& guide, const std::string& name) {
    return guide.find("`" + name + "`") != std::string::npos ||
           guide.find("`" + name + "(") != std::string::npos ||
           guide.find("`" + name + ":") != std::string::npos;
}

// ---- template functions ----

struct Function {
    std::string name;
    int argc = 0;
};

// The engine's built-ins: the rows {"name", argc, Builtin::...} of the
// parser's table, as many as the table declares.
std::vector<Function> builtinFunctions() {
    const std::string parser = readSource("lib/tmpl/parser.cpp");
    const std::string table = between(parser, "BUILTINS{{", "}};");
    std::vector<Function> functions;
    const std::regex row(R"rx(\{"(\w+)",\s*(\d+),\s*Builtin::)rx");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row);
         it != std::sregex_iterator(); ++it) {
        functions.push_back({(*it)[1].str(), std::stoi((*it)[2].str())});
    }
    const std::vector<std::string> declared =
        captures(parser, R"rx(std::array<BuiltinInfo,\s*(\d+)>\s*BUILTINS)rx");
    EXPECT_EQ(declared.size(), 1U) << "the built-in table of lib/tmpl/parser.cpp is not found";
    if (declared.size() == 1) {
        EXPECT_EQ(functions.size(), std::stoul(declared[0]));
    }
    return functions;
}

// The converter's own functions: the callbacks bind_fun registers.
std::vector<Function> converterFunctions() {
    const std::string source = readSource("template/environment.cpp");
    std::vector<Function> functions;
    const std::regex call(R"rx(add(?:Void)?Callback\("(\w+)",\s*(\d+))rx");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), call);
         it != std::sregex_iterator(); ++it) {
        functions.push_back({(*it)[1].str(), std::stoi((*it)[2].str())});
    }
    return functions;
}

// The first error of parsing "{{ name(0, ...) }}" with argc arguments in
// the converter's template environment, or nullopt.
std::optional<std::string> parseCall(const std::string& name, int argc) {
    std::string call = "{{ " + name + "(";
    for (int i = 0; i < argc; ++i) call += i == 0 ? "0" : ", 0";
    call += ") }}";
    std::optional<std::string> error;
    tmpl::Environment env;
    env.setErrorHandler([&error](const tmpl::Error& e) {
        if (!error) error = e.message;
    });
    configureTemplateStage(env, SOURCE + "/docs/page.html", RunLimits{});
    env.parse(call, SOURCE + "/docs/page.html");
    return error;
}

TEST(GuideCoverage, EveryTemplateFunctionIsInTheTemplateGuide) {
    std::vector<Function> functions = builtinFunctions();
    const std::vector<Function> own = converterFunctions();
    EXPECT_GE(own.size(), 7U) << "the callbacks of template/environment.cpp are not found";
    functions.insert(functions.end(), own.begin(), own.end());
    ASSERT_EQ(parseCall("noSuchFunctionAnywhere", 1), "unknown function noSuchFunctionAnywhere");

    const std::string guide = readSource("docs/templates.md");
    for (const Function& function : functions) {
        SCOPED_TRACE(function.name + " with " + std::to_string(function.argc) + " arguments");
        EXPECT_EQ(parseCall(function.name, function.argc), std::nullopt)
            << "picked out of the source, but the engine does not know it";
        EXPECT_TRUE(namedInCode(guide, function.name))
            << "docs/templates.md does not name " << function.name;
    }
}

// ---- CSS properties ----
//
// The properties the layout reads come from three places in the code: the
// style setters' table (layout/style.cpp, what the flexbox layout takes),
// the property numbers the builders and the text code look up
// (CSS_FONT_SIZE and the like, named after the property), and the
// properties they look up by name (findStyleByName). The names of the
// numbers come from the style engine's own property table.

std::vector<std::string> sourceFilesOf(const std::vector<std::string>& folders) {
    std::vector<std::string> files;
    for (const std::string& folder : folders) {
        for (const auto& entry : fs::recursive_directory_iterator(SOURCE + "/" + folder)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
                files.push_back(fs::relative(entry.path(), SOURCE).string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::set<std::string> styleSetterProperties() {
    const std::string table = between(readSource("layout/style.cpp"), "styleSetters = {", "};");
    const std::vector<std::string> names = captures(table, R"rx(\{"([a-z-]+)",\s*&\w+\})rx");
    return {names.begin(), names.end()};
}

// The known property names of the style engine, in the order of their numbers.
std::vector<std::string> knownProperties() {
    std::vector<std::string> names;
    for (uint32_t number = htmlcss::PROPERTY_FIRST_KNOWN;
         number < htmlcss::PROPERTY_FIRST_CUSTOM_NAME; ++number) {
        names.emplace_back(htmlcss::knownPropertyName(number));
    }
    return names;
}

std::set<std::string> propertiesLookedUpByNumber() {
    std::set<std::string> names;
    for (const std::string& file : sourceFilesOf({"layout", "ofd", "run"})) {
        if (file == "layout/css_property_ids.h") continue;
        for (std::string id : captures(readSource(file), R"rx(\bCSS_([A-Z_]+)\b)rx")) {
            if (id == "CUSTOM" || id == "TOC_MARGIN" || id == "FIRST_CUSTOM_NAME") continue;
            std::transform(id.begin(), id.end(), id.begin(), [](char c) {
                return c == '_' ? '-'
                                : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            });
            names.insert(id);
        }
    }
    return names;
}

std::set<std::string> propertiesLookedUpByName() {
    std::set<std::string> names;
    for (const std::string& file : sourceFilesOf({"layout", "ofd", "run"})) {
        for (const std::string& name :
             captures(readSource(file), R"rx(findStyleByName\([^;]*?"([a-z-]+)")rx")) {
            names.insert(name);
        }
    }
    return names;
}

TEST(GuideCoverage, EveryCssPropertyTheLayoutReadsIsInTheLayoutGuide) {
    const std::vector<std::string> known = knownProperties();
    ASSERT_GT(known.size(), 50U);
    const std::set<std::string> setters = styleSetterProperties();
    const std::set<std::string> byNumber = propertiesLookedUpByNumber();
    const std::set<std::string> byName = propertiesLookedUpByName();
    // Each source is found as it is written today.
    EXPECT_TRUE(setters.count("flex-direction") && setters.count("width")) << setters.size();
    EXPECT_TRUE(byNumber.count("font-size") && byNumber.count("color")) << byNumber.size();
    EXPECT_TRUE(byName.count("page-break-before") && byName.count("subfonts")) << byName.size();
    for (const std::string& name : byNumber) {
        EXPECT_NE(std::find(known.begin(), known.end(), name), known.end())
            << name << " is read by its number, but is no property the style engine knows";
    }

    const std::string guide = readSource("docs/layout.md");
    std::set<std::string> read = setters;
    read.insert(byNumber.begin(), byNumber.end());
    read.insert(byName.begin(), byName.end());
    for (const std::string& name : read) {
        EXPECT_TRUE(namedInCode(guide, name)) << "docs/layout.md does not name " << name;
    }
    // The properties the style engine parses and the layout then ignores are
    // listed as such.
    for (const std::string& name : known) {
        EXPECT_TRUE(namedInCode(guide, name)) << "docs/layout.md does not name " << name;
    }
}

// ---- barcode types ----

std::vector<std::string> barcodeTypeNames() {
    const std::string table =
        between(readSource("ofd/render/barcode_types.cpp"), "initBarcodeTypes() {", "};");
    return captures(table, R"rx(PAGINOR_BARCODE_TYPE\(([A-Z0-9_]+)\))rx");
}

TEST(GuideCoverage, EveryBarcodeTypeIsInTheLayoutGuide) {
    const std::vector<std::string> types = barcodeTypeNames();
    ASSERT_GT(types.size(), 50U) << "the type table of ofd/render/barcode_types.cpp is not found";

    // The binary knows each of them: none is logged as unknown, while a name
    // it does not know is.
    std::string html = "<html style=\"width: 100mm; height: 100mm\"><body>\n";
    for (const std::string& type : types) {
        html += "<div barcode=\"12345678\" type=\"" + type +
                "\" style=\"width: 5mm; height: 5mm\"></div>\n";
    }
    html += "<div barcode=\"1\" type=\"NOT_A_TYPE\" style=\"width: 5mm; height: 5mm\"></div>\n";
    html += "</body></html>\n";
    TempDir dir;
    const auto c = e2e::convert(dir, dir.write("page.html", html), dir.write("data.json", "{}"));
    ASSERT_EQ(c.process.exitStatus, 0) << c.log;
    EXPECT_NE(c.log.find("Unknown barcode type: NOT_A_TYPE"), std::string::npos) << c.log;
    EXPECT_EQ(testsupport::countOf(c.log, "Unknown barcode type:"), 1) << c.log;

    const std::string guide = readSource("docs/layout.md");
    for (const std::string& type : types) {
        EXPECT_TRUE(namedInCode(guide, type)) << "docs/layout.md does not name " << type;
    }
}

// ---- log messages ----
//
// Every call that writes an ERROR or WARN line (or a line on standard error
// or output) with a message written in the code is found in the sources;
// the constant pieces of its message (the text between the values put into
// it, at least three letters long) must be in docs/errors.md as written.

// The source with its comments blanked; literals are kept.
std::string withoutComments(const std::string& source) {
    std::string out = source;
    size_t i = 0;
    const auto skipLiteral = [&](char quote) {
        for (++i; i < out.size() && out[i] != quote && out[i] != '\n'; ++i) {
            if (out[i] == '\\') ++i;
        }
        ++i;
    };
    while (i < out.size()) {
        const char c = out[i];
        if (c == '"') {
            skipLiteral('"');
        } else if (c == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(out[i - 1])))) {
            skipLiteral('\'');  // not a digit separator (10'000)
        } else if (out.compare(i, 2, "//") == 0) {
            for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            const size_t end = out.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i) {
                if (out[i] != '\n') out[i] = ' ';
            }
        } else {
            ++i;
        }
    }
    return out;
}

// The string literals of a call's arguments (from just after its "(" to the
// matching ")"): literals next to each other are one, anything else between
// them separates them.
std::vector<std::string> callLiterals(const std::string& source, size_t from) {
    std::vector<std::string> literals;
    std::optional<std::string> current;
    int depth = 1;
    for (size_t i = from; i < source.size() && depth > 0; ++i) {
        const char c = source[i];
        if (c == '"') {
            std::string text;
            for (++i; i < source.size() && source[i] != '"'; ++i) {
                if (source[i] == '\\' && i + 1 < source.size()) {
                    const char escaped = source[++i];
                    text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
                } else {
                    text += source[i];
                }
            }
            current = current.value_or("") + text;
            continue;
        }
        if (c == '\'' && !std::isalnum(static_cast<unsigned char>(source[i - 1]))) {
            for (++i; i < source.size() && source[i] != '\''; ++i) {
                if (source[i] == '\\') ++i;
            }
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        }
        if (!std::isspace(static_cast<unsigned char>(c)) && current) {
            literals.push_back(*current);
            current.reset();
        }
    }
    if (current) literals.push_back(*current);
    return literals;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The constant pieces of a message: split where printf puts values, trimmed,
// without a level written into the text, and only those of three letters or more.
std::vector<std::string> messagePieces(const std::string& literal) {
    static const std::regex conversion(
        R"rx(%[-+ #0]*(\*|[0-9]+)?(\.(\*|[0-9]+))?(hh|h|ll|l|z|j|t|L)?[diouxXeEfFgGaAcspn%])rx");
    std::vector<std::string> pieces;
    for (auto it = std::sregex_token_iterator(literal.begin(), literal.end(), conversion, -1);
         it != std::sregex_token_iterator(); ++it) {
        std::string piece = trimmed(it->str());
        for (const std::string level : {"[LOG_ERROR] ", "[LOG_WARN] "}) {
            if (piece.rfind(level, 0) == 0) piece = piece.substr(level.size());
        }
        const auto letters = std::count_if(piece.begin(), piece.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c));
        });
        if (letters >= 3) pieces.push_back(piece);
    }
    return pieces;
}

struct MessageCall {
    const char* name;           // the function, followed by "("
    const char* firstArgument;  // what its arguments must start with, or ""
    const char* anyArgument;    // what they must hold somewhere, or ""
};

// The calls of the converter (app, layout, template, ofd) that log a line at
// ERROR or WARN, end the run with a message, or write one on standard error
// or output.
constexpr MessageCall CONVERTER_CALLS[] = {
    {"logErrorFormat", "", ""},
    {"logWarnFormat", "", ""},
    {"logMessage", "LOG_ERROR", ""},
    {"logMessage", "LOG_WARN", ""},
    {"inputErrorExit", "", ""},
    {"jsonValueErrorExit", "", ""},
    {"templateErrorExit", "", ""},
    {"failWithError", "", ""},
    {"failWithInfo", "", ""},
    {"writeText", "", "[LOG_"},
    {"fprintf", "stderr", ""},
    {"fputs", "", "stderr"},
    {"printf", "", ""},
};

// The template engine's messages, which the log shows after "tp parsing error: ".
constexpr MessageCall ENGINE_CALLS[] = {
    {"fail", "", ""},
    {"failFile", "", ""},
    {"refuseInclude", "", ""},
    {"runtime_error", "", ""},
};

struct Piece {
    std::string where;  // file:line
    std::string text;
};

template <size_t N>
void collectPieces(const std::string& file, const MessageCall (&calls)[N],
                   std::vector<Piece>& pieces) {
    const std::string source = withoutComments(readSource(file));
    for (const MessageCall& call : calls) {
        const std::string opening = std::string(call.name) + "(";
        for (size_t at = source.find(opening); at != std::string::npos;
             at = source.find(opening, at + 1)) {
            const bool wordStart =
                at == 0 || !(std::isalnum(static_cast<unsigned char>(source[at - 1])) ||
                             source[at - 1] == '_');
            if (!wordStart) continue;
            const size_t arguments = at + opening.size();
            const size_t first = source.find_first_not_of(" \t\n", arguments);
            if (first == std::string::npos ||
                source.compare(first, std::strlen(call.firstArgument), call.firstArgument) != 0)
                continue;
            const size_t end = source.find(';', arguments);
            if (*call.anyArgument != 0 &&
                source.substr(arguments, end - arguments).find(call.anyArgument) ==
                    std::string::npos)
                continue;
            const std::string where =
                file + ":" +
                std::to_string(1 + std::count(source.begin(), source.begin() + at, '\n'));
            for (const std::string& literal : callLiterals(source, arguments)) {
                for (const std::string& piece : messagePieces(literal))
                    pieces.push_back({where, piece});
            }
        }
    }
}

TEST(GuideCoverage, EveryErrorAndWarningIsInTheErrorGuide) {
    std::vector<Piece> pieces;
    for (const std::string& file :
         sourceFilesOf({"base", "app", "layout", "template", "ofd", "run"})) {
        collectPieces(file, CONVERTER_CALLS, pieces);
    }
    for (const std::string& file : sourceFilesOf({"lib/tmpl"})) {
        collectPieces(file, ENGINE_CALLS, pieces);
    }
    // Messages of each kind are found as they are written today.
    const auto found = [&pieces](const std::string& text) {
        return std::any_of(pieces.begin(), pieces.end(),
                           [&text](const Piece& piece) { return piece.text == text; });
    };
    EXPECT_TRUE(found("Unknown barcode type:"));                   // a format
    EXPECT_TRUE(found("Barcode not drawn (type"));                 // a sum of texts
    EXPECT_TRUE(found("interrupted by SIGINT, nothing written"));  // a line written whole
    EXPECT_TRUE(found("output file"));                             // standard error
    EXPECT_TRUE(found("unknown function"));                        // the engine
    EXPECT_GT(pieces.size(), 200U);

    const std::string guide = readSource("docs/errors.md");
    for (const Piece& piece : pieces) {
        EXPECT_NE(guide.find(piece.text), std::string::npos)
            << piece.where << ": \"" << piece.text << "\" is not in docs/errors.md";
    }
}

}  // namespace
