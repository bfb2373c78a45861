// What the user reads when a workbook cannot be imported: one Spanish sentence that says what
// happened and what to do, followed by the reader's own text, which stays exactly as the reader
// words it (those texts are what a support desk searches for). The readers keep their fixed
// messages; the sentence is chosen here, from the failure's type and code, for the window and
// the commands alike.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace velmora::annex {

// The text for `error`, raised while reading the workbook `archivo`. Failures of the readers
// (container, .xls contents, .xlsx) and of the import's conversions get their sentence before
// what(); a failure that already speaks Spanish to the user, or that is not the workbook's,
// answers what() unchanged.
std::string TextoFalloLibro(const std::exception& error, const std::string& archivo);

// Calls `leer`; a failure leaves as std::runtime_error with TextoFalloLibro's text (a failure
// that is not a std::exception leaves as it came).
template <typename F>
void ConTextoFalloLibro(const std::string& archivo, F&& leer) {
  try {
    leer();
  } catch (const std::exception& e) {
    throw std::runtime_error(TextoFalloLibro(e, archivo));
  }
}

}  // namespace velmora::annex
