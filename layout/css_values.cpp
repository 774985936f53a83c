/*
 * Turns CSS colour text into a Color and splits a number from its unit. parseColor starts at a
 * given token and picks a path from that token. A lone "#" token takes the following tokens as hex
 * components. A colour function head reads number and unit tokens up to ")". Anything else is read
 * as text that may hold several values; each is tried in turn as hex, as a function written inline
 * or as a name. All paths meet in hexColor or functionColor, which clamp channels to 0–255 and
 * default alpha to 255.
 */
#include "layout/css_values.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "htmlcss/color_names.h"
#include "htmlcss/css_tokenizer.h"

// Built once, at static initialisation, from the library's colour table. Every named colour is
// opaque, and "transparent" is added with alpha 0. Lookups pass lowercased text.
const std::unordered_map<std::string, Color> namedColors = [] {
    std::unordered_map<std::string, Color> colors;
    for (const htmlcss::NamedColor& entry : htmlcss::NAMED_COLORS) {
        colors.emplace(std::string(entry.name), Color{entry.red, entry.green, entry.blue, 255});
    }
    colors.emplace("transparent", Color{0, 0, 0, 0});
    return colors;
}();

namespace {

int32_t clampChannel(double value) {
    // Negatives, zero and NaN all give 0. Other values are truncated, so 12.9 gives 12.
    if (!(value > 0)) return 0;  // also NaN
    if (value > 255) return 255;
    return static_cast<int32_t>(value);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One or two hex digits: "f" is 255 (written twice), "a0" is 160.
std::optional<int32_t> hexComponent(std::string_view digits) {
    if (digits.size() == 1) {
        const int d = hexDigit(digits[0]);
        if (d < 0) return std::nullopt;
        return d * 17;
    }
    if (digits.size() == 2) {
        const int high = hexDigit(digits[0]);
        const int low = hexDigit(digits[1]);
        if (high < 0 || low < 0) return std::nullopt;
        return high * 16 + low;
    }
    return std::nullopt;
}

// Three components are red, green and blue; a fourth is alpha, otherwise 255. "#f0a" splits into
// "f", "0" and "a", giving 255, 0 and 170.
std::optional<Color> hexColor(const std::vector<std::string_view>& components) {
    if (components.size() < 3 || components.size() > 4) return std::nullopt;
    int32_t values[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < components.size(); ++i) {
        const std::optional<int32_t> value = hexComponent(components[i]);
        if (!value) return std::nullopt;
        values[i] = *value;
    }
    return Color{values[0], values[1], values[2], values[3]};
}

// "rrggbb" and the other hex forms as one text, without the "#".
std::optional<Color> hexText(std::string_view digits) {
    std::vector<std::string_view> components;
    // Lengths 3 and 4 use one digit per component, and lengths 6 and 8 use two. So "ff8800" splits
    // into "ff", "88" and "00", giving 255, 136 and 0. Lengths 5 and 7 are rejected just below.
    const size_t width = digits.size() <= 4 ? 1 : 2;
    if (digits.size() != 3 && digits.size() != 4 && digits.size() != 6 && digits.size() != 8) {
        return std::nullopt;
    }
    for (size_t i = 0; i < digits.size(); i += width) components.push_back(digits.substr(i, width));
    return hexColor(components);
}

struct Component {
    double value = 0;
    std::string unit;  // "", "%", "deg", "rad", "grad", "turn"
};

// Copied so that strtod gets NUL-terminated text. A readable numeric prefix is enough, and
// trailing characters are ignored.
std::optional<double> readNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end == copy.c_str()) return std::nullopt;
    return value;
}

// A component written as one text: "50%", "120deg", "0.5", "none".
std::optional<Component> componentFromText(std::string_view text) {
    if (text == "none") return Component{};
    // Trailing lowercase letters and "%" are peeled off as the unit: "120deg" gives 120 and "deg".
    // Callers pass lowercased text. "none" above counts as 0 with no unit.
    size_t split = text.size();
    while (split > 0 &&
           ((text[split - 1] >= 'a' && text[split - 1] <= 'z') || text[split - 1] == '%')) {
        --split;
    }
    const std::optional<double> value = readNumber(text.substr(0, split));
    if (!value) return std::nullopt;
    return Component{*value, std::string(text.substr(split))};
}

