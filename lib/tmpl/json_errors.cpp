/*
 * Turns a template literal into a JSON value or, when the library refuses it, into the library's
 * own error placed in the template. parseLiteral first parses with exceptions off. Only on failure
 * does it parse again through ErrorKeeper to recover the error's number, text and byte. It then
 * rebuilds the error with the template's row and column and passes it to jsonhook::raise.
 * raiseOutOfRange does the same for errors the engine finds itself.
 */
#include "tmpl/json_errors.h"

#include <algorithm>

#include "tmpl/error.h"

namespace tmpl::detail {
namespace {

// Parses nothing into a value: it only keeps the error of a literal that the
// library refused, which parsing with exceptions on would have raised at once.
class ErrorKeeper : public nlohmann::json_sax<Json> {
  public:
    // Each value callback returns true so parsing goes on; only parse_error returns false, which
    // ends the parse at the first error.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // A parse error's own byte count is kept when the exception is one; otherwise the position the
    // SAX parser reports is used.
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) override {
        id = error.id;
        text = error.what();
        const auto* parseError = dynamic_cast<const Json::parse_error*>(&error);
        isParseError = parseError != nullptr;
        read = parseError != nullptr ? parseError->byte : position;
        return false;
    }

    int id = 0;
    std::string text;
    bool isParseError = false;
    size_t read = 0;  // bytes read when the error was met, the bad one included
};

// For example, an offset on row 3 at its fifth byte gives "; in the template at row:3 col:5".
std::string placeText(std::string_view source, uint32_t at) {
    unsigned line = 0;
    unsigned column = 0;
    locate(source, at, line, column);
    return "; in the template at row:" + std::to_string(line) + " col:" + std::to_string(column);
}

// The library's text without its "[json.exception.kind.id] " head and, for
// a parse error, without "parse error at line L, column C: ".
std::string messageOf(const std::string& what, bool isParseError) {
    size_t start = what.find("] ");
    start = start == std::string::npos ? 0 : start + 2;
    if (isParseError) {
        const size_t colon = what.find(": ", start);
        if (colon != std::string::npos) start = colon + 2;
    }
    return what.substr(start);
}

}  // namespace

Json parseLiteral(std::string_view literal, std::string_view source, uint32_t at) {
    Json value = Json::parse(literal, nullptr, false);
    if (!value.is_discarded()) return value;
    ErrorKeeper keeper;
    Json::sax_parse(literal, &keeper);
    const std::string message = messageOf(keeper.text, keeper.isParseError) + placeText(source, at);
    // Errors of other kinds than parse errors are raised as out_of_range with the same number,
    // carrying only the literal's place.
    if (!keeper.isParseError) {
        jsonhook::raise(Json::out_of_range::create(keeper.id, message, nullptr));
    }
    // read counts the bad byte, so read - 1 is its offset inside the literal, clamped to the
    // literal. With the literal at offset 10 and read 3, the failing byte is at offset 12 of the
    // template, itself clamped to the text.
    const size_t inLiteral = std::min(keeper.read == 0 ? 0 : keeper.read - 1, literal.size());
    const auto offset = static_cast<uint32_t>(std::min<size_t>(at + inLiteral, source.size()));
    unsigned line = 0;
    unsigned column = 0;
    locate(source, offset, line, column);
    nlohmann::detail::position_t position;
    position.chars_read_total = offset + 1;
    position.chars_read_current_line = column;
    position.lines_read = line - 1;
    jsonhook::raise(Json::parse_error::create(keeper.id, position, message, nullptr));
}

void raiseOutOfRange(int id, const std::string& message, std::string_view source, uint32_t at) {
    jsonhook::raise(Json::out_of_range::create(id, message + placeText(source, at), nullptr));
}

}  // namespace tmpl::detail
