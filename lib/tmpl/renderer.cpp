// Walks a parsed template with the data and writes the output.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <deque>
#include <stdexcept>

#include "tmpl/bounded_dump.h"
#include "tmpl/builtins.h"
#include "tmpl/json_errors.h"
#include "tmpl/state.h"

namespace tmpl::detail {
namespace {

// Cap on the renderer's recursion: nesting of statements and expressions
// (already capped per template by the parser) plus includes and extends.
constexpr int MAX_RENDER_DEPTH = 1200;

// Bytes of the values that the template has built and that are still alive:
// results of expressions, set variables and the copies they hold. Held to a
// cap (0: none, and nothing is measured), so that a template cannot build
// values without bound: a string doubled in a loop, a replace that grows.
struct ValueMeter {
    size_t cap = 0;
    size_t live = 0;
    bool counting() const { return cap != 0; }
    // Bytes that may still be built.
    size_t room() const { return cap == 0 ? SIZE_MAX : cap - live; }
};

// a times b, or the largest count when the product does not fit: for work,
// which is then more than any limit.
uint64_t timesOrMax(uint64_t a, uint64_t b) {
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// How long the value a reference points to lives.
enum class Hold {
    Scoped,    // at least as long as the expression: a loop's item, key or loop object
    Volatile,  // a set variable's own value, which a later set may replace
    Lasting,   // the whole render: the data and the template's literals
};

// The result of evaluating an expression: a reference to a value that lives
// elsewhere (data, literal, variable), a value of its own, or nothing when a
// variable does not exist (kept so that default() can stand in for it). A
// value of its own may carry the bytes charged to the meter for it, given
// back when it goes.
class Value {
  public:
    Value() = default;
    Value(Value&& other) noexcept { steal(other); }
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            release();
            steal(other);
        }
        return *this;
    }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value() { release(); }

    static Value ref(const Json& value, Hold hold) {
        Value result;
        result.target = &value;
        result.hold = hold;
        return result;
    }
    // A value of its own that nothing was charged for (a number, a boolean, a loop object).
    static Value own(Json value) {
        Value result;
        result.owned = std::move(value);
        result.isOwned = true;
        return result;
    }
    // A value of its own for which bytes are already charged to meter.
    static Value charged(Json value, size_t bytes, ValueMeter& meter) {
        Value result = own(std::move(value));
        result.meter = &meter;
        result.bytes = bytes;
        return result;
    }
    static Value missing(const Expr& where) {
        Value result;
        result.missingAt = &where;
        return result;
    }

    bool isMissing() const { return !isOwned && target == nullptr; }
    const Expr* missingExpression() const { return missingAt; }
    bool isOwnedValue() const { return isOwned; }
    // A reference into variables that a later set statement may replace.
    bool isVolatile() const { return !isOwned && hold == Hold::Volatile; }
    // A reference to data or a literal, which may be kept for the whole render.
    bool isLasting() const { return !isOwned && target != nullptr && hold == Hold::Lasting; }
    Hold holding() const { return hold; }
    const Json& get() const { return isOwned ? owned : *target; }
    // The value of its own, moved out with the bytes charged for it, which
    // the caller then answers for. Not for references.
    Json take(size_t& charge) {
        charge = bytes;
        bytes = 0;
        return std::move(owned);
    }

  private:
    void release() {
        if (bytes != 0) meter->live -= bytes;
        bytes = 0;
    }
    void steal(Value& other) {
        owned = std::move(other.owned);
        target = other.target;
        missingAt = other.missingAt;
        isOwned = other.isOwned;
        hold = other.hold;
        meter = other.meter;
        bytes = other.bytes;
        other.bytes = 0;
    }

    Json owned;
    const Json* target = nullptr;
    const Expr* missingAt = nullptr;
    bool isOwned = false;
    Hold hold = Hold::Scoped;
    ValueMeter* meter = nullptr;
    size_t bytes = 0;
};

// A set variable and the bytes charged for its value. A variable set to data
// or a literal refers to it (shared) instead of holding a copy: the data lives
// through the render and is never changed, and a copy would double its memory.
struct Variable {
    std::string name;
    Json value;
    const Json* shared = nullptr;
    size_t bytes = 0;
};

// Variables visible while rendering, innermost last. A set scope holds the
// values of set statements (one per rendered template, included ones too);
// a loop scope holds a loop's variables and its "loop" object.
struct Scope {
    bool isLoop = false;
    std::vector<Variable> vars;
    const std::string* keyName = nullptr;
    const std::string* valueName = nullptr;
    Json key;
    const Json* value = nullptr;
    Hold items = Hold::Scoped;  // how long the items looped over live
    // index, index1, is_first and is_last; "parent" is added only when the
    // whole loop object is asked for (see loopObject), since copying the
    // outer loops' objects into every loop made nested loops costly.
    Json loop;
    const Scope* parentLoop = nullptr;
};

// The templates of one extends chain (0: the one rendered, then its parents)
// and the blocks being rendered, for block and super().
struct ChainFrame {
    std::vector<const TemplateData*> chain;
    struct ActiveBlock {
        const std::string* name;
        size_t level;
    };
    std::vector<ActiveBlock> blocks;
    bool stopped = false;  // set after an extends has rendered the parent
};

class Renderer {
  public:
    Renderer(const EnvironmentState& environment, const Json& input, std::string& output)
        : env(environment),
          data(input),
          out(output),
          outputLimit(environment.maxOutputBytes == 0 ? SIZE_MAX : environment.maxOutputBytes),
          stepsLeft(environment.maxLoopSteps == 0 ? UINT64_MAX : environment.maxLoopSteps),
          workLeft(environment.maxWork == 0 ? UINT64_MAX : environment.maxWork) {
        meter.cap = environment.maxValueBytes;
    }

