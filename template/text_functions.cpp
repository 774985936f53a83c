// "now", "log", "firststr" and "substr", and how number arguments are read.
#include <cmath>
#include <ctime>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

#include "base/logger.h"
#include "base/utf8.h"
#include "template/functions.h"

namespace {

// Replaces the first occurrence, then the first one in the text that gives,
// until none is left, so that a replacement can take part in the next match
// ("HHH" becomes "%%H"). Done in one pass: the text is copied a character at a
// time, and whenever the copy ends with `from`, that end becomes `to`, whose
// characters are copied the same way. The copy never holds an occurrence, so
// the next one always ends at the character being copied, and the first one
// to end is the first one to start. `to` must not contain `from`.
void replaceRepeatedly(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty() || text.find(from) == std::string::npos) return;
    std::string done;
    done.reserve(text.size());
    std::string pending;  // characters still to copy, last first
    for (auto it = text.rbegin(); it != text.rend(); ++it) pending += *it;
    while (!pending.empty()) {
        done += pending.back();
        pending.pop_back();
        if (done.size() >= from.size() &&
            done.compare(done.size() - from.size(), from.size(), from) == 0) {
            done.resize(done.size() - from.size());
            for (auto it = to.rbegin(); it != to.rend(); ++it) pending += *it;
        }
    }
    text = std::move(done);
}

// A position or length: integers as they are, floats truncated toward zero,
// booleans as 0 or 1; any other kind raises the JSON library's type error.
// Not-a-number counts as -1 (out of range).
int64_t integerArgument(const FifoJson& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        return number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                   ? std::numeric_limits<int64_t>::max()
                   : static_cast<int64_t>(number);
    }
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        if (std::isnan(number)) return -1;
        if (number >= 9.0e18) return std::numeric_limits<int64_t>::max();
        if (number <= -9.0e18) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(number);
    }
    return value.get<int64_t>();
}

// The characters of a UTF-8 text one at a time, as utf8ToWide decodes them
// (bytes that start no well-formed character are skipped), without making a
// wide copy of the whole text: the functions below may get megabytes of data.
class Characters {
  public:
    explicit Characters(const std::string& source) : text(source) {}
    // The next character: its code point and where its bytes lie; false at the end.
    bool next(char32_t& codePoint, size_t& start, size_t& length) {
        while (pos < text.size()) {
            length = utf8Decode(text.data(), text.size(), pos, &codePoint);
            if (length == 0) {
                ++pos;
                continue;
            }
            start = pos;
            pos += length;
            return true;
        }
        return false;
    }

  private:
    const std::string& text;
    size_t pos = 0;
};

// The text of a string argument; any other kind raises the JSON library's type error.
const std::string& textArgument(const FifoJson& value) {
    if (!value.is_string()) (void)value.get<std::string>();
    return value.get_ref<const std::string&>();
}

}  // namespace

double numberArgument(const FifoJson& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    return value.get<double>();
}

std::string formatNow(const std::string& pattern) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string format = pattern;
    replaceRepeatedly(format, "YYYY", "%Y");
    replaceRepeatedly(format, "MM", "%m");
    replaceRepeatedly(format, "DD", "%d");
    replaceRepeatedly(format, "HH", "%H");
    replaceRepeatedly(format, "mm", "%M");
    replaceRepeatedly(format, "SS", "%S");
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::put_time(&local, format.c_str());
    return out.str();
}

void logCallback(tmpl::Arguments& args) {
    const FifoJson& value = *args[0];
    const std::string text = value.is_string()
                                 ? value.get_ref<const std::string&>()
                                 : value.dump(-1, ' ', false, FifoJson::error_handler_t::replace);
    logErrorFormat("template logging:%s ", text.c_str());
}

FifoJson firststrCallback(tmpl::Arguments& args) {
    Characters text(textArgument(*args[0]));
    Characters prefix(textArgument(*args[1]));
    char32_t wanted = 0;
    char32_t found = 0;
    size_t start = 0;
    size_t length = 0;
    while (prefix.next(wanted, start, length)) {
        if (!text.next(found, start, length) || found != wanted) return false;
    }
    return true;
}

FifoJson substrCallback(tmpl::Arguments& args) {
    const std::string& text = textArgument(*args[0]);
    const int64_t position = integerArgument(*args[1]);
    const int64_t length = integerArgument(*args[2]);
    if (position < 0 || length < 0) return "";
    const auto from = static_cast<uint64_t>(position);
    const auto count = static_cast<uint64_t>(length);
    Characters characters(text);
    std::string out;
    char32_t codePoint = 0;
    size_t start = 0;
    size_t bytes = 0;
    for (uint64_t index = 0; characters.next(codePoint, start, bytes); ++index) {
        if (index < from) continue;
        if (index - from >= count) break;
        out.append(text, start, bytes);
    }
    return out;
}
