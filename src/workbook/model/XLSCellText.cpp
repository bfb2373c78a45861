/*
 * Turns a cell value into the text the cell shows. Empty, null, text and boolean values are
 * written out directly. Numbers and dates first get a format string: the entry's own string, or
 * the locale form of its ifmt. That string is then translated, step by step, into a picture for
 * FormatFloat or FormatDateTime. CellText, NumberText and DateText repeat the pick and the
 * translation on every call, while TCellTextRenderer keeps them in maps (Picked per ifmt or
 * string, NumberForm per string and sign, DateForm per string) and builds each one on first need.
 * The renderer also remembers the last pick, and its Picked entries point straight into the
 * unique_ptr storage of the form maps, which does not move when the maps grow.
 */
#include "workbook/model/XLSCellText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/DateTime.h"
#include "core/FormatDateTime.h"
#include "core/TextUtils.h"
#include "workbook/model/ReaderSettings.h"
#include "workbook/model/XLSWorkbook.h"

namespace velmora::xls {

namespace {

// Every occurrence of `from` replaced by `to`, left to right without overlap, in one pass (a
// hostile format string of thousands of "_" must not cost quadratic time).
std::string Replaced(std::string_view text, std::string_view from, std::string_view to) {
  // An empty `from` would match at every position and never advance, so the text is returned
  // unchanged.
  if (from.empty()) return std::string(text);
  size_t pos = text.find(from);
  if (pos == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (pos != std::string_view::npos) {
    out.append(text.substr(start, pos - start));
    out.append(to);
    // The search resumes after the match, so matches never overlap: "aaa" with `from` "aa" becomes
    // `to` + "a".
    start = pos + from.size();
    pos = text.find(from, start);
  }
  out.append(text.substr(start));
  return out;
}

void ReplaceIn(std::string& text, std::string_view from, std::string_view to) {
  // The rebuild is skipped when nothing matches, so the common case makes no copy.
  if (text.find(from) != std::string::npos) text = Replaced(text, from, to);
}

bool Holds(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

// A leading "[$...]" currency or language tag and everything in it.
void DropLeadingCurrencyTag(std::string& f) {
  // A count of 2 compares safely on shorter strings. A tag with no closing bracket is left in
  // place.
  if (f.compare(0, 2, "[$") != 0) return;
  const size_t close = f.find(']');
  // The tag and its bracket go together, e.g. "[$USD]0.00" becomes "0.00".
  if (close != std::string::npos) f.erase(0, close + 1);
}

// The first character (code point) of a UTF-8 text.
std::string FirstCharacter(std::string_view text) {
  if (text.empty()) return std::string();
  size_t len = 1;
  const auto b = static_cast<unsigned char>(text[0]);
  // The lead byte gives the sequence length: 0xF0 and above means four bytes, 0xE0 three, 0xC0
  // two, and anything else one.
  if (b >= 0xF0)
    len = 4;
  else if (b >= 0xE0)
    len = 3;
  else if (b >= 0xC0)
    len = 2;
  while (len > 1 && len > text.size()) --len;
  // A truncated sequence is shortened to the bytes present. A lead byte not followed by
  // continuation bytes (10xxxxxx) yields that single byte, so callers always advance by at least
  // one.
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) return std::string(text.substr(0, 1));
  return std::string(text.substr(0, len));
}

// "_" before every character of the currency string, joined: "$" -> "_$", "US$" -> "_U_S_$".
std::string CurrencyUnderscores(std::string_view currency) {
  std::string out;
  size_t i = 0;
  while (i < currency.size()) {
    const std::string c = FirstCharacter(currency.substr(i));
    out += '_';
    out += c;
    // The index advances by the character's byte count, so a multibyte symbol stays whole: "€"
    // gives "_€".
    i += c.size();
  }
  return out;
}

const TFormatStrings& BuiltinFormats() {
  static const TFormatStrings builtins;
  return builtins;
}

// Whether the negative-currency layout writes the value in parentheses.
bool ParenthesesLayout(int negCurrFormat) {
  // Used both for currency layouts and for the thousands forms of ifmt 37 to 40.
  return negCurrFormat == 0 || negCurrFormat == 4 || negCurrFormat == 14 || negCurrFormat == 15;
}

// n with the quoted currency string placed by a currency layout (0 "$1", 1 "1$", 2 "$ 1", 3 "1 $").
std::string PlaceCurrency(const std::string& n, const std::string& symbol, int layout) {
  // Layout values outside 1 to 3 fall to the default, so 0 and anything unexpected put the symbol
  // first with no blank.
  switch (layout) {
    case 1: return n + symbol;
    case 2: return symbol + " " + n;
    case 3: return n + " " + symbol;
    default: return symbol + n;
  }
}

// The locale currency format of ifmt 5 to 8 and 41 to 44.
std::string LocaleCurrencyFormat(uint16_t ifmt, const FormatSettings& fs) {
  // 5, 6, 41 and 42 are whole numbers. 7, 8, 43 and 44 take the locale's CurrencyDecimals, clamped
  // to 0..30.
  const bool noDecimals = ifmt == 5 || ifmt == 6 || ifmt == 41 || ifmt == 42;
  const int decimals = noDecimals ? 0 : std::max(0, std::min(fs.CurrencyDecimals, 30));
  std::string n = "#,##0";
  if (decimals > 0) n += "." + std::string(static_cast<size_t>(decimals), '0');
  // 41 and 43 are the accounting layouts without a currency symbol.
  std::string symbol;
  if (ifmt != 41 && ifmt != 43) {
    // A currency string that contains a double quote is wrapped in single quotes instead.
    const char quote = Holds(fs.CurrencyString, "\"") ? '\'' : '"';
    symbol = quote + fs.CurrencyString + quote;
  }
  // The low two bits of CurrencyFormat select PlaceCurrency's layout 0..3.
  std::string positive = symbol.empty() ? n : PlaceCurrency(n, symbol, fs.CurrencyFormat & 3);
  // The negative layouts: where the symbol stands and whether a blank separates it.
  static const struct {
    bool symbolFirst;
    bool blank;
  } kNeg[16] = {{true, false},  {true, false},  {true, false},  {true, false},
                {false, false}, {false, false}, {false, false}, {false, false},
                {false, true},  {true, true},   {false, true},  {true, true},
                {true, true},   {false, true},  {true, true},   {false, true}};
  // An out-of-range NegCurrFormat falls back to layout 1. The table entry maps to PlaceCurrency's
  // layout as symbolFirst (0 or 1) plus 2 for a blank, e.g. entry 8 {false, true} gives 3, "n $".
  const int layout = fs.NegCurrFormat >= 0 && fs.NegCurrFormat < 16 ? fs.NegCurrFormat : 1;
  const std::string negative =
      symbol.empty()
          ? n
          : PlaceCurrency(n, symbol,
                          (kNeg[layout].symbolFirst ? 0 : 1) + (kNeg[layout].blank ? 2 : 0));
  std::string result;
  // "_)" and "_-" are the spacing codes for the width of ")" and "-" that end the positive
  // section.
  if (ParenthesesLayout(layout))
    result = positive + "_);(" + negative + ")";
  else
    result = positive + "_-;" + negative;
  if (ifmt >= 41)
    result = "_(" + result.substr(0, result.find(';')) + ")" + result.substr(result.find(';'));
  return result;
}

}  // namespace

std::string LocaleFormatForIfmt(uint16_t ifmt, const FormatSettings& fs) {
  // These ifmt use their built-in string whatever the locale.
  if (ifmt <= 4 || (ifmt >= 9 && ifmt <= 13) || (ifmt >= 18 && ifmt <= 21) ||
      (ifmt >= 45 && ifmt <= 49))
    return BuiltinFormats().GetFormatByIfmt(ifmt);
  if (ifmt >= 15 && ifmt <= 17)
    return Replaced(BuiltinFormats().GetFormatByIfmt(ifmt), "-", fs.DateSeparator);
  if (ifmt == 14) return fs.ShortDateFormat;
  if (ifmt == 22) return fs.ShortDateFormat + " " + fs.ShortTimeFormat;
  if (ifmt >= 37 && ifmt <= 40) {
    std::string n = "#,##0";
    // 37 and 38 are whole numbers; 39 and 40 add the currency decimals. None of the four carries a
    // currency symbol.
    if (ifmt >= 39 && fs.CurrencyDecimals > 0)
      n += "." + std::string(static_cast<size_t>(std::min(fs.CurrencyDecimals, 30)), '0');
    // With NegCurrFormat 0 and two decimals this gives "(#,##0.00_);(#,##0.00)". A
    // non-parenthesised layout gives "#,##0.00_;#,##0.00".
    return ParenthesesLayout(fs.NegCurrFormat) ? "(" + n + "_);(" + n + ")" : n + "_;" + n;
  }
  if ((ifmt >= 5 && ifmt <= 8) || (ifmt >= 41 && ifmt <= 44)) return LocaleCurrencyFormat(ifmt, fs);
  // Any other ifmt has no locale form and gets an empty string.
  return std::string();
}

std::string FractionText(double v, std::string_view code) {
  double whole;
  // modf keeps the sign, so -2.75 gives x = -0.75. Only the fractional part is shown.
  const double x = std::modf(v, &whole);
  // Whole numbers, infinities (for which modf gives 0) and NaN have no fraction text.
  if (x == 0 || std::isnan(x)) return std::string();
  int64_t denominator;
  if (!Holds(code, "?")) {
    // A fixed denominator such as the "8" of "?/8". StrToInt raises if the code is not a whole
    // number.
    denominator = StrToInt(code);
  } else {
    const int largest = code == "??" ? 99 : code == "???" ? 999 : 9;
    // The starting error 2x is negative for a negative x, so no denominator beats 2 then.
    denominator = 2;
    double bestError = 2 * x;
    for (int e = largest; e >= 1; --e) {
      const int64_t n = RoundHalfEven(x * e);
      const double error = std::fabs(x - static_cast<double>(n) / e);
      if (error <= bestError) {
        denominator = e;
        bestError = error;
      }
    }
  }
  // The numerator is recomputed for the chosen denominator, rounding half to even.
  const int64_t n = RoundHalfEven(x * static_cast<double>(denominator));
  // A fraction that rounds to zero, such as 0.01 over 8 (0.08 rounds to 0), gives an empty text.
  if (n == 0) return std::string();
  return std::to_string(n) + "/" + std::to_string(denominator);
}

std::string CellFloatToStr(double v, const FormatSettings& fs) {
  return FloatToStrFixedFrom(v, fs, -5);
}

// ---------------------------------------------------------------------------------------------
// Translations, remembered per format string.

struct TCellTextRenderer::NumberForm {
  // The value is multiplied by 100 before it is rendered.
  bool percent = false;
  // Set for a negative section that holds both parentheses. The value is negated, so the number
  // inside them has no minus sign.
  bool flip = false;
  // The fraction text depends on each value, so no picture is kept and ApplyFraction runs per
  // value.
  bool fraction = false;
  std::string format;                     // translated up to the fraction step
  std::unique_ptr<FloatPicture> picture;  // when there is no fraction and the picture is accepted
  std::string error;                      // FloatPicture's refusal, raised on every use
};

struct TCellTextRenderer::DateForm {
  std::string format;  // translated up to the decoding step
  // "mmmmm" is present and is replaced per value by the first character of the month name.
  bool monthInitial = false;
  bool elapsed = false;  // [h], [mm] or [ss]
};

namespace {

// Steps up to the fraction: percent, section, currency and spacing codes, parentheses, tags.
void TranslateNumberFormat(std::string f, bool negative, const std::string& currencyUnderscores,
                           bool& percent, bool& flip, std::string& out) {
  // The test looks at the whole string before the section split. Every "%" is then quoted, so the
  // picture prints it literally while the value is scaled.
  percent = !f.empty() && f.back() == '%';
  if (percent) f = Replaced(f, "%", "\"%\"");
  flip = false;
  if (!negative) {
    // Non-negative values use the first section; a string without ';' is used whole.
    f = f.substr(0, f.find(';'));
  } else {
    // Negative values (NaN included, by the caller's test) use the second section if there is one,
    // otherwise the single section.
    const size_t semi = f.find(';');
    if (semi != std::string::npos) {
      f = f.substr(semi + 1);
      f = f.substr(0, f.find(';'));
    }
    flip = Holds(f, "(") && Holds(f, ")");
  }
  // The currency spacing code, e.g. "_$", becomes one blank. This must come before the generic "_"
  // rule, which would turn it into three blanks.
  ReplaceIn(f, currencyUnderscores, " ");
  ReplaceIn(f, "_-", "");
  ReplaceIn(f, "_(", "");
  ReplaceIn(f, "_)", "");
  // Each remaining underscore becomes three blanks, and the character after it stays.
  ReplaceIn(f, "_", "   ");
  ReplaceIn(f, "\\", "");
  // "-*" goes before the lone "*", so that pair disappears together.
  ReplaceIn(f, "-*", "");
  ReplaceIn(f, "*", "");
  ReplaceIn(f, "( (", "(");
  const bool open = Holds(f, "("), close = Holds(f, ")");
  // A lone parenthesis without its partner is removed.
  if (open && !close)
    ReplaceIn(f, "(", "");
  else if (close && !open)
    ReplaceIn(f, ")", "");
  // Leading bracketed tags such as "[Red]" are skipped one after another. An unclosed "[" stops
  // the skipping and stays in the output.
  size_t start = 0;
  while (start < f.size() && f[start] == '[') {
    const size_t end = f.find(']', start);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  out = f.substr(start);
}

// The fraction step: "?/d" replaced by the quoted fraction text of v, then every "?" removed.
std::string ApplyFraction(const std::string& f, double v) {
  const size_t g = f.find("?/");
  const size_t codeStart = g + 2;
  const size_t blank = f.find(' ', codeStart);
  const std::string code =
      f.substr(codeStart, blank == std::string::npos ? std::string::npos : blank - codeStart);
  std::string out = Replaced(f, "?/" + code, "\"" + FractionText(v, code) + "\"");
  return Replaced(out, "?", "");
}

std::string TranslateDateFormat(std::string f) {
  // Only the first section counts for dates.
  f = f.substr(0, f.find(';'));
  ReplaceIn(f, "_-", " ");
  ReplaceIn(f, "_", " ");
  ReplaceIn(f, "\\", "");
  ReplaceIn(f, "-*", "");
  ReplaceIn(f, "*", "");
  // Minutes are recognised only right after a colon and written as "nn" for FormatDateTime. Any
  // other "mm" stays a month.
  ReplaceIn(f, ":mm", ":nn");
  ReplaceIn(f, ".0", ".z");
  return f;
}

std::string QuotedNumber(int64_t n) { return "\"" + std::to_string(n) + "\""; }

std::string DateFromForm(const std::string& translated, bool monthInitial, bool elapsed, double v,
                         const FormatSettings& fs) {
  // Without "mmmmm" or elapsed codes the translated picture is used as it is.
  if (!monthInitial && !elapsed) return FormatDateTime(translated, v, fs);
  std::string f = translated;
  const DateParts d = DecodeDate(v);
  const TimeParts t = DecodeTime(v);
  if (monthInitial) {
    // A month outside 1..12 falls back to index 0, so the LongMonthNames lookup stays in range.
    const size_t m = d.month >= 1 && d.month <= 12 ? static_cast<size_t>(d.month - 1) : 0;
    f = Replaced(f, "mmmmm", "\"" + FirstCharacter(fs.LongMonthNames[m]) + "\"");
  }
  if (elapsed) {
    // Whole days, kept to a range where the 64-bit products below cannot overflow.
    double days = std::trunc(v);
    // The negated test also catches NaN, which becomes 0. Positive infinity becomes 1e12, and 1e12
    // × 86400 seconds still fits in int64.
    if (!(days < 1e12)) days = days > 0 ? 1e12 : 0;
    if (days < -1e12) days = -1e12;
    // The counts run up to the largest unit, e.g. 1.5 gives 1 day and hour 12, which is 36 hours,
    // 2160 minutes and 129600 seconds. Each count is quoted so FormatDateTime prints it literally.
    const int64_t hours = static_cast<int64_t>(days) * 24 + t.hour;
    const int64_t minutes = hours * 60 + t.minute;
    const int64_t seconds = minutes * 60 + t.second;
    ReplaceIn(f, "[h]", QuotedNumber(hours));
    ReplaceIn(f, "[mm]", QuotedNumber(minutes));
    ReplaceIn(f, "[ss]", QuotedNumber(seconds));
  }
  return FormatDateTime(f, v, fs);
}

}  // namespace

namespace {

// The kinds that are shown without a number format; false for numbers and dates.
bool PlainText(const TCellValue& value, int codePage, std::string& out) {
  switch (value.Kind()) {
    case TVarType::varEmpty:
    // Empty and null values show empty text.
    case TVarType::varNull: out.clear(); return true;
    case TVarType::varOleStr:
    case TVarType::varUString: out = Utf16ToUtf8(value.AsWide()); return true;
    case TVarType::varString: {
      std::string_view bytes = value.AsBytes();
      // 8-bit text is cut at its first zero byte before decoding.
      bytes = bytes.substr(0, bytes.find('\0'));
      out = CodePageToUtf8(bytes, codePage);
      return true;
    }
    // Booleans are shown as TRUE or FALSE without consulting the format.
    case TVarType::varBoolean: out = value.AsBool() ? "TRUE" : "FALSE"; return true;
    default: return false;
  }
}

// The format string a number or date is shown with, and whether it is a date format.
bool PickFormat(std::string& f, bool isDate, uint16_t ifmt, const FormatSettings& fs) {
  // An empty entry string takes the locale form of ifmt.
  if (f.empty()) f = LocaleFormatForIfmt(ifmt, fs);
  DropLeadingCurrencyTag(f);
  const TFormatValueKind kind = ClassifyFormatString(f);
  // General and text formats leave f empty, which selects CellFloatToStr for numbers.
  if (kind == TFormatValueKind::fvkGeneral || kind == TFormatValueKind::fvkText) f.clear();
  // A date value under a non-date format (general included, since `kind` was read before the
  // clear) is shown with the short date, and the pick reports a date.
  if (isDate && kind != TFormatValueKind::fvkDate) {
    f = fs.ShortDateFormat;
    return true;
  }
  return kind == TFormatValueKind::fvkDate;
}

}  // namespace

std::string NumberText(double v, std::string f, const FormatSettings& fs) {
  // An empty format selects the general form.
  if (f.empty()) return CellFloatToStr(v, fs);
  bool percent, flip;
  std::string translated;
  // Written as !(v >= 0), so NaN takes the negative section.
  const bool negative = !(v >= 0);
  TranslateNumberFormat(std::move(f), negative, CurrencyUnderscores(fs.CurrencyString), percent,
                        flip, translated);
  // Percent scaling comes before the flip; both act on the value the fraction and the picture see.
  if (percent) v *= 100;
  if (flip) v = -v;
  if (Holds(translated, "?/")) translated = ApplyFraction(translated, v);
  return FormatFloat(translated, v, fs);
}

std::string DateText(double v, std::string f, const FormatSettings& fs) {
  // "mmmmm" and the elapsed codes are looked for only after translation, as DateFormFor does.
  const std::string translated = TranslateDateFormat(std::move(f));
  return DateFromForm(
      translated, Holds(translated, "mmmmm"),
      Holds(translated, "[h]") || Holds(translated, "[mm]") || Holds(translated, "[ss]"), v, fs);
}

// ---------------------------------------------------------------------------------------------

TCellTextRenderer::TCellTextRenderer(const FormatSettings& fs)
    : fs_(fs), currencyUnderscores_(CurrencyUnderscores(fs.CurrencyString)) {}

// Defined here, where NumberForm and DateForm are complete, as the unique_ptr destructors require.
TCellTextRenderer::~TCellTextRenderer() = default;

const TCellTextRenderer::NumberForm& TCellTextRenderer::NumberFormFor(const std::string& format,
                                                                      bool negative) {
  // Positive and negative forms are kept apart because the translation takes a different section
  // for each sign.
  auto& cache = negative ? negative_ : positive_;
  auto it = cache.find(format);
  if (it != cache.end()) return *it->second;
  auto form = std::make_unique<NumberForm>();
  TranslateNumberFormat(format, negative, currencyUnderscores_, form->percent, form->flip,
                        form->format);
  form->fraction = Holds(form->format, "?/");
  // The picture is built once. A refusal is stored and RenderNumber raises it again for every cell
  // that uses the form.
  if (!form->fraction) {
    try {
      form->picture = std::make_unique<FloatPicture>(form->format);
    } catch (const EConvertError& e) {
      form->error = e.what();
    }
  }
  // A form is inserted only after a miss. Its address stays fixed in the unique_ptr, so references
  // held in Picked remain valid.
  return *cache.emplace(format, std::move(form)).first->second;
}

// Same scheme as NumberFormFor, keyed by the untranslated string.
const TCellTextRenderer::DateForm& TCellTextRenderer::DateFormFor(const std::string& format) {
  auto it = dates_.find(format);
  if (it != dates_.end()) return *it->second;
  auto form = std::make_unique<DateForm>();
  form->format = TranslateDateFormat(format);
  form->monthInitial = Holds(form->format, "mmmmm");
  form->elapsed =
      Holds(form->format, "[h]") || Holds(form->format, "[mm]") || Holds(form->format, "[ss]");
  return *dates_.emplace(format, std::move(form)).first->second;
}

std::string TCellTextRenderer::RenderNumber(double v, bool isDate, uint16_t ifmt,
                                            std::string_view formatString) {
  // The pick is made with isDate false, so a Picked depends only on the format. The short-date
  // fallback for date values is handled below.
  Picked& p = PickedFor(ifmt, formatString);
  if (p.date || isDate) {
    // The pick's date form is resolved once and kept in p.
    if (!p.dateForm) p.dateForm = &DateFormFor(p.date ? p.f : fs_.ShortDateFormat);
    if (!p.date && isDate) {
      // A date shown with a number format takes the short date; p itself stays a number form.
      const DateForm& form = DateFormFor(fs_.ShortDateFormat);
      return DateFromForm(form.format, form.monthInitial, form.elapsed, v, fs_);
    }
    const DateForm& form = *p.dateForm;
    return DateFromForm(form.format, form.monthInitial, form.elapsed, v, fs_);
  }
  // An empty pick means the general form.
  if (p.f.empty()) return CellFloatToStr(v, fs_);
  const bool negative = !(v >= 0);
  // The reference lets the first lookup fill p's slot, so later cells with the same pick skip the
  // map.
  const NumberForm*& slot = negative ? p.negative : p.positive;
  if (!slot) slot = &NumberFormFor(p.f, negative);
  const NumberForm& form = *slot;
  if (form.percent) v *= 100;
  if (form.flip) v = -v;
  // A fraction form rebuilds its picture for each value, because the fraction text depends on v.
  if (form.fraction) return FormatFloat(ApplyFraction(form.format, v), v, fs_);
  // The stored FloatPicture refusal is raised again here.
  if (!form.picture) throw EConvertError(form.error);
  std::string out;
  form.picture->AppendTo(out, v, fs_);
  return out;
}

TCellTextRenderer::Picked& TCellTextRenderer::PickedFor(uint16_t ifmt,
                                                        std::string_view formatString) {
  // Cells come column by column, so the last format asked for is usually the next one.
  if (last_ && lastIfmt_ == ifmt && lastKey_ == formatString) return *last_;
  std::unique_ptr<Picked>* slot;
  // An empty string is keyed by ifmt, since its locale form depends only on ifmt. A non-empty
  // string is keyed by the string alone, so one string under two ifmt shares a single Picked.
  if (formatString.empty()) {
    slot = &byIfmt_[ifmt];
  } else {
    auto it = picked_.find(formatString);
    // TransparentHash with std::equal_to<> lets find take the string_view directly. A std::string
    // is built only on insertion.
    if (it == picked_.end()) it = picked_.emplace(std::string(formatString), nullptr).first;
    slot = &it->second;
  }
  if (!*slot) {
    auto p = std::make_unique<Picked>();
    p->f = std::string(formatString);
    p->date = PickFormat(p->f, false, ifmt, fs_);
    *slot = std::move(p);
  }
  // last_ points at an object owned by a unique_ptr, so it stays valid when the maps later grow.
  last_ = slot->get();
  lastIfmt_ = ifmt;
  // The key is copied because formatString's storage may not outlive the call.
  lastKey_.assign(formatString);
  return *last_;
}

std::string CellText(const TCellValue& value, uint16_t ifmt, std::string_view formatString,
                     bool dataFromFile, int codePage, const FormatSettings& fs) {
  std::string out;
  if (PlainText(value, codePage, out)) return out;
  // The entry's string is used only for workbooks loaded from a file or for ifmt above 163. Other
  // built-in ifmt get the locale form.
  std::string f(dataFromFile || ifmt > 163 ? formatString : std::string_view());
  const double v = value.AsDouble();
  if (PickFormat(f, value.Kind() == TVarType::varDate, ifmt, fs))
    return DateText(v, std::move(f), fs);
  return NumberText(v, std::move(f), fs);
}

std::string TCellTextRenderer::Render(const TCellValue& value, uint16_t ifmt,
                                      std::string_view formatString, bool dataFromFile,
                                      int codePage) {
  std::string out;
  if (PlainText(value, codePage, out)) return out;
  // The same choice of string as CellText, so both paths pick alike.
  const std::string_view f = dataFromFile || ifmt > 163 ? formatString : std::string_view();
  return RenderNumber(value.AsDouble(), value.Kind() == TVarType::varDate, ifmt, f);
}

std::string TCellTextRenderer::Render(const TCell& cell) {
  // The format entry is looked up first, so a cell whose format lies outside the tables fails
  // whatever its value.
  const TNumberFormat& format = cell.NumberFormat();
  return Render(cell.Value(), format.ifmt, format.FormatString,
                cell.Common().ProcessingState == TXLSProcessingState::psDataFromFile,
                ReaderCodePage());
}

void TCellTextRenderer::Render(const TCell& cell, std::string& out) {
  const TNumberFormat& format = cell.NumberFormat();
  const TCellValue& value = cell.Value();
  // ASCII reads the same in every code page, and without a zero byte nothing is cut off.
  if (value.Kind() == TVarType::varString) {
    const std::string_view bytes = value.AsBytes();
    bool plain = true;
    // A string qualifies only when every byte is non-zero ASCII.
    for (const char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      if (b == 0 || b >= 0x80) plain = false;
    }
    if (plain) {
      out.assign(bytes);
      return;
    }
  } else if (value.IsWideText()) {
    const std::u16string_view units = value.AsWide();
    bool plain = true;
    for (const char16_t u : units)
      if (u >= 0x80) plain = false;
    if (plain) {
      out.resize(units.size());
      // Units below 0x80 are the same single byte in UTF-8, so narrowing each unit is exact.
      for (size_t i = 0; i < units.size(); ++i) out[i] = static_cast<char>(units[i]);
      return;
    }
  }
  // Non-ASCII text and every other kind go through the full Render.
  out = Render(value, format.ifmt, format.FormatString,
               cell.Common().ProcessingState == TXLSProcessingState::psDataFromFile,
               ReaderCodePage());
}

bool TCellTextRenderer::NumbersShowDigits(Picked& p) {
  // -1 means not yet known. The answer is computed once per Picked and kept there.
  if (p.numbersShowDigits < 0) {
    // The general form always writes digits (or NAN, INF); date forms are not looked into.
    bool shows = !p.date;
    if (shows && !p.f.empty()) {
      // Both sections must always show a digit, so forms are built for both signs even if only one
      // occurs.
      for (const bool negative : {false, true}) {
        const NumberForm*& slot = negative ? p.negative : p.positive;
        if (!slot) slot = &NumberFormFor(p.f, negative);
        // Fraction forms and refused pictures count as not showing digits.
        if (slot->fraction || !slot->picture || !slot->picture->AlwaysShowsDigit()) shows = false;
      }
    }
    p.numbersShowDigits = shows ? 1 : 0;
  }
  return p.numbersShowDigits != 0;
}

bool TCellTextRenderer::ShowsDigits(const TCell& cell) {
  const TNumberFormat& format = cell.NumberFormat();
  const TCellValue& value = cell.Value();
  // Dates and non-numeric values answer false without looking up a pick.
  if (!value.IsNumeric() || value.Kind() == TVarType::varDate) return false;
  const bool dataFromFile = cell.Common().ProcessingState == TXLSProcessingState::psDataFromFile;
  // Picks the string as Render does, so both share the same Picked and forms.
  return NumbersShowDigits(PickedFor(
      format.ifmt, dataFromFile || format.ifmt > 163 ? format.FormatString : std::string_view()));
}

// Goes through CellText with the given settings and remembers nothing between calls.
std::string TCell::GetValueAsString(const FormatSettings& fs) const {
  const TNumberFormat& format = NumberFormat();
  return CellText(Value(), format.ifmt, format.FormatString,
                  Common().ProcessingState == TXLSProcessingState::psDataFromFile, ReaderCodePage(),
                  fs);
}

}  // namespace velmora::xls
