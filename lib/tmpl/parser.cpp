// Recursive-descent parser from tokens to the template tree. Operator
// precedence, lowest first: and/or; in and the comparisons; + -; * / % and
// unary not; ^ (right-associative).
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

#include "tmpl/json_errors.h"
#include "tmpl/lexer.h"
#include "tmpl/state.h"

namespace tmpl::detail {
namespace {

// Nesting caps: the renderer recurses along the tree, so a template nested
// without bound could exhaust the stack. They are far above what real
// templates use.
constexpr size_t MAX_STATEMENT_NESTING = 256;
constexpr uint32_t MAX_EXPRESSION_DEPTH = 256;
constexpr int MAX_INCLUDE_NESTING = 64;

// A builtin is chosen only when both the name and the argument count match, so one name can appear
// once for each count it accepts; "super" is listed for zero and for one argument.
struct BuiltinInfo {
    const char* name;
    int argc;
    Builtin builtin;
};

// parseCall searches these entries in order after an exact callback lookup, so a callback
// registered with the same name and argument count takes precedence over the builtin.
constexpr std::array<BuiltinInfo, 31> BUILTINS{{
    {"at", 2, Builtin::At},
    {"capitalize", 1, Builtin::Capitalize},
    {"default", 2, Builtin::Default},
    {"divisibleBy", 2, Builtin::DivisibleBy},
    {"even", 1, Builtin::Even},
    {"exists", 1, Builtin::Exists},
    {"existsIn", 2, Builtin::ExistsIn},
    {"first", 1, Builtin::First},
    {"float", 1, Builtin::Float},
    {"int", 1, Builtin::Int},
    {"isArray", 1, Builtin::IsArray},
    {"isBoolean", 1, Builtin::IsBoolean},
    {"isFloat", 1, Builtin::IsFloat},
    {"isInteger", 1, Builtin::IsInteger},
    {"isNumber", 1, Builtin::IsNumber},
    {"isObject", 1, Builtin::IsObject},
    {"isString", 1, Builtin::IsString},
    {"join", 2, Builtin::Join},
    {"last", 1, Builtin::Last},
    {"length", 1, Builtin::Length},
    {"lower", 1, Builtin::Lower},
    {"max", 1, Builtin::Max},
    {"min", 1, Builtin::Min},
    {"odd", 1, Builtin::Odd},
    {"range", 1, Builtin::Range},
    {"replace", 3, Builtin::Replace},
    {"round", 2, Builtin::Round},
    {"sort", 1, Builtin::Sort},
    {"upper", 1, Builtin::Upper},
    {"super", 0, Builtin::Super},
    {"super", 1, Builtin::Super},
}};

// The file a key names with ".", ".." and symbolic links resolved, so that
// one file reached by two paths is known as one.
std::string fileIdentity(const std::string& key) {
    // Any filesystem error leaves the key unchanged as its own identity, so a name that cannot be
    // resolved still compares equal to itself.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(key, error);
    if (error) return key;
    // weakly_canonical resolves the part of the path that exists and normalizes the rest
    // lexically, so "views/../views/a.html" and "views/a.html" give the same identity even before
    // the file is read.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    return error ? key : resolved.string();
}

// State shared by a template and the templates it includes while they are parsed.
struct ParseSession {
    // An include of a template being parsed would render without end.
    bool isParsing(const std::string& key) const {
        // The key is compared by identity, so an include that reaches a template in progress by
        // another relative path is still caught.
        return std::find(inProgress.begin(), inProgress.end(), fileIdentity(key)) !=
               inProgress.end();
    }
    // inProgress and chain are pushed and popped together; only parseTemplate with an empty path
    // adds a "template" label to chain alone, so chain can hold one more entry than inProgress.
    void enter(const std::string& key) {
        inProgress.push_back(fileIdentity(key));
        chain.push_back(key);
    }
    void leave() {
        inProgress.pop_back();
        chain.pop_back();
    }

    std::vector<std::string> inProgress;  // fileIdentity of each template entered, in order
    std::vector<std::string> chain;       // keys of the templates being parsed
    // Counts includes below the first template; parseInclude refuses a new one at
    // MAX_INCLUDE_NESTING.
    int includeNesting = 0;
};

class Parser {
  public:
    // src views target.source, so the TemplateData must outlive the parser and its tokens, whose
    // offsets index into that text.
    Parser(EnvironmentState& environment, TemplateData& target, ParseSession& parseSession)
        : env(environment), tmpl(target), session(parseSession), src(target.source) {}

