/*
 * Bounds nlohmann's serializer by giving it an output adapter that throws the private Full marker
 * when a write would pass the limit. DumpWriter builds the serializer once and reuses it for each
 * append, turning Full into false; bytes written before the throw stay in the string.
 */
#include "tmpl/bounded_dump.h"

#include <memory>

namespace tmpl::detail {
namespace {

struct Full {};

class BoundedOutput : public nlohmann::detail::output_adapter_protocol<char> {
  public:
    BoundedOutput(std::string& text, size_t cap) : out(text), limit(cap) {}
    void write_character(char c) override {
        if (out.size() >= limit) throw Full{};
        out.push_back(c);
    }
    void write_characters(const char* s, std::size_t length) override {
        // Comparing with the room left avoids the overflow of out.size() + length, and relies on
        // out.size() <= limit.
        if (length > limit - out.size()) throw Full{};
        out.append(s, length);
    }

  private:
    std::string& out;
    const size_t limit;
};

}  // namespace

struct DumpWriter::Parts {
    Parts(std::string& text, size_t limit)
        : out(text),
          limit(limit),
          writer(std::make_shared<BoundedOutput>(text, limit), ' ',
                 Json::error_handler_t::replace) {}
    std::string& out;
    size_t limit;
    nlohmann::detail::serializer<Json> writer;
};

DumpWriter::DumpWriter(std::string& out, size_t limit)
    : parts(std::make_unique<Parts>(out, limit)) {}
DumpWriter::~DumpWriter() = default;

bool DumpWriter::append(const Json& value) {
    // The string may have grown past the limit between calls; without this check limit -
    // out.size() would wrap to a huge room.
    if (parts->out.size() > parts->limit) return false;
    try {
        parts->writer.dump(value, false, false, 0);
    } catch (const Full&) {
        return false;
    }
    return true;
}

bool appendDump(std::string& out, const Json& value, size_t limit) {
    return DumpWriter(out, limit).append(value);
}

}  // namespace tmpl::detail
