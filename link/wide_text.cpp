/*
 * Converts wide strings to UTF-8 one code point at a time. wideToUtf8 widens each unit to char32_t
 * and, where wchar_t has 16 bits, joins a valid surrogate pair into one code point; appendUtf8
 * then emits one to four bytes, replacing anything that is not a Unicode scalar value by U+FFFD.
 */
#include "link/wide_text.h"

#include <cstdint>

namespace ps::link {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Only Windows (16-bit wchar_t) sees surrogates.
[[maybe_unused]] bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
[[maybe_unused]] bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// E.g. U+00E9 is below 0x800, so two bytes: 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(std::string& out, char32_t code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        code = kReplacement;
    }
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

std::string wideToUtf8(std::wstring_view text) {
    std::string out;
    // One byte per unit is only a lower bound; non-ASCII text grows the string further.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Through an unsigned type of the same width: wchar_t may be signed.
        char32_t unit = 0;
        if constexpr (sizeof(wchar_t) == 2) {
            unit = static_cast<std::uint16_t>(text[i]);
        } else {
            unit = static_cast<std::uint32_t>(text[i]);
        }
        if constexpr (sizeof(wchar_t) == 2) {
            // A high surrogate without a low one after it is passed on alone and becomes U+FFFD in
            // appendUtf8.
            if (isHighSurrogate(unit) && i + 1 < text.size() &&
                isLowSurrogate(static_cast<std::uint16_t>(text[i + 1]))) {
                const char32_t low = static_cast<std::uint16_t>(text[i + 1]);
                // E.g. D83D DE00: 0x10000 + (0x3D<<10) + 0x200 = 0x1F600; the low unit is skipped
                // by the extra increment.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        appendUtf8(out, unit);
    }
    return out;
}

}  // namespace ps::link