    void renderRoot(const TemplateData& root) {
        // JSON errors of the functions called while rendering (a string
        // given where a number is meant) name the place of the call.
        const jsonhook::Context here{&describePlace, this};
        const jsonhook::ScopedContext placed(&here);
        current = &root;
        if (valueDepth(data, env.maxValueDepth) > env.maxValueDepth) {
            fail("data nested deeper than " + std::to_string(env.maxValueDepth) + " levels", 0);
        }
        includes.push_back({&root, nullptr});
        renderTemplate(root);
    }

  private:
    // One level deeper into expressions and templates; the expression's
    // place is the current one until it has been evaluated.
    class Descend {
      public:
        Descend(Renderer& renderer, uint32_t pos) : r(renderer), savedPos(renderer.pos) {
            if (++r.depth > MAX_RENDER_DEPTH) r.fail("templates nested too deeply", pos);
            r.pos = pos;
        }
        ~Descend() {
            --r.depth;
            r.pos = savedPos;
        }
        Descend(const Descend&) = delete;
        Descend& operator=(const Descend&) = delete;

      private:
        Renderer& r;
        uint32_t savedPos;
    };

    static std::string describePlace(const void* self) {
        const auto& r = *static_cast<const Renderer*>(self);
        return r.current != nullptr ? placeText(r.current->source, r.pos) : std::string();
    }

    [[noreturn]] void fail(std::string message, uint32_t pos) const {
        throwError("render_error", std::move(message), current->source, pos);
    }

    const Json& require(const Value& value, const Expr& expr) const {
        if (value.isMissing()) {
            const Expr* where = value.missingExpression() ? value.missingExpression() : &expr;
            fail("variable '" + nameOf(*where) + "' not found", where->pos);
        }
        return value.get();
    }

    static std::string nameOf(const Expr& expr) {
        if (expr.kind == ExprKind::Variable) return static_cast<const VariableExpr&>(expr).text;
        if (expr.kind == ExprKind::Access) return static_cast<const AccessExpr&>(expr).text;
        return "?";
    }

    // --- templates and statements ---

    void renderTemplate(const TemplateData& tmpl) {
        Descend descend(*this, 0);
        ChainFrame frame;
        frame.chain.push_back(&tmpl);
        ChainFrame* savedFrame = chain;
        const TemplateData* savedCurrent = current;
        chain = &frame;
        current = &tmpl;
        scopes.emplace_back();
        renderBody(tmpl.root);
        for (const Variable& var : scopes.back().vars) meter.live -= var.bytes;
        scopes.pop_back();
        chain = savedFrame;
        current = savedCurrent;
    }

    void renderBody(const Body& body) {
        for (const StmtPtr& stmt : body) {
            if (chain->stopped) return;
            renderStatement(*stmt);
        }
    }

    void renderStatement(const Stmt& stmt) {
        switch (stmt.kind) {
            case StmtKind::Text: {
                const std::string_view text = static_cast<const TextStmt&>(stmt).text;
                if (text.size() > outputLimit - out.size()) failOutput(stmt.pos);
                out += text;
                break;
            }
            case StmtKind::Output: {
                const auto& node = static_cast<const OutputStmt&>(stmt);
                const Value value = eval(*node.expr);
                write(require(value, *node.expr), stmt.pos);
                break;
            }
            case StmtKind::If:
                renderIf(static_cast<const IfStmt&>(stmt));
                break;
            case StmtKind::For:
                renderFor(static_cast<const ForStmt&>(stmt));
                break;
            case StmtKind::Set:
                renderSet(static_cast<const SetStmt&>(stmt));
                break;
            case StmtKind::Include:
                renderInclude(static_cast<const IncludeStmt&>(stmt));
                break;
            case StmtKind::Extends:
                renderExtends(static_cast<const IncludeStmt&>(stmt));
                break;
            case StmtKind::Block:
                renderBlock(static_cast<const BlockStmt&>(stmt));
                break;
        }
    }

    // Text is refused before it is added, so that the output never passes its cap.
    [[noreturn]] void failOutput(uint32_t pos) const {
        fail("rendered text larger than the limit of " + std::to_string(env.maxOutputBytes) +
                 " bytes",
             pos);
    }

    [[noreturn]] void failValues(uint32_t pos) const {
        fail("values built by the template larger than the limit of " + std::to_string(meter.cap) +
                 " bytes",
             pos);
    }

    // Takes bytes for a value about to be built or kept; returns what it
    // took, nothing when nothing is counted.
    size_t charge(size_t bytes, uint32_t pos) {
        if (!meter.counting()) return 0;
        if (bytes > meter.room()) failValues(pos);
        meter.live += bytes;
        return bytes;
    }

    // Bytes of a value as the meter counts them, up to a little past the
    // room left (enough to refuse it); 0 when nothing is counted.
    size_t measure(const Json& value) const {
        return meter.counting() ? valueBytes(value, meter.room()) : 0;
    }

    // A copy of value is made or kept: reading it is spent as work (as
    // walked counts it) and its bytes are charged (as measure counts them),
    // both from one walk, as far as the larger of the two limits. Returns
    // the bytes charged.
    size_t chargeCopy(const Json& value, uint32_t pos) {
        const bool working = value.is_string() || env.maxWork != 0;
        if (!working && !meter.counting()) return 0;
        size_t limit = working ? static_cast<size_t>(std::min<uint64_t>(workLeft, SIZE_MAX)) : 0;
        if (meter.counting()) limit = std::max(limit, meter.room());
        const size_t bytes = valueBytes(value, limit);
        if (working) spend(bytes, pos);
        return charge(meter.counting() ? bytes : 0, pos);
    }

