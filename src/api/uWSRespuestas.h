// The answer records of the annex API: one plain record per JSON object of the three answers
// (sign-in, annex submission, operation status). Nested records are values, so they are always
// present and a record owns its whole tree; every member starts at its initial value (empty
// text, 0, false) and keeps it unless the answer fills it.
//
// Reading rules, shared by the three readers:
//   - the text must be one JSON object; empty text is refused with "Invalid body", anything else
//     that is not an object (invalid JSON, an array, a scalar) is refused too;
//   - keys are matched exactly, letter case included; unknown keys are ignored;
//   - an absent key or a JSON null leaves the member (or the nested record) as it was;
//   - text members take strings, integer members JSON integers within 32 bits, the boolean
//     member true or false; any other kind refuses the whole answer with an error naming the key.
// A refusal is an EWSRespuestaInvalida. The readers are pure functions of their input: safe to
// call from any thread, and no input makes them crash or run without bound.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::api {

// An answer body that cannot be read into its record.
class EWSRespuestaInvalida : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One field named in a validation error.
struct TWSFieldInfo {
  int32_t row = 0;
  std::string field;
};

// The error block of a submission answer; `code` 400, 401 and 422 are told apart by the log.
struct TWSError {
  std::string message;
  int32_t code = 0;
  TWSFieldInfo required_fields_errors;
  TWSFieldInfo type_fields_errors;
};

// The data block of the sign-in and submission answers.
struct TWSData {
  TWSError error;
  std::string operation_id;
  int32_t rows = 0;
};

// The data block of the status answer.
struct TWSErrorOperation {
  std::string error;

  // The processing errors as lines: every `","` becomes a line break, the text is split at
  // CR LF, lone CR or lone LF (no empty last line), and each line loses its `"`, `[` and `]`.
  std::vector<std::string> listaErrores() const;
};

// The status block of the status answer; codes 0 to 4 are the processing states.
struct TWSStatus {
  int32_t code = 0;
  std::string description;
};

// Top record of the status answer.
struct TWSDataOperation {
  TWSStatus status;
  bool conStatus = false;  // the answer carried status.code (a refusal usually carries none)
  TWSErrorOperation data;
  std::string operation_id;
  int32_t rows = 0;
};

struct TWSuser {
  std::string name;
  std::string email;
};

struct TWSSuccess {
  std::string token;
  TWSuser user;
};

// Top record of the sign-in answer.
struct TWSResponse {
  TWSSuccess success;
  TWSData data;
};

// Top record of the submission answer.
struct TWSAnexoResponse {
  bool success = false;
  bool conSuccess = false;  // the answer carried `success` (a gateway's own answer carries none)
  TWSData data;
};

// Readers: fill a fresh record from an answer body (UTF-8) or raise EWSRespuestaInvalida.
TWSResponse LeerTWSResponse(std::string_view text);
TWSAnexoResponse LeerTWSAnexoResponse(std::string_view text);
TWSDataOperation LeerTWSDataOperation(std::string_view text);

// The text `listaErrores` works on, split out so the fuzz target can reach it directly.
std::vector<std::string> ListaErrores(std::string_view error);

}  // namespace velmora::api
