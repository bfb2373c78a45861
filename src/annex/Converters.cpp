/*
 * Reformats JSON text in one pass. A recursive-descent Reformatter checks the syntax while writing
 * each value back, either compact or indented four spaces per level with CRLF line breaks. Strings
 * are re-escaped and numbers normalised. Any syntax error, or nesting deeper than kMaxDepth,
 * throws EJsonError naming the fault and its 1-based position. Run consumes the object, because it
 * moves the output out.
 */
#include "annex/Converters.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/FloatText.h"
#include "core/TextUtils.h"

namespace velmora::annex {

namespace {

// Deep enough for any message; bounded so that hostile text cannot exhaust the stack.
constexpr int kMaxDepth = 256;

class Reformatter {
 public:
  Reformatter(std::string_view in, bool indented) : in_(in), indented_(indented) {
    // Reserves one and a half times the input size, room for the indentation an indented run adds;
    // the output may still grow past it.
    out_.reserve(in.size() + in.size() / 2);
  }

  std::string Run() {
    SkipSpace();
    Value(0);
    SkipSpace();
    // Text after the first value is refused: "1 2" fails at position 3.
    if (pos_ != in_.size()) Fail("texto de más después del valor JSON");
    return std::move(out_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    // pos_ is 0-based, so one is added. For "[1,]" the ']' where a value should start is reported
    // as position 4.
    throw EJsonError("JSON inválido: " + what + " (posición " + std::to_string(pos_ + 1) + ")");
  }

  void SkipSpace() {
    while (pos_ < in_.size() &&
           (in_[pos_] == ' ' || in_[pos_] == '\t' || in_[pos_] == '\r' || in_[pos_] == '\n'))
      ++pos_;
  }

  // Returns '\0' past the end, so every check below fails there without a separate bounds test. A
  // NUL byte inside the text also reads as '\0' but is reported as an unexpected character.
  char Peek() const { return pos_ < in_.size() ? in_[pos_] : '\0'; }

  void NewLine(int depth) {
    if (!indented_) return;
    out_ += "\r\n";
    out_.append(static_cast<size_t>(depth) * 4, ' ');
  }

  void Value(int depth) {
    // The root is depth 0, so 257 nested arrays pass and a 258th fails.
    if (depth > kMaxDepth) Fail("anidamiento demasiado profundo");
    switch (Peek()) {
      case '{': Object(depth); break;
      case '[': Array(depth); break;
      case '"': String(); break;
      case 't': Literal("true"); break;
      case 'f': Literal("false"); break;
      case 'n': Literal("null"); break;
      default:
        if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) {
          Number();
        } else {
          Fail(pos_ < in_.size() ? "carácter inesperado" : "fin de texto inesperado");
        }
    }
  }

  void Literal(std::string_view word) {
    if (in_.substr(pos_, word.size()) != word) Fail("literal inválido");
    pos_ += word.size();
    out_ += word;
  }

  // The opening of an object or array at pos_, written out; false (the closing written too) when
  // it holds nothing.
  bool Opens(char open, char close) {
    // Precondition: Peek() is the opening bracket.
    ++pos_;
    out_ += open;
    SkipSpace();
    if (Peek() != close) return true;
    ++pos_;
    out_ += close;
    return false;
  }

  // After a member or element: true past a ',' (another follows), false past the closing.
  bool Continues(int depth, char close, const char* expected) {
    SkipSpace();
    if (Peek() == ',') {
      ++pos_;
      out_ += ',';
      return true;
    }
    if (Peek() != close) Fail(expected);
    ++pos_;
    // The closing bracket goes on its own line at the parent's depth. An empty container never
    // reaches this point and stays "{}" or "[]".
    NewLine(depth);
    out_ += close;
    return false;
  }

  void Object(int depth) {
    if (!Opens('{', '}')) return;
    do {
      SkipSpace();
      if (Peek() != '"') Fail("se esperaba el nombre de un miembro");
      NewLine(depth + 1);
      String();
      SkipSpace();
      if (Peek() != ':') Fail("se esperaba ':'");
      ++pos_;
      out_ += indented_ ? ": " : ":";
      SkipSpace();
      Value(depth + 1);
    } while (Continues(depth, '}', "se esperaba ',' o '}'"));
  }

  void Array(int depth) {
    if (!Opens('[', ']')) return;
    do {
      SkipSpace();
      NewLine(depth + 1);
      Value(depth + 1);
    } while (Continues(depth, ']', "se esperaba ',' o ']'"));
  }

  // Reads exactly four hex digits of either case, e.g. "00e9" gives 0xE9.
  unsigned Hex4() {
    if (pos_ + 4 > in_.size()) Fail("secuencia \\u incompleta");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = in_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<unsigned>(c - 'A' + 10);
      else
        Fail("secuencia \\u inválida");
    }
    return v;
  }

