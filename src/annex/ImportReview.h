// The review of an import before anything is sent: what the import took, what it left out and
// what it filled in with defaults, as findings a user can act on. The message itself never
// changes because of a finding; the review only tells. It reads the imported table and the
// survey the import made of the workbook (it never opens the workbook again), so it judges
// exactly the rows that would be sent.
//
// The checks are a table of rules (ImportReview.cpp), each a function that appends findings.
// Errors are about data that goes out wrong or not at all; avisos about what goes out as a
// default or is ignored. A pure function of its inputs, safe on any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "annex/ImportSurvey.h"
#include "annex/SheetTable.h"
#include "annex/uAnexosJSONObjects.h"
#include "core/DateTime.h"

namespace velmora::annex {

enum class Severity { Error, Warning };

struct Finding {
  int line = 0;        // spreadsheet line as Excel numbers it; 0 for a whole column or sheet
  std::string column;  // the annex column's caption; empty for a whole row or sheet
  Severity severity = Severity::Error;
  std::string text;  // one Spanish sentence
  // Every data row (0-based, in import order) whose cell in `column` the finding is about; the
  // grid marks those cells. Empty: the finding marks the column header, or nothing.
  std::vector<uint32_t> rows;

  bool operator==(const Finding&) const = default;
};

// "error" or "aviso".
const char* SeverityName(Severity severity);

// The findings, errors first, each group in the order of the rules and then of the lines.
std::vector<Finding> ReviewImport(const AnnexEntry& annex, const SheetTable& table,
                                  const ImportSurvey& survey);

// The period of a send against today: a warning when it falls after the current month. Kept
// apart from ReviewImport because the period is chosen after the import, and may change.
std::optional<Finding> ReviewPeriod(TDateTime period, TDateTime today);

// "línea 5, CUIT: " before the finding's sentence, as much of it as the finding has; a sentence
// that already starts with its line stays as it is.
std::string FindingWithPlace(const Finding& finding);

struct FindingCount {
  size_t errors = 0;
  size_t warnings = 0;
};
FindingCount CountFindings(const std::vector<Finding>& findings);
// "2 errores, 5 avisos" ("1 error, 1 aviso" in the singular).
std::string FindingSummary(const FindingCount& count);

// Why a CUIT written as its digits cannot be right, or nothing when it can: exactly 11 digits,
// a two-digit prefix of those issued, and the modulo-11 check digit.
enum class CuitFault { None, NotElevenDigits, Prefix, CheckDigit };
CuitFault CheckCuitDigits(std::string_view digits);

// Edit distance (insertions, deletions, substitutions of characters) between two UTF-8 texts,
// letter case ignored; answers `limit + 1` as soon as it is sure to exceed `limit`.
size_t CaselessEditDistance(std::string_view a, std::string_view b, size_t limit);

}  // namespace velmora::annex
