#include "annex/ImportReview.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>

#include "annex/ImportarExcel.h"
#include "annex/uMensajeJSON.h"
#include "core/FormatSettings.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"

namespace velmora::annex {

namespace {

// Lines a finding about many cells names before it stops listing them.
constexpr size_t kLinesNamed = 5;

// The import's own first line of data is line 2 (line 1 holds the headers).
int LineOfRow(size_t row) { return static_cast<int>(row) + 2; }

// "A", "Z", "AA" ... as the spreadsheet names its columns.
std::string ColumnLetters(int column) {
  std::string letters;
  for (int n = column + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// "del Anexo D", "de Vinculación y Control".
std::string OfAnnex(const AnnexEntry& annex) {
  const std::string_view caption(annex.caption);
  return (caption.starts_with("Anexo") ? "del " : "de ") + std::string(caption);
}

// "B y E", "B, E y G"; "y" becomes "e" before the sound of i ("H e I").
std::string JoinedWithY(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0 && i + 1 < items.size()) out += ", ";
    if (i > 0 && i + 1 == items.size()) out += items[i].starts_with("I") ? " e " : " y ";
    out += items[i];
  }
  return out;
}

// "línea 4" or "líneas 4, 6, 9, 10, 11, …" for rows in import order.
std::string LinesNamed(const std::vector<uint32_t>& rows) {
  std::string out = rows.size() == 1 ? "línea " : "líneas ";
  for (size_t i = 0; i < rows.size() && i < kLinesNamed; ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(LineOfRow(rows[i]));
  }
  if (rows.size() > kLinesNamed) out += ", …";
  return out;
}

// What a cell of that kind sends when it is empty, as a user reads it.
std::string DefaultSent(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Number: return "0";
    case ColumnKind::Date: return "una fecha vacía";
    case ColumnKind::Text: return "un texto vacío";
  }
  return "";
}

// The rows of a column whose cell showed nothing (none when the survey does not cover it).
const std::vector<uint32_t>& BlankRows(const ImportSurvey& survey, size_t column) {
  static const std::vector<uint32_t> kNone;
  return column < survey.blankRows.size() ? survey.blankRows[column] : kNone;
}

bool IsCuitColumn(const SheetColumn& column) {
  return Utf8UpperCase(column.caption).find("CUIT") != std::string::npos;
}

// Everything the rules share, worked out once.
struct ReviewInput {
  ReviewInput(const AnnexEntry& a, const SheetTable& t, const ImportSurvey& s)
      : annex(a), table(t), survey(s) {}

