// The container of an .xlsx workbook: a ZIP archive (libzip) whose XML parts are streamed in
// chunks, so that a sheet part of tens of megabytes is never held whole, let alone as a tree.
// Hostile archives are bounded: the bytes a part inflates to (counted as they come, not as the
// archive claims), their ratio to the compressed bytes, the bytes of all parts together, the
// nesting of elements and the length of a collected text. A part that declares a DTD is refused,
// so no entity is ever expanded.
//
// A part in the plain form writers use is read by a fast scanner, anything else by expat, with
// the same events, progress and failures either way (xlsx/PlainXml.h). Single-threaded; one
// package per open, released with its archive on every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct zip;
typedef struct zip zip_t;

namespace velmora::xlsx {

struct TXLSXLimits {
  uint64_t MaxPartBytes = uint64_t{1} << 30;   // inflated bytes of one part
  uint64_t MaxTotalBytes = uint64_t{2} << 30;  // inflated bytes of every part read
  uint64_t RatioFloor = uint64_t{16} << 20;    // the ratio is checked once a part passes this
  uint64_t MaxRatio = 250;                     // inflated / compressed bytes of one part
  int MaxDepth = 64;                           // element nesting
  size_t MaxText = size_t{1} << 20;            // bytes of one collected text
  // Whether parts in the plain form go through the fast scanner; false sends every part through
  // expat alone, which the tests use to show that both read alike.
  bool PlainScanner = true;
};

// One element's attributes as expat gives them: name, value, name, value, ..., null.
class TXmlAttributes {
 public:
  explicit TXmlAttributes(const char** atts) : FAtts(atts) {}
  // The value of the attribute whose local name (after any prefix) is `name`, or null.
  const char* Get(std::string_view name) const;
  // The same for an attribute that carries a prefix (such as r:id), or null.
  const char* GetPrefixed(std::string_view name) const;
  // Calls f(localName, value) for each attribute, in document order (one pass for hot elements).
  template <class F>
  void ForEach(F&& f) const {
    for (const char** a = FAtts; a && *a; a += 2) f(LocalNameOf(*a), a[1]);
  }
  static std::string_view LocalNameOf(const char* name);

 private:
  const char** FAtts;
};

// What a part's reader does with its elements. Names are local (any prefix removed), so
// documents written with a default namespace and with prefixes read alike.
class TXmlPartHandler {
 public:
  virtual ~TXmlPartHandler() = default;
  virtual void Start(std::string_view name, const TXmlAttributes& atts) = 0;
  // `text` is what was collected since CollectText() was last called, or empty.
  virtual void End(std::string_view name, std::string& text) = 0;

 protected:
  // Gathers the character data of the current element (and its descendants) until its end.
  void CollectText() { FCollect = true; }

 private:
  friend class TXLSXPackage;
  bool FCollect = false;
};

class TXLSXPackage {
 public:
  // Opens an archive; a file that can't be opened or is no ZIP archive raises EXLSXError.
  static std::unique_ptr<TXLSXPackage> OpenFile(const std::string& path, const TXLSXLimits& limits);
  // The same over bytes the caller keeps alive while the package lives.
  static std::unique_ptr<TXLSXPackage> OpenBuffer(const void* data, size_t size,
                                                  const TXLSXLimits& limits);
  ~TXLSXPackage();
  TXLSXPackage(const TXLSXPackage&) = delete;
  TXLSXPackage& operator=(const TXLSXPackage&) = delete;

  // Whether the archive holds the part (names compared without regard to case, as parts are).
  bool Has(const std::string& part) const;
  // The size the archive claims for the part (0 when absent): for progress only.
  uint64_t ClaimedSize(const std::string& part) const;
  // Streams the part through expat into handler. A missing part, damaged XML, a DTD, a limit
  // passed or a damaged entry raises EXLSXError; whatever the handler throws leaves as it is.
  // onBytes, when given, hears the inflated bytes of each chunk.
  void Parse(const std::string& part, TXmlPartHandler& handler,
             const std::function<void(size_t)>& onBytes = {});

 private:
  TXLSXPackage(zip_t* archive, const TXLSXLimits& limits) : FZip(archive), FLimits(limits) {}
  int64_t Locate(const std::string& part) const;

  zip_t* FZip;
  TXLSXLimits FLimits;
  uint64_t FTotal = 0;  // inflated bytes of every part read so far
};

// Resolves a relationship target against the folder of its source part: "worksheets/s1.xml"
// from "xl/workbook.xml" is "xl/worksheets/s1.xml"; "/xl/x.xml" is "xl/x.xml"; ".." goes up.
std::string ResolvePartName(std::string_view sourcePart, std::string_view target);
// The relationships part of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string RelationshipsPartOf(std::string_view part);

}  // namespace velmora::xlsx
