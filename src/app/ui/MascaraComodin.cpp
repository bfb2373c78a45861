#include "app/ui/MascaraComodin.h"

#include "core/TextUtils.h"

namespace velmora::app {

namespace {

constexpr int kMaxEstrellas = 30;

// Next character of a UTF-8 text; a byte that does not start a valid sequence is taken alone,
// as the character of that number (mask and text are read alike, so such bytes still match).
char32_t Siguiente(std::string_view s, size_t& pos) {
  char32_t c = 0;
  NextUtf8(s, pos, c);
  return c;
}

// Only the letters a to z fold; every other character keeps its case.
inline char32_t Plegar(char32_t c) { return (c >= U'a' && c <= U'z') ? c - 32 : c; }

}  // namespace

TMascara::TMascara(std::string_view mask) {
  size_t pos = 0;
  int estrellas = 0;
  while (pos < mask.size()) {
    const char32_t c = Siguiente(mask, pos);
    Elemento e;
    if (c == U'*') {
      ++estrellas;
      e.clase = Clase::Estrella;
      elementos_.push_back(std::move(e));
      continue;
    }
    if (estrellas > kMaxEstrellas) {
      valida_ = false;
      break;
    }
    if (c == U'?') {
      e.clase = Clase::Uno;
    } else if (c == U'[') {
      e.clase = Clase::Conjunto;
      bool cerrado = false;
      bool primero = true;
      bool vacio = true;
      char32_t ultimo = 0;
      bool hayUltimo = false;
      while (pos < mask.size()) {
        char32_t k = Siguiente(mask, pos);
        if (k == U']') {
          cerrado = true;
          break;
        }
        if (primero && k == U'!' && !e.negado) {
          e.negado = true;
          continue;  // the next character is still the set's first
        }
        if (primero && k == U'-') {
          valida_ = false;
          break;
        }
        primero = false;
        vacio = false;
        if (k == U'-' && hayUltimo && pos < mask.size() && mask[pos] != ']') {
          const char32_t fin = Plegar(Siguiente(mask, pos));
          // The start was added on its own already; a range whose end is below its start adds
          // nothing more.
          if (fin >= ultimo) e.rangos.emplace_back(ultimo, fin);
          hayUltimo = false;
          continue;
        }
        ultimo = Plegar(k);
        hayUltimo = true;
        e.rangos.emplace_back(ultimo, ultimo);
      }
      if (!valida_) break;
      if (!cerrado || vacio) {
        valida_ = false;
        break;
      }
    } else {
      e.clase = Clase::Literal;
      e.caracter = Plegar(c);
    }
    elementos_.push_back(std::move(e));
  }
  if (!valida_) elementos_.clear();
}

bool TMascara::CoincideUno(const Elemento& e, char32_t c) const {
  switch (e.clase) {
    case Clase::Literal: return e.caracter == Plegar(c);
    case Clase::Uno: return true;
    case Clase::Conjunto: {
      const char32_t f = Plegar(c);
      bool dentro = false;
      for (const auto& [a, b] : e.rangos) {
        if (f >= a && f <= b) {
          dentro = true;
          break;
        }
      }
      return dentro != e.negado;
    }
    case Clase::Estrella: break;
  }
  return false;
}

bool TMascara::Coincide(std::string_view text) const {
  if (!valida_) return false;
  const size_t n = elementos_.size();
  size_t p = 0;
  size_t t = 0;
  size_t estrellaP = static_cast<size_t>(-1);
  size_t estrellaT = 0;
  // Greedy scan with one remembered star: "?" and sets take exactly one character, so going
  // back to the latest star is enough.
  while (t < text.size()) {
    if (p < n && elementos_[p].clase == Clase::Estrella) {
      estrellaP = p++;
      estrellaT = t;
      continue;
    }
    if (p < n) {
      size_t siguiente = t;
      const char32_t c = Siguiente(text, siguiente);
      if (CoincideUno(elementos_[p], c)) {
        ++p;
        t = siguiente;
        continue;
      }
    }
    if (estrellaP == static_cast<size_t>(-1)) return false;
    p = estrellaP + 1;
    Siguiente(text, estrellaT);
    t = estrellaT;
  }
  while (p < n && elementos_[p].clase == Clase::Estrella) ++p;
  return p == n;
}

std::string MascaraDeEntrada(std::string_view entrada) {
  if (entrada.find_first_of("*?") != std::string_view::npos) return std::string(entrada);
  std::string m;
  m.reserve(entrada.size() + 2);
  m += '*';
  m += entrada;
  m += '*';
  return m;
}

bool FiltrarFilas(size_t filas, const std::vector<std::string>& entradas,
                  const IFuenteTextos& fuente, std::vector<unsigned char>& visibles) {
  std::vector<std::pair<size_t, TMascara>> activas;
  bool valida = true;
  for (size_t c = 0; c < entradas.size(); ++c) {
    if (entradas[c].empty()) continue;
    TMascara m(MascaraDeEntrada(entradas[c]));
    if (!m.Valida()) valida = false;
    activas.emplace_back(c, std::move(m));
  }
  visibles.assign(filas, valida ? 1 : 0);
  if (!valida || activas.empty()) return valida;
  std::string buffer;
  for (size_t f = 0; f < filas; ++f) {
    for (const auto& [c, m] : activas) {
      if (!m.Coincide(fuente.TextoCelda(f, c, buffer))) {
        visibles[f] = 0;
        break;
      }
    }
  }
  return true;
}

}  // namespace velmora::app
