// The SHA-256 of a byte string as 64 lower-case hexadecimal digits: the fingerprint the receipt
// prints for a stored workbook and that "verify" compares, so both always speak of the same value.
#pragma once

#include <string>
#include <string_view>

namespace velmora::receipt {

std::string HuellaSHA256(std::string_view bytes);

}  // namespace velmora::receipt
