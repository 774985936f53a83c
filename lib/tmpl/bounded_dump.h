// The JSON text of a value, written as dump() writes it (compact, bytes that
// are not UTF-8 replaced), into a string that it may not grow past a limit:
// a value of a few bytes in memory can be many times longer as text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "tmpl/types.h"

namespace tmpl::detail {

// Appends the text of value to out. False, with out left at most limit bytes
// long, when the whole of it would make out longer than limit.
bool appendDump(std::string& out, const Json& value, size_t limit);

// appendDump for many values onto one string, which may grow between them,
// with one writer for all: making a writer costs more than writing a number.
class DumpWriter {
  public:
    DumpWriter(std::string& out, size_t limit);
    ~DumpWriter();
    DumpWriter(const DumpWriter&) = delete;
    DumpWriter& operator=(const DumpWriter&) = delete;
    bool append(const Json& value);

  private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};

}  // namespace tmpl::detail