    void parse() {
        // Runs before tokenizing so that bad bytes are reported as a file error with a byte offset
        // and not as an odd token.
        if (env.requireUtf8) checkUtf8();
        tokens = tokenize(src, env.lexer);
        // current is the body that receives new statements; opening an if, for or block moves it
        // into the new node and closing moves it back to the parent saved in the frame.
        Body* current = &tmpl.root;
        while (peek().kind != TokenKind::Eof) {
            const Token& token = next();
            switch (token.kind) {
                case TokenKind::Text:
                    current->push_back(std::make_unique<TextStmt>(token.start, text(token)));
                    break;
                case TokenKind::ExpressionOpen: {
                    auto output = std::make_unique<OutputStmt>(token.start);
                    output->expr = parseExpression();
                    expectClose(token);
                    current->push_back(std::move(output));
                    break;
                }
                case TokenKind::StatementOpen:
                case TokenKind::LineStatementOpen:
                    parseStatement(token, current);
                    break;
                default:
                    fail("unexpected '" + describe(token, src) + "'", token.start);
            }
        }
        // Reaching the end with frames still open reports the innermost unclosed statement at its
        // opening delimiter.
        if (!open.empty()) {
            fail(std::string("unmatched ") + openName(open.back().stmt->kind), open.back().pos);
        }
    }

  private:
    // One open if, for or block: stmt is the node, parent the body to return to when it closes,
    // and pos its opening delimiter for error messages.
    struct Frame {
        Stmt* stmt;
        Body* parent;
        uint32_t pos;
    };

    // Counts the parser's own recursion inside one expression.
    class Descend {
      public:
        // Guards the C++ call stack of the parser itself; checkDepth guards the height of the
        // finished tree, which left-associative loops can grow without recursion.
        Descend(Parser& parser, uint32_t pos) : p(parser) {
            if (++p.recursion > MAX_EXPRESSION_DEPTH) p.fail("expression nested too deeply", pos);
        }
        ~Descend() { --p.recursion; }
        Descend(const Descend&) = delete;
        Descend& operator=(const Descend&) = delete;

      private:
        Parser& p;
    };

    [[noreturn]] void fail(std::string message, uint32_t pos) const {
        throwError("parser_error", std::move(message), src, pos);
    }

    [[noreturn]] void failFile(std::string message, const std::string& name, uint32_t pos) const {
        // Line and column start at zero and are filled from pos, so the error points into the
        // including template while naming the included file.
        TemplateException error{{"file_error", std::move(message), 0, 0, name}};
        locate(src, pos, error.error.line, error.error.column);
        throw error;
    }

    void checkUtf8() const {
        const size_t bad = firstInvalidUtf8(src);
        if (bad == std::string_view::npos) return;
        const std::string name = tmpl.path.empty() ? "template" : tmpl.path;
        failFile("'" + name + "' is not valid UTF-8: first bad sequence at byte offset " +
                     std::to_string(bad),
                 tmpl.path, static_cast<uint32_t>(bad));
    }

    [[noreturn]] void refuseInclude(const std::string& name, const std::string& why,
                                    uint32_t pos) const {
        failFile("include '" + name + "' refused: " + why, name, pos);
    }

    const Token& peek(size_t ahead = 0) const {
        // The index is clamped to the last token, which tokenize guarantees is Eof, so looking
        // past the end always yields Eof.
        return tokens[std::min(index + ahead, tokens.size() - 1)];
    }
    const Token& next() {
        const Token& token = tokens[index];
        // The index never moves past the final Eof, so repeated next() calls at the end keep
        // returning Eof.
        if (index + 1 < tokens.size()) ++index;
        return token;
    }
    std::string_view text(const Token& token) const {
        return std::string_view(src).substr(token.start, token.end - token.start);
    }
    bool isWord(const Token& token, std::string_view word) const {
        return token.kind == TokenKind::Id && text(token) == word;
    }
    std::string got() const { return "got '" + describe(peek(), src) + "'"; }

    static const char* openName(StmtKind kind) {
        switch (kind) {
            case StmtKind::If:
                return "if";
            case StmtKind::For:
                return "for";
            default:
                return "block";
        }
    }

    void expect(TokenKind kind, const char* what) {
        // The message describes the token found; the parser does not advance on failure.
        if (peek().kind != kind) fail(std::string("expected ") + what + ", " + got(), peek().start);
        next();
    }

