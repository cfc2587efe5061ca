// Overload level conversions: exhaustive over the byte range, and checked
// against the x87 extended type where this compiler has it.
#include "params/spin_conversions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <cstdint>
#include <random>
#include <vector>

#include "params/extended_product.h"

namespace ps::params {
namespace {

// The x87 64-bit-mantissa type, when long double is it (x86 with GCC or
// Clang). Only the tests use it, as an independent reference.
constexpr bool kHaveX87 = LDBL_MANT_DIG == 64;

std::string formatted(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

TEST(SpinConversions, EveryPwmByteSurvivesDecodeAndEncode) {
    for (int byte = 0; byte < 256; ++byte) {
        const double shown = olPwmToEdit(static_cast<std::uint8_t>(byte));
        EXPECT_EQ(olPwmToByte(shown), byte) << "byte " << byte << " shown as " << shown;
    }
}

TEST(SpinConversions, ExactlyTheKnownTimeBytesComeBackOneLower) {
    std::vector<int> lower;
    for (int byte = 0; byte < 256; ++byte) {
        const std::uint8_t back = olTimeToByte(olTimeToEdit(static_cast<std::uint8_t>(byte)));
        if (back != byte) {
            EXPECT_EQ(back, byte - 1) << "byte " << byte;
            lower.push_back(byte);
        }
    }
    const std::vector<int> expected{83,  87,  91,  95,  99,  103, 107, 111, 115, 119, 123,
                                    166, 174, 182, 190, 198, 206, 214, 222, 230, 238, 246};
    EXPECT_EQ(lower, expected);
}

TEST(SpinConversions, UserValuesGiveTheirBytes) {
    struct Case {
        double value;
        bool isTime;
        int byte;
    };
    const Case cases[] = {
        {0.2, true, 1},      {1.0, true, 9},      {1.5, true, 14},     {5.0, true, 49},
        {10.0, true, 98},    {10.5, true, 102},   {0.0, true, 0},      {60.0, false, 153},
        {29.0, false, 73},   {100.0, false, 255}, {40.0, false, 102},
    };
    for (const Case& c : cases) {
        const int byte = c.isTime ? olTimeToByte(c.value) : olPwmToByte(c.value);
        EXPECT_EQ(byte, c.byte) << (c.isTime ? "time " : "pwm ") << c.value;
    }
    // 29.0 % reads back lower.
    EXPECT_EQ(formatted(olPwmToEdit(73)), "28.6");
}

// A value whose product with 255 is exactly `product`.
double valueWithProduct(double product) {
    double value = product / 255.0;
    for (int step = 0; step < 8 && value * 255.0 != product; ++step)
        value = std::nextafter(value, value * 255.0 < product ? INFINITY : -INFINITY);
    return value;
}

TEST(SpinConversions, PwmProductRoundsToNearestBeforeTheDivision) {
    struct Case {
        double product;
        int byte;
    };
    // Halfway products round up to the hundred (a truncation would stay below it);
    // just below the half they do not.
    const Case cases[] = {{99.5, 1}, {199.5, 2}, {299.5, 3}, {100.5, 1}, {300.5, 3}, {99.49, 0}, {25499.5, 255}};
    for (const Case& c : cases) {
        const double value = valueWithProduct(c.product);
        ASSERT_EQ(value * 255.0, c.product) << c.product;
        EXPECT_EQ(olPwmToByte(value), c.byte) << c.product;
    }
}

TEST(SpinConversions, DecodedValuesAreNotLimitedToTheEditsRanges) {
    EXPECT_FLOAT_EQ(olPwmToEdit(50), 19.607843f);
    EXPECT_FLOAT_EQ(olPwmToEdit(0), 0.0f);
    EXPECT_EQ(olPwmToEdit(255), 100.0f);
    EXPECT_DOUBLE_EQ(olTimeToEdit(83), 8.466);
    EXPECT_DOUBLE_EQ(olTimeToEdit(255), 26.01);
    EXPECT_EQ(olTimeToByte(8.466), 82);
}

TEST(SpinConversions, OutOfRangeAndNonFiniteValuesGiveDefinedBytes) {
    EXPECT_EQ(olTimeToByte(std::nan("")), 0);
    EXPECT_EQ(olTimeToByte(INFINITY), 0);
    EXPECT_EQ(olTimeToByte(1e300), 0);
    EXPECT_EQ(olPwmToByte(-INFINITY), 0);
    EXPECT_EQ(olPwmToByte(1e300), 0);
    // Large but representable: the low 8 bits of the truncated result.
    EXPECT_EQ(olTimeToByte(30.0), static_cast<std::uint8_t>(294));  // 30 / 0.102 = 294.1
    EXPECT_EQ(olPwmToByte(200.0), static_cast<std::uint8_t>(510));
    EXPECT_EQ(olTimeToByte(-1.0), static_cast<std::uint8_t>(-9));
}

TEST(SpinConversions, MatchTheX87ExtendedTypeForAllBytesAndManyValues) {
    if constexpr (!kHaveX87) {
        GTEST_SKIP() << "long double is not the 64-bit-mantissa type here";
    } else {
        const long double oneOver255 = 1.0L / 255;
        const long double oneOverStep = 1.0L / 0.102L;
        for (int byte = 0; byte < 256; ++byte) {
            volatile long double product = byte * 100.0L * oneOver255;
            EXPECT_EQ(olPwmToEdit(static_cast<std::uint8_t>(byte)), static_cast<float>(product)) << byte;
        }
        std::mt19937_64 random(20240607);
        std::uniform_real_distribution<double> seconds(0.0, 27.0);
        for (int sample = 0; sample < 200000; ++sample) {
            // Half random doubles, half values right at the byte boundaries.
            const double value = sample % 2 == 0 ? seconds(random) : (sample / 2 % 256) * 0.102 + (sample % 4 == 1 ? 1e-15 : -1e-15);
            const float single = static_cast<float>(value);
            volatile long double product = single * oneOverStep;
            const float rounded = static_cast<float>(product);
            const auto expected = static_cast<std::uint8_t>(static_cast<std::int64_t>(rounded) & 0xFF);
            ASSERT_EQ(olTimeToByte(value), expected) << value;
        }
    }
}

// The emulation itself, against the exact rationals and the x87 type.
TEST(ExtendedProduct, NearestExtendedRoundsToNearest) {
    struct Case {
        std::uint64_t numerator, denominator;
    };
    const Case cases[] = {{1, 255}, {1000, 102}, {100, 247}, {247, 100}, {1, 3}, {2, 3}, {1, 1}, {7, 1}};
    for (const Case& c : cases) {
        const Extended64 value = nearestExtended(c.numerator, c.denominator);
        ASSERT_NE(value.mantissa >> 63, 0u);
        // |mantissa x 2^e - n/d| <= half an ulp, i.e. |mantissa x d - n x 2^-e| <= d/2 (scaled).
        const long double asLong = std::ldexp(static_cast<long double>(value.mantissa), value.exponent);
        if constexpr (kHaveX87) {
            const long double expected = static_cast<long double>(c.numerator) / static_cast<long double>(c.denominator);
            EXPECT_EQ(asLong, expected) << c.numerator << "/" << c.denominator;
        } else {
            EXPECT_NEAR(static_cast<double>(asLong), static_cast<double>(c.numerator) / c.denominator, 1e-15);
        }
    }
    EXPECT_EQ(nearestExtended(1, 1), (Extended64{std::uint64_t{1} << 63, -63}));
    EXPECT_EQ(nearestExtended(3, 2), (Extended64{std::uint64_t{3} << 62, -63}));
}

TEST(ExtendedProduct, MultiplyRoundsToNearestTiesToEven) {
    const std::uint64_t top = std::uint64_t{1} << 63;
    struct Case {
        std::uint64_t left, right;
        Extended64 expected;  // mantissa x 2^exponent
    };
    const Case cases[] = {
        // 2^64 + 2: exact, one bit dropped that is zero.
        {top + 1, 2, {top + 1, 1}},
        // 3 x 2^63 + 3 (65 bits): the dropped bit is exactly half, the kept part odd -> up.
        {top + 1, 3, {3 * (top >> 1) + 2, 1}},
        // 3 x 2^63 + 9: exactly half again, the kept part even -> stays.
        {top + 3, 3, {3 * (top >> 1) + 4, 1}},
        // 5 x 2^63 + 5 (66 bits): dropped bits 01, below half -> down.
        {top + 1, 5, {top + (top >> 2) + 1, 2}},
        // 7 x 2^63 + 7: dropped bits 11, above half -> up.
        {top + 1, 7, {7 * (top >> 2) + 2, 2}},
        // (2^64 - 1)^2 = 2^128 - 2^65 + 1: the dropped 64 bits hold 1 -> down.
        {~std::uint64_t{0}, ~std::uint64_t{0}, {~std::uint64_t{0} - 1, 64}},
        // 3 x 2^64 - 3 = 0b10, 62 ones, 01 (66 bits): dropped 01 -> down.
        {~std::uint64_t{0}, 3, {~std::uint64_t{0} - (top >> 1), 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(multiply(toExtended(c.left), toExtended(c.right)), c.expected) << c.left << " x " << c.right;
    }
}

TEST(ExtendedProduct, RoundingUpCarriesIntoTheNextPowerOfTwo) {
    // (1 - 2^-61)(1 + 2^-61) = 1 - 2^-122: 64 kept ones and a dropped part above half, so the
    // rounding carries out to exactly 1.
    const Extended64 below = nearestExtended((std::uint64_t{1} << 61) - 1, std::uint64_t{1} << 61);
    const Extended64 above{(std::uint64_t{1} << 63) + 4, -63};  // 1 + 2^-61
    EXPECT_EQ(multiply(below, above), (Extended64{std::uint64_t{1} << 63, -63}));
    EXPECT_EQ(truncate(multiply(below, above)), std::optional<std::uint64_t>{1});
}

TEST(ExtendedProduct, MultiplyMatchesX87ForRandomOperands) {
    if constexpr (!kHaveX87) {
        GTEST_SKIP() << "long double is not the 64-bit-mantissa type here";
    } else {
        std::mt19937_64 random(7);
        for (int sample = 0; sample < 100000; ++sample) {
            const std::uint64_t left = random() | (std::uint64_t{1} << 63);
            const std::uint64_t right = random() >> (sample % 60);
            if (right == 0) continue;
            volatile long double expected =
                std::ldexp(static_cast<long double>(left), -63) * std::ldexp(static_cast<long double>(right), -63);
            const Extended64 product = multiply(toExtended(left), toExtended(right));
            const Extended64 scaled{product.mantissa, product.exponent - 126};
            const long double got = std::ldexp(static_cast<long double>(scaled.mantissa), scaled.exponent);
            ASSERT_EQ(got, expected) << left << " x " << right;
            // And the single-precision rounding of the same product.
            ASSERT_EQ(toFloat(scaled), static_cast<float>(expected)) << left << " x " << right;
        }
    }
}

}  // namespace
}  // namespace ps::params
