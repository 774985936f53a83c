// "now", "log", "firststr" and "substr", and how number arguments are read.
#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>

#include "base/logger.h"
#include "base/utf8.h"
#include "template/functions.h"

namespace {

// Replaces the first occurrence, then the first one in the text that gives,
// until none is left, so that a replacement can take part in the next match
// ("HHH" becomes "%%H"). Done in one pass: the text is copied, and whenever
// the copy ends with `from`, that end becomes `to`, whose characters are
// copied the same way. The copy never holds an occurrence, so the next one
// always ends at the character being copied, and the first one to end is the
// first one to start. Only a copied character equal to the last of `from`
// can end one, so the text runs up to the next such character are copied
// whole. `to` must not contain `from`.
// Compared a character at a time: the words replaced are a few characters
// long, and this runs for every character of the pattern that could end one.
bool endsWith(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    const char* tail = text.data() + (text.size() - end.size());
    for (size_t i = 0; i < end.size(); ++i) {
        if (tail[i] != end[i]) return false;
    }
    return true;
}

void replaceRepeatedly(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty() || text.find(from) == std::string::npos) return;
    const char last = from.back();
    std::string done;
    done.reserve(text.size());
    std::string pending;  // characters of replacements still to copy, last first
    size_t next = 0;      // the next character of the text to copy
    while (!pending.empty() || next < text.size()) {
        if (!pending.empty()) {
            done += pending.back();
            pending.pop_back();
            if (done.back() != last) continue;
        } else {
            const size_t end = text.find(last, next);
            if (end == std::string::npos) {
                done.append(text, next, std::string::npos);
                break;
            }
            done.append(text, next, end + 1 - next);
            next = end + 1;
        }
        if (endsWith(done, from)) {
            done.resize(done.size() - from.size());
            pending.assign(to.rbegin(), to.rend());
        }
    }
    text = std::move(done);
}

// The texts of the time's fields ("%Y", "%Ec"), each made once: put_time
// writes every field of a pattern on its own, from the field alone.
class FieldTexts {
  public:
    explicit FieldTexts(const std::tm& time) : time(time) {}
    const std::string& text(char modifier, char conversion) {
        const size_t slot = (modifier == 0     ? 0
                             : modifier == 'E' ? 1
                                               : 2) *
                                256 +
                            static_cast<unsigned char>(conversion);
        std::optional<std::string>& known = texts[slot];
        if (!known) {
            std::string field = "%";
            if (modifier != 0) field += modifier;
            field += conversion;
            std::ostringstream out;
            out.imbue(std::locale::classic());
            out << std::put_time(&time, field.c_str());
            known = out.str();
        }
        return *known;
    }

  private:
    const std::tm& time;
    std::array<std::optional<std::string>, 3 * 256> texts;
};

// Hands the pieces of put_time's text for the pattern to `piece` in order,
// reading the pattern as put_time does: a character other than '%' is
// written as it is; '%', an optional 'E' or 'O' and a character are a field;
// a '%' (or '%E', '%O') at the end ends the text.
template <typename Piece>
void timePieces(std::string_view format, FieldTexts& fields, Piece piece) {
    size_t at = 0;
    while (at < format.size()) {
        if (format[at] != '%') {
            const size_t field = std::min(format.find('%', at), format.size());
            piece(format.substr(at, field - at));
            at = field;
            continue;
        }
        if (++at == format.size()) return;
        char modifier = 0;
        if (format[at] == 'E' || format[at] == 'O') {
            modifier = format[at];
            if (++at == format.size()) return;
        }
        piece(std::string_view(fields.text(modifier, format[at])));
        ++at;
    }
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
    // Passes over up to count characters, runs of ASCII eight bytes at a
    // time without decoding; returns how many it passed.
    uint64_t skip(uint64_t count) {
        constexpr uint64_t HIGH_BITS = 0x8080808080808080;
        uint64_t skipped = 0;
        char32_t codePoint = 0;
        size_t start = 0;
        size_t length = 0;
        while (skipped < count && pos < text.size()) {
            uint64_t word = 0;
            if (count - skipped >= sizeof word && text.size() - pos >= sizeof word) {
                std::memcpy(&word, text.data() + pos, sizeof word);
                if ((word & HIGH_BITS) == 0) {
                    pos += sizeof word;
                    skipped += sizeof word;
                    continue;
                }
            }
            if (static_cast<unsigned char>(text[pos]) < 0x80) {
                ++pos;
            } else if (!next(codePoint, start, length)) {
                break;
            }
            ++skipped;
        }
        return skipped;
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

// The work of now() for each byte of its pattern, beyond reading it once.
constexpr uint64_t NOW_WORK_PER_BYTE = 16;

std::string formatNow(const std::string& pattern, size_t room) {
    // The put_time pattern made from it is as long as the pattern at most.
    if (pattern.size() > room) throw tmpl::ValueTooLarge{};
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
    // The pattern is read as a C string, up to a NUL.
    const std::string_view fields(format.c_str());
    FieldTexts texts(local);
    // A field may write many more characters than it takes ("%c"): the text
    // is measured and refused before it is made.
    size_t size = 0;
    timePieces(fields, texts, [&](std::string_view piece) { size += piece.size(); });
    if (size > room) throw tmpl::ValueTooLarge{};
    std::string out;
    out.reserve(size);
    timePieces(fields, texts, [&](std::string_view piece) { out += piece; });
    return out;
}

}  // namespace

double numberArgument(const FifoJson& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    return value.get<double>();
}

FifoJson nowCallback(tmpl::Arguments& args) {
    const std::string& pattern = textArgument(*args[0]);
    // Six passes of placeholders and a field at a time: more than a copy's work.
    args.work += NOW_WORK_PER_BYTE * pattern.size();
    return formatNow(pattern, args.room);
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
    if (characters.skip(from) < from) return "";
    std::string out;
    char32_t codePoint = 0;
    size_t start = 0;
    size_t bytes = 0;
    for (uint64_t taken = 0; taken < count && characters.next(codePoint, start, bytes); ++taken) {
        if (bytes > args.room - out.size()) throw tmpl::ValueTooLarge{};
        out.append(text, start, bytes);
    }
    return out;
}
