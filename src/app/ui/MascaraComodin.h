// File-name wildcard masks, as the grids' filter line reads them, and the filter pass itself.
// Qt-free so that the rules can be tested and measured without a display.
//
// Mask rules: "*" matches any run of characters (none too), "?" exactly one character, "[abc]"
// and "[a-f]" one character of the set, "[!...]" one character outside it; every other character
// matches itself, the letters a to z without regard to case (other letters, accented ones
// included, only in the same case). A mask is invalid when a bracket is not closed, a set is
// empty ("[]", "[!]"), a set begins with "-", or more than 30 asterisks are followed by further
// pattern. Texts are UTF-8; a byte that is not part of a valid sequence is one character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::app {

class TMascara {
 public:
  // Compiles the mask; never throws. An invalid mask matches nothing.
  explicit TMascara(std::string_view mask);

  bool Valida() const { return valida_; }
  bool Coincide(std::string_view text) const;

 private:
  enum class Clase { Literal, Uno, Estrella, Conjunto };
  struct Elemento {
    Clase clase = Clase::Literal;
    char32_t caracter = 0;                              // Literal, already folded
    bool negado = false;                                // Conjunto
    std::vector<std::pair<char32_t, char32_t>> rangos;  // Conjunto, folded bounds
  };
  bool CoincideUno(const Elemento& e, char32_t c) const;

  std::vector<Elemento> elementos_;
  bool valida_ = true;
};

// The mask a filter box's text stands for: the text itself when it holds "*" or "?", otherwise
// "*" + text + "*" (a contains-match).
std::string MascaraDeEntrada(std::string_view entrada);

// The texts a filter pass compares: the display text of one cell, by row and column. `buffer`
// may be used to hold a text built on the fly.
class IFuenteTextos {
 public:
  virtual ~IFuenteTextos() = default;
  virtual std::string_view TextoCelda(size_t fila, size_t columna, std::string& buffer) const = 0;
};

// One filter pass over `filas` rows: entradas[c] is the filter text of column c (empty: no
// condition). A row is visible exactly when every non-empty mask matches its cell; with no mask
// every row is visible. `visibles` is resized to `filas`. Answers false when a mask is invalid;
// every row is then hidden.
bool FiltrarFilas(size_t filas, const std::vector<std::string>& entradas,
                  const IFuenteTextos& fuente, std::vector<unsigned char>& visibles);

}  // namespace velmora::app
