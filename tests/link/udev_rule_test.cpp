// The installed udev rule must name the adapter the tool looks for.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "common/open_values.h"

namespace {

// Zero-padded lower-case hex, the form the rule's pattern captures; e.g. 0x1A2 gives "01a2". Five
// chars hold the four digits and the terminator.
std::string hex4(std::uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

TEST(UdevRule, GrantsTheSeatUserAndPlugdevAccessToTheAdaptersHidrawNode) {
    std::ifstream file(PS_UDEV_RULE_FILE);
    ASSERT_TRUE(file) << "cannot open " << PS_UDEV_RULE_FILE;
    std::string rule;
    int ruleLines = 0;
    // Blank lines and lines starting with '#' are skipped; the last remaining line is kept as the
    // rule, and the count requires it to be the only one.
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line[0] != '#') {
            rule = line;
            ++ruleLines;
        }
    }
    ASSERT_EQ(ruleLines, 1);

    // udev compares the sysfs attributes as lower-case four-digit text.
    const std::regex pattern(R"re(^SUBSYSTEM=="hidraw", ATTRS\{idVendor\}=="([0-9a-f]{4})", )re"
                             R"re(ATTRS\{idProduct\}=="([0-9a-f]{4})", MODE="0660", GROUP="plugdev", )re"
                             R"re(TAG\+="uaccess"$)re");
    std::smatch match;
    // The whole line must match, so an extra key or a different key order fails here before the
    // IDs are compared.
    ASSERT_TRUE(std::regex_match(rule, match, pattern)) << rule;
    EXPECT_EQ(match[1].str(), hex4(ps::open_values::kAdapterVendorId));
    EXPECT_EQ(match[2].str(), hex4(ps::open_values::kAdapterProductId));
}

}  // namespace
