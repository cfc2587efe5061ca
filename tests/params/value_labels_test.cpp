#include "params/value_labels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>

namespace ps::params {
namespace {

// The reference is strtod (this test never changes the C locale): the
// parser must give the very same double for every text the formatter makes.
TEST(ParseOneDecimal, GivesStrtodsDoubleForEveryFormattedValue) {
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> wide(-1e6, 1e6);
    for (int step = 0; step < 100000; ++step) {
        const double value = step < 40000 ? (step - 20000) / 10.0 : wide(random);
        const std::string text = formatOneDecimal(value, '.');
        const std::optional<double> parsed = parseOneDecimal(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, std::strtod(text.c_str(), nullptr)) << text;
    }
}

TEST(ParseOneDecimal, RefusesWhatTheFormatterNeverWrites) {
    for (const char* text : {"", "-", ".5", "1.", "1.23", "1,2", "+1.0", "1e3", " 1.0", "1.0 ", "--1.0", "abc",
                             "123456789012345.0"}) {
        EXPECT_EQ(parseOneDecimal(text), std::nullopt) << '"' << text << '"';
    }
    EXPECT_EQ(parseOneDecimal("4"), 4.0);
    EXPECT_EQ(parseOneDecimal("-0.1"), -0.1);
}

}  // namespace
}  // namespace ps::params
