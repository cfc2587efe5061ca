#include "params/value_labels.h"

#include <cstdio>

namespace ps::params {

std::string formatOneDecimal(double value, char decimalSeparator) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string result(text);
    // printf uses the C locale's '.' (the process never changes LC_NUMERIC).
    for (char& character : result) {
        if (character == '.') character = decimalSeparator;
    }
    return result;
}

std::optional<double> parseOneDecimal(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Up to 15 digits: every such count of tenths is exact in a double.
    if (whole.empty() || whole.size() > 14 || fraction.size() > 1 ||
        (point != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    long long tenths = 0;
    for (const std::string_view part : {whole, fraction}) {
        for (const char digit : part) {
            if (digit < '0' || digit > '9') return std::nullopt;
            tenths = tenths * 10 + (digit - '0');
        }
    }
    if (fraction.empty()) tenths *= 10;
    // Both operands are exact, so the quotient is the decimal correctly rounded.
    const double value = static_cast<double>(tenths) / 10.0;
    return negative ? -value : value;
}

std::string angleLabel(int position) { return "Servo Angle: " + std::to_string(position); }

std::string neutralLabel(int position) { return "Servo Neutral: " + std::to_string(position); }

std::string dampingLabel(int position) { return "Damping Factor: " + std::to_string(position); }

// position x 100 x (1/255): the quotient is never within rounding error of a
// tie at one decimal (its fraction is a multiple of 1/255), so a double
// gives the same text as an extended-precision product.
std::string pwmLabel(int position, char decimalSeparator) {
    return "PWM Power: " + formatOneDecimal(position * 100.0 / 255.0, decimalSeparator) + " %";
}

std::string sensitivityLabel(int position) {
    static constexpr const char* names[] = {"Ultra High", "High", "Midium", "Low"};
    const char* name = position >= 0 && position <= 3 ? names[position] : "";
    return std::string("Sensitivity: ") + name;
}

std::string ppmRangeText(int position) {
    switch (position) {
    case 0: return "500~2500 us";
    case 1: return "900~2100 us";
    case 2: return "1100~1900 us";
    default: return "";
    }
}

std::string ppmRangeLabel(int position) { return "PPM Range: " + ppmRangeText(position); }

std::string proPtlLabel(int position, char decimalSeparator) {
    return "ProPTL: " + formatOneDecimal(position * 0.1, decimalSeparator) + " s";
}

}  // namespace ps::params
