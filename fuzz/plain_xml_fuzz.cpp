// The plain scanner against expat: the first byte picks the size of the pieces the reader's glue
// is fed (1 to 255 bytes, or 0 for the whole document at once), the rest is the document. What the
// reader passes (StreamXmlPart: the scanner, then expat past it should the scanner give up) and
// what expat alone passes over the same pieces must be the same, events and failure; any
// difference is a finding.
// Seeds: fuzz/plain_xml_corpus (parts of the writers' workbooks and hand-made documents).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "PlainXmlDiff.h"

using namespace velmora::xlsx::testing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view doc(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t chunk = data[0] == 0 ? doc.size() + 1 : data[0];
  const ReadResult reader = ReadAsTheReader(doc, chunk);
  const ReadResult expat = ReadWithExpatAlone(doc, chunk);
  if (reader.Log != expat.Log || reader.Failure != expat.Failure) __builtin_trap();
  return 0;
}