  const AnnexEntry& annex;
  const SheetTable& table;
  const ImportSurvey& survey;
  std::vector<std::string> captionKeys;  // per table column, upper case
  std::vector<std::string> headerKeys;   // per surveyed header, upper case
  std::vector<int> headerColumn;         // per surveyed header: the table column it feeds, or -1
  std::vector<int> source;               // per table column: the workbook column, or -1
  size_t matchedColumns = 0;
  bool wrongAnnex = false;  // none or almost none of the annex's columns is in the workbook, or
                            // the headers are another annex's
  const AnnexEntry* foreign = nullptr;  // the annex whose headers the workbook has, if another
  std::vector<int> afterGapHeader;      // per table column: its header after the gap, or -1
  std::vector<int> nearHeader;          // per table column: a header that looks like a typo of it
  std::vector<bool> headerNamed;        // per surveyed header: already named by a near-miss finding
};

int TableColumnOfKey(const ReviewInput& in, const std::string& key) {
  for (size_t i = 0; i < in.captionKeys.size(); ++i)
    if (in.captionKeys[i] == key) return static_cast<int>(i);
  return -1;
}

// The annex whose columns the headers name most often, when it beats the one chosen.
const AnnexEntry* AnnexOfTheHeaders(const ReviewInput& in) {
  const AnnexEntry* best = nullptr;
  size_t bestCount = in.matchedColumns;
  for (const AnnexEntry& other : Catalogue()) {
    if (&other == &in.annex) continue;
    size_t count = 0;
    for (const auto& field : other.fields) {
      const std::string key = Utf8UpperCase(ColumnSpecFor(field).caption);
      if (std::find(in.headerKeys.begin(), in.headerKeys.end(), key) != in.headerKeys.end())
        ++count;
    }
    if (count > bestCount) {
      best = &other;
      bestCount = count;
    }
  }
  return best;
}

ReviewInput Prepare(const AnnexEntry& annex, const SheetTable& table, const ImportSurvey& survey) {
  ReviewInput in(annex, table, survey);
  const size_t columns = table.ColumnCount();
  for (size_t i = 0; i < columns; ++i)
    in.captionKeys.push_back(Utf8UpperCase(table.Column(i).caption));
  for (const auto& h : survey.headers) {
    in.headerKeys.push_back(Utf8UpperCase(h.text));
    in.headerColumn.push_back(TableColumnOfKey(in, in.headerKeys.back()));
  }
  in.source.assign(columns, -1);
  for (size_t i = 0; i < columns && i < survey.sourceColumn.size(); ++i) {
    in.source[i] = survey.sourceColumn[i];
    if (in.source[i] >= 0) ++in.matchedColumns;
  }
  // Headers that are plainly another annex's: it finds more of its columns than this one does,
  // and this one misses some.
  if (in.matchedColumns < columns) in.foreign = AnnexOfTheHeaders(in);
  in.wrongAnnex = in.foreign != nullptr || (columns > 0 && in.matchedColumns * 4 < columns);

  in.afterGapHeader.assign(columns, -1);
  for (size_t g = 0; g < survey.headersAfterGap.size(); ++g) {
    const int i = TableColumnOfKey(in, Utf8UpperCase(survey.headersAfterGap[g].text));
    if (i >= 0 && in.source[i] < 0 && in.afterGapHeader[i] < 0)
      in.afterGapHeader[i] = static_cast<int>(g);
  }

  // A header that matches no column and is within two letters of a column that got no header is
  // most likely that column's name mistyped; each such header is offered once, to its nearest.
  in.nearHeader.assign(columns, -1);
  in.headerNamed.assign(survey.headers.size(), false);
  for (size_t i = 0; i < columns; ++i) {
    if (in.source[i] >= 0 || in.afterGapHeader[i] >= 0) continue;
    size_t best = 3;
    for (size_t h = 0; h < survey.headers.size(); ++h) {
      if (in.headerColumn[h] >= 0 || in.headerNamed[h]) continue;
      const size_t d = CaselessEditDistance(in.headerKeys[h], in.captionKeys[i], 2);
      if (d < best) {
        best = d;
        in.nearHeader[i] = static_cast<int>(h);
      }
    }
    if (in.nearHeader[i] >= 0) in.headerNamed[static_cast<size_t>(in.nearHeader[i])] = true;
  }
  return in;
}

using Findings = std::vector<Finding>;

Finding ColumnFinding(const ReviewInput& in, size_t column, Severity severity, std::string text) {
  return Finding{0, in.table.Column(column).caption, severity, std::move(text), {}};
}

// ---- the rules ----

void WrongAnnex(const ReviewInput& in, Findings& out) {
  if (!in.wrongAnnex) return;
  std::string text = in.matchedColumns == 0
                         ? "Ninguna columna " + OfAnnex(in.annex) + " está en el libro"
                         : "Solo " + std::to_string(in.matchedColumns) + " de las " +
                               std::to_string(in.table.ColumnCount()) + " columnas " +
                               OfAnnex(in.annex) + (in.matchedColumns == 1 ? " está" : " están") +
                               " en el libro";
  if (in.foreign) text += "; sus encabezados son los " + OfAnnex(*in.foreign);
  out.push_back(Finding{0, "", Severity::Error, std::move(text), {}});
}

void NoDataRows(const ReviewInput& in, Findings& out) {
  if (in.table.RowCount() > 0) return;
  out.push_back(
      Finding{0,
              "",
              Severity::Error,
              "El libro no tiene filas de datos " + OfAnnex(in.annex) + ": se enviarían 0 filas.",
              {}});
}

void HeadersAfterTheGap(const ReviewInput& in, Findings& out) {
  const std::string gap = ColumnLetters(static_cast<int>(in.survey.headers.size()));
  for (size_t i = 0; i < in.afterGapHeader.size(); ++i) {
    if (in.afterGapHeader[i] < 0) continue;
    const SurveyedHeader& h = in.survey.headersAfterGap[static_cast<size_t>(in.afterGapHeader[i])];
    out.push_back(ColumnFinding(in, i, Severity::Error,
                                "El encabezado " + Quoted(h.text) + " (columna " +
                                    ColumnLetters(h.column) + ") está después de la celda vacía " +
                                    gap +
                                    "1, donde termina la lista de "
                                    "encabezados: sus datos no se leen y todas las filas envían " +
                                    DefaultSent(in.table.Column(i).kind)));
  }
}

void ColumnsWithoutHeader(const ReviewInput& in, Findings& out) {
  if (in.wrongAnnex) return;  // one finding says it for every column
  for (size_t i = 0; i < in.source.size(); ++i) {
    if (in.source[i] >= 0 || in.afterGapHeader[i] >= 0) continue;
    const std::string& caption = in.table.Column(i).caption;
    if (in.nearHeader[i] >= 0) {
      const SurveyedHeader& h = in.survey.headers[static_cast<size_t>(in.nearHeader[i])];
      const size_t rows = in.table.RowCount();
      Finding f = ColumnFinding(
          in, i, Severity::Error,
          "El encabezado " + Quoted(h.text) + " (columna " + ColumnLetters(h.column) +
              ") no coincide con ninguna columna del anexo; ¿quiso decir " + caption + "?" +
              (rows == 0
                   ? std::string()
                   : " " + caption + " se enviará como " + DefaultSent(in.table.Column(i).kind) +
                         (rows == 1 ? " en 1 fila"
                                    : " en las " + std::to_string(rows) + " filas")));
      // Every cell of the column goes out as the default, so every cell is marked.
      f.rows.resize(rows);
      for (size_t j = 0; j < rows; ++j) f.rows[j] = static_cast<uint32_t>(j);
      out.push_back(std::move(f));
    } else {
      out.push_back(ColumnFinding(in, i, Severity::Error,
                                  "La columna " + caption +
                                      " del anexo no tiene encabezado en el libro: todas las "
                                      "filas envían " +
                                      DefaultSent(in.table.Column(i).kind)));
    }
  }
}

void DataBelowTheBlock(const ReviewInput& in, Findings& out) {
  const std::vector<int>& lines = in.survey.linesAfterBlock;
  if (lines.empty()) return;
  std::string named;
  for (size_t i = 0; i < lines.size() && i < kLinesNamed; ++i)
    named += (i > 0 ? ", " : "") + std::to_string(lines[i]);
  if (lines.size() > kLinesNamed) named += ", …";
  const int emptyLine = LineOfRow(in.survey.dataRows);
  const std::string count = std::to_string(lines.size());
  // The finding sits on the line whose empty first cell ended the import: that is what to fix.
  out.push_back(
      Finding{emptyLine,
              "",
              Severity::Error,
              "La primera celda está vacía y ahí termina la importación: " +
                  (lines.size() == 1 ? "no se importa 1 línea con datos ("
                                     : "no se importan " + count + " líneas con datos (") +
                  named + ")",
              {}});
}

// "El CUIT 20123456780 de la columna CUIT tiene un dígito verificador que no corresponde". Built
// in one buffer: a workbook of wrong CUITs gives one of these per cell.
std::string CuitFaultText(std::string_view shown, const std::string& caption, CuitFault fault,
                          std::string_view digits) {
  std::string text;
  text.reserve(shown.size() + caption.size() + 80);
  text.append("El CUIT ").append(shown).append(" de la columna ").append(caption);
  switch (fault) {
    case CuitFault::NotElevenDigits: text.append(" no tiene 11 dígitos"); break;
    case CuitFault::Prefix:
      text.append(" empieza con ")
          .append(digits.substr(0, 2))
          .append(", que no es un prefijo de CUIT");
      break;
    case CuitFault::CheckDigit:
      text.append(" tiene un dígito verificador que no corresponde");
      break;
    case CuitFault::None: break;
  }
  return text;
}

// The digits of a text CUIT: 11 digits, or the 2-8-1 layout with dashes; "" for anything else.
std::string CuitDigitsOfText(std::string_view text) {
  std::string digits;
  const bool dashed = text.size() == 13 && text[2] == '-' && text[11] == '-';
  if (text.size() != 11 && !dashed) return "";
  for (size_t k = 0; k < text.size(); ++k) {
    if (dashed && (k == 2 || k == 11)) continue;
    if (text[k] < '0' || text[k] > '9') return "";
    digits += text[k];
  }
  return digits;
}

void ImpossibleCuits(const ReviewInput& in, Findings& out) {
  for (size_t i = 0; i < in.source.size(); ++i) {
    const SheetColumn& column = in.table.Column(i);
    if (in.source[i] < 0 || !IsCuitColumn(column)) continue;
    const std::vector<uint32_t>& blanks = BlankRows(in.survey, i);
    size_t nextBlank = 0;
    for (size_t j = 0; j < in.table.RowCount(); ++j) {
      while (nextBlank < blanks.size() && blanks[nextBlank] < j) ++nextBlank;
      if (nextBlank < blanks.size() && blanks[nextBlank] == j) continue;  // an empty cell
      auto add = [&](Severity severity, std::string text) {
        out.push_back(Finding{
            LineOfRow(j), column.caption, severity, std::move(text), {static_cast<uint32_t>(j)}});
      };
      if (column.kind == ColumnKind::Number) {
        const double v = in.table.Number(j, i);
        if (v == 0) continue;  // sent as an empty cell is: told with the empty cells
        char buffer[24];
        size_t length = 0;
        const bool whole = v >= 0 && v < 1e15 && v == std::floor(v);
        if (whole)
          length = static_cast<size_t>(
              std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint64_t>(v)).ptr - buffer);
        const std::string_view digits(buffer, length);
        const CuitFault fault = whole ? CheckCuitDigits(digits) : CuitFault::NotElevenDigits;
        if (fault == CuitFault::None) continue;
        add(Severity::Error, CuitFaultText(whole ? std::string(digits)
                                                 : FormatearNumero(v, FormatSettings::Invariant()),
                                           column.caption, fault, digits));
      } else if (column.kind == ColumnKind::Text) {
        const std::string text = TrimControl(in.table.Text(j, i));
        if (text.empty()) continue;
        const std::string digits = CuitDigitsOfText(text);
        if (digits.empty()) {
          add(Severity::Warning, "La columna " + column.caption + " tiene " + Quoted(text) +
                                     ", que no tiene la forma de un CUIT");
          continue;
        }
        const CuitFault fault = CheckCuitDigits(digits);
        if (fault != CuitFault::None)
          add(Severity::Error, CuitFaultText(text, column.caption, fault, digits));
      }
    }
  }
}