double hueInDegrees(const Component& hue) {
    // Any other unit, "deg" or none, counts as degrees. For example, 0.5turn gives 180.
    if (hue.unit == "rad") return hue.value * 180.0 / M_PI;
    if (hue.unit == "grad") return hue.value * 0.9;
    if (hue.unit == "turn") return hue.value * 360.0;
    return hue.value;
}

int32_t alphaOf(const Component& alpha) {
    // The value is clamped to [0, 1], scaled and truncated: both 0.5 and "50%" give 127.
    const double fraction = alpha.unit == "%" ? alpha.value / 100.0 : alpha.value;
    return static_cast<int32_t>(std::clamp(fraction, 0.0, 1.0) * 255.0);
}

// Saturation and lightness: percentages; a bare number counts as one too.
double fractionOf(const Component& component) {
    // 50 gives 0.5, and values outside 0–100 clamp.
    return std::clamp(component.value / 100.0, 0.0, 1.0);
}

std::optional<Color> functionColor(std::string_view name, const std::vector<Component>& parts) {
    if (parts.size() < 3) return std::nullopt;
    Color color;
    if (name == "rgb" || name == "rgba") {
        // Percentages are rounded: 50% gives 127.5, then 128. Plain numbers are truncated before
        // clamping.
        int32_t* channels[3] = {&color.r, &color.g, &color.b};
        for (int i = 0; i < 3; ++i) {
            const Component& part = parts[static_cast<size_t>(i)];
            *channels[i] = clampChannel(part.unit == "%" ? std::round(part.value * 255.0 / 100.0)
                                                         : std::trunc(part.value));
        }
    } else if (name == "hsl" || name == "hsla") {
        // Normalised into [0, 360), so -30 becomes 330.
        double hue = std::fmod(hueInDegrees(parts[0]), 360.0);
        if (hue < 0) hue += 360.0;
        const double saturation = fractionOf(parts[1]);
        const double lightness = fractionOf(parts[2]);
        // For hsl(0, 100%, 50%), a is 0.5. Red (n=0) has k=0, so the step is max(-1, -3) = -1 and
        // the value is 1, giving 255. Green (n=8) has k=8, so the step is 1 and the value is 0.
        // Blue (n=4) also gives 0.
        auto channel = [&](double n) {
            const double k = std::fmod(n + hue / 30.0, 12.0);
            const double a = saturation * std::min(lightness, 1.0 - lightness);
            const double value = lightness - a * std::max(-1.0, std::min({k - 3.0, 9.0 - k, 1.0}));
            return clampChannel(std::lround(value * 255.0));
        };
        color.r = channel(0);
        color.g = channel(8);
        color.b = channel(4);
    } else {
        return std::nullopt;
    }
    // The fourth component is alpha for every function name. Components past the fourth are
    // ignored.
    color.a = parts.size() >= 4 ? alphaOf(parts[3]) : 255;
    return color;
}

bool isAngleOrPercent(std::string_view unit) {
    return unit == "%" || unit == "deg" || unit == "rad" || unit == "grad" || unit == "turn";
}

// Components as the value pieces give them: a number token, maybe followed
// by a unit token, up to ")".
std::vector<Component> componentsFromTokens(const TokenList* tokens, int32_t from) {
    // A unit token following a number becomes that number's unit. Unreadable tokens become zero
    // components rather than failing the colour, so the positions of later components hold.
    // Reading stops at ")" or at the end of the list.
    std::vector<Component> parts;
    for (int32_t i = from; i < tokens->count; ++i) {
        const std::string_view token = tokens->tokens[i];
        if (token == ")") break;
        if (token.empty()) continue;
        if (isAngleOrPercent(token) && !parts.empty()) {
            parts.back().unit = std::string(token);
            continue;
        }
        const std::optional<Component> part = componentFromText(htmlcss::toAsciiLower(token));
        parts.push_back(part.value_or(Component{}));
    }
    return parts;
}

// Splits the arguments of a colour function written as one text at commas,
// whitespace and "/".
std::vector<Component> componentsFromText(std::string_view arguments) {
    // Any run of whitespace, commas and slashes is one break. So "10 20 30 / 50%" gives four
    // components, the last an alpha of 127.
    std::vector<Component> parts;
    size_t i = 0;
    while (i < arguments.size()) {
        while (i < arguments.size() && std::strchr(" \t\n\r\f,/", arguments[i]) != nullptr) ++i;
        size_t end = i;
        while (end < arguments.size() && std::strchr(" \t\n\r\f,/", arguments[end]) == nullptr)
            ++end;
        if (end > i) {
            const std::optional<Component> part = componentFromText(arguments.substr(i, end - i));
            parts.push_back(part.value_or(Component{}));
        }
        i = end;
    }
    return parts;
}

