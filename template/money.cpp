// "rmb": amounts in capital money words, with the zero rules of the People's
// Bank of China's writing rules: one 零 for each run of zeros inside the
// integer part, across groups too (10005 → 壹万零伍), and 零 between 元 and
// 分 when the jiao digit is 0 (10.01 → 壹拾元零壹分).
#include <charconv>
#include <cmath>
#include <string_view>

#include "base/error_policy.h"
#include "template/functions.h"
#include "template/money_words.h"

const std::vector<std::string> amountDigits = {"零", "壹", "贰", "叁", "肆",
                                               "伍", "陆", "柒", "捌", "玖"};
const std::vector<std::string> amountSmallUnits = {"", "拾", "佰", "仟"};
const std::vector<std::string> amountLargeUnits = {"", "万", "亿"};
const std::vector<std::string> amountFractionUnits = {"角", "分"};

namespace {

constexpr int64_t MAX_AMOUNT_INTEGER = 9999999999999;

const std::string& groupUnit(size_t group) {
    return amountLargeUnits[group == 3 ? 1 : group];
}

std::string fractionWords(int cents) {
    if (cents == 0) return "整";
    const int jiao = cents / 10;
    const int fen = cents % 10;
    std::string text;
    if (jiao > 0) text += amountDigits[jiao] + amountFractionUnits[0];
    if (fen > 0) {
        if (jiao == 0) text += amountDigits[0];
        text += amountDigits[fen] + amountFractionUnits[1];
    }
    return text;
}

}  // namespace

std::string formatChineseInteger(int64_t n) {
    if (n < 0 || n > MAX_AMOUNT_INTEGER) return "";
    if (n == 0) return amountDigits[0];
    const std::string digits = std::to_string(n);
    std::string text;
    bool pendingZero = false;       // zeros met since the last digit written
    bool groupHasDigit = false;     // a non-zero digit in the current group of four
    bool higherGroupDigit = false;  // a non-zero digit in a group above the current one
    for (size_t i = 0; i < digits.size(); ++i) {
        const size_t position = digits.size() - 1 - i;
        const size_t group = position / 4;
        const int digit = digits[i] - '0';
        if (digit != 0) {
            if (pendingZero) text += amountDigits[0];
            pendingZero = false;
            text += amountDigits[digit] + amountSmallUnits[position % 4];
            groupHasDigit = true;
        } else if (!text.empty()) {
            pendingZero = true;
        }
        if (position % 4 == 0 && group > 0) {
            // 亿 stands even when its own group is zero, to close 万亿.
            if (groupHasDigit || (group == 2 && higherGroupDigit)) text += groupUnit(group);
            higherGroupDigit = higherGroupDigit || groupHasDigit;
            groupHasDigit = false;
        }
    }
    return text;
}

std::optional<std::string> formatChineseAmount(double amount) {
    if (!std::isfinite(amount)) return std::nullopt;
    if (amount < 0) {
        std::optional<std::string> positive = formatChineseAmount(-amount);
        if (!positive) return std::nullopt;
        return "负" + *positive;
    }
    amount = std::fabs(amount);  // -0.0 is written like 0
    if (amount >= static_cast<double>(MAX_AMOUNT_INTEGER + 1)) return std::nullopt;

    // The cents come from the amount as written in decimal (the shortest text
    // that reads back as the same double), rounded half up, so 1234567.89
    // keeps its 89 cents and 0.995 becomes 1.00.
    char buffer[512];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed);
    const std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    int64_t integer = 0;
    for (const char c : whole) integer = integer * 10 + (c - '0');
    const auto fractionDigit = [&](size_t i) {
        return i < fraction.size() ? fraction[i] - '0' : 0;
    };
    int cents = fractionDigit(0) * 10 + fractionDigit(1);
    if (fractionDigit(2) >= 5) ++cents;
    if (cents == 100) {
        ++integer;
        cents = 0;
    }
    if (integer > MAX_AMOUNT_INTEGER) return std::nullopt;
    return formatChineseInteger(integer) + "元" + fractionWords(cents);
}

FifoJson rmbCallback(tmpl::Arguments& args) {
    const FifoJson& value = *args[0];
    const double amount = numberArgument(value);
    std::optional<std::string> words = formatChineseAmount(amount);
    if (!words) {
        if (!std::isfinite(amount)) jsonValueErrorExit("rmb: the amount is not a finite number");
        jsonValueErrorExit("rmb: amount " + value.dump() +
                           " is outside the supported range (-9999999999999.99 to "
                           "9999999999999.99)");
    }
    return *words;
}
