// The container of an .xlsx workbook: a ZIP archive (libzip reads its directory, ISA-L inflates
// the usual entries) whose XML parts are streamed in chunks, so that a sheet part of tens of
// megabytes is never held whole, let alone as a tree.
// Hostile archives are bounded: the bytes a part inflates to (counted as they come, not as the
// archive claims), their ratio to the compressed bytes, the bytes of all parts together, the
// nesting of elements and the length of a collected text. A part that declares a DTD is refused,
// so no entity is ever expanded, and so is an archive with two entries of one name (readers
// would disagree on which one is the part).
//
// A part in the plain form writers use is read by a fast scanner, anything else by expat, with
// the same events, progress and failures either way (xlsx/PlainXml.h); the scanner lets a part's
// handler take the common shape of its hot elements in one step (XmlPartHandler::Shortcut). Elements are told apart
// by namespace, not by local name alone: a part's reader hears only the elements of its own
// namespace (transitional or strict), and nothing inside an element of another namespace, so an
// extension such as <x15:workbookPr> is never taken for <workbookPr>. Markup-compatibility
// wrappers are looked through to their fallback. Single-threaded; one package per open,
// released with its archive on every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx/PlainXml.h"

struct zip;
typedef struct zip zip_t;

namespace velmora::xlsx {

struct XlsxLimits {
  uint64_t MaxPartBytes = uint64_t{1} << 30;   // inflated bytes of one part
  uint64_t MaxTotalBytes = uint64_t{2} << 30;  // inflated bytes of every part read
  uint64_t RatioFloor = uint64_t{16} << 20;    // the ratio is checked once a part passes this
  uint64_t MaxRatio = 250;                     // inflated / compressed bytes of one part
  int MaxDepth = 64;                           // element nesting
  size_t MaxText = size_t{1} << 20;            // bytes of one collected text
  // Shared strings of the workbook: no cell can use more than a sheet has cells (65,536 x 256).
  size_t MaxSharedStrings = size_t{65536} * 256;
  // Whether parts in the plain form go through the fast scanner; false sends every part through
  // expat alone, which the tests use to show that both read alike.
  bool PlainScanner = true;
  // Whether entries are inflated here with ISA-L when it can be loaded; false leaves every entry
  // to libzip, as a machine without ISA-L reads, which the tests use to show both inflate alike.
  bool FastInflate = true;
};

// The namespaces the reader tells apart; any other is Other, and no namespace at all is None.
enum class XmlNs : uint8_t {
  None,
  Other,
  SpreadsheetML,         // the workbook's parts, transitional or strict
  Relationships,         // attributes such as r:id, transitional or strict
  PackageRelationships,  // the .rels parts
  MarkupCompatibility,   // mc:AlternateContent and its branches
};
XmlNs ClassifyNamespace(std::string_view uri);

// The prefixes in scope while one part is read, from the xmlns attributes of open elements.
class XmlNamespaces {
 public:
  // Takes the declarations among an element's attributes; depth is the element's.
  void Enter(const char** atts, int depth) {
    if (atts && *atts) EnterScope(atts, depth);
  }
  // Drops the declarations of the element at depth, which ends.
  void Leave(int depth) {
    if (!bindings_.empty() && bindings_.back().Depth == depth) LeaveScope(depth);
  }
  // The namespace an element name's prefix (empty: none) stands for here.
  XmlNs Of(std::string_view prefix) const;

 private:
  void EnterScope(const char** atts, int depth);
  void LeaveScope(int depth);
  struct Binding {
    std::string Prefix;
    XmlNs Ns;
    int Depth;
  };
  std::vector<Binding> bindings_;
  XmlNs default_ = XmlNs::None;  // of the innermost xmlns="..."
};

// One element's attributes as expat gives them: name, value, name, value, ..., null.
class XmlAttributes {
 public:
  XmlAttributes(const char** atts, const XmlNamespaces* ns) : atts_(atts), ns_(ns) {}
  // The value of the element's own (unprefixed) attribute `name`, or null.
  const char* Get(std::string_view name) const;
  // The value of the attribute `name` of namespace ns (such as r:id, whatever its prefix), or null.
  const char* Get(XmlNs ns, std::string_view name) const;
  // Calls f(name, value) for each unprefixed attribute, in document order (one pass for hot
  // elements).
  template <class F>
  void ForEach(F&& f) const {
    for (const char** a = atts_; a && *a; a += 2)
      if (!HasPrefix(*a)) f(std::string_view(*a), a[1]);
  }
  static std::string_view LocalNameOf(const char* name);

