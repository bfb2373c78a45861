/*
 * Finds the workbook's main part through the package relationships and reads any relationships
 * part into a map keyed by Id. It also reports reading progress to the file's callback. The two
 * entry points open a package from a file or a buffer, then run one reader over it.
 */
#include "xlsx/XLSXReader.h"

#include <algorithm>
#include <cstring>

#include "xlsx/XLSXReading.h"

namespace velmora::xlsx::detail {

using namespace velmora::xls;

namespace {

class RelsHandler : public XmlPartHandler {
 public:
  explicit RelsHandler(Relationships& rels)
      : XmlPartHandler(XmlNs::PackageRelationships), rels_(rels) {}
  void Start(std::string_view name, const XmlAttributes& a) override {
    if (name != "Relationship") return;
    const char* id = a.Get("Id");
    const char* type = a.Get("Type");
    const char* target = a.Get("Target");
    if (!id || !type || !target) return;
    const char* mode = a.Get("TargetMode");
    // emplace keeps the first entry when an Id repeats. A Relationship lacking Id, Type or Target
    // is skipped.
    rels_.emplace(id, Relationship{type, target, mode && std::strcmp(mode, "External") == 0});
  }
  void End(std::string_view, std::string&) override {}

 private:
  Relationships& rels_;
};

}  // namespace

std::string XlsxReader::FindOfficeDocument() {
  if (package_.Has("_rels/.rels")) {
    const Relationships rels = ReadRelationships("_rels/.rels");
    // The map is unordered, so if several internal officeDocument targets exist, which one wins is
    // unspecified.
    for (const auto& [id, rel] : rels)
      if (EndsWith(rel.Type, "/officeDocument") && !rel.External)
        return ResolvePartName("", rel.Target);
  }
  // Used when there is no package .rels or no internal officeDocument relationship in it.
  return "xl/workbook.xml";
}

Relationships XlsxReader::ReadRelationships(const std::string& part) {
  Relationships rels;
  RelsHandler handler(rels);
  package_.Parse(part, handler);
  return rels;
}

void XlsxReader::Progress(size_t bytes) {
  progressDone_ += bytes;
  // The share is capped at 1.0, so 300 bytes done of a 200-byte total reports 1.0.
  if (file_.OnProgress)
    file_.OnProgress(
        std::min(1.0, static_cast<double>(progressDone_) / static_cast<double>(progressTotal_)));
}

}  // namespace velmora::xlsx::detail

namespace velmora::xlsx {

void ReadXLSXFile(xls::TXLSFile& file, const std::string& fileName, const XlsxLimits& limits) {
  const auto package = XlsxPackage::OpenFile(fileName, limits);
  detail::XlsxReader(file, *package, limits).Read();
}

void ReadXLSXBuffer(xls::TXLSFile& file, const void* data, size_t size, const XlsxLimits& limits) {
  const auto package = XlsxPackage::OpenBuffer(data, size, limits);
  detail::XlsxReader(file, *package, limits).Read();
}

}  // namespace velmora::xlsx
