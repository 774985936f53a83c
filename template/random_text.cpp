// "randcn": filler text of random CJK ideographs mixed with Latin letters.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "base/error_policy.h"
#include "base/utf8.h"
#include "template/functions.h"

namespace {

constexpr std::string_view LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Code points drawn for ideographs, both ends included; each takes three UTF-8 bytes, which
// RANDCN_BYTES_PER_COUNT counts on.
constexpr int FIRST_IDEOGRAPH = 0x4E00;
constexpr int LAST_IDEOGRAPH = 0x9FFF;

}  // namespace

std::string randomChineseText(int n) {
    std::random_device device;
    std::mt19937 generator(device());
    if (n < 1) return "";
    std::vector<char32_t> characters;
    characters.reserve(static_cast<size_t>(n) * 3);
    std::uniform_int_distribution<int> ideograph(FIRST_IDEOGRAPH, LAST_IDEOGRAPH);
    for (int i = 0; i < n; ++i) characters.push_back(static_cast<char32_t>(ideograph(generator)));
    std::uniform_int_distribution<int> letter(0, static_cast<int>(LETTERS.size()) - 1);
    for (int i = 0; i < 2 * n; ++i)
        characters.push_back(static_cast<char32_t>(LETTERS[letter(generator)]));
    // Without the shuffle every ideograph would come before every letter.
    std::shuffle(characters.begin(), characters.end(), generator);
    std::string text;
    // Three bytes for each ideograph and one for each of its two letters: n = 4 gives 20 bytes.
    text.reserve(static_cast<size_t>(n) * 5);
    for (const char32_t c : characters) utf8Append(text, c);
    return text;
}

FifoJson randcnCallback(tmpl::Arguments& args) {
    const FifoJson& value = *args[0];
    // Truncated toward zero, so 2.9 asks for 2, while 0.5 gives the empty text, as does
    // not-a-number.
    const double count = std::trunc(numberArgument(value));
    if (std::isnan(count) || count < 1) return "";
    // A huge count would allocate without bound.
    if (count > RANDCN_MAX_COUNT) {
        const std::string shown = std::isfinite(count) ? value.dump() : "infinity";
        jsonValueErrorExit("randcn: count " + shown + " is above the limit of " +
                           std::to_string(RANDCN_MAX_COUNT));
    }
    const auto n = static_cast<size_t>(count);
    // Divides room instead of multiplying n, so the check cannot overflow; room 1000 allows n up
    // to 200, and the text is refused before it is made.
    if (n > args.room / RANDCN_BYTES_PER_COUNT) throw tmpl::ValueTooLarge{};
    args.work += RANDCN_WORK_PER_COUNT * n;
    return randomChineseText(static_cast<int>(count));
}
