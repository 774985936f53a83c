// Finds a pattern in text in time linear in the text, whatever the two hold:
// a plain search costs up to the product of their lengths ("aaaa…" searched
// for "aaa…ab"), which data of a few megabytes turns into minutes.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tmpl::detail {

class Finder {
  public:
    // The pattern must outlive the finder.
    explicit Finder(std::string_view pattern);

    // Offset of the first occurrence at or after from; npos when none. An
    // empty pattern is found at from.
    size_t find(std::string_view text, size_t from = 0) const;

  private:
    std::string_view pattern;
    // For long patterns: the length of the longest proper prefix of
    // pattern[0..i] that is also its suffix (Knuth-Morris-Pratt).
    std::vector<size_t> fallback;
};

}  // namespace tmpl::detail
