// Date-time formatting with a picture ("dd/mm/yyyy hh:nn") and the locale's names and
// separators, the way the desktop run-time library behind the original program did it; cell
// texts of date-formatted workbook cells are built on it.
//
// Picture letters, case-insensitive: d, dd day; ddd, dddd short and long day name; ddddd, dddddd
// the locale's short and long date format; m, mm month (minutes when the letter before was an
// hour); mmm, mmmm (or more) short and long month name; yy (or fewer) two-digit year, yyy or more
// four digits; h, hh hour (12-hour clock when an am/pm marker follows); n, nn minutes; s, ss
// seconds; z, zzz milliseconds; "am/pm" and "a/p" write the marker in the picture's own letter
// case, "ampm" the locale's AM and PM strings; "/" the date separator; ":" the time separator;
// text in single or double quotes as it stands; every other character copied unchanged.
//
// Pure function; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "core/FormatSettings.h"

namespace velmora {

std::string FormatDateTime(std::string_view picture, TDateTime value, const FormatSettings& fs);

}  // namespace velmora
