// JSON re-rendering for the text file of a message ("Guardar Mensaje JSON como TEXTO"): the
// message is parsed and written again indented, token by token, so the file reads the same
// values the service would receive.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora::annex {

// A text that is not valid JSON; the message says what was found and where.
class EJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TConverters {
 public:
  // Indented rendering (Indented true): four spaces per level, CRLF line ends, none after the
  // last line, one space after each colon, empty arrays and objects as [] and {}, strings with
  // standard escapes (other control characters as \u00XX), integers in decimal and other numbers
  // in the general 15-digit form. With Indented false, the same tokens on one line without spaces.
  // Throws EJsonError when AJson is not valid JSON.
  static std::string JsonReformat(std::string_view AJson, bool Indented);
};

}  // namespace velmora::annex
