#pragma once
// Texts of the value labels beside the editor's track bars. Numbers with a
// fraction have exactly one decimal, rounded to nearest, with the given
// decimal separator (the user's locale).

#include <optional>
#include <string>
#include <string_view>

namespace ps::params {

std::string angleLabel(int position);                      // "Servo Angle: 22"
std::string neutralLabel(int position);                    // "Servo Neutral: -5"
std::string dampingLabel(int position);                    // "Damping Factor: 50"
std::string pwmLabel(int position, char decimalSeparator); // "PWM Power: 39.2 %"
std::string sensitivityLabel(int position);                // "Sensitivity: High"
std::string ppmRangeLabel(int position);                   // "PPM Range: 500~2500 us"
std::string proPtlLabel(int position, char decimalSeparator); // "ProPTL: 6.0 s"

// The range texts of the PPM range positions 0..2 and of the band modes.
std::string ppmRangeText(int position);  // "500~2500 us", "900~2100 us", "1100~1900 us"
inline constexpr const char* kNarrowBandRangeText = "450~1050 us";
inline constexpr const char* kSanwaSsrRangeText = "130~470 us";

// A number with one decimal, rounded to nearest, with the given separator.
std::string formatOneDecimal(double value, char decimalSeparator);

// The number a text of formatOneDecimal with '.' names ("-12.3", "7.0",
// "4"), as the double nearest to it; empty for any other text. Exact and
// independent of the C locale (floating-point std::from_chars is not
// everywhere yet).
std::optional<double> parseOneDecimal(std::string_view text);

}  // namespace ps::params
