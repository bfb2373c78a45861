// Named parameters for Firebird, whose client library knows only positional "?" markers: the
// framework writes ":Param1", ":Param2"... in its SQL text and binds values by those names.
// This turns such a text into the positional form and lists the names in marker order, so each
// value can be looked up by name (a name used twice is bound twice).
//
// A colon inside a string literal ('...'), a quoted identifier ("..."), or a comment (-- to the
// end of the line, /* ... */) is text, not a parameter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::orm::fb {

struct FBPositionalSQL {
  std::string sql;                 // the text with every :Name replaced by ?
  std::vector<std::string> names;  // the names in the order of the markers
};

FBPositionalSQL ToPositional(std::string_view sql);

}  // namespace velmora::orm::fb
