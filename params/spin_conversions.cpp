#include "params/spin_conversions.h"

#include <cmath>
#include <cstdint>

#include "params/extended_product.h"

namespace ps::params {
namespace {

// The two constants the servo's configuration tool has always used, as the
// nearest 64-bit-mantissa values.
constexpr Extended64 kOneOver255 = nearestExtended(1, 255);
constexpr Extended64 kOneOverTimeStep = nearestExtended(1000, 102);  // 1 / 0.102

constexpr double kTimeStepSeconds = 0.102;
constexpr double kTwoPow63 = 9223372036854775808.0;

std::uint8_t lowByte(std::uint64_t magnitude, bool negative) {
    const std::uint64_t value = negative ? (~magnitude + 1) : magnitude;  // two's complement
    return static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

float olPwmToEdit(std::uint8_t byte) {
    // byte x 100 is exact in every format; only the 1/255 product rounds.
    return toFloat(multiply(toExtended(std::uint64_t{byte} * 100u), kOneOver255));
}

double olTimeToEdit(std::uint8_t byte) {
    return static_cast<double>(byte) * kTimeStepSeconds;
}

std::uint8_t olPwmToByte(double editValue) {
    const double product = editValue * 255.0;
    if (!std::isfinite(product) || std::fabs(product) >= kTwoPow63) return 0;
    const double below = std::floor(product);
    const double fraction = product - below;  // exact below 2^53; 0 above
    double nearest = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) nearest = below + 1.0;
    if (std::fabs(nearest) >= kTwoPow63) return 0;
    const auto rounded = static_cast<std::int64_t>(nearest);
    const std::int64_t quotient = rounded / 100;  // truncates toward zero
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(quotient) & 0xFF);
}

std::uint8_t olTimeToByte(double editValue) {
    // Beyond 2^63 / 9.8 the product leaves the 64-bit range anyway; the
    // bound also keeps the conversion to float defined.
    if (!std::isfinite(editValue) || std::fabs(editValue) >= kTwoPow63) return 0;
    const float single = static_cast<float>(editValue);
    const bool negative = single < 0.0f;
    const Extended64 magnitude = toExtended(static_cast<double>(std::fabs(single)));
    const auto truncated = truncateAsFloat(multiply(magnitude, kOneOverTimeStep));
    if (!truncated) return 0;
    return lowByte(*truncated, negative);
}

}  // namespace ps::params