    // A value built from value: its own one with the bytes charged for it,
    // or a copy of the one it refers to, charged now.
    Json keep(Value& value, size_t& bytes, uint32_t pos) {
        if (value.isOwnedValue()) return value.take(bytes);
        bytes = chargeCopy(value.get(), pos);
        return value.get();
    }

    // A value that a function has built, charged as it is, its making counted as work.
    Value built(Json value, uint32_t pos) {
        const size_t bytes = chargeCopy(value, pos);
        return Value::charged(std::move(value), bytes, meter);
    }

    // A string built from a text argument and as long as it, charged before it is made.
    template <typename Build>
    Value sameLength(const Json& text, uint32_t pos, Build build) {
        const size_t length = text.is_string() ? text.get_ref<const std::string&>().size() : 0;
        spend(uint64_t{2} * length, pos);
        const size_t bytes = charge(length, pos);
        return Value::charged(build(text), bytes, meter);
    }

    [[noreturn]] void failWork(uint32_t pos) const {
        fail("template work larger than the limit of " + std::to_string(env.maxWork) + " units",
             pos);
    }

    // The work of the functions, operators and copies: steps bound how often
    // they run, this bounds what each does, so that a few bytes of template
    // cannot keep a run busy for hours. Counted before the work where it is
    // known then, else right after it.
    void spend(uint64_t units, uint32_t pos) {
        if (units > workLeft) failWork(pos);
        workLeft -= units;
    }

    // The work of reading or copying a value: a string its length, an array
    // or object the bytes the value cap counts for it. Structures are walked
    // only as far as the work left, and only when work is counted.
    uint64_t walked(const Json& value) const {
        if (value.is_string()) return value.get_ref<const std::string&>().size();
        if (!value.is_structured() || env.maxWork == 0) return 0;
        return valueBytes(value, static_cast<size_t>(std::min<uint64_t>(workLeft, SIZE_MAX)));
    }

    // Comparing two values reads at most the smaller of them.
    uint64_t comparing(const Json& a, const Json& b) const {
        if (a.type() != b.type() || !(a.is_string() || a.is_structured())) return 0;
        return std::min(walked(a), walked(b));
    }

    void countStep(uint32_t pos) {
        if (stepsLeft == 0) {
            fail("loops took more than the limit of " + std::to_string(env.maxLoopSteps) + " steps",
                 pos);
        }
        --stepsLeft;
    }

    // A value the template builds may not nest deeper than the data may.
    void checkDepth(size_t depth, uint32_t pos) const {
        if (depth > env.maxValueDepth) {
            fail("value nested deeper than " + std::to_string(env.maxValueDepth) + " levels", pos);
        }
    }

    void write(const Json& value, uint32_t pos) {
        switch (value.type()) {
            case nlohmann::json::value_t::string: {
                const std::string& text = value.get_ref<const std::string&>();
                if (text.size() > outputLimit - out.size()) failOutput(pos);
                if (env.htmlAutoescape) {
                    appendHtmlEscaped(out, text);
                } else {
                    out += text;
                }
                break;
            }
            case nlohmann::json::value_t::number_integer:
                appendNumber(value.get<int64_t>());
                break;
            case nlohmann::json::value_t::number_unsigned:
                appendNumber(value.get<uint64_t>());
                break;
            case nlohmann::json::value_t::null:
                break;
            default:
                if (!appendDump(out, value, outputLimit)) failOutput(pos);
        }
        if (out.size() > outputLimit) failOutput(pos);
    }

    template <typename Number>
    void appendNumber(Number number) {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        out.append(buffer, result.ptr);
    }

    void renderIf(const IfStmt& node) {
        Descend descend(*this, node.pos);
        for (const IfStmt::Branch& branch : node.branches) {
            const Value condition = eval(*branch.condition);
            if (truthy(require(condition, *branch.condition))) {
                renderBody(branch.body);
                return;
            }
        }
        if (node.hasElse) renderBody(node.elseBody);
    }

    const Scope* innermostLoop() const {
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
            if (it->isLoop) return &*it;
        }
        return nullptr;
    }

    static bool isRangeCall(const Expr& expr) {
        return expr.kind == ExprKind::Call &&
               static_cast<const CallExpr&>(expr).builtin == Builtin::Range;
    }

    // The count of a range(n) that a loop counts through without making its array.
    int64_t rangeCount(const CallExpr& call) {
        const Value count = eval(*call.args[0]);
        const Json& value = require(count, *call.args[0]);
        int64_t n = 0;
        try {
            n = toInteger(value);
        } catch (const std::exception& error) {
            fail(error.what(), call.pos);
        }
        checkRange(n, call.pos);
        return n > 0 ? n : 0;
    }