    // The close that matches an open token; at the end of the text the error
    // points at the unclosed opening instead.
    void expectClose(const Token& openToken) {
        // A line statement ends at the end of its line; when the text ends without a line break,
        // Eof is accepted as its close.
        const Token& token = peek();
        const char* what = "statement";
        TokenKind close = TokenKind::StatementClose;
        if (openToken.kind == TokenKind::ExpressionOpen) {
            what = "expression";
            close = TokenKind::ExpressionClose;
        } else if (openToken.kind == TokenKind::LineStatementOpen) {
            what = "line statement";
            close = TokenKind::LineStatementClose;
            if (token.kind == TokenKind::Eof) return;
        }
        if (token.kind == close) {
            next();
            return;
        }
        // At Eof the error points at the opening delimiter, since the end of the text would say
        // nothing about which statement was left open.
        fail(std::string("expected ") + what + " close, " + got(),
             token.kind == TokenKind::Eof ? openToken.start : token.start);
    }

    Json parseJson(std::string_view literal, uint32_t pos) const {
        try {
            // Numbers, strings and true/false/null are decoded by the JSON library, so escapes and
            // number formats follow JSON rules.
            return parseLiteral(literal, src, pos);
        } catch (const nlohmann::json::exception& error) {
            // Only reached when the application lets JSON errors be thrown.
            fail(error.what(), pos);
        }
    }

    std::string plainName(const char* what) {
        const Token& token = peek();
        // Identifiers can hold dots, as in "user.name"; loop variables and block names must be
        // single names, so a dotted one is refused here.
        if (token.kind != TokenKind::Id || text(token).find('.') != std::string_view::npos) {
            fail(std::string("expected ") + what + ", " + got(), token.start);
        }
        next();
        return std::string(text(token));
    }

    void checkNesting(uint32_t pos) const {
        // Counts open frames, so the check applies to if, for and block alike; set, include and
        // extends open no frame and are not counted.
        if (open.size() >= MAX_STATEMENT_NESTING) fail("statements nested too deeply", pos);
    }

    template <typename Node>
    Node* openStatement(std::unique_ptr<Node> node, Body*& current, uint32_t pos) {
        // The raw pointer stays valid after the move because the body owns the node on the heap;
        // the frame and, for blocks, tmpl.blocks keep that pointer.
        Node* raw = node.get();
        current->push_back(std::move(node));
        open.push_back({raw, current, pos});
        return raw;
    }

    void closeStatement(const Token& openToken, Body*& current) {
        expectClose(openToken);
        // Restores the body that held the statement, so following text goes after it, not inside
        // it.
        current = open.back().parent;
        open.pop_back();
    }

    bool topIs(StmtKind kind) const { return !open.empty() && open.back().stmt->kind == kind; }

