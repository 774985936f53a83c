#pragma once

// Looking into texts that tests read back: logs, parts, sources.
#include <string>

namespace testsupport {

// How often part stands in text, overlapping places counted too.
inline int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace testsupport