    void renderFor(const ForStmt& node) {
        Descend descend(*this, node.pos);
        const bool overObject = !node.keyName.empty();
        const bool counted = !overObject && isRangeCall(*node.iterable);
        Value iterable;
        size_t count = 0;
        if (counted) {
            count = static_cast<size_t>(rangeCount(static_cast<const CallExpr&>(*node.iterable)));
        } else {
            iterable = eval(*node.iterable);
            require(iterable, *node.iterable);
            // The body may replace the variable being looped over.
            if (iterable.isVolatile()) {
                size_t bytes = 0;
                Json copy = keep(iterable, bytes, node.pos);
                iterable = Value::charged(std::move(copy), bytes, meter);
            }
            const Json& items = iterable.get();
            if (overObject && !items.is_object())
                fail("object must be an object", node.iterable->pos);
            if (!overObject && !items.is_array())
                fail("object must be an array", node.iterable->pos);
            count = items.size();
        }

        Json loop = Json::object();
        loop["index"] = size_t{0};
        loop["index1"] = size_t{1};
        loop["is_first"] = true;
        loop["is_last"] = count <= 1;
        const Scope* parent = innermostLoop();

        Scope& scope = scopes.emplace_back();
        scope.isLoop = true;
        scope.loop = std::move(loop);
        scope.parentLoop = parent;
        scope.valueName = &node.valueName;
        if (overObject) scope.keyName = &node.keyName;
        // Items of data or of a literal may be kept by a set inside the loop.
        if (iterable.isLasting()) scope.items = Hold::Lasting;
        // Written in place: the loop's counters are set once per item.
        auto& index = *scope.loop["index"].get_ptr<Json::number_unsigned_t*>();
        auto& index1 = *scope.loop["index1"].get_ptr<Json::number_unsigned_t*>();
        auto& isFirst = *scope.loop["is_first"].get_ptr<Json::boolean_t*>();
        auto& isLast = *scope.loop["is_last"].get_ptr<Json::boolean_t*>();
        const auto step = [&](size_t i) {
            index = i;
            index1 = i + 1;
            isFirst = i == 0;
            isLast = i + 1 == count;
        };

        if (counted) {
            Json item = int64_t{0};
            auto& number = *item.get_ptr<Json::number_integer_t*>();
            scope.value = &item;
            for (size_t i = 0; i < count && !chain->stopped; ++i) {
                countStep(node.pos);
                step(i);
                number = static_cast<int64_t>(i);
                renderBody(node.body);
            }
        } else {
            const Json& items = iterable.get();
            size_t i = 0;
            for (auto it = items.begin(); it != items.end() && !chain->stopped; ++it, ++i) {
                countStep(node.pos);
                step(i);
                if (overObject) scope.key = it.key();
                scope.value = &*it;
                renderBody(node.body);
            }
        }
        scopes.pop_back();
    }

