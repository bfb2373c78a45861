// Cell texts: a value and a number format string through the renderer, as a workbook's cell
// would reach it. Input: a kind byte (number, date, boolean, 8-bit or 16-bit text, integer), a
// flag byte (loaded from a file; which locale), the 16-bit ifmt, an 8-byte double, then the
// format string (also the text of a text value).
//
// Two renderings must agree: CellText (nothing remembered) and a TCellTextRenderer, asked twice
// so that the second answer comes from what it remembered. The only error the renderer may
// raise is EConvertError ("Format string too long", a fraction denominator that is not a
// number), and then both must raise it; a difference, another exception, a crash or a hang is
// a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "core/FloatPicture.h"
#include "workbook/model/XLSCellText.h"

using namespace velmora::xls;

namespace {

// A comma-decimal locale with a multi-byte currency sign, and one with dots and dashes, so that
// every substitution shows.
const velmora::FormatSettings& Locale(int which) {
  static const velmora::FormatSettings comma = [] {
    velmora::FormatSettings s = velmora::FormatSettings::Invariant();
    s.DecimalSeparator = ",";
    s.ThousandSeparator = ".";
    s.CurrencyString = "\xE2\x82\xAC";
    s.ShortDateFormat = "dd/MM/yyyy";
    return s;
  }();
  static const velmora::FormatSettings dot = [] {
    velmora::FormatSettings s = velmora::FormatSettings::Invariant();
    s.DateSeparator = "-";
    s.ShortDateFormat = "yyyy-MM-dd";
    s.CurrencyString = "US$";
    return s;
  }();
  return which ? dot : comma;
}

TCellValue ValueOf(uint8_t kind, double number, std::string_view text) {
  switch (kind % 6) {
    case 0: return TCellValue::FromDouble(number);
    case 1: return TCellValue::FromDate(number);
    case 2: return TCellValue::FromBool(number != 0);
    case 3: return TCellValue::FromBytes(std::string(text));
    case 4: {
      std::u16string units;
      for (size_t i = 0; i + 1 < text.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<uint8_t>(text[i]) |
                                              static_cast<uint8_t>(text[i + 1]) << 8));
      return TCellValue::FromWide(std::move(units));
    }
    default:
      return TCellValue::FromInteger(TVarType::varInteger,
                                     static_cast<int32_t>(static_cast<int64_t>(number)));
  }
}

// The text, or nothing when the renderer refused the format.
template <class Render>
std::optional<std::string> Attempt(Render render) {
  try {
    return render();
  } catch (const velmora::EConvertError&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  const uint8_t kind = data[0];
  const bool fromFile = data[1] & 1;
  const velmora::FormatSettings& fs = Locale((data[1] >> 1) & 1);
  const uint16_t ifmt = static_cast<uint16_t>(data[2] | data[3] << 8);
  double number;
  std::memcpy(&number, data + 4, 8);
  // Integer kinds hold whole numbers within their range only.
  if (kind % 6 == 5 && !(number > -2147483648.0 && number < 2147483648.0)) number = 0;
  const std::string_view format(reinterpret_cast<const char*>(data + 12), size - 12);
  const TCellValue value = ValueOf(kind, number, format);

  const auto plain = Attempt([&] { return CellText(value, ifmt, format, fromFile, 1252, fs); });
  TCellTextRenderer renderer(fs);
  const auto first = Attempt([&] { return renderer.Render(value, ifmt, format, fromFile, 1252); });
  const auto again = Attempt([&] { return renderer.Render(value, ifmt, format, fromFile, 1252); });
  if (plain != first || first != again) __builtin_trap();
  return 0;
}
