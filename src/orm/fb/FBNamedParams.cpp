/*
 * Scans the text once, left to right, copying quoted runs and comments unchanged and replacing
 * each colon-led name with "?" while recording the name. For example, "where A = :Param1 and B =
 * ':x'" becomes "where A = ? and B = ':x'", with names {"Param1"}. A quote or comment with no
 * closing mark runs to the end of the text.
 */
#include "orm/fb/FBNamedParams.h"

namespace velmora::orm::fb {

namespace {
bool NameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool NamePart(char c) { return NameStart(c) || (c >= '0' && c <= '9') || c == '$'; }
}  // namespace

FBPositionalSQL ToPositional(std::string_view sql) {
  FBPositionalSQL out;
  out.sql.reserve(sql.size());
  const size_t n = sql.size();
  size_t i = 0;
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      // A doubled quote inside stays inside: the scan simply re-enters the literal.
      const size_t end = sql.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? n : end + 1;
      out.sql.append(sql.substr(i, stop - i));
      i = stop;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      const size_t end = sql.find('\n', i);
      // The newline itself is not consumed here; the default branch copies it on the next pass.
      const size_t stop = end == std::string_view::npos ? n : end;
      out.sql.append(sql.substr(i, stop - i));
      i = stop;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      const size_t stop = end == std::string_view::npos ? n : end + 2;
      out.sql.append(sql.substr(i, stop - i));
      i = stop;
    } else if (c == ':' && i + 1 < n && NameStart(sql[i + 1])) {
      // A colon not followed by a letter or underscore, as in "::" or ":1", falls to the default
      // branch and stays text.
      size_t j = i + 1;
      while (j < n && NamePart(sql[j])) ++j;
      out.names.emplace_back(sql.substr(i + 1, j - i - 1));
      out.sql.push_back('?');
      i = j;
    } else {
      out.sql.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace velmora::orm::fb