    Scope& setScope() {
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
            if (!it->isLoop) return *it;
        }
        return scopes.front();
    }

    // The variable's bytes follow its value: what is assigned is charged (or
    // was, when it was built), what it replaces is given back. Data and
    // literals are not copied: the variable refers to them, for nothing.
    void renderSet(const SetStmt& node) {
        Value value = eval(*node.value);
        require(value, *node.value);
        Scope& scope = setScope();
        Variable* slot = nullptr;
        for (Variable& var : scope.vars) {
            if (var.name == node.head) slot = &var;
        }
        if (node.steps.empty() && value.isLasting()) {
            if (slot == nullptr) {
                slot = &scope.vars.emplace_back();
                slot->name = node.head;
            }
            meter.live -= slot->bytes;
            slot->bytes = 0;
            slot->value = nullptr;
            slot->shared = &value.get();
            return;
        }
        if (!node.steps.empty()) {
            checkDepth(valueDepth(value.get(), env.maxValueDepth) + node.steps.size(), node.pos);
        }
        size_t bytes = 0;
        Json assigned = keep(value, bytes, node.pos);
        if (slot != nullptr && slot->shared != nullptr) {
            // A member is set in a variable that refers to data: it gets a copy of its own.
            if (!node.steps.empty()) {
                slot->bytes = chargeCopy(*slot->shared, node.pos);
                slot->value = *slot->shared;
            }
            slot->shared = nullptr;
        }
        if (slot == nullptr) {
            // Setting a member starts from the variable's current value.
            Json initial;
            size_t initialBytes = 0;
            if (!node.steps.empty()) {
                const Value existing = lookup(node.head);
                if (!existing.isMissing()) {
                    initialBytes = chargeCopy(existing.get(), node.pos);
                    initial = existing.get();
                }
            }
            scope.vars.push_back({node.head, std::move(initial), nullptr, initialBytes});
            slot = &scope.vars.back();
        }
        // What the path adds: members, elements, and objects made on the way.
        Json* target = &slot->value;
        for (const PathStep& step : node.steps) {
            size_t added = 0;
            if (target->is_null()) {
                *target = Json::object();
                if (target != &slot->value) added += HELD_VALUE_BYTES;
            }
            if (target->is_object()) {
                if (!target->contains(step.key)) added += OBJECT_MEMBER_BYTES + step.key.size();
                slot->bytes += charge(added, node.pos);
                target = &(*target)[step.key];
            } else if (target->is_array() && step.index >= 0 &&
                       static_cast<uint64_t>(step.index) <= target->size()) {
                if (static_cast<uint64_t>(step.index) == target->size()) {
                    slot->bytes += charge(added + ARRAY_ITEM_BYTES, node.pos);
                    target->push_back(nullptr);
                }
                target = &(*target)[static_cast<size_t>(step.index)];
            } else {
                fail("cannot set '" + node.text + "'", node.pos);
            }
        }
        size_t replaced = 0;
        if (meter.counting()) {
            // A member also costs what holding its value does.
            const bool inside = target != &slot->value;
            const size_t held = inside ? heldBytes(assigned) : 0;
            charge(held, node.pos);
            bytes += held;
            replaced = std::min(valueBytes(*target, SIZE_MAX) + (inside ? heldBytes(*target) : 0),
                                slot->bytes);
        }
        *target = std::move(assigned);
        meter.live -= replaced;
        slot->bytes = slot->bytes - replaced + bytes;
    }

    const TemplateData* findTemplate(const IncludeStmt& node) const {
        auto found = env.storage.find(node.key);
        if (found == env.storage.end()) found = env.storage.find(node.name);
        return found == env.storage.end() ? nullptr : found->second.get();
    }

    void renderInclude(const IncludeStmt& node) {
        const TemplateData* included = findTemplate(node);
        if (included == nullptr) {
            if (env.throwAtMissingIncludes) fail("include '" + node.name + "' not found", node.pos);
            return;
        }
        for (const auto& [tmpl, name] : includes) {
            if (tmpl == included) failLoop(node);
        }
        Descend descend(*this, node.pos);
        includes.push_back({included, &node.name});
        renderTemplate(*included);
        includes.pop_back();
    }

    // Registered templates may include each other; such a loop would render
    // without end.
    [[noreturn]] void failLoop(const IncludeStmt& node) const {
        const TemplateData& root = *includes.front().first;
        std::string text = "include loop: " + (root.path.empty() ? "template" : root.path);
        for (size_t i = 1; i < includes.size(); ++i) text += " -> " + *includes[i].second;
        fail(text + " -> " + node.name, node.pos);
    }

    void renderExtends(const IncludeStmt& node) {
        const TemplateData* parent = findTemplate(node);
        if (parent == nullptr) {
            if (env.throwAtMissingIncludes) fail("extends '" + node.name + "' not found", node.pos);
            return;
        }
        if (std::find(chain->chain.begin(), chain->chain.end(), parent) != chain->chain.end()) {
            fail("template '" + node.name + "' extends itself", node.pos);
        }
        Descend descend(*this, node.pos);
        chain->chain.push_back(parent);
        const TemplateData* saved = current;
        current = parent;
        renderBody(parent->root);
        current = saved;
        chain->stopped = true;
    }

    // A block renders the definition of the most derived template that has one.
    void renderBlock(const BlockStmt& node) {
        for (size_t level = 0; level < chain->chain.size(); ++level) {
            const auto& blocks = chain->chain[level]->blocks;
            const auto found = blocks.find(node.name);
            if (found != blocks.end()) {
                renderBlockAt(*found->second, level, node.pos);
                return;
            }
        }
    }

    void renderBlockAt(const BlockStmt& block, size_t level, uint32_t pos) {
        Descend descend(*this, pos);
        chain->blocks.push_back({&block.name, level});
        const TemplateData* saved = current;
        current = chain->chain[level];
        renderBody(block.body);
        current = saved;
        chain->blocks.pop_back();
    }

    // super(n): the n-th template above the current block's that defines it.
    void renderSuper(const CallExpr& call, int64_t steps) {
        if (chain->blocks.empty()) fail("super() call is not within a block", call.pos);
        const ChainFrame::ActiveBlock active = chain->blocks.back();
        int64_t seen = 0;
        for (size_t level = active.level + 1; level < chain->chain.size() && steps > 0; ++level) {
            const auto& blocks = chain->chain[level]->blocks;
            const auto found = blocks.find(*active.name);
            if (found != blocks.end() && ++seen == steps) {
                renderBlockAt(*found->second, level, call.pos);
                return;
            }
        }
        fail("no parent block '" + *active.name + "' for super()", call.pos);
    }

    // --- expressions ---

    // Looks a name up in the scopes, then in the data.
    Value lookup(const std::string& name) const {
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
            if (it->isLoop) {
                if (*it->valueName == name) return Value::ref(*it->value, it->items);
                if (it->keyName != nullptr && *it->keyName == name)
                    return Value::ref(it->key, Hold::Scoped);
                if (name == "loop") return loopObject(*it);
            } else {
                for (auto var = it->vars.rbegin(); var != it->vars.rend(); ++var) {
                    if (var->name != name) continue;
                    if (var->shared != nullptr) return Value::ref(*var->shared, Hold::Lasting);
                    return Value::ref(var->value, Hold::Volatile);
                }
            }
        }
        if (data.is_object()) {
            const auto found = data.find(name);
            if (found != data.end()) return Value::ref(*found, Hold::Lasting);
        }
        return Value();
    }

    // The loop object of a loop scope, with its outer loops as "parent".
    static Value loopObject(const Scope& scope) {
        if (scope.parentLoop == nullptr) return Value::ref(scope.loop, Hold::Scoped);
        Json whole = scope.loop;
        Json* last = &whole;
        for (const Scope* outer = scope.parentLoop; outer != nullptr; outer = outer->parentLoop) {
            last = &((*last)["parent"] = outer->loop);
        }
        return Value::own(std::move(whole));
    }

    // loop.parent.parent.index and the like, without building the loop objects.
    const Scope* innermostLoopFor(const std::string& name) const {
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
            if (it->isLoop) {
                if (*it->valueName == name) return nullptr;
                if (it->keyName != nullptr && *it->keyName == name) return nullptr;
                if (name == "loop") return &*it;
            } else {
                for (const Variable& var : it->vars) {
                    if (var.name == name) return nullptr;
                }
            }
        }
        return nullptr;
    }

    // Follows a path into the loop objects: "parent" steps move to the outer
    // loops. Null when the path leaves them or names nothing.
    Value loopPath(const Scope& innermost, const std::vector<PathStep>& steps,
                   const Expr& node) const {
        const Scope* scope = &innermost;
        size_t i = 0;
        while (i < steps.size() && steps[i].key == "parent") {
            if (scope->parentLoop == nullptr) return Value::missing(node);
            scope = scope->parentLoop;
            ++i;
        }
        if (i == steps.size()) return loopObject(*scope);
        const Json* target = &scope->loop;
        for (; i < steps.size(); ++i) {
            target = step(*target, steps[i]);
            if (target == nullptr) return Value::missing(node);
        }
        return Value::ref(*target, Hold::Scoped);
    }

    static const Json* step(const Json& value, const PathStep& step) {
        if (value.is_object()) {
            const auto found = value.find(step.key);
            return found == value.end() ? nullptr : &*found;
        }
        if (value.is_array() && step.index >= 0 &&
            static_cast<uint64_t>(step.index) < value.size()) {
            return &value[static_cast<size_t>(step.index)];
        }
        return nullptr;
    }

    // The part of base that an access reaches, keeping base's ownership.
    Value member(Value& base, const Json* part, const Expr& expr) {
        if (part == nullptr) return Value::missing(expr);
        if (base.isOwnedValue()) return copyOf(*part, expr.pos);
        return Value::ref(*part, base.holding());
    }

    // A copy of a part of a value of its own, charged before it is made.
    Value copyOf(const Json& part, uint32_t pos) {
        const size_t bytes = chargeCopy(part, pos);
        return Value::charged(part, bytes, meter);
    }

    Value eval(const Expr& expr) {
        Descend descend(*this, expr.pos);
        try {
            return evalNode(expr);
        } catch (const ValueTooLarge&) {
            failValues(expr.pos);
        } catch (const std::exception& error) {
            // JSON library errors (when the application lets them be thrown)
            // and refusals of the built-in functions and callbacks.
            fail(error.what(), expr.pos);
        }
    }

    Value evalNode(const Expr& expr) {
        switch (expr.kind) {
            case ExprKind::Literal:
                return Value::ref(static_cast<const LiteralExpr&>(expr).value, Hold::Lasting);
            case ExprKind::Variable:
                return evalVariable(static_cast<const VariableExpr&>(expr));
            case ExprKind::Access:
                return evalAccess(static_cast<const AccessExpr&>(expr));
            case ExprKind::Unary:
                return evalUnary(static_cast<const UnaryExpr&>(expr));
            case ExprKind::Binary:
                return evalBinary(static_cast<const BinaryExpr&>(expr));
            case ExprKind::Call:
                return evalCall(static_cast<const CallExpr&>(expr));
            case ExprKind::Array: {
                Json::array_t items;
                size_t bytes = 0;
                for (const ExprPtr& item : static_cast<const ArrayExpr&>(expr).items) {
                    Value value = eval(*item);
                    require(value, *item);
                    checkDepth(valueDepth(value.get(), env.maxValueDepth) + 1, item->pos);
                    size_t itemBytes = 0;
                    Json kept = keep(value, itemBytes, item->pos);
                    const size_t slot = charge(ARRAY_ITEM_BYTES + heldBytes(kept), item->pos);
                    bytes += itemBytes + slot;
                    items.push_back(std::move(kept));
                }
                return Value::charged(std::move(items), bytes, meter);
            }
            case ExprKind::Object: {
                Json object = Json::object();
                size_t bytes = 0;
                for (const auto& [name, member] : static_cast<const ObjectExpr&>(expr).members) {
                    Value value = eval(*member);
                    require(value, *member);
                    checkDepth(valueDepth(value.get(), env.maxValueDepth) + 1, member->pos);
                    size_t memberBytes = 0;
                    Json kept = keep(value, memberBytes, member->pos);
                    const size_t slot =
                        charge(OBJECT_MEMBER_BYTES + name.size() + heldBytes(kept), member->pos);
                    bytes += memberBytes + slot;
                    object[name] = std::move(kept);
                }
                return Value::charged(std::move(object), bytes, meter);
            }
        }
        return Value::missing(expr);
    }

    Value evalVariable(const VariableExpr& node) {
        if (!node.steps.empty()) {
            if (const Scope* loopScope = innermostLoopFor(node.head)) {
                return loopPath(*loopScope, node.steps, node);
            }
        }
        Value value = lookup(node.head);
        if (value.isMissing()) {
            if (node.steps.empty()) {
                // A name that is no variable may be a callback without arguments.
                const auto callback = env.callbacks.find({node.head, 0});
                if (callback != env.callbacks.end()) {
                    Arguments none;
                    return invoke(*callback->second, none, node.pos);
                }
            }
            return Value::missing(node);
        }
        // The whole loop object is made for the asking: it is the value's own.
        if (node.steps.empty()) return value;
        const Json* target = &value.get();
        for (const PathStep& path : node.steps) {
            target = step(*target, path);
            if (target == nullptr) return Value::missing(node);
        }
        return member(value, target, node);
    }

    Value evalAccess(const AccessExpr& node) {
        Value base = eval(*node.base);
        if (base.isMissing()) return Value::missing(node);
        if (node.index == nullptr) return member(base, step(base.get(), node.step), node);
        const Value key = eval(*node.index);
        const Json& index = require(key, *node.index);
        const Json& container = base.get();
        const Json* part = nullptr;
        if (index.is_string() && container.is_object()) {
            const auto found = container.find(index.get_ref<const std::string&>());
            if (found != container.end()) part = &*found;
        } else if (index.is_number_integer() && container.is_array()) {
            const int64_t position = toInteger(index);
            if (position >= 0 && static_cast<uint64_t>(position) < container.size()) {
                part = &container[static_cast<size_t>(position)];
            }
        }
        return member(base, part, node);
    }

    Value evalUnary(const UnaryExpr& node) {
        const Value operand = eval(*node.operand);
        const Json& value = require(operand, *node.operand);
        if (node.op == Op::Not) return Value::own(!truthy(value));
        return Value::own(negate(value));
    }

    Value evalBinary(const BinaryExpr& node) {
        const Value lhs = eval(*node.lhs);
        const Json& a = require(lhs, *node.lhs);
        if (node.op == Op::And || node.op == Op::Or) {
            const bool left = truthy(a);
            if (node.op == Op::And ? !left : left) return Value::own(left);
            const Value rhs = eval(*node.rhs);
            return Value::own(truthy(require(rhs, *node.rhs)));
        }
        const Value rhs = eval(*node.rhs);
        const Json& b = require(rhs, *node.rhs);
        spend(operandWork(node.op, a, b), node.pos);
        switch (node.op) {
            case Op::In:
                return Value::own(contains(b, a));
            case Op::Equal:
                return Value::own(a == b);
            case Op::NotEqual:
                return Value::own(a != b);
            case Op::Less:
                return Value::own(a < b);
            case Op::Greater:
                return Value::own(b < a);
            case Op::LessEqual:
                return Value::own(a <= b);
            case Op::GreaterEqual:
                return Value::own(a >= b);
            case Op::Add:
                if (a.is_string() && b.is_string()) {
                    const size_t length = a.get_ref<const std::string&>().size() +
                                          b.get_ref<const std::string&>().size();
                    spend(length, node.pos);
                    const size_t bytes = charge(length, node.pos);
                    return Value::charged(add(a, b), bytes, meter);
                }
                return Value::own(add(a, b));
            case Op::Subtract:
                return Value::own(subtract(a, b));
            case Op::Multiply:
                return Value::own(multiply(a, b));
            case Op::Divide:
                return Value::own(divide(a, b));
            case Op::Modulo:
                return Value::own(modulo(a, b));
            case Op::Power:
                return Value::own(power(a, b));
            default:
                break;
        }
        return Value::own(nullptr);
    }

    // What an operator reads of its operands.
    uint64_t operandWork(Op op, const Json& a, const Json& b) const {
        switch (op) {
            case Op::In:
                // A member of an object is looked up; a text or a list is searched.
                return b.is_object() ? 0 : walked(b) + walked(a);
            case Op::Equal:
            case Op::NotEqual:
            case Op::Less:
            case Op::Greater:
            case Op::LessEqual:
            case Op::GreaterEqual:
                return comparing(a, b);
            default:
                return 0;
        }
    }

    // A callback may read all of its arguments; it is told the room its
    // result may take, and says what work it did beyond reading and making.
    Value invoke(const CallbackEntry& entry, Arguments& args, uint32_t pos) {
        uint64_t reading = 0;
        for (const Json* arg : args) reading += walked(*arg);
        spend(reading, pos);
        args.room = meter.room();
        args.work = 0;
        if (entry.voidFunction) {
            entry.voidFunction(args);
            spend(args.work, pos);
            return Value::own(nullptr);
        }
        Json result = entry.function(args);
        spend(args.work, pos);
        checkDepth(valueDepth(result, env.maxValueDepth), pos);
        return built(std::move(result), pos);
    }

    // Reference results (at, first, last, min, max) point into the argument,
    // which stays alive only as long as its Value does.
    Value refInto(Value& argument, const Json* part, uint32_t pos) {
        if (part == nullptr) return Value::own(nullptr);
        if (argument.isOwnedValue()) return copyOf(*part, pos);
        return Value::ref(*part, argument.holding());
    }

    // at(): an index or key that names nothing is reported as written, with its place.
    Value at(Value& argument, const Json& key, uint32_t pos) {
        const Json& container = argument.get();
        if (container.is_object()) {
            const std::string name = key.get<std::string>();
            const auto found = container.find(name);
            if (found == container.end()) {
                raiseOutOfRange(403, "key '" + name + "' not found", current->source, pos);
            }
            return refInto(argument, &*found, pos);
        }
        if (container.is_array() && key.is_number()) {
            const int64_t index = toInteger(key);
            if (index < 0 || static_cast<uint64_t>(index) >= container.size()) {
                raiseOutOfRange(401, "array index " + key.dump() + " is out of range",
                                current->source, pos);
            }
            return refInto(argument, &container[static_cast<size_t>(index)], pos);
        }
        return refInto(argument, &container.at(key.get<size_t>()), pos);
    }

    Value evalCall(const CallExpr& node) {
        switch (node.builtin) {
            case Builtin::Default: {
                Value value = eval(*node.args[0]);
                if (!value.isMissing()) return value;
                return eval(*node.args[1]);
            }
            case Builtin::Exists: {
                const Value name = eval(*node.args[0]);
                spend(walked(require(name, *node.args[0])), node.pos);
                return Value::own(exists(name.get().get<std::string>()));
            }
            case Builtin::Super: {
                int64_t steps = 1;
                if (!node.args.empty()) {
                    const Value count = eval(*node.args[0]);
                    steps = toInteger(require(count, *node.args[0]));
                }
                renderSuper(node, steps);
                return Value::own(nullptr);
            }
            default:
                break;
        }

        std::vector<Value> values;
        values.reserve(node.args.size());
        for (const ExprPtr& arg : node.args) {
            values.push_back(eval(*arg));
            require(values.back(), *arg);
        }
        const auto arg = [&](size_t i) -> const Json& { return values[i].get(); };
        spend(reading(node.builtin, values), node.pos);
        switch (node.builtin) {
            case Builtin::Callback: {
                Arguments args;
                args.reserve(values.size());
                for (const Value& value : values) args.push_back(&value.get());
                return invoke(*node.callback, args, node.pos);
            }
            case Builtin::At:
                return at(values[0], arg(1), node.pos);
            case Builtin::First:
            case Builtin::Last: {
                const Json& list = arg(0);
                if ((list.is_array() || list.is_object()) && list.empty())
                    return Value::own(nullptr);
                const Json& item = node.builtin == Builtin::First ? list.front() : list.back();
                return refInto(values[0], &item, node.pos);
            }
            case Builtin::Max:
                return refInto(values[0], extreme(arg(0), true), node.pos);
            case Builtin::Min:
                return refInto(values[0], extreme(arg(0), false), node.pos);
            case Builtin::Capitalize:
                return sameLength(arg(0), node.pos, capitalize);
            case Builtin::DivisibleBy:
                return Value::own(divisibleBy(arg(0), arg(1)));
            case Builtin::Even:
                return Value::own(toInteger(arg(0)) % 2 == 0);
            case Builtin::Odd:
                return Value::own(toInteger(arg(0)) % 2 != 0);
            case Builtin::ExistsIn:
                return Value::own(existsIn(arg(0), arg(1)));
            case Builtin::Float:
                return Value::own(toFloat(arg(0)));
            case Builtin::Int:
                return Value::own(toInt(arg(0)));
            case Builtin::IsArray:
                return Value::own(arg(0).is_array());
            case Builtin::IsBoolean:
                return Value::own(arg(0).is_boolean());
            case Builtin::IsFloat:
                return Value::own(arg(0).is_number_float());
            case Builtin::IsInteger:
                return Value::own(arg(0).is_number_integer());
            case Builtin::IsNumber:
                return Value::own(arg(0).is_number());
            case Builtin::IsObject:
                return Value::own(arg(0).is_object());
            case Builtin::IsString:
                return Value::own(arg(0).is_string());
            case Builtin::Join:
                return built(join(arg(0), arg(1), meter.room()), node.pos);
            case Builtin::Length:
                return Value::own(length(arg(0)));
            case Builtin::Lower:
                return sameLength(arg(0), node.pos, lower);
            case Builtin::Upper:
                return sameLength(arg(0), node.pos, upper);
            case Builtin::Range: {
                const int64_t count = toInteger(arg(0));
                checkRange(count, node.pos);
                if (count > 0) {
                    spend(timesOrMax(static_cast<uint64_t>(count), ARRAY_ITEM_BYTES), node.pos);
                }
                size_t bytes = 0;
                if (meter.counting() && count > 0) {
                    if (static_cast<uint64_t>(count) > meter.room() / ARRAY_ITEM_BYTES) {
                        failValues(node.pos);
                    }
                    bytes = static_cast<size_t>(count) * ARRAY_ITEM_BYTES;
                }
                charge(bytes, node.pos);
                return Value::charged(range(arg(0)), bytes, meter);
            }
            case Builtin::Replace:
                return built(replace(arg(0), arg(1), arg(2), meter.room()), node.pos);
            case Builtin::Round:
                return Value::own(round(arg(0), arg(1)));
            case Builtin::Sort: {
                const size_t bytes = measure(arg(0));
                charge(bytes, node.pos);
                return Value::charged(sort(arg(0)), bytes, meter);
            }
            default:
                break;
        }
        return Value::own(nullptr);
    }

    // What an engine function reads of its arguments before it makes its
    // result (counted apart); those that look at a size or an end read nothing.
    uint64_t reading(Builtin builtin, const std::vector<Value>& values) const {
        switch (builtin) {
            case Builtin::Max:
            case Builtin::Min:
            case Builtin::Join:
            case Builtin::Float:
            case Builtin::Int:
                return walked(values[0].get());
            case Builtin::Replace:
                return walked(values[0].get()) + walked(values[1].get());
            case Builtin::ExistsIn:
                return walked(values[1].get());
            case Builtin::Sort: {
                // A sort compares each item about log2(n) times.
                return timesOrMax(walked(values[0].get()),
                                  1 + std::bit_width(values[0].get().size()));
            }
            default:
                return 0;
        }
    }

    void checkRange(int64_t count, uint32_t pos) const {
        if (env.maxRangeItems != 0 && count > 0 &&
            static_cast<uint64_t>(count) > env.maxRangeItems) {
            fail("range(" + std::to_string(count) + ") larger than the limit of " +
                     std::to_string(env.maxRangeItems) + " items",
                 pos);
        }
    }

    // exists("a.b.0"): whether a dotted name reaches a value.
    bool exists(const std::string& dotted) const {
        std::string head;
        std::vector<PathStep> steps;
        splitPath(dotted, head, steps);
        if (!steps.empty()) {
            if (const Scope* loopScope = innermostLoopFor(head)) {
                static const LiteralExpr nowhere(0, nullptr);
                return !loopPath(*loopScope, steps, nowhere).isMissing();
            }
        }
        const Value value = lookup(head);
        if (value.isMissing()) return false;
        const Json* target = &value.get();
        for (const PathStep& path : steps) {
            target = step(*target, path);
            if (target == nullptr) return false;
        }
        return true;
    }

    const EnvironmentState& env;
    const Json& data;
    std::string& out;
    const size_t outputLimit;
    uint64_t stepsLeft;  // loop steps that may still be taken
    uint64_t workLeft;   // units of work that functions, operators and copies may still do
    ValueMeter meter;
    // The template rendered first and the included ones being rendered, with
    // the names their includes gave them.
    std::vector<std::pair<const TemplateData*, const std::string*>> includes;
    std::deque<Scope> scopes;
    ChainFrame* chain = nullptr;
    const TemplateData* current = nullptr;
    uint32_t pos = 0;  // of the expression being evaluated in current
    int depth = 0;
};

}  // namespace

void renderTemplate(const EnvironmentState& env, const TemplateData& root, const Json& data,
                    std::string& out) {
    Renderer(env, data, out).renderRoot(root);
}

}  // namespace tmpl::detail