    void parseStatement(const Token& openToken, Body*& current) {
        const Token& keyword = peek();
        if (keyword.kind != TokenKind::Id) fail("expected statement, " + got(), keyword.start);
        const std::string word(text(keyword));
        next();
        const uint32_t pos = openToken.start;
        if (word == "if") {
            checkNesting(keyword.start);
            auto node = std::make_unique<IfStmt>(pos);
            // The condition is parsed before the node is filed, so a failure leaves the tree
            // unchanged.
            node->branches.push_back({parseExpression(), {}});
            expectClose(openToken);
            current = &openStatement(std::move(node), current, pos)->branches.back().body;
        } else if (word == "else") {
            // else applies only to the innermost open statement, so nested statements inside a
            // branch must be closed first; this also means no open frame's parent points into
            // branches when the vector grows below. A second else, or an else if after an else,
            // fails on hasElse.
            if (!topIs(StmtKind::If) || static_cast<IfStmt*>(open.back().stmt)->hasElse) {
                fail("unmatched else", keyword.start);
            }
            auto* node = static_cast<IfStmt*>(open.back().stmt);
            if (isWord(peek(), "if")) {
                next();
                node->branches.push_back({parseExpression(), {}});
                // current is reset to the newest branch each time, so the growth of branches
                // cannot leave it pointing at an old body.
                current = &node->branches.back().body;
            } else {
                node->hasElse = true;
                current = &node->elseBody;
            }
            expectClose(openToken);
        } else if (word == "endif") {
            if (!topIs(StmtKind::If)) fail("unmatched endif", keyword.start);
            closeStatement(openToken, current);
        } else if (word == "for") {
            checkNesting(keyword.start);
            auto node = std::make_unique<ForStmt>(pos);
            // With one name it is the value; with "k, v" the first name moves to keyName and the
            // second becomes the value.
            node->valueName = plainName("variable name");
            if (peek().kind == TokenKind::Comma) {
                next();
                node->keyName = std::move(node->valueName);
                node->valueName = plainName("variable name");
            }
            if (!isWord(peek(), "in")) fail("expected 'in', " + got(), peek().start);
            next();
            node->iterable = parseExpression();
            expectClose(openToken);
            current = &openStatement(std::move(node), current, pos)->body;
        } else if (word == "endfor") {
            if (!topIs(StmtKind::For)) fail("unmatched endfor", keyword.start);
            closeStatement(openToken, current);
        } else if (word == "set") {
            auto node = std::make_unique<SetStmt>(pos);
            const Token& target = peek();
            if (target.kind != TokenKind::Id)
                fail("expected variable name, " + got(), target.start);
            next();
            // The full dotted text is kept for messages while head and steps drive assignment:
            // "a.b.0" gives head "a" and steps "b" and "0", the last with index 0.
            node->text = std::string(text(target));
            splitPath(node->text, node->head, node->steps);
            expect(TokenKind::Assign, "'='");
            node->value = parseExpression();
            expectClose(openToken);
            current->push_back(std::move(node));
        } else if (word == "include" || word == "extends") {
            const Token& nameToken = peek();
            if (nameToken.kind != TokenKind::String)
                fail("expected string, " + got(), nameToken.start);
            next();
            // The string token still has its quotes and escapes; decoding it as JSON yields the
            // name the author meant.
            const Json name = parseJson(text(nameToken), nameToken.start);
            auto node = std::make_unique<IncludeStmt>(
                word == "include" ? StmtKind::Include : StmtKind::Extends, pos);
            node->name = name.get<std::string>();
            // Resolving at parse time parses included files now, so a missing or refused include
            // fails while parsing, not while rendering.
            node->key = resolve(node->name, nameToken.start);
            expectClose(openToken);
            current->push_back(std::move(node));
        } else if (word == "block") {
            checkNesting(keyword.start);
            auto node = std::make_unique<BlockStmt>(pos);
            const uint32_t nameAt = peek().start;
            node->name = plainName("block name");
            // Block names must be unique within one template because tmpl.blocks maps each name to
            // one node.
            if (tmpl.blocks.count(node->name) != 0) {
                fail("block '" + node->name + "' is defined twice", nameAt);
            }
            expectClose(openToken);
            BlockStmt* raw = openStatement(std::move(node), current, pos);
            tmpl.blocks.emplace(raw->name, raw);
            current = &raw->body;
        } else if (word == "endblock") {
            if (!topIs(StmtKind::Block)) fail("unmatched endblock", keyword.start);
            // The name after endblock is optional; when given it must match the block being
            // closed.
            if (peek().kind == TokenKind::Id) {
                const auto* block = static_cast<BlockStmt*>(open.back().stmt);
                if (text(peek()) != block->name) {
                    fail("endblock '" + std::string(text(peek())) + "' does not close block '" +
                             block->name + "'",
                         peek().start);
                }
                next();
            }
            closeStatement(openToken, current);
        } else {
            fail("unknown statement '" + word + "'", keyword.start);
        }
    }

    // Finds the template an include or extends names and files it in the
    // storage; returns its key. An unresolved name is kept as the key and
    // judged when rendered. With an include root, files outside it are
    // refused; files that are no regular files, and names holding a NUL, are
    // refused in any case.
    std::string resolve(const std::string& name, uint32_t pos) {
        // A file name ends at a NUL: "a.html\0/../x" would open "a.html".
        if (name.find('\0') != std::string::npos) {
            refuseInclude(name, "the name holds a NUL character", pos);
        }
        // A name already in storage is used as written, before any directory is prefixed.
        if (env.storage.count(name) != 0) return name;
        std::string key = name;
        if (env.searchIncludedTemplatesInFiles) {
            const bool absolute = !name.empty() && name[0] == '/';
            // A relative name is read from the including template's folder: with directory
            // "views/" the name "part.html" becomes "views/part.html", and with an empty directory
            // "./part.html" becomes "part.html" after the next line.
            key = absolute ? name : tmpl.directory + name;
            if (key.compare(0, 2, "./") == 0) key.erase(0, 2);
            // Only fully parsed templates are in storage; one still being parsed is caught by the
            // loop check that follows instead.
            if (env.storage.count(key) != 0) return key;
            if (session.isParsing(key)) failLoop(name, pos);
            std::string file = key;
            if (!env.includeRoot.empty()) {
                if (absolute) refuseInclude(name, "an absolute path", pos);
                // An empty result means the key escapes the include root.
                file = confinedPath(key, env.includeRoot);
                if (file.empty()) refuseInclude(name, "outside the template folder", pos);
            }
            std::string content;
            // With an include root the read also goes through readTemplateFileBeneath, which can
            // report Outside for a path that resolves out of the root.
            const FileStatus read =
                env.includeRoot.empty()
                    ? readTemplateFile(file, env.maxTemplateBytes, content)
                    : readTemplateFileBeneath(env.includeRoot, file, env.maxTemplateBytes, content);
            // Every case except Ok and Missing throws, so only a missing file falls through to the
            // include callback.
            switch (read) {
                case FileStatus::Ok:
                    parseInclude(key, std::move(content), pos);
                    return key;
                case FileStatus::NotRegular:
                    refuseInclude(name, "not a regular file", pos);
                case FileStatus::TooLarge:
                    refuseInclude(name,
                                  "larger than " + std::to_string(env.maxTemplateBytes) + " bytes",
                                  pos);
                case FileStatus::Outside:
                    refuseInclude(name, "outside the template folder", pos);
                case FileStatus::Missing:
                    break;
            }
        }
        // The callback is asked only when no file was used, either because file search is off or
        // the file is missing; it receives the including folder and the name as written.
        if (env.includeCallback) {
            if (session.isParsing(key)) failLoop(name, pos);
            if (std::optional<std::string> content = env.includeCallback(tmpl.directory, name)) {
                parseInclude(key, std::move(*content), pos);
                return key;
            }
        }
        // An unresolved key is returned unchanged; the renderer decides what a missing template
        // means.
        return key;
    }