// One colour value written as text.
std::optional<Color> colorFromValue(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text[0] == '#') return hexText(text.substr(1));
    const size_t open = text.find('(');
    if (open != std::string_view::npos) {
        // The arguments lie between "(" and the final ")", both excluded. A function name other
        // than rgb, rgba, hsl or hsla fails in functionColor.
        if (text.back() != ')') return std::nullopt;
        const std::string_view name = text.substr(0, open);
        return functionColor(name,
                             componentsFromText(text.substr(open + 1, text.size() - open - 2)));
    }
    auto found = namedColors.find(std::string(text));
    if (found == namedColors.end()) return std::nullopt;
    return found->second;
}

// Colour text: one value, or the first colour among several values (a
// "background" shorthand such as "url(a.png) no-repeat #fff").
std::optional<Color> colorFromText(std::string_view raw) {
    const std::string text = htmlcss::toAsciiLower(raw);
    std::vector<std::string_view> values;
    size_t i = 0;
    // Whitespace splits values only outside parentheses, so "rgb(1, 2, 3)" stays one value. The
    // depth never drops below zero on a stray ")".
    while (i < text.size()) {
        while (i < text.size() && std::strchr(" \t\n\r\f", text[i]) != nullptr) ++i;
        size_t end = i;
        int depth = 0;
        while (end < text.size() && (depth > 0 || std::strchr(" \t\n\r\f", text[end]) == nullptr)) {
            if (text[end] == '(') ++depth;
            if (text[end] == ')' && depth > 0) --depth;
            ++end;
        }
        if (end > i) values.push_back(std::string_view(text).substr(i, end - i));
        i = end;
    }
    // The first value that parses wins. In "url(a.png) no-repeat #fff", url is no colour function
    // and no-repeat is no name, so #fff gives white.
    for (std::string_view value : values) {
        if (std::optional<Color> color = colorFromValue(value)) return color;
    }
    return std::nullopt;
}

}  // namespace

// color is written either way: with the parsed colour, or with a default Color when false is
// returned. Only the token at first decides the path.
bool parseColor(const TokenList* tokens, Color& color, int32_t first) {
    if (tokens == nullptr || first < 0 || tokens->count <= first) return false;
    if (tokens->tokens[first][0] == 0) return false;  // an empty value (padding only)
    const std::string head = htmlcss::toAsciiLower(tokens->tokens[first]);
    std::optional<Color> parsed;
    // Hex components are the following tokens up to an empty one or the end of the list; fewer
    // than three fail.
    if (head == "#") {
        std::vector<std::string_view> components;
        for (int32_t i = first + 1; i < tokens->count && tokens->tokens[i][0] != 0; ++i) {
            components.push_back(tokens->tokens[i]);
        }
        if (components.size() < 3) return false;
        parsed = hexColor(components);
    } else if (head == "rgb(" || head == "rgba(" || head == "hsl(" || head == "hsla(") {
        const std::vector<Component> parts = componentsFromTokens(tokens, first + 1);
        if (parts.size() < 3) return false;
        // The name is passed without its "(" so it matches functionColor's names.
        parsed = functionColor(std::string_view(head).substr(0, head.size() - 1), parts);
    } else {
        // Only the first token's text is read here, though it may hold several space-separated
        // values.
        parsed = colorFromText(head);
    }
    color = parsed.value_or(Color{});
    return parsed.has_value();
}

// The number is the leading run of '-', '.' and digits, and the unit is everything after that run:
// "12.5mm" gives 12.5 and "mm". The call fails when strtof reads nothing, as for "mm" or "-", or
// reports ERANGE.
bool splitNumberUnit(const std::string& text, float& number, std::string& unit) {
    size_t run = 0;
    while (run < text.size() &&
           (text[run] == '-' || text[run] == '.' || (text[run] >= '0' && text[run] <= '9'))) {
        ++run;
    }
    const std::string digits = text.substr(0, run);
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(digits.c_str(), &end);
    if (end == digits.c_str() || errno == ERANGE) return false;
    number = value;
    unit = text.substr(run);
    return true;
}
