#pragma once
// Exact emulation of products in the 64-bit-mantissa ("extended") floating
// format, for the few conversions whose results servos in the field were
// configured with. `long double` cannot serve: it is the 64-bit-mantissa
// type only with some compilers on x86; elsewhere it has 53 or 113 bits.
//
// Only finite, non-negative magnitudes are handled; callers carry the sign.
// Rounding is always to nearest, ties to even, as the x87 unit does in its
// default mode. The exponent range is unbounded (no overflow or subnormals),
// which is exact for every magnitude the callers can produce.

#include <cstdint>
#include <optional>

namespace ps::params {

// value = mantissa x 2^exponent; mantissa has its top bit set, or is 0.
struct Extended64 {
    std::uint64_t mantissa = 0;
    int exponent = 0;
    friend constexpr bool operator==(const Extended64&, const Extended64&) = default;
};

// The nearest 64-bit-mantissa value of numerator / denominator (both > 0,
// below 2^62), ties to even. Usable in constant expressions.
constexpr Extended64 nearestExtended(std::uint64_t numerator, std::uint64_t denominator) {
    int exponent = 0;
    // Bring the quotient into [1, 2).
    while (numerator < denominator) {
        numerator *= 2;
        --exponent;
    }
    while (numerator >= 2 * denominator) {
        denominator *= 2;
        ++exponent;
    }
    std::uint64_t mantissa = 0;
    std::uint64_t remainder = numerator;
    for (int bit = 0; bit < 64; ++bit) {
        mantissa <<= 1;
        if (remainder >= denominator) {
            remainder -= denominator;
            mantissa |= 1;
        }
        remainder *= 2;
    }
    // remainder now holds twice the part below the last kept bit.
    if (remainder > denominator || (remainder == denominator && (mantissa & 1) != 0)) {
        ++mantissa;
        if (mantissa == 0) {  // carried out of 64 bits
            mantissa = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    return Extended64{mantissa, exponent - 63};
}

// An integer or a finite non-negative float/double as an extended value
// (exact: every such value fits a 64-bit mantissa).
Extended64 toExtended(std::uint64_t value);
Extended64 toExtended(double value);

// The exact product of two extended values, rounded to 64 mantissa bits.
Extended64 multiply(const Extended64& left, const Extended64& right);

// Rounded to single precision (24 mantissa bits, ties to even) and returned
// as a float; values beyond the float range give infinity, values below its
// normal range may be rounded a second time.
float toFloat(const Extended64& value);

// Rounded to single precision, then truncated toward zero; empty when the
// rounded magnitude is 2^63 or more.
std::optional<std::uint64_t> truncateAsFloat(const Extended64& value);

// Truncated toward zero; empty when the magnitude is 2^63 or more.
std::optional<std::uint64_t> truncate(const Extended64& value);

}  // namespace ps::params
