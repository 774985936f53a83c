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
        if (length > limit - out.size()) throw Full{};
        out.append(s, length);
    }

  private:
    std::string& out;
    const size_t limit;
};

}  // namespace

bool appendDump(std::string& out, const Json& value, size_t limit) {
    if (out.size() > limit) return false;
    nlohmann::detail::serializer<Json> writer(std::make_shared<BoundedOutput>(out, limit), ' ',
                                              Json::error_handler_t::replace);
    try {
        writer.dump(value, false, false, 0);
    } catch (const Full&) {
        return false;
    }
    return true;
}

}  // namespace tmpl::detail
