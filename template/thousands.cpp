// "dgroup": two decimals and thousands separators.
#include <iomanip>
#include <locale>
#include <sstream>

#include "template/functions.h"

std::string formatThousands(double value) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << std::fixed << std::setprecision(2) << value;
    const std::string text = stream.str();
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point);

    // A negative amount that rounds to nothing is written as zero: "-0.00"
    // would show a balance that is settled as one still owed.
    const bool negative =
        !whole.empty() && whole[0] == '-' && text.find_first_not_of("-0.") != std::string::npos;
    const std::string digits = !whole.empty() && whole[0] == '-' ? whole.substr(1) : whole;
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return (negative ? "-" : "") + grouped + fraction;
}

FifoJson dgroupCallback(tmpl::Arguments& args) {
    // get<double> refuses booleans and every kind that is no number.
    return formatThousands(args[0]->get<double>());
}