void SameHeaderTwice(const ReviewInput& in, Findings& out) {
  std::map<std::string, std::vector<size_t>> byKey;
  for (size_t h = 0; h < in.headerKeys.size(); ++h) byKey[in.headerKeys[h]].push_back(h);
  std::vector<std::pair<size_t, Finding>> found;  // by the leftmost column, as the user reads them
  for (const auto& [key, positions] : byKey) {
    if (positions.size() < 2) continue;
    std::vector<std::string> letters;
    for (size_t h : positions) letters.push_back(ColumnLetters(in.survey.headers[h].column));
    const int column = in.headerColumn[positions.front()];
    found.emplace_back(
        positions.front(),
        Finding{0,
                column >= 0 ? in.table.Column(static_cast<size_t>(column)).caption : "",
                Severity::Warning,
                "Las columnas " + JoinedWithY(letters) + " del libro tienen el mismo encabezado " +
                    Quoted(in.survey.headers[positions.front()].text) + ": se usa la " +
                    letters.front(),
                {}});
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& f : found) out.push_back(std::move(f.second));
}

void HeadersOfNoColumn(const ReviewInput& in, Findings& out) {
  if (in.wrongAnnex) return;
  for (size_t h = 0; h < in.headerKeys.size(); ++h) {
    if (in.headerColumn[h] >= 0 || in.headerNamed[h]) continue;
    // A repeated header is told once, by the finding about the repetition and this one.
    if (std::find(in.headerKeys.begin(), in.headerKeys.begin() + static_cast<std::ptrdiff_t>(h),
                  in.headerKeys[h]) != in.headerKeys.begin() + static_cast<std::ptrdiff_t>(h))
      continue;
    const SurveyedHeader& header = in.survey.headers[h];
    out.push_back(Finding{
        0,
        "",
        Severity::Warning,
        "El encabezado " + Quoted(header.text) + " (columna " + ColumnLetters(header.column) +
            ") no coincide con ninguna columna del anexo: esa columna no se envía",
        {}});
  }
}