    // An include of a template that is being parsed would render without end.
    [[noreturn]] void failLoop(const std::string& name, uint32_t pos) const {
        // The first template as it was given, the others from its folder, as
        // includes name them.
        const std::string& first = session.chain.front();
        // find_last_of returns npos when there is no '/', and npos + 1 wraps to 0, so no prefix is
        // stripped.
        const size_t folder = first.find_last_of('/') + 1;  // 0 when it has none
        // Example: chain "views/a.html", "views/b.html" and name "a.html" give "include loop:
        // views/a.html -> b.html -> a.html".
        std::string text = "include loop: " + first;
        for (size_t i = 1; i < session.chain.size(); ++i) {
            const std::string& key = session.chain[i];
            text +=
                " -> " + (key.compare(0, folder, first, 0, folder) == 0 ? key.substr(folder) : key);
        }
        fail(text + " -> " + name, pos);
    }

    void parseInclude(const std::string& key, std::string content, uint32_t pos) {
        // Checked before entering so that the limit counts only includes that were actually
        // opened.
        if (session.includeNesting >= MAX_INCLUDE_NESTING) fail("includes nested too deeply", pos);
        // Token offsets are uint32_t, so larger texts could not be addressed.
        if (content.size() >= std::numeric_limits<uint32_t>::max()) fail("template too large", pos);
        // Entering before the nested parse is what lets a template that includes itself, directly
        // or through others, be seen by isParsing.
        session.enter(key);
        ++session.includeNesting;
        auto included = std::make_shared<TemplateData>(std::move(content), key);
        // The nested parser shares the environment and session but has its own tokens, open frames
        // and recursion counter.
        Parser(env, *included, session).parse();
        --session.includeNesting;
        session.leave();
        // Filed only after a successful parse, so later includes of the same key reuse it without
        // reading the file again.
        env.storage[key] = std::move(included);
    }

    // --- expressions ---

    ExprPtr parseExpression() {
        // One guard per expression level covers recursion through parentheses, brackets, call
        // arguments and collection items.
        Descend descend(*this, peek().start);
        return parseLogical();
    }

    ExprPtr binary(Op op, ExprPtr lhs, ExprPtr rhs) {
        auto node = std::make_unique<BinaryExpr>(lhs->pos, op);
        // Depth is the tree height: in "1 + 2 + 3" the inner sum has depth 1 more than its leaves
        // and the outer one 1 more again, so a long chain of 300 additions exceeds the cap even
        // though the loop never recurses.
        node->depth = 1 + std::max(lhs->depth, rhs->depth);
        checkDepth(*node);
        node->lhs = std::move(lhs);
        node->rhs = std::move(rhs);
        return node;
    }

    void checkDepth(const Expr& node) const {
        if (node.depth > MAX_EXPRESSION_DEPTH) fail("expression nested too deeply", node.pos);
    }

    ExprPtr parseLogical() {
        ExprPtr lhs = parseComparison();
        for (;;) {
            Op op;
            // and and or share one level and group from the left, so "a or b and c" is "(a or b)
            // and c".
            if (isWord(peek(), "and")) {
                op = Op::And;
            } else if (isWord(peek(), "or")) {
                op = Op::Or;
            } else {
                return lhs;
            }
            next();
            lhs = binary(op, std::move(lhs), parseComparison());
        }
    }

