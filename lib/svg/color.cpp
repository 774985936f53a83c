/*
 * Turns CSS colour text into a packed colour. parseColor trims and lowercases the text, then picks
 * a path: "#" digits go to hexColor, "name(...)" goes to functionColor, and anything else goes to
 * "transparent" or the named-colour table. functionColor splits the inside with functionArguments
 * and converts rgb or hsl values. Every channel passes through channel, which clamps and rounds
 * it, and alphaFrom reads an optional fourth argument.
 */
#include "svg/color.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "htmlcss/color_names.h"
#include "svg/image.h"
#include "svg/numbers.h"

namespace svg {

namespace {

// Only lowercase letters are accepted, which is safe because parseColor lowercases first; any
// other character gives -1 and fails the colour.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<uint32_t> hexColor(std::string_view digits) {
    const size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    // Three or four digits give one digit per channel, six or eight give two; when there is no
    // alpha digit, alpha stays 255.
    const size_t width = n <= 4 ? 1 : 2;
    uint32_t channels[4] = {0, 0, 0, 255};
    for (size_t i = 0; i * width < n; ++i) {
        int value = 0;
        for (size_t k = 0; k < width; ++k) {
            const int d = hexDigit(digits[i * width + k]);
            if (d < 0) return std::nullopt;
            value = value * 16 + d;
        }
        // A single digit times 17 fills both nibbles: "f" (15) becomes 255 and "8" becomes 136.
        channels[i] = static_cast<uint32_t>(width == 1 ? value * 17 : value);
    }
    return packColor(channels[0], channels[1], channels[2], channels[3]);
}

struct Argument {
    float value = 0;
    bool percent = false;
    std::string unit;
};

// The arguments of a colour function, separated by commas, spaces or "/".
std::optional<std::vector<Argument>> functionArguments(std::string_view text) {
    std::vector<Argument> arguments;
    size_t pos = 0;
    for (;;) {
        while (pos < text.size() && (isSpace(text[pos]) || text[pos] == ',' || text[pos] == '/'))
            ++pos;
        if (pos >= text.size()) break;
        Argument argument;
        // One unreadable number fails the whole argument list, not just that argument.
        if (!readNumber(text, pos, argument.value)) return std::nullopt;
        size_t unitEnd = pos;
        // The unit is the run of lowercase letters or "%" after the number: "50%" gives "%" and
        // "1.5turn" gives "turn".
        while (unitEnd < text.size() &&
               ((text[unitEnd] >= 'a' && text[unitEnd] <= 'z') || text[unitEnd] == '%'))
            ++unitEnd;
        argument.unit = std::string(text.substr(pos, unitEnd - pos));
        argument.percent = argument.unit == "%";
        pos = unitEnd;
        arguments.push_back(argument);
    }
    return arguments;
}

uint32_t channel(double value) {
    // Written as !(value > 0) so that NaN also maps to 0; for example, 127.5 rounds to 128.
    if (!(value > 0)) return 0;
    if (value > 255) return 255;
    return static_cast<uint32_t>(std::lround(value));
}

uint32_t alphaFrom(const std::vector<Argument>& arguments) {
    // Alpha is always the fourth argument, whether "/" or a comma separated it; 50% gives 0.5,
    // then 127.5, then 128.
    if (arguments.size() < 4) return 255;
    const Argument& alpha = arguments[3];
    const double fraction = alpha.percent ? alpha.value / 100.0 : alpha.value;
    return channel(std::clamp(fraction, 0.0, 1.0) * 255.0);
}

double hueDegrees(const Argument& hue) {
    // Any other unit, "deg" or none included, is read as degrees.
    if (hue.unit == "rad") return hue.value * 180.0 / M_PI;
    if (hue.unit == "grad") return hue.value * 0.9;
    if (hue.unit == "turn") return hue.value * 360.0;
    return hue.value;
}

std::optional<uint32_t> functionColor(std::string_view name, std::string_view inside) {
    const auto arguments = functionArguments(inside);
    // Fewer than three arguments fail; arguments past the fourth are ignored.
    if (!arguments || arguments->size() < 3) return std::nullopt;
    const auto& a = *arguments;
    if (name == "rgb" || name == "rgba") {
        uint32_t rgb[3];
        for (size_t i = 0; i < 3; ++i) {
            rgb[i] = channel(a[i].percent ? a[i].value * 255.0 / 100.0 : a[i].value);
        }
        return packColor(rgb[0], rgb[1], rgb[2], alphaFrom(a));
    }
    if (name == "hsl" || name == "hsla") {
        // fmod keeps the sign, so -90 stays -90 and is then shifted to 270.
        double hue = std::fmod(hueDegrees(a[0]), 360.0);
        if (hue < 0) hue += 360.0;
        // Read as percentages whether or not "%" is written: 50 and 50% both give 0.5.
        const double saturation = std::clamp(a[1].value / 100.0, 0.0, 1.0);
        const double lightness = std::clamp(a[2].value / 100.0, 0.0, 1.0);
        // For hue 0, saturation 1 and lightness 0.5: with n=0, k=0 and the inner term is -1, so
        // the channel is 1 (255); with n=8, k=8 and the term is 1, so the channel is 0.
        auto component = [&](double n) {
            const double k = std::fmod(n + hue / 30.0, 12.0);
            const double amount = saturation * std::min(lightness, 1.0 - lightness);
            return channel(
                (lightness - amount * std::max(-1.0, std::min({k - 3.0, 9.0 - k, 1.0}))) * 255.0);
        };
        return packColor(component(0), component(8), component(4), alphaFrom(a));
    }
    return std::nullopt;
}

}  // namespace

std::optional<uint32_t> parseColor(std::string_view raw) {
    size_t start = 0;
    skipSpaces(raw, start);
    size_t end = raw.size();
    while (end > start && isSpace(raw[end - 1])) --end;
    const std::string text = toLower(raw.substr(start, end - start));
    if (text.empty()) return std::nullopt;
    if (text[0] == '#') return hexColor(std::string_view(text).substr(1));
    const size_t open = text.find('(');
    if (open != std::string::npos) {
        // The name may end in spaces ("rgb (" still matches), and the inside passed on excludes
        // both parentheses.
        if (text.back() != ')') return std::nullopt;
        std::string_view name(text.data(), open);
        while (!name.empty() && isSpace(name.back())) name.remove_suffix(1);
        return functionColor(name, std::string_view(text).substr(open + 1, text.size() - open - 2));
    }
    // "transparent" is black with zero alpha.
    if (text == "transparent") return packColor(0, 0, 0, 0);
    if (const htmlcss::NamedColor* named = htmlcss::findNamedColor(text)) {
        return packColor(named->red, named->green, named->blue, 255);
    }
    return std::nullopt;
}

}  // namespace svg