// The rows of a CUIT number column that hold a 0 the workbook wrote: they go out exactly as an
// empty cell does, and a 0 is usual where the party does not apply, so they are told together.
std::vector<uint32_t> ZeroCuitRows(const ReviewInput& in, size_t column) {
  std::vector<uint32_t> zeros;
  const SheetColumn& c = in.table.Column(column);
  if (c.kind != ColumnKind::Number || !IsCuitColumn(c)) return zeros;
  const std::vector<uint32_t>& blanks = BlankRows(in.survey, column);
  std::vector<uint32_t> notNumbers;
  for (const SurveyedNotANumber& n : in.survey.notNumbers)
    if (n.column == column) notNumbers.push_back(n.row);
  size_t nextBlank = 0, nextNot = 0;
  for (size_t j = 0; j < in.table.RowCount(); ++j) {
    while (nextBlank < blanks.size() && blanks[nextBlank] < j) ++nextBlank;
    while (nextNot < notNumbers.size() && notNumbers[nextNot] < j) ++nextNot;
    if (nextBlank < blanks.size() && blanks[nextBlank] == j) continue;
    if (nextNot < notNumbers.size() && notNumbers[nextNot] == j) continue;  // named on its own
    if (in.table.Number(j, column) == 0) zeros.push_back(static_cast<uint32_t>(j));
  }
  return zeros;
}

