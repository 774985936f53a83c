// The examples of the user's guide under docs/, run as the guide shows them.
//
// docs/templates.md: every ```jinja block is an example template. A
// ```jinja file=NAME block before it is a file written beside the template
// (for include and extends). After the template, a ```json block is its data,
// a ```text block the exact text it renders to (```text shape: the same text
// with other digits, letters and Chinese characters in their places;
// ```text shuffled: as many of each, in any order), and a ```log block lines
// that a conversion of it writes to the log.
//
// docs/layout.md: every ```html block converts, and the package passes the
// checks every package must.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "e2e_support.h"
#include "template/render.h"

using testsupport::TempDir;

namespace {

struct Block {
    std::string language;
    std::vector<std::string> words;  // the info string after the language
    std::string body;
    int line = 0;  // of the opening fence
};

std::vector<Block> fencedBlocks(const std::string& markdown) {
    std::vector<Block> blocks;
    std::istringstream in(markdown);
    std::string line;
    int number = 0;
    std::optional<Block> open;
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("```", 0) != 0) {
            if (open) open->body += line + "\n";
            continue;
        }
        if (open) {
            blocks.push_back(std::move(*open));
            open.reset();
            continue;
        }
        Block block;
        block.line = number;
        std::istringstream info(line.substr(3));
        info >> block.language;
        for (std::string word; info >> word;) block.words.push_back(word);
        open = std::move(block);
    }
    EXPECT_FALSE(open.has_value()) << "a fence opened at line " << open->line << " is not closed";
    return blocks;
}

struct Example {
    int line = 0;
    std::string source;
    std::string data = "{}";
    std::vector<std::pair<std::string, std::string>> files;  // name, content
    std::optional<std::string> text;
    std::string textMode;  // "", "shape" or "shuffled"
    std::optional<std::string> log;
};

std::vector<Example> templateExamples() {
    std::vector<Example> examples;
    std::vector<std::pair<std::string, std::string>> files;
    std::optional<Example> current;
    const auto finish = [&] {
        if (!current) return;
        EXPECT_TRUE(current->text || current->log)
            << "the example at docs/templates.md:" << current->line << " shows no output";
        examples.push_back(std::move(*current));
        current.reset();
    };
    for (const Block& block : fencedBlocks(e2e::readSource("docs/templates.md"))) {
        if (block.language == "jinja") {
            if (!block.words.empty() && block.words[0].rfind("file=", 0) == 0) {
                files.emplace_back(block.words[0].substr(5), block.body);
                continue;
            }
            finish();
            current = Example{};
            current->line = block.line;
            current->source = block.body;
            current->files = std::move(files);
            files.clear();
        } else if (current && block.language == "json") {
            current->data = block.body;
        } else if (current && block.language == "text") {
            current->text = block.body;
            current->textMode = block.words.empty() ? "" : block.words[0];
        } else if (current && block.language == "log") {
            current->log = block.body;
        } else {
            finish();
        }
    }
    finish();
    EXPECT_TRUE(files.empty()) << "a file block is not followed by an example";
    return examples;
}

std::string withoutTrailingNewlines(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string withoutTrailingBlanks(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

// What "shape" and "shuffled" compare: digits, ASCII letters and the
// ideographs randcn draws from stand for any of their kind.
enum class CharClass { Digit, Letter, Ideograph, Other };

std::vector<std::pair<CharClass, char32_t>> classified(const std::string& text) {
    std::vector<std::pair<CharClass, char32_t>> out;
    for (size_t pos = 0; pos < text.size();) {
        char32_t c = 0;
        const size_t length = utf8Decode(text.data(), text.size(), pos, &c);
        pos += length == 0 ? 1 : length;
        CharClass kind = CharClass::Other;
        if (c >= U'0' && c <= U'9') {
            kind = CharClass::Digit;
        } else if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
            kind = CharClass::Letter;
        } else if (c >= 0x4E00 && c <= 0x9FFF) {
            kind = CharClass::Ideograph;
        }
        out.emplace_back(kind, kind == CharClass::Other ? c : U'\0');
    }
    return out;
}

bool sameShape(const std::string& actual, const std::string& shown, bool anyOrder) {
    auto a = classified(actual);
    auto b = classified(shown);
    if (anyOrder) {
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
    }
    return a == b;
}

void writeFiles(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, content] : files) dir.write(name, content);  // folders made too
}