  void WriteChar(char32_t cp) {
    static const char kHex[] = "0123456789ABCDEF";
    switch (cp) {
      case '"': out_ += "\\\""; return;
      case '\\': out_ += "\\\\"; return;
      case '\b': out_ += "\\b"; return;
      case '\t': out_ += "\\t"; return;
      case '\n': out_ += "\\n"; return;
      case '\f': out_ += "\\f"; return;
      case '\r': out_ += "\\r"; return;
      default: break;
    }
    if (cp < 0x20) {
      out_ += "\\u00";
      out_ += kHex[cp >> 4];
      out_ += kHex[cp & 15];
      return;
    }
    AppendUtf8(out_, cp);
  }

  void String() {
    ++pos_;  // opening quote
    out_ += '"';
    while (true) {
      if (pos_ >= in_.size()) Fail("texto sin comillas de cierre");
      const auto c = static_cast<unsigned char>(in_[pos_]);
      if (c == '"') {
        ++pos_;
        break;
      }
      if (c < 0x20) Fail("carácter de control sin escapar");
      if (c != '\\') {
        // Plain bytes, multi-byte sequences included, pass through untouched.
        out_ += static_cast<char>(c);
        ++pos_;
        continue;
      }
      ++pos_;
      if (pos_ >= in_.size()) Fail("escape incompleto");
      const char e = in_[pos_++];
      switch (e) {
        case '"': WriteChar('"'); break;
        case '\\': WriteChar('\\'); break;
        case '/': WriteChar('/'); break;
        case 'b': WriteChar('\b'); break;
        case 'f': WriteChar('\f'); break;
        case 'n': WriteChar('\n'); break;
        case 'r': WriteChar('\r'); break;
        case 't': WriteChar('\t'); break;
        case 'u': {
          char32_t cp = Hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && in_.substr(pos_, 2) == "\\u") {
            const size_t save = pos_;
            pos_ += 2;
            const unsigned low = Hex4();
            if (low >= 0xDC00 && low <= 0xDFFF)
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else
              pos_ = save;
          }
          WriteChar(cp);
          break;
        }
        // Steps back so the reported position is the escape letter, not the character after it.
        default: --pos_; Fail("secuencia de escape inválida");
      }
    }
    out_ += '"';
  }

  void Number() {
    const size_t start = pos_;
    bool integral = true;
    if (Peek() == '-') ++pos_;
    // Only one leading zero is taken. In "01" the '1' is left behind and fails as unexpected text.
    if (Peek() == '0') {
      ++pos_;
    } else if (Peek() >= '1' && Peek() <= '9') {
      while (Peek() >= '0' && Peek() <= '9') ++pos_;
    } else {
      Fail("número inválido");
    }
    if (Peek() == '.') {
      integral = false;
      ++pos_;
      if (!(Peek() >= '0' && Peek() <= '9')) Fail("número inválido");
      while (Peek() >= '0' && Peek() <= '9') ++pos_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      integral = false;
      ++pos_;
      if (Peek() == '+' || Peek() == '-') ++pos_;
      if (!(Peek() >= '0' && Peek() <= '9')) Fail("número inválido");
      while (Peek() >= '0' && Peek() <= '9') ++pos_;
    }
    const std::string_view text = in_.substr(start, pos_ - start);
    // Integers that fit in int64_t are written as plain digits, so "-0" becomes "0". A larger one,
    // such as 9223372036854775808, falls through to the double path.
    if (integral) {
      int64_t v = 0;
      const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
      if (res.ec == std::errc()) {
        out_ += std::to_string(v);
        return;
      }
    }
    double d = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), d);
    // from_chars signals only range overflow here, so the sign of the exponent decides the result.
    // "1e-400" becomes 0, and "-1e400" becomes negative infinity.
    if (res.ec == std::errc::result_out_of_range) {
      // Too small rounds to zero, too large is infinite.
      const size_t e = text.find_first_of("eE");
      const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
      d = tiny ? 0.0 : HUGE_VAL;
      if (text.front() == '-') d = -d;
    }
    // Written with 15 significant digits and a '.' separator, whatever the locale.
    out_ += FloatToStrGeneral(d, 15, ".");
  }

  std::string_view in_;
  bool indented_;
  size_t pos_ = 0;
  std::string out_;
};

}  // namespace

// Each call uses a fresh Reformatter, so no state is carried between calls.
std::string TConverters::JsonReformat(std::string_view AJson, bool Indented) {
  return Reformatter(AJson, Indented).Run();
}

}  // namespace velmora::annex
