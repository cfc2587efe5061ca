#pragma once
// Conversion of the wide strings hidapi hands out (UTF-32 where wchar_t has 32
// bits, UTF-16 where it has 16) into the UTF-8 the rest of the tool uses.

#include <string>
#include <string_view>

namespace ps::link {

// Invalid code units (lone surrogates, values above U+10FFFF) become U+FFFD.
std::string wideToUtf8(std::wstring_view text);

}  // namespace ps::link