 private:
  static bool HasPrefix(const char* name);
  const char** atts_;
  const XmlNamespaces* ns_;
};

// What a part's reader does with its elements: it hears only those of its namespace (and none
// inside an element of another), by local name, so documents written with a default namespace
// and with prefixes read alike.
class XmlPartHandler {
 public:
  explicit XmlPartHandler(XmlNs ns = XmlNs::SpreadsheetML) : namespace_(ns) {}
  virtual ~XmlPartHandler() = default;
  virtual void Start(std::string_view name, const XmlAttributes& atts) = 0;
  // `text` is what was collected since CollectText() was last called, or empty.
  virtual void End(std::string_view name, std::string& text) = 0;
  // The plain scanner's offer of a whole unprefixed element at p ('<', bytes up to end), made
  // only where the handler would hear it, with no text being collected and room for two more
  // levels of nesting: a handler that knows the common shape of a hot element takes it here in
  // one step, as Start and End would, and answers the bytes taken with the element events they
  // stand for in `events`; 0 (anything unusual) leaves it to Start and End. It may take several
  // whole elements in one answer, or the start tag alone (one event, the element left open, its
  // end heard as usual) when that tag declares no namespace; and, among whole elements, the end
  // of an element it opened so with the start of one of the same name and the same kind.
  virtual size_t Shortcut(const char* /*p*/, const char* /*end*/, uint64_t& /*events*/) {
    return 0;
  }

 protected:
  // Gathers the character data of the current element (and its descendants) until its end.
  void CollectText() { collect_ = true; }

 private:
  friend class XlsxPackage;
  XmlNs namespace_;
  bool collect_ = false;
};

// The bytes of one part, from its first byte, as often as the reader asks.
class XmlPartSource {
 public:
  virtual ~XmlPartSource() = default;
  // Fills buffer with up to size more bytes; 0 at the end of the part.
  virtual size_t Read(void* buffer, size_t size) = 0;
  // Starts again from the first byte.
  virtual void Rewind() = 0;
};

// Passes the events of one part: through the plain scanner when plainScanner, and should it give
// up (or when not plainScanner), through expat from the first byte, past the element events the
// scanner passed. Damaged XML and a DTD raise EXLSXError naming part; what the events or the
// source throw leaves as it is. onBytes hears each byte of the part once. Answers whether expat
// read the part.
bool StreamXmlPart(XmlPartSource& source, const std::string& part, XmlEvents& events,
                   bool plainScanner, const std::function<void(size_t)>& onBytes = {});

class XlsxPackage {
 public:
  // Opens an archive; a file that can't be opened, is no ZIP archive or holds two entries of
  // one name (without regard to case) raises EXLSXError.
  static std::unique_ptr<XlsxPackage> OpenFile(const std::string& path, const XlsxLimits& limits);
  // The same over bytes the caller keeps alive while the package lives.
  static std::unique_ptr<XlsxPackage> OpenBuffer(const void* data, size_t size,
                                                 const XlsxLimits& limits);
  ~XlsxPackage();
  XlsxPackage(const XlsxPackage&) = delete;
  XlsxPackage& operator=(const XlsxPackage&) = delete;

  // Whether the archive holds the part (names compared without regard to case, as parts are).
  bool Has(const std::string& part) const;
  // The size the archive claims for the part (0 when absent): for progress only.
  uint64_t ClaimedSize(const std::string& part) const;
  // Streams the part into handler. A missing part, damaged XML, a DTD, a root element of another
  // namespace than the handler's, a limit passed or a damaged entry raises EXLSXError; whatever
  // the handler throws leaves as it is.
  // onBytes, when given, hears the inflated bytes of each chunk.
  void Parse(const std::string& part, XmlPartHandler& handler,
             const std::function<void(size_t)>& onBytes = {});

 private:
  XlsxPackage(zip_t* archive, const XlsxLimits& limits) : zip_(archive), limits_(limits) {}
  static std::unique_ptr<XlsxPackage> Checked(zip_t* archive, const XlsxLimits& limits);
  int64_t Locate(const std::string& part) const;

  zip_t* zip_;
  XlsxLimits limits_;
  uint64_t total_ = 0;  // inflated bytes of every part read so far
};

// Resolves a relationship target against the folder of its source part: "worksheets/s1.xml"
// from "xl/workbook.xml" is "xl/worksheets/s1.xml"; "/xl/x.xml" is "xl/x.xml"; ".." goes up.
std::string ResolvePartName(std::string_view sourcePart, std::string_view target);
// The relationships part of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string RelationshipsPartOf(std::string_view part);

}  // namespace velmora::xlsx