std::string render(const Example& example) {
    TempDir dir;
    writeFiles(dir, example.files);
    const std::string path = dir.write("page.html", example.source);
    std::vector<std::string> errors;
    tmpl::Environment env;
    env.setErrorHandler([&errors](const tmpl::Error& error) {
        errors.push_back(error.message + " at " + std::to_string(error.line) + ":" +
                         std::to_string(error.column));
    });
    configureTemplateStage(env, path, RunLimits{});
    const tmpl::Template parsed = env.parse(example.source, path);
    std::optional<std::string> out;
    if (parsed.valid()) out = env.render(parsed, FifoJson::parse(example.data));
    EXPECT_TRUE(out.has_value()) << (errors.empty() ? "" : errors.front());
    return out.value_or("");
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(withoutTrailingBlanks(line));
    return out;
}

TEST(TemplateGuide, EveryExampleRendersAsShown) {
    const std::vector<Example> examples = templateExamples();
    EXPECT_FALSE(examples.empty());
    for (const Example& example : examples) {
        if (!example.text) continue;
        SCOPED_TRACE("docs/templates.md:" + std::to_string(example.line));
        const std::string actual = withoutTrailingNewlines(render(example));
        const std::string shown = withoutTrailingNewlines(*example.text);
        if (example.textMode.empty()) {
            EXPECT_EQ(actual, shown);
        } else {
            ASSERT_TRUE(example.textMode == "shape" || example.textMode == "shuffled")
                << example.textMode;
            EXPECT_TRUE(sameShape(actual, shown, example.textMode == "shuffled"))
                << actual << "\nis not shaped like\n"
                << shown;
        }
    }
}

// The log excerpts are what a conversion of the example writes: each shown
// line is in the log. An excerpt that shows a template error is of a run
// that ends with status 1 and writes nothing.
TEST(TemplateGuide, LogExcerptsAreWhatTheRunLogs) {
    for (const Example& example : templateExamples()) {
        if (!example.log) continue;
        SCOPED_TRACE("docs/templates.md:" + std::to_string(example.line));
        TempDir dir;
        writeFiles(dir, example.files);
        const auto c = e2e::convert(dir, dir.write("page.html", example.source),
                                    dir.write("data.json", example.data));
        const std::vector<std::string> logged = lines(c.log);
        bool failure = false;
        for (const std::string& shown : lines(*example.log)) {
            failure = failure || shown.find("tp parsing error") != std::string::npos;
            EXPECT_NE(std::find(logged.begin(), logged.end(), shown), logged.end())
                << shown << "\nis not in the log:\n"
                << c.log;
        }
        EXPECT_EQ(c.process.exitStatus, failure ? 1 : 0) << c.log;
        EXPECT_EQ(std::filesystem::exists(c.output), !failure);
    }
}

// Each HTML snippet of the layout guide, converted as it stands (with no
// data), writes a package that passes every check.
TEST(LayoutGuide, EverySnippetConverts) {
    int snippets = 0;
    for (const Block& block : fencedBlocks(e2e::readSource("docs/layout.md"))) {
        if (block.language != "html") continue;
        ++snippets;
        SCOPED_TRACE("docs/layout.md:" + std::to_string(block.line));
        TempDir dir;
        const auto c =
            e2e::convertOk(dir, dir.write("page.html", block.body), dir.write("data.json", "{}"));
        ASSERT_TRUE(c.ok);
    }
    EXPECT_GT(snippets, 0);
}

}  // namespace
