/*
 * Computes products of 64-bit-mantissa values exactly and rounds them, then converts the results
 * to float or to unsigned integers. `toExtended` normalizes an integer or a double so the
 * mantissa's top bit is set. `multiply` forms the exact 128-bit product in `multiplyWide` and
 * rounds it back to 64 bits in `roundToBits`. `toFloat` and `truncateAsFloat` first round to 24
 * bits through `toSingle`, then scale with `ldexp` or truncate in `truncateRounded`.
 */
#include "params/extended_product.h"

#include <bit>
#include <cmath>

namespace ps::params {
namespace {

// Just enough of an unsigned 128-bit integer for one exact product.
struct Wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

// Splits each operand into 32-bit halves; each of the four partial products is below 2^64.
// Example: left = right = 2^32 gives highHigh = 1 and every other term 0, so the result is high =
// 1, low = 0, which is 2^64.
Wide multiplyWide(std::uint64_t left, std::uint64_t right) {
    const std::uint64_t mask = 0xFFFFFFFFu;
    const std::uint64_t leftLow = left & mask, leftHigh = left >> 32;
    const std::uint64_t rightLow = right & mask, rightHigh = right >> 32;
    const std::uint64_t lowLow = leftLow * rightLow;
    const std::uint64_t lowHigh = leftLow * rightHigh;
    const std::uint64_t highLow = leftHigh * rightLow;
    const std::uint64_t highHigh = leftHigh * rightHigh;
    // Middle column: three terms below 2^32 each, no overflow in 64 bits.
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & mask) + (highLow & mask);
    Wide result;
    result.low = (middle << 32) | (lowLow & mask);
    // The high word collects the upper halves of the cross terms and the middle column's carry; a
    // product of two 64-bit values is below 2^128, so this sum cannot wrap.
    result.high = highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
    return result;
}

// Returns the bit index 0..127; `roundToBits` rejects zero before calling.
int highestBit(const Wide& value) {  // value != 0
    if (value.high != 0) return 127 - std::countl_zero(value.high);
    return 63 - std::countl_zero(value.low);
}

bool bitAt(const Wide& value, int index) {
    return index >= 64 ? ((value.high >> (index - 64)) & 1) != 0 : ((value.low >> index) & 1) != 0;
}

// Whether any of the bits below `index` is set.
bool anyBelow(const Wide& value, int index) {
    // At index 64 `inHigh` is 0, so no high bit is tested and only `low` counts.
    if (index <= 0) return false;
    if (index >= 64) {
        const int inHigh = index - 64;
        const bool high = inHigh > 0 && (value.high & ((std::uint64_t{1} << inHigh) - 1)) != 0;
        return high || value.low != 0;
    }
    return (value.low & ((std::uint64_t{1} << index) - 1)) != 0;
}

std::uint64_t shiftRightLow(const Wide& value, int count) {  // low 64 bits of value >> count
    // Count 0 is handled apart because shifting a 64-bit value by 64 is undefined in C++.
    if (count == 0) return value.low;
    if (count >= 64) return value.high >> (count - 64);
    return (value.low >> count) | (value.high << (64 - count));
}

struct Rounded {
    std::uint64_t mantissa;  // exactly `bits` significant bits, or 0
    int exponent;
};

// value x 2^exponent rounded to `bits` (1..64) significant bits, nearest,
// ties to even.
Rounded roundToBits(const Wide& value, int exponent, int bits) {
    // A zero product gives mantissa 0 with exponent 0, whatever exponent was passed in.
    if (value.high == 0 && value.low == 0) return {0, 0};
    const int top = highestBit(value);
    // The value already fits, so shifting it left to put its top bit at `bits - 1` is exact and
    // needs no rounding.
    if (top + 1 <= bits) {
        const int up = bits - 1 - top;  // top < 64 here
        return {value.low << up, exponent - up};
    }
    // Example: bits = 24 and top = 63 give shift = 40. The kept bits are 40..63, the round bit is
    // bit 39, the sticky bits are 0..38, and the exponent grows by 40.
    const int shift = top + 1 - bits;
    std::uint64_t kept = shiftRightLow(value, shift);
    const bool roundBit = bitAt(value, shift - 1);
    const bool sticky = anyBelow(value, shift - 1);
    exponent += shift;
    // Ties go to even: when the round bit is set and no sticky bit is set, the value rounds up
    // only if `kept` is odd.
    if (roundBit && (sticky || (kept & 1) != 0)) {
        ++kept;
        // The carry case arises when `kept` was all ones. It becomes 2^bits (0 after wrapping when
        // bits is 64), is renormalized to 2^(bits-1), and the exponent goes up by one.
        const bool carried = bits == 64 ? kept == 0 : kept == (std::uint64_t{1} << bits);
        if (carried) {
            kept = std::uint64_t{1} << (bits - 1);
            ++exponent;
        }
    }
    return {kept, exponent};
}

Rounded toSingle(const Extended64& value) {
    // The exponent range is not limited here; `ldexp` in `toFloat` applies the float range
    // afterwards.
    return roundToBits(Wide{0, value.mantissa}, value.exponent, 24);
}

std::optional<std::uint64_t> truncateRounded(const Rounded& rounded) {
    if (rounded.mantissa == 0) return 0;
    const int top = 63 - std::countl_zero(rounded.mantissa);
    if (rounded.exponent >= 0) {
        // `top + exponent` is the bit index of the leading bit, so 63 or more means a magnitude of
        // at least 2^63.
        if (top + rounded.exponent >= 63) return std::nullopt;
        return rounded.mantissa << rounded.exponent;
    }
    // Right shifts of 64 or more would be undefined; every such value is below 1, so it truncates
    // to 0.
    if (-rounded.exponent >= 64) return 0;
    return rounded.mantissa >> -rounded.exponent;
}

}  // namespace

Extended64 toExtended(std::uint64_t value) {
    if (value == 0) return {};
    // Example: value 1 gives up = 63, so the mantissa is 2^63 and the exponent is -63.
    const int up = std::countl_zero(value);
    return {value << up, -up};
}

Extended64 toExtended(double value) {
    // Zero, negatives, NaN (every comparison with it is false) and infinity all give the zero
    // value.
    if (!(value > 0.0) || !std::isfinite(value)) return {};
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);  // [0.5, 1)
    // 53 significant bits moved to the top of 64: exact.
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    return {mantissa, exponent - 64};
}

Extended64 multiply(const Extended64& left, const Extended64& right) {
    if (left.mantissa == 0 || right.mantissa == 0) return {};
    const Rounded rounded =
        roundToBits(multiplyWide(left.mantissa, right.mantissa), left.exponent + right.exponent, 64);
    return {rounded.mantissa, rounded.exponent};
}

float toFloat(const Extended64& value) {
    const Rounded rounded = toSingle(value);
    if (rounded.mantissa == 0) return 0.0f;
    // 24 bits convert exactly; ldexp gives infinity beyond the range.
    return std::ldexp(static_cast<float>(rounded.mantissa), rounded.exponent);
}

std::optional<std::uint64_t> truncateAsFloat(const Extended64& value) {
    return truncateRounded(toSingle(value));
}

std::optional<std::uint64_t> truncate(const Extended64& value) {
    // No rounding is done here; only the stored mantissa and exponent are truncated.
    return truncateRounded(Rounded{value.mantissa, value.exponent});
}

}  // namespace ps::params
