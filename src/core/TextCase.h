// Letter case of UTF-8 text by the Unicode case tables (the C.UTF-8 character classes), for the
// comparisons the user sees as "without regard to case": workbook headers against grid captions.
// Characters without an upper-case form pass through unchanged; malformed bytes are read as
// Windows-1252 characters, as everywhere in the core.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

std::string Utf8UpperCase(std::string_view text);
// Equal after upper-casing both.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

}  // namespace velmora
