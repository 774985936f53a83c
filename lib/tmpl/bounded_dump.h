// The JSON text of a value, written as dump() writes it (compact, bytes that
// are not UTF-8 replaced), into a string that it may not grow past a limit:
// a value of a few bytes in memory can be many times longer as text.
#pragma once

#include <cstddef>
#include <string>

#include "tmpl/types.h"

namespace tmpl::detail {

// Appends the text of value to out. False, with out left at most limit bytes
// long, when the whole of it would make out longer than limit.
bool appendDump(std::string& out, const Json& value, size_t limit);

}  // namespace tmpl::detail
