// Small UTF-8 text helpers shared by every subsystem. Core text is UTF-8 std::string; where
// UTF-16 code units matter (percent-encoding, lengths counted the way the original platform
// counted them) the conversions here are explicit. In the conversions below malformed UTF-8 bytes
// are read as Windows-1252 characters so that no input is ever dropped or throws.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Removes leading and trailing characters whose code is 32 or less.
std::string TrimControl(std::string_view text);
// The same, as a view into `text`.
std::string_view TrimControlView(std::string_view text);
// Equal once the ASCII letters are folded to one case ("True" and "TRUE").
bool SameAsciiTextIgnoringCase(std::string_view a, std::string_view b);
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// The one UTF-8 decoder: reads the character at `pos` and moves past it. A byte that does not
// begin a well-formed sequence (a stray continuation byte, a truncated or overlong sequence, a
// surrogate, a value past U+10FFFF) is consumed alone: the answer is then false and `cp` holds
// the byte's value, for the caller to read as its own rules say. `pos` must be inside `text`.
bool NextUtf8(std::string_view text, size_t& pos, char32_t& cp);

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
