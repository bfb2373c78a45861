// Small UTF-8 text helpers shared by every subsystem. Core text is UTF-8 std::string; where
// UTF-16 code units matter (percent-encoding, lengths counted the way the original platform
// counted them) the conversions here are explicit. Malformed UTF-8 bytes are read as
// Windows-1252 characters so that no input is ever dropped or throws.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Removes leading and trailing characters whose code is 32 or less.
std::string TrimControl(std::string_view text);
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Appends the UTF-8 form of a code point (lone surrogates and values past U+10FFFF become U+FFFD).
void AppendUtf8(std::string& out, char32_t codePoint);
// Decodes 8-bit text of Windows code page 1252.
std::string Cp1252ToUtf8(std::string_view bytes);

// The first `maxChars` characters (code points) of a UTF-8 text, never splitting a sequence.
std::string Utf8Left(std::string_view text, size_t maxChars);
size_t Utf8Length(std::string_view text);

}  // namespace velmora
