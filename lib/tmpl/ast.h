// The parsed form of a template: a tree of statements and expressions that
// the renderer walks. Built once by the parser, never changed afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tmpl/types.h"

namespace tmpl::detail {

enum class Builtin {
    At,
    Capitalize,
    Default,
    DivisibleBy,
    Even,
    Exists,
    ExistsIn,
    First,
    Float,
    Int,
    IsArray,
    IsBoolean,
    IsFloat,
    IsInteger,
    IsNumber,
    IsObject,
    IsString,
    Join,
    Last,
    Length,
    Lower,
    Max,
    Min,
    Odd,
    Range,
    Replace,
    Round,
    Sort,
    Upper,
    Super,
    Callback,  // not a built-in: a registered callback
};

// A registered callback as calls bind it at parse time.
struct CallbackEntry {
    Callback function;
    VoidCallback voidFunction;  // set instead of function for void callbacks
};

// One step of a dotted path: "b" or "0" in "a.b.0". A step that is a
// non-negative decimal number also indexes arrays.
struct PathStep {
    std::string key;
    int64_t index = -1;
};

enum class Op {
    Not,
    Negate,
    And,
    Or,
    In,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    Add,
    Subtract,
    Multiply,
    Divide,
    Modulo,
    Power,
};

enum class ExprKind { Literal, Variable, Access, Unary, Binary, Call, Array, Object };

struct Expr {
    Expr(ExprKind k, uint32_t p) : kind(k), pos(p) {}
    virtual ~Expr() = default;
    ExprKind kind;
    uint32_t pos;        // offset of the expression's first character
    uint32_t depth = 1;  // height of the subtree, capped by the parser
};
using ExprPtr = std::unique_ptr<Expr>;

struct LiteralExpr : Expr {
    LiteralExpr(uint32_t p, Json v) : Expr(ExprKind::Literal, p), value(std::move(v)) {}
    Json value;
};

// A name with an optional dotted path: "customer.address.0".
struct VariableExpr : Expr {
    explicit VariableExpr(uint32_t p) : Expr(ExprKind::Variable, p) {}
    std::string text;  // as written, for "variable '...' not found"
    std::string head;
    std::vector<PathStep> steps;
};

// base[index] or base.step on the result of any expression.
struct AccessExpr : Expr {
    explicit AccessExpr(uint32_t p) : Expr(ExprKind::Access, p) {}
    std::string text;
    ExprPtr base;
    ExprPtr index;  // null for a dotted step
    PathStep step;
};

struct UnaryExpr : Expr {
    UnaryExpr(uint32_t p, Op o) : Expr(ExprKind::Unary, p), op(o) {}
    Op op;
    ExprPtr operand;
};

struct BinaryExpr : Expr {
    BinaryExpr(uint32_t p, Op o) : Expr(ExprKind::Binary, p), op(o) {}
    Op op;
    ExprPtr lhs;
    ExprPtr rhs;
};

struct CallExpr : Expr {
    explicit CallExpr(uint32_t p) : Expr(ExprKind::Call, p) {}
    std::string name;
    Builtin builtin = Builtin::Callback;
    std::shared_ptr<const CallbackEntry> callback;
    std::vector<ExprPtr> args;
};

struct ArrayExpr : Expr {
    explicit ArrayExpr(uint32_t p) : Expr(ExprKind::Array, p) {}
    std::vector<ExprPtr> items;
};

struct ObjectExpr : Expr {
    explicit ObjectExpr(uint32_t p) : Expr(ExprKind::Object, p) {}
    std::vector<std::pair<std::string, ExprPtr>> members;
};

enum class StmtKind { Text, Output, If, For, Set, Include, Extends, Block };

struct Stmt {
    Stmt(StmtKind k, uint32_t p) : kind(k), pos(p) {}
    virtual ~Stmt() = default;
    StmtKind kind;
    uint32_t pos;
};
using StmtPtr = std::unique_ptr<Stmt>;
using Body = std::vector<StmtPtr>;

struct TextStmt : Stmt {
    TextStmt(uint32_t p, std::string_view t) : Stmt(StmtKind::Text, p), text(t) {}
    std::string_view text;  // into the template's own source
};

struct OutputStmt : Stmt {
    explicit OutputStmt(uint32_t p) : Stmt(StmtKind::Output, p) {}
    ExprPtr expr;
};

struct IfStmt : Stmt {
    explicit IfStmt(uint32_t p) : Stmt(StmtKind::If, p) {}
    struct Branch {
        ExprPtr condition;
        Body body;
    };
    std::vector<Branch> branches;
    bool hasElse = false;
    Body elseBody;
};

struct ForStmt : Stmt {
    explicit ForStmt(uint32_t p) : Stmt(StmtKind::For, p) {}
    std::string keyName;  // empty for the one-variable loop over an array
    std::string valueName;
    ExprPtr iterable;
    Body body;
};

struct SetStmt : Stmt {
    explicit SetStmt(uint32_t p) : Stmt(StmtKind::Set, p) {}
    std::string text;
    std::string head;
    std::vector<PathStep> steps;
    ExprPtr value;
};

// include "name" and extends "name": the template is found at parse time and
// filed in the environment's storage under `key`.
struct IncludeStmt : Stmt {
    IncludeStmt(StmtKind k, uint32_t p) : Stmt(k, p) {}
    std::string name;
    std::string key;
};

struct BlockStmt : Stmt {
    explicit BlockStmt(uint32_t p) : Stmt(StmtKind::Block, p) {}
    std::string name;
    Body body;
};

// One parsed template. Created in place and never moved, so that text
// statements can point into its source.
struct TemplateData {
    TemplateData(std::string text, std::string templatePath)
        : source(std::move(text)), path(std::move(templatePath)) {
        const size_t slash = path.find_last_of('/');
        directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
    TemplateData(const TemplateData&) = delete;
    TemplateData& operator=(const TemplateData&) = delete;

    const std::string source;
    const std::string path;  // file path or name; empty for text parsed directly
    std::string directory;   // includes are looked up relative to it
    Body root;
    std::unordered_map<std::string, const BlockStmt*> blocks;
};

// Splits "a.b.0" into its parts, each a step.
std::vector<PathStep> splitSteps(std::string_view dotted);

// Splits "a.b.0" into its head and steps.
void splitPath(std::string_view dotted, std::string& head, std::vector<PathStep>& steps);

}  // namespace tmpl::detail
