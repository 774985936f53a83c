#include "tmpl/finder.h"

namespace tmpl::detail {
namespace {

// Up to this length the library's search, quick on short patterns, is kept:
// its worst case is then a small multiple of the text's length.
constexpr size_t SHORT_PATTERN = 32;

}  // namespace

Finder::Finder(std::string_view text) : pattern(text) {
    if (pattern.size() <= SHORT_PATTERN) return;
    fallback.assign(pattern.size(), 0);
    size_t k = 0;
    for (size_t i = 1; i < pattern.size(); ++i) {
        while (k > 0 && pattern[i] != pattern[k]) k = fallback[k - 1];
        if (pattern[i] == pattern[k]) ++k;
        fallback[i] = k;
    }
}

size_t Finder::find(std::string_view text, size_t from) const {
    if (fallback.empty()) return text.find(pattern, from);
    size_t k = 0;
    for (size_t i = from; i < text.size(); ++i) {
        while (k > 0 && text[i] != pattern[k]) k = fallback[k - 1];
        if (text[i] == pattern[k]) ++k;
        if (k == pattern.size()) return i + 1 - k;
    }
    return std::string_view::npos;
}

}  // namespace tmpl::detail