    ExprPtr parseComparison() {
        ExprPtr lhs = parseAdditive();
        for (;;) {
            Op op;
            switch (peek().kind) {
                case TokenKind::Equal:
                    op = Op::Equal;
                    break;
                case TokenKind::NotEqual:
                    op = Op::NotEqual;
                    break;
                case TokenKind::Less:
                    op = Op::Less;
                    break;
                case TokenKind::Greater:
                    op = Op::Greater;
                    break;
                case TokenKind::LessEqual:
                    op = Op::LessEqual;
                    break;
                case TokenKind::GreaterEqual:
                    op = Op::GreaterEqual;
                    break;
                default:
                    // in is a word, not an operator token, so it is matched on the identifier's
                    // text.
                    if (!isWord(peek(), "in")) return lhs;
                    op = Op::In;
            }
            next();
            // Comparisons chain from the left: "a < b < c" compares the result of "a < b" with c.
            lhs = binary(op, std::move(lhs), parseAdditive());
        }
    }

    ExprPtr parseAdditive() {
        ExprPtr lhs = parseMultiplicative();
        for (;;) {
            Op op;
            if (peek().kind == TokenKind::Plus) {
                op = Op::Add;
            } else if (peek().kind == TokenKind::Minus) {
                op = Op::Subtract;
            } else {
                return lhs;
            }
            next();
            lhs = binary(op, std::move(lhs), parseMultiplicative());
        }
    }

    ExprPtr parseMultiplicative() {
        ExprPtr lhs = parseUnary();
        for (;;) {
            Op op;
            switch (peek().kind) {
                case TokenKind::Times:
                    op = Op::Multiply;
                    break;
                case TokenKind::Slash:
                    op = Op::Divide;
                    break;
                case TokenKind::Percent:
                    op = Op::Modulo;
                    break;
                default:
                    return lhs;
            }
            next();
            lhs = binary(op, std::move(lhs), parseUnary());
        }
    }

    ExprPtr parseUnary() {
        Op op;
        // Unary operators bind tighter than * / %, so "not a * b" is "(not a) * b"; the recursion
        // allows "not not x" and "- -x".
        if (isWord(peek(), "not")) {
            op = Op::Not;
        } else if (peek().kind == TokenKind::Minus) {
            op = Op::Negate;
        } else {
            return parsePower();
        }
        const uint32_t pos = next().start;
        // Each nested unary operator recurses once, so it needs its own guard.
        Descend descend(*this, pos);
        auto node = std::make_unique<UnaryExpr>(pos, op);
        node->operand = parseUnary();
        node->depth = node->operand->depth + 1;
        checkDepth(*node);
        return node;
    }

    ExprPtr parsePower() {
        ExprPtr base = parsePostfix();
        if (peek().kind != TokenKind::Caret) return base;
        Descend descend(*this, next().start);
        // The exponent is parsed with parseUnary, which reaches parsePower again: "2 ^ 3 ^ 2" is
        // "2 ^ (3 ^ 2)", "2 ^ -1" is allowed, and "-2 ^ 2" is "-(2 ^ 2)".
        return binary(Op::Power, std::move(base), parseUnary());
    }

    ExprPtr parsePostfix() {
        // Every access in the chain records the source from this start, so messages show the whole
        // path written so far, such as "user.name[0]".
        const uint32_t start = peek().start;
        ExprPtr node = parsePrimary();
        for (;;) {
            if (peek().kind == TokenKind::Dot) {
                next();
                const Token& name = peek();
                if (name.kind != TokenKind::Id) fail("expected name, " + got(), name.start);
                next();
                // The name after a dot can itself be dotted: "(x).a.b" yields two nested accesses,
                // one per step.
                std::vector<PathStep> all = splitSteps(text(name));
                for (PathStep& step : all) {
                    auto access = std::make_unique<AccessExpr>(start);
                    access->text = std::string(src.substr(start, name.end - start));
                    access->step = std::move(step);
                    access->depth = node->depth + 1;
                    checkDepth(*access);
                    access->base = std::move(node);
                    node = std::move(access);
                }
            } else if (peek().kind == TokenKind::LeftBracket) {
                next();
                auto access = std::make_unique<AccessExpr>(start);
                // The index is a full expression, so "items[i + 1]" is allowed.
                access->index = parseExpression();
                if (peek().kind != TokenKind::RightBracket)
                    fail("expected ']', " + got(), peek().start);
                access->text = std::string(src.substr(start, next().end - start));
                access->depth = std::max(node->depth, access->index->depth) + 1;
                checkDepth(*access);
                access->base = std::move(node);
                node = std::move(access);
            } else {
                return node;
            }
        }
    }

