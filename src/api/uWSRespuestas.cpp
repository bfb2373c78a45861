/*
 * Reads the annex API's JSON answer bodies into their plain records. Each reader first parses the
 * whole text under a depth limit and insists on an object, then fetches only the keys it knows
 * through small typed helpers. Those helpers treat an absent key and a JSON null alike and skip
 * them, and refuse any other wrong kind with an EWSRespuestaInvalida. A dotted path string is
 * passed down beside each nested object, so a refusal inside data.error names "data.error.code",
 * not just "code". ListaErrores turns the status answer's error text into display lines in three
 * separate passes.
 */
#include "api/uWSRespuestas.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace velmora::api {

namespace {

using nlohmann::json;

// Answers are a few levels deep; anything far deeper is hostile and would only cost stack.
constexpr int kMaxDepth = 64;

json ParseObject(std::string_view text) {
  if (text.empty()) throw EWSRespuestaInvalida("Invalid body");
  // The callback sees every parse event with its nesting depth; returning true keeps each value,
  // and throwing at depth 65 stops the parse before deeper input is built.
  const auto depthGuard = [](int depth, json::parse_event_t, json&) {
    if (depth > kMaxDepth) throw EWSRespuestaInvalida("Respuesta inválida: anidamiento excesivo");
    return true;
  };
  json root;
  // Only json::exception is caught here, so the EWSRespuestaInvalida thrown by the depth guard
  // passes through with its own message.
  try {
    root = json::parse(text.begin(), text.end(), depthGuard);
  } catch (const json::exception& e) {
    throw EWSRespuestaInvalida(std::string("Respuesta inválida: no es JSON (") + e.what() + ")");
  }
  if (!root.is_object()) throw EWSRespuestaInvalida("Respuesta inválida: no es un objeto JSON");
  return root;
}

// The value of `key` in `object`, or nullptr when it is absent or null (member keeps its value).
const json* Member(const json& object, const char* key) {
  const auto it = object.find(key);
  // A null is reported as absent, so the caller's member keeps its initial value rather than being
  // refused as the wrong kind.
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// An empty prefix marks the root: Path("", "rows") is "rows", Path("data.error", "code") is
// "data.error.code".
std::string Path(const std::string& prefix, const char* key) {
  return prefix.empty() ? std::string(key) : prefix + "." + key;
}

[[noreturn]] void WrongKind(const std::string& path, const char* kind) {
  throw EWSRespuestaInvalida("Respuesta inválida: el valor de \"" + path + "\" no es " + kind);
}

void ReadText(const json& object, const char* key, const std::string& prefix, std::string& out) {
  const json* v = Member(object, key);
  if (!v) return;
  if (!v->is_string()) WrongKind(Path(prefix, key), "un texto");
  out = v->get_ref<const std::string&>();
}

void ReadInt(const json& object, const char* key, const std::string& prefix, int32_t& out) {
  const json* v = Member(object, key);
  if (!v) return;
  // The unsigned test must come first because non-negative JSON integers are held as unsigned;
  // reading 3000000000 as int64 would pass, and a value above INT64_MAX would wrap, so the 32-bit
  // limit is checked on the unsigned value.
  if (v->is_number_unsigned()) {
    const auto u = v->get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      WrongKind(Path(prefix, key), "un entero de 32 bits");
    out = static_cast<int32_t>(u);
    return;
  }
  if (v->is_number_integer()) {
    const auto i = v->get<int64_t>();
    // Negative values land here; -2147483649 is refused, -2147483648 is kept. A float such as 1.5
    // fails both tests and reaches the final refusal.
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
      WrongKind(Path(prefix, key), "un entero de 32 bits");
    out = static_cast<int32_t>(i);
    return;
  }
  WrongKind(Path(prefix, key), "un número entero");
}

void ReadBool(const json& object, const char* key, const std::string& prefix, bool& out) {
  const json* v = Member(object, key);
  if (!v) return;
  if (!v->is_boolean()) WrongKind(Path(prefix, key), "true ni false");
  out = v->get<bool>();
}

// The nested object under `key`, or nullptr when absent or null; other kinds refuse the answer.
const json* Nested(const json& object, const char* key, const std::string& prefix) {
  const json* v = Member(object, key);
  // Absent or null yields nullptr, so the caller skips the nested record and it keeps its
  // defaults; a string or array in its place refuses the whole answer.
  if (v && !v->is_object()) WrongKind(Path(prefix, key), "un objeto");
  return v;
}

// The Fill overloads take the path of the object they read, so their errors name the full dotted
// key.
void Fill(const json& j, const std::string& at, TWSFieldInfo& r) {
  ReadInt(j, "row", at, r.row);
  ReadText(j, "field", at, r.field);
}

void Fill(const json& j, const std::string& at, TWSError& r) {
  ReadText(j, "message", at, r.message);
  ReadInt(j, "code", at, r.code);
  if (const json* n = Nested(j, "required_fields_errors", at))
    Fill(*n, Path(at, "required_fields_errors"), r.required_fields_errors);
  if (const json* n = Nested(j, "type_fields_errors", at))
    Fill(*n, Path(at, "type_fields_errors"), r.type_fields_errors);
}

void Fill(const json& j, const std::string& at, TWSData& r) {
  if (const json* n = Nested(j, "error", at)) Fill(*n, Path(at, "error"), r.error);
  ReadText(j, "operation_id", at, r.operation_id);
  ReadInt(j, "rows", at, r.rows);
}

}  // namespace

TWSResponse LeerTWSResponse(std::string_view text) {
  const json root = ParseObject(text);
  TWSResponse r;
  // In the sign-in answer "success" is an object; the submission answer below reads the same key
  // as a boolean.
  if (const json* s = Nested(root, "success", "")) {
    ReadText(*s, "token", "success", r.success.token);
    if (const json* u = Nested(*s, "user", "success")) {
      ReadText(*u, "name", "success.user", r.success.user.name);
      ReadText(*u, "email", "success.user", r.success.user.email);
    }
  }
  if (const json* d = Nested(root, "data", "")) Fill(*d, "data", r.data);
  return r;
}

TWSAnexoResponse LeerTWSAnexoResponse(std::string_view text) {
  const json root = ParseObject(text);
  TWSAnexoResponse r;
  ReadBool(root, "success", "", r.success);
  // Presence is checked after ReadBool has already refused a non-boolean value, so conSuccess is
  // true only for an explicit true or false.
  r.conSuccess = Member(root, "success") != nullptr;
  if (const json* d = Nested(root, "data", "")) Fill(*d, "data", r.data);
  return r;
}

TWSDataOperation LeerTWSDataOperation(std::string_view text) {
  const json root = ParseObject(text);
  TWSDataOperation r;
  if (const json* s = Nested(root, "status", "")) {
    ReadInt(*s, "code", "status", r.status.code);
    // conStatus depends on the key itself, so a status block whose code is 0 still counts as
    // carrying a status.
    r.conStatus = Member(*s, "code") != nullptr;
    ReadText(*s, "description", "status", r.status.description);
  }
  if (const json* d = Nested(root, "data", "")) ReadText(*d, "error", "data", r.data.error);
  ReadText(root, "operation_id", "", r.operation_id);
  ReadInt(root, "rows", "", r.rows);
  return r;
}

// Example: ["a","b"] becomes ["a CR LF b"] after step 1, the lines ["a and b"] after step 2, and a
// and b after step 3.
std::vector<std::string> ListaErrores(std::string_view error) {
  // Step 1: the `","` separators become CR LF, left to right, without overlaps.
  std::string text;
  text.reserve(error.size());
  for (size_t i = 0; i < error.size();) {
    // compare with a count clamps at the end of the view, so fewer than three characters left
    // simply fail to match instead of throwing.
    if (error.compare(i, 3, "\",\"") == 0) {
      text += "\r\n";
      i += 3;
    } else {
      text += error[i++];
    }
  }
  // Step 2: lines end at CR LF, a lone CR or a lone LF; a break at the very end adds nothing.
  std::vector<std::string> lines;
  std::string line;
  // Only this flag decides on the last line, so a trailing break adds none while a break between
  // two others still yields an empty line: "a\n\nb" gives a, "", b. Empty input gives no lines.
  bool open = false;  // a line has started and not been ended
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      open = false;
      // The LF that follows a CR is skipped so that CR LF ends a single line instead of two.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(std::move(line));
  // Step 3: quotes and square brackets go; nothing else changes.
  for (auto& l : lines) std::erase_if(l, [](char c) { return c == '"' || c == '[' || c == ']'; });
  return lines;
}

std::vector<std::string> TWSErrorOperation::listaErrores() const { return ListaErrores(error); }

}  // namespace velmora::api