void EmptyCellsSentAsDefaults(const ReviewInput& in, Findings& out) {
  for (size_t i = 0; i < in.source.size(); ++i) {
    const SheetColumn& column = in.table.Column(i);
    if (in.source[i] < 0 || column.kind == ColumnKind::Text) continue;
    const std::vector<uint32_t> zeros = ZeroCuitRows(in, i);
    std::vector<uint32_t> rows;
    const std::vector<uint32_t>& blanks = BlankRows(in.survey, i);
    std::merge(blanks.begin(), blanks.end(), zeros.begin(), zeros.end(), std::back_inserter(rows));
    if (rows.empty()) continue;
    const bool one = rows.size() == 1;
    const std::string sent =
        column.kind == ColumnKind::Date ? "sin fecha (\"\")" : std::string("como 0");
    std::string what;
    if (zeros.empty())
      what = one ? " celda vacía que se envía " : " celdas vacías que se envían ";
    else if (blanks.empty())
      what = one ? " celda en 0 que se envía " : " celdas en 0 que se envían ";
    else
      what = " celdas vacías o en 0 que se envían ";
    out.push_back(Finding{LineOfRow(rows.front()), column.caption, Severity::Warning,
                          "La columna " + column.caption + " tiene " + std::to_string(rows.size()) +
                              what + sent + " (" + LinesNamed(rows) + ")",
                          rows});
  }
}

void TextsWhereANumberIsWanted(const ReviewInput& in, Findings& out) {
  for (const SurveyedNotANumber& n : in.survey.notNumbers) {
    if (n.column >= in.table.ColumnCount()) continue;
    const SheetColumn& column = in.table.Column(n.column);
    out.push_back(Finding{LineOfRow(n.row),
                          column.caption,
                          Severity::Error,
                          TextoNoEsNumero(LineOfRow(n.row), column.caption, n.shown, column.kind),
                          {n.row}});
  }
}

void AnotherSheetLooksRight(const ReviewInput& in, Findings& out) {
  for (int k : in.headerColumn)
    if (k >= 0) return;
  const SurveyedSheet* best = nullptr;
  size_t bestCount = 0;
  for (const SurveyedSheet& sheet : in.survey.otherSheets) {
    size_t count = 0;
    for (const auto& h : sheet.headers)
      if (TableColumnOfKey(in, Utf8UpperCase(h.text)) >= 0) ++count;
    if (count > bestCount) {
      best = &sheet;
      bestCount = count;
    }
  }
  if (!best) return;
  out.push_back(Finding{0,
                        "",
                        Severity::Warning,
                        "La primera hoja (" + Quoted(in.survey.sheetName) +
                            ") no tiene ningún encabezado " + OfAnnex(in.annex) +
                            ", pero la hoja " + Quoted(best->name) +
                            " sí; solo se importa la primera hoja",
                        {}});
}

struct Rule {
  const char* name;
  void (*run)(const ReviewInput&, Findings&);
};

// In the order their findings are listed. A new rule is one function and one line here.
const Rule kRules[] = {
    {"no data rows", &NoDataRows},
    {"wrong annex", &WrongAnnex},
    {"headers after the gap", &HeadersAfterTheGap},
    {"columns without header", &ColumnsWithoutHeader},
    {"data below the block", &DataBelowTheBlock},
    {"texts where a number is wanted", &TextsWhereANumberIsWanted},
    {"impossible CUITs", &ImpossibleCuits},
    {"same header twice", &SameHeaderTwice},
    {"headers of no column", &HeadersOfNoColumn},
    {"empty cells sent as defaults", &EmptyCellsSentAsDefaults},
    {"another sheet looks right", &AnotherSheetLooksRight},
};

}  // namespace