    ExprPtr parsePrimary() {
        const Token& token = peek();
        switch (token.kind) {
            case TokenKind::Number:
            case TokenKind::String:
                next();
                return std::make_unique<LiteralExpr>(token.start,
                                                     parseJson(text(token), token.start));
            case TokenKind::Id:
                return parseName();
            case TokenKind::LeftParen: {
                next();
                // Parentheses produce no node; the inner tree is returned as is and its depth is
                // unchanged.
                ExprPtr inner = parseExpression();
                expect(TokenKind::RightParen, "')'");
                return inner;
            }
            case TokenKind::LeftBracket:
            case TokenKind::LeftBrace:
                // A bracket or brace made only of literals becomes one constant; otherwise each
                // item is parsed as an expression.
                if (ExprPtr literal = jsonLiteral()) return literal;
                return token.kind == TokenKind::LeftBracket ? parseArray() : parseObject();
            default:
                fail("expected expression, " + got(), token.start);
        }
    }

    ExprPtr parseName() {
        const Token& token = next();
        const std::string_view word = text(token);
        // These three words are JSON literals and never variables.
        if (word == "true" || word == "false" || word == "null") {
            return std::make_unique<LiteralExpr>(token.start, parseJson(word, token.start));
        }
        // Operator words cannot start an expression, so "{{ and }}" fails here instead of reading
        // a variable named "and".
        if (word == "and" || word == "or" || word == "not" || word == "in") {
            fail("expected expression, got '" + std::string(word) + "'", token.start);
        }
        // A name followed directly by '(' is a call; the lookup of what it calls happens in
        // parseCall.
        if (peek().kind == TokenKind::LeftParen) return parseCall(token);
        auto node = std::make_unique<VariableExpr>(token.start);
        node->text = std::string(word);
        // "user.name.0" gives head "user" and steps "name" and "0", the last with index 0.
        splitPath(word, node->head, node->steps);
        return node;
    }

    ExprPtr parseCall(const Token& nameToken) {
        next();  // '('
        auto node = std::make_unique<CallExpr>(nameToken.start);
        node->name = std::string(text(nameToken));
        if (peek().kind != TokenKind::RightParen) {
            for (;;) {
                node->args.push_back(parseExpression());
                if (peek().kind != TokenKind::Comma) break;
                next();
            }
        }
        expect(TokenKind::RightParen, "')'");
        // A call is one level above its deepest argument; with no arguments its depth stays as
        // constructed.
        for (const ExprPtr& arg : node->args) node->depth = std::max(node->depth, arg->depth + 1);
        checkDepth(*node);

        const int argc = static_cast<int>(node->args.size());
        // Lookup order is exact callback, then builtin, then variadic callback: a variadic "upper"
        // serves "upper(a, b)" but not "upper(a)", which the builtin takes.
        auto exact = env.callbacks.find({node->name, argc});
        if (exact != env.callbacks.end()) {
            node->callback = exact->second;
            return node;
        }
        for (const BuiltinInfo& info : BUILTINS) {
            if (node->name == info.name && argc == info.argc) {
                node->builtin = info.builtin;
                return node;
            }
        }
        auto variadic = env.callbacks.find({node->name, VARIADIC});
        if (variadic != env.callbacks.end()) {
            node->callback = variadic->second;
            return node;
        }
        // Fails when no callback or builtin accepts this name with this argument count, including
        // a known name called with the wrong count.
        fail("unknown function " + node->name, nameToken.start);
    }

    // An array or object made only of JSON literals is parsed by the JSON
    // library as written (so a malformed one is a JSON error); null when it
    // holds anything else.
    ExprPtr jsonLiteral() {
        // Scans ahead from the opening token without consuming anything; index moves only when a
        // literal is returned.
        int depth = 0;
        int deepest = 0;
        for (size_t i = index; i < tokens.size(); ++i) {
            const Token& token = tokens[i];
            switch (token.kind) {
                case TokenKind::LeftBracket:
                case TokenKind::LeftBrace:
                    deepest = std::max(deepest, ++depth);
                    break;
                case TokenKind::RightBracket:
                case TokenKind::RightBrace:
                    // Brackets and braces share one counter, so the span ends when the first
                    // opener is balanced: "[1, [2, 3]]" runs depth 1, 2, 1, 0 and is returned as
                    // one literal.
                    if (--depth == 0) {
                        // The scan uses no recursion, so depth is checked once for the whole
                        // literal here.
                        if (static_cast<uint32_t>(deepest) > MAX_EXPRESSION_DEPTH) {
                            fail("expression nested too deeply", tokens[index].start);
                        }
                        const uint32_t start = tokens[index].start;
                        index = i + 1;
                        return std::make_unique<LiteralExpr>(
                            start, parseJson(std::string_view(src).substr(start, token.end - start),
                                             start));
                    }
                    break;
                case TokenKind::Number:
                case TokenKind::String:
                case TokenKind::Comma:
                case TokenKind::Colon:
                    break;
                case TokenKind::Id:
                    if (text(token) == "true" || text(token) == "false" || text(token) == "null") {
                        break;
                    }
                    return nullptr;
                default:
                    // Any other token, such as a minus sign or an operator, means the collection
                    // is not a pure literal: "[-1]" is parsed by parseArray as a negation inside
                    // an array.
                    return nullptr;
            }
        }
        // Reaching the end of the tokens without balancing also returns null, and parseArray or
        // parseObject then reports the missing close.
        return nullptr;
    }

