/*
 * Finds each "://" in free text, widens it back to a letter-led scheme, and rewrites that span
 * through redactUrl to scheme, host and path. Text between URLs is copied unchanged; text with
 * none is returned as is.
 */
#include "base/redaction.h"

#include <algorithm>

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSchemeCharacter(char c) {
    return isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Space, control bytes and DEL end a URL; bytes above 0x7f stay inside it.
bool endsUrl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
}

}  // namespace

bool hasUrlScheme(std::string_view text) {
    const size_t separator = text.find("://");
    if (separator == std::string_view::npos || separator == 0 || !isLetter(text[0])) return false;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(separator),
                       isSchemeCharacter);
}

std::string redactUrl(std::string_view url) {
    size_t authority = url.find("://");
    authority = authority == std::string_view::npos ? 0 : authority + 3;
    const size_t authorityEnd = std::min(url.find_first_of("/?#", authority), url.size());
    const size_t at = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    const size_t hostStart = at != std::string_view::npos && at >= authority ? at + 1 : authority;
    const size_t pathEnd = std::min(url.find_first_of("?#", authorityEnd), url.size());
    std::string shown(url.substr(0, authority));
    shown += url.substr(hostStart, pathEnd - hostStart);
    return shown;
}

std::string redactUrlsIn(std::string_view text) {
    std::string out;
    size_t copied = 0;
    // Searching resumes past the last copied URL, so a "://" inside it is never taken again.
    for (size_t separator = text.find("://"); separator != std::string_view::npos;
         separator = text.find("://", std::max(separator + 3, copied))) {
        size_t start = separator;
        while (start > copied && isSchemeCharacter(text[start - 1])) --start;
        while (start < separator && !isLetter(text[start])) ++start;
        // No letter starts a scheme here, so this "://" is left for the plain copy.
        if (start == separator) continue;
        size_t end = separator + 3;
        while (end < text.size() && !endsUrl(text[end])) ++end;
        // 'http://host/a?x' in a message: the closing quote is not the URL's.
        const char opening = start > 0 ? text[start - 1] : '\0';
        if (opening == '\'' || opening == '"') {
            const size_t closing = text.rfind(opening, end - 1);
            if (closing != std::string_view::npos && closing > separator) end = closing;
        }
        out.append(text.substr(copied, start - copied));
        out += redactUrl(text.substr(start, end - start));
        copied = end;
    }
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
}