const char* SeverityName(Severity severity) {
  return severity == Severity::Error ? "error" : "aviso";
}

std::vector<Finding> ReviewImport(const AnnexEntry& annex, const SheetTable& table,
                                  const ImportSurvey& survey) {
  const ReviewInput in = Prepare(annex, table, survey);
  Findings out;
  for (const Rule& rule : kRules) rule.run(in, out);
  std::stable_partition(out.begin(), out.end(),
                        [](const Finding& f) { return f.severity == Severity::Error; });
  return out;
}

std::optional<Finding> ReviewPeriod(TDateTime period, TDateTime today) {
  const DateParts p = DecodeDate(period);
  const DateParts t = DecodeDate(today);
  if (p.year * 12 + p.month <= t.year * 12 + t.month) return std::nullopt;
  char text[120];
  std::snprintf(text, sizeof text,
                "El período %02d/%04d es posterior al mes en curso (%02d/%04d): el servicio "
                "recibirá un período que todavía no terminó",
                p.month, p.year, t.month, t.year);
  return Finding{0, "", Severity::Warning, text, {}};
}

std::string FindingWithPlace(const Finding& finding) {
  std::string place;
  if (finding.line > 0) place = "línea " + std::to_string(finding.line);
  if (!finding.column.empty()) place += (place.empty() ? "" : ", ") + finding.column;
  // A sentence that starts by naming its own line says it once.
  if (place.empty() || finding.text.starts_with("línea ")) return finding.text;
  return place + ": " + finding.text;
}

FindingCount CountFindings(const std::vector<Finding>& findings) {
  FindingCount count;
  for (const Finding& f : findings)
    ++(f.severity == Severity::Error ? count.errors : count.warnings);
  return count;
}

std::string FindingSummary(const FindingCount& count) {
  return std::to_string(count.errors) + (count.errors == 1 ? " error, " : " errores, ") +
         std::to_string(count.warnings) + (count.warnings == 1 ? " aviso" : " avisos");
}

CuitFault CheckCuitDigits(std::string_view digits) {
  if (digits.size() != 11) return CuitFault::NotElevenDigits;
  for (char c : digits)
    if (c < '0' || c > '9') return CuitFault::NotElevenDigits;
  static constexpr std::string_view kPrefixes[] = {"20", "23", "24", "25", "26", "27",
                                                   "30", "33", "34", "50", "51", "55"};
  if (std::find(std::begin(kPrefixes), std::end(kPrefixes), digits.substr(0, 2)) ==
      std::end(kPrefixes))
    return CuitFault::Prefix;
  static constexpr int kWeights[] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
  int sum = 0;
  for (size_t k = 0; k < 10; ++k) sum += (digits[k] - '0') * kWeights[k];
  int check = 11 - sum % 11;
  if (check == 11) check = 0;
  if (check == 10 || check != digits[10] - '0') return CuitFault::CheckDigit;
  return CuitFault::None;
}

size_t CaselessEditDistance(std::string_view a, std::string_view b, size_t limit) {
  auto codePoints = [](std::string_view text) {
    const std::string upper = Utf8UpperCase(text);
    std::u32string out;
    for (size_t pos = 0; pos < upper.size();) {
      char32_t cp;
      NextUtf8(upper, pos, cp);
      out += cp;
    }
    return out;
  };
  const std::u32string x = codePoints(a), y = codePoints(b);
  const size_t gap = x.size() > y.size() ? x.size() - y.size() : y.size() - x.size();
  if (gap > limit) return limit + 1;
  std::vector<size_t> previous(y.size() + 1), current(y.size() + 1);
  for (size_t k = 0; k <= y.size(); ++k) previous[k] = k;
  for (size_t r = 1; r <= x.size(); ++r) {
    current[0] = r;
    size_t rowBest = current[0];
    for (size_t k = 1; k <= y.size(); ++k) {
      current[k] = std::min(
          {previous[k] + 1, current[k - 1] + 1, previous[k - 1] + (x[r - 1] == y[k - 1] ? 0 : 1)});
      rowBest = std::min(rowBest, current[k]);
    }
    if (rowBest > limit) return limit + 1;
    std::swap(previous, current);
  }
  return std::min(previous[y.size()], limit + 1);
}

}  // namespace velmora::annex