    ExprPtr parseArray() {
        auto node = std::make_unique<ArrayExpr>(next().start);
        if (peek().kind != TokenKind::RightBracket) {
            for (;;) {
                node->items.push_back(parseExpression());
                // The collection is one level above its deepest item.
                node->depth = std::max(node->depth, node->items.back()->depth + 1);
                if (peek().kind != TokenKind::Comma) break;
                next();
            }
        }
        expect(TokenKind::RightBracket, "']'");
        checkDepth(*node);
        return node;
    }

    ExprPtr parseObject() {
        auto node = std::make_unique<ObjectExpr>(next().start);
        if (peek().kind != TokenKind::RightBrace) {
            for (;;) {
                const Token& key = peek();
                // Object keys must be string literals; they are decoded as JSON so escapes are
                // resolved.
                if (key.kind != TokenKind::String) fail("expected string, " + got(), key.start);
                next();
                Json name = parseJson(text(key), key.start);
                expect(TokenKind::Colon, "':'");
                ExprPtr value = parseExpression();
                node->depth = std::max(node->depth, value->depth + 1);
                node->members.emplace_back(name.get<std::string>(), std::move(value));
                if (peek().kind != TokenKind::Comma) break;
                next();
            }
        }
        expect(TokenKind::RightBrace, "'}'");
        checkDepth(*node);
        return node;
    }

    EnvironmentState& env;
    TemplateData& tmpl;
    ParseSession& session;
    std::string_view src;
    // Filled once by parse; index is the position of the next unread token.
    std::vector<Token> tokens;
    size_t index = 0;
    // Stack of open statements; the top is the innermost, which else and the end keywords act on.
    std::vector<Frame> open;
    // Current parser recursion inside one expression, maintained by Descend.
    uint32_t recursion = 0;
};

}  // namespace

std::vector<PathStep> splitSteps(std::string_view dotted) {
    std::vector<PathStep> steps;
    size_t start = 0;
    for (;;) {
        const size_t dot = dotted.find('.', start);
        const std::string_view part = dotted.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        PathStep step{std::string(part), -1};
        // Only all-digit parts of up to 18 digits get a numeric index, which always fits a signed
        // 64-bit value; "items.007" gives index 7, and a 19-digit part or an empty part from
        // "a..b" keeps index -1.
        if (!part.empty() && part.size() <= 18 &&
            std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            step.index = std::stoll(step.key);
        }
        steps.push_back(std::move(step));
        // splitSteps always returns at least one step, even for an empty string, so splitPath can
        // take front().
        if (dot == std::string_view::npos) return steps;
        start = dot + 1;
    }
}

void splitPath(std::string_view dotted, std::string& head, std::vector<PathStep>& steps) {
    std::vector<PathStep> all = splitSteps(dotted);
    // The first part names the variable; the remaining parts become access steps.
    head = std::move(all.front().key);
    steps.assign(std::make_move_iterator(all.begin() + 1), std::make_move_iterator(all.end()));
}

std::shared_ptr<const TemplateData> parseTemplate(EnvironmentState& env, std::string text,
                                                  std::string path) {
    // Checked before any token is made, since offsets are held as uint32_t.
    if (text.size() >= std::numeric_limits<uint32_t>::max()) {
        throw TemplateException{{"parser_error", "template too large", 0, 0}};
    }
    auto result = std::make_shared<TemplateData>(std::move(text), std::move(path));
    ParseSession session;
    // An unnamed template gets only a label in chain for loop messages; it has no file identity,
    // so includes cannot match it by path.
    if (result->path.empty()) {
        session.chain.push_back("template");
    } else {
        session.enter(result->path);
    }
    // The root is not filed in storage here; only templates it includes are stored by
    // parseInclude.
    Parser(env, *result, session).parse();
    return result;
}

}  // namespace tmpl::detail
