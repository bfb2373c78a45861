// Small readers the tests share: a whole file as bytes, a text as its lines, a PDF's text.
#pragma once

#include <string>
#include <vector>

namespace velmora::testing {

// The file's bytes; empty when it cannot be read (the test then fails on what it expected).
std::string ReadFile(const std::string& path);

// The text's lines without their '\n'; a last line without one counts too.
std::vector<std::string> Lines(const std::string& text);

// The text pdftotext (poppler-utils) reads from a PDF, with its error text when it cannot:
// `layout` keeps the page's columns in place, otherwise the text comes in reading order.
std::string PdfText(const std::string& pdf, bool layout);

}  // namespace velmora::testing
