// The review of the imported rows as the headless commands give it: "check" prints every finding,
// "send" runs the same review before signing in and stops on errors.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "annex/ImportReview.h"

namespace velmora::app {

// "LINE<TAB>COLUMN<TAB>SEVERITY<TAB>TEXT" (empty fields where there is none).
std::string LineaDeHallazgo(const annex::Finding& hallazgo);

// True when the findings hold no error. Otherwise writes one line to `err` with the first error
// and the count, and answers false: the caller sends nothing.
bool RevisionPermiteEnviar(const std::vector<annex::Finding>& hallazgos, std::ostream& err);

}  // namespace velmora::app
